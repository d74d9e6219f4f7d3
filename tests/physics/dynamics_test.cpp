// Bodies in motion: explosion forces, drag, continuous detection, pose write-back
// through hierarchies, layer changes, joints, and repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/physics/physics_fixture.h"

namespace sw {
namespace {

using testing::PhysicsTest;

// ---------------------------------------------------------------- explosion

struct BlastCase {
    // Doubles as the suffix of the generated test name, so it has to be unique and made of
    // letters, digits and underscores.
    const char* name;
    float ballX;     // centre of a ball of radius 0.5 and mass 2; the blast is at the origin
    // Zero means no falloff: the ball 10 units away in no_radius_no_falloff still gets the full
    // push, 10 / 2 = 5.
    float radius;
    // Tilts the push upwards without changing its size: the upwards case expects the same 3.75 as
    // near.
    float upwards;
    ForceMode mode;
    // Compared with the length of the velocity vector, so it is never negative, and 0 also means
    // that the direction checks are skipped.
    float expectedSpeed;  // along the push
};

// Joins the physics fixture to a table row; gtest builds a new fixture object for every row, so a
// blast can't leave motion behind for the next one.
class ExplosionTable : public PhysicsTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(ExplosionTable, FallsOffLinearlyFromTheNearestSurfacePoint) {
    const BlastCase& bc = GetParam();
    GameObject* ball = Ball("ball", Vector3(bc.ballX, 0, 0));
    // Dynamic but weightless: gravity would add about 0.2 of downward speed in the single step and
    // swamp the 1e-4 tolerance.
    Rigidbody* rb = Body(ball, false, false);
    // A mass other than 1 separates the modes: the same 7.5 push gives 3.75 as an Impulse, which
    // divides by mass, and 7.5 as a VelocityChange, which does not.
    rb->set_mass(2.0f);
    rb->AddExplosionForce(10.0f, Vector3(0, 0, 0), bc.radius, bc.upwards, bc.mode);
    // The velocity is read after one step, because a Force mode push needs a step's duration to
    // turn into speed.
    Step(1);
    const Vector3 v = rb->velocity();
    // Traced for edge: the surface is at 4.4 - 0.5 = 3.9, the falloff is 1 - 3.9 / 4 = 0.025 and
    // the speed 10 * 0.025 / 2 = 0.125. In beyond_radius the surface lies at 4.1, past the radius
    // of 4, so nothing is applied.
    EXPECT_NEAR(Vec3::Magnitude(v), bc.expectedSpeed, 1e-4f);
    // With no expected speed there is no direction to check.
    if (bc.expectedSpeed > 0.0f) {
        EXPECT_GT(v.x, 0.0f);  // away from the blast
        if (bc.upwards > 0.0f)
            EXPECT_GT(v.y, 0.0f);
        else
            EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    }
    // Spin tells where the force was applied. A push along the line through the centre gives no
    // torque, while a tilted push at the surface point does.
    if (bc.upwards == 0.0f)
        EXPECT_NEAR(Vec3::Magnitude(rb->angularVelocity()), 0.0f, 1e-4f);  // pushed through the centre
    else
        EXPECT_GT(Vec3::Magnitude(rb->angularVelocity()), 0.1f);  // pushed at the surface, from below
}

INSTANTIATE_TEST_SUITE_P(
    Blasts, ExplosionTable,
    ::testing::Values(
        // surface 1 from the blast: 10 * (1 - 1/4) / 2
        BlastCase{"near", 1.5f, 4, 0, ForceMode::Impulse, 3.75f},
        BlastCase{"farther", 3.0f, 4, 0, ForceMode::Impulse, 1.875f},
        BlastCase{"edge", 4.4f, 4, 0, ForceMode::Impulse, 0.125f},
        BlastCase{"beyond_radius", 4.6f, 4, 0, ForceMode::Impulse, 0.0f},
        // the blast inside the ball: from the centre of mass, 0.2 away
        BlastCase{"inside", 0.2f, 4, 0, ForceMode::Impulse, 4.75f},
        BlastCase{"no_radius_no_falloff", 10.0f, 0, 0, ForceMode::Impulse, 5.0f},
        // a continuous force acts for one step: 10 * 0.75 * 0.02 / 2
        BlastCase{"force", 1.5f, 4, 0, ForceMode::Force, 0.075f},
        BlastCase{"velocity_change", 1.5f, 4, 0, ForceMode::VelocityChange, 7.5f},
        BlastCase{"upwards", 1.5f, 4, 1.0f, ForceMode::Impulse, 3.75f}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---------------------------------------------------------------- sleep

// A floating ball (no gravity, no drag) falls asleep when its kinetic energy
// per unit mass 0.5 (v^2 + I w^2 / m) stays below the threshold (0.005), the
// two motions counted together rather than each speed on its own.
TEST_F(PhysicsTest, BodiesSleepOnTheirKineticEnergy) {
    struct Case {
        const char* name;
        float speed, spin;
        bool asleep;
    };
    for (const Case& c : {Case{"slow drift", 0.09f, 0.0f, true}, Case{"drift", 0.11f, 0.0f, false},
                          Case{"slow spin", 0.0f, 0.2f, true},  // 0.5 I w^2 = 0.002 for I = 0.1
                          Case{"drift and spin", 0.099f, 0.099f, false}}) {  // 0.0049 + 0.0005
        GameObject* ball = Ball(c.name, Vector3(0, 0, 0));
        Rigidbody* rb = Body(ball, false, false);
        rb->set_angularDrag(0.0f);
        rb->set_velocity(Vector3(c.speed, 0, 0));
        rb->set_angularVelocity(Vector3(0, c.spin, 0));
        StepSeconds(1.0);
        EXPECT_EQ(rb->IsSleeping(), c.asleep) << c.name;
        world().DestroyImmediate(ball);
    }
}

// ---------------------------------------------------------------- drag

TEST_F(PhysicsTest, DragScalesVelocityEveryStepAfterGravity) {
    // The expected values are built from the configured step length, so they follow it if it
    // changes; the numbers quoted below assume 0.02.
    const float dt = Time.fixedDeltaTime;
    GameObject* a = Ball("floating", Vector3(0, 0, 0));
    Rigidbody* ra = Body(a, false, false);
    ra->set_drag(2.0f);
    ra->set_velocity(Vector3(10, 0, 0));
    ra->set_angularVelocity(Vector3(0, 5, 0));  // default angular drag 0.05
    // This one keeps gravity, so its first step shows in which order gravity and drag are applied.
    GameObject* b = Ball("falling", Vector3(5, 0, 0));
    Rigidbody* rbf = Body(b);
    rbf->set_drag(2.0f);
    GameObject* c = Ball("stopped", Vector3(10, 0, 0));
    Rigidbody* rc = Body(c, false, false);
    // Drag this strong makes the factor 1 - drag * dt negative: with dt = 0.02 it is 1 - 60 * 0.02
    // = -0.2. Unclamped, the ball would fly backwards at 0.6 instead of stopping.
    rc->set_drag(1.0f / dt + 10.0f);
    rc->set_velocity(Vector3(0, 0, 3));

    Step(1);
    // One step leaves 10 * (1 - 2 * 0.02) = 9.6.
    EXPECT_NEAR(ra->velocity().x, 10.0f * (1.0f - 2.0f * dt), 1e-5f);
    EXPECT_NEAR(ra->angularVelocity().y, 5.0f * (1.0f - 0.05f * dt), 1e-5f);
    // Gravity first adds -0.1962, then drag scales it by 0.96 to about -0.1884. Damping before
    // gravity would leave the full -0.1962, well outside the tolerance.
    EXPECT_NEAR(rbf->velocity().y, -9.81f * dt * (1.0f - 2.0f * dt), 1e-5f);
    // Compared exactly: the clamped factor is zero, so no small remainder may survive.
    EXPECT_EQ(rc->velocity(), Vec3::zero);
    Step(9);
    // Ten steps in total, the first included, so the factor is 0.96 to the tenth power and the
    // speed about 6.65.
    EXPECT_NEAR(ra->velocity().x, 10.0f * std::pow(1.0f - 2.0f * dt, 10.0f), 1e-4f);
    // The position moves with the damped velocity of each step.
    float x = 0.0f, v = 10.0f;
    // Replays the integration: damp first, then move with the damped velocity, which sums to about
    // 1.609. Moving before damping would give about 1.676, so the check tells the two orders
    // apart.
    for (int i = 0; i < 10; ++i) {
        v *= 1.0f - 2.0f * dt;
        x += v * dt;
    }
    EXPECT_NEAR(a->transform()->position().x, x, 1e-4f);
}

// ---------------------------------------------------------------- continuous detection

struct FastCase {
    const char* name;
    bool sphere;
    CollisionDetectionMode mode;
    // True when the wall must hold the body, false when it is expected to end up on the far side.
    bool stops;
};

// One scene for each pair of shape and detection mode; the row alone decides what gets built and
// which outcome is asserted.
class FastBody : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(FastBody, SmallFastBodyStopsAtAThinWallWhenContinuous) {
    // The wall fills x from 0.95 to 1.05. The bullet is 0.05 across and goes from 0 to 0.6 to 1.2,
    // so no step ends with the two overlapping and a test of end positions alone misses the wall.
    GameObject* wall = Box("wall", Vector3(1, 0, 0), Vector3(0.1f, 2, 2));
    // The wall is a kinematic body rather than a bare static collider, so the sweep has to find
    // moving-type bodies as well.
    Body(wall, true);
    GameObject* bullet = Create("bullet");
    if (GetParam().sphere)
        bullet->AddComponent<SphereCollider>()->set_radius(0.025f);
    else
        bullet->AddComponent<BoxCollider>()->set_size(Vector3(0.05f));
    Rigidbody* rb = Body(bullet, false, false);
    // Set before the first step, since the wall is already crossed during the second one.
    rb->set_collisionDetectionMode(GetParam().mode);
    rb->set_velocity(Vector3(30, 0, 0));  // 0.6 units per 0.02 s step
    Listen(bullet);
    // Unhindered, ten steps carry the bullet 6 units, far past the 2.0 checked in the discrete
    // case.
    Step(10);
    const float x = bullet->transform()->position().x;
    if (GetParam().stops) {
        // The near face is at 0.95 and the bullet's half size is 0.025, so its centre should come
        // to rest around 0.925. The lower bound catches a bullet stopped too early or thrown back.
        EXPECT_LT(x, 0.95f);
        EXPECT_GT(x, 0.8f);
        // Stopping at the wall must also count as a contact, reported once and not again in the
        // steps that follow.
        EXPECT_EQ(Count("bullet", "CollisionEnter"), 1);
    } else {
        EXPECT_GT(x, 2.0f);  // discrete steps jump over it
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FastBody,
                         ::testing::Values(FastCase{"sphere_continuous", true, CollisionDetectionMode::Continuous, true},
                                           FastCase{"box_continuous_dynamic", false,
                                                    CollisionDetectionMode::ContinuousDynamic, true},
                                           FastCase{"sphere_discrete", true, CollisionDetectionMode::Discrete, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// ---------------------------------------------------------------- write-back

TEST_F(PhysicsTest, DynamicBodiesWriteTheirWorldPoseThroughAnyHierarchy) {
    // The floor's top is at y = 0, so a body's resting height equals its half size.
    Box("floor", Vector3(0, -0.5f, 0), Vector3(40, 1, 40));
    GameObject* group = Create("group");
    group->transform()->set_position(Vector3(5, 3, 0));
    group->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    // Position, turn and scale on the parent together make local and world poses differ in every
    // respect. The crate's local (1, 0, 0) becomes (2, 0, 0) by scale, turns to (0, 0, -2) and
    // ends at (5, 3, -2) in the world.
    group->transform()->set_localScale(Vector3(2.0f));
    GameObject* crate = Create("crate", group->transform());
    crate->transform()->set_localPosition(Vector3(1, 0, 0));
    crate->AddComponent<BoxCollider>()->set_size(Vector3(0.5f));  // 1 unit across in the world
    Body(crate);
    GameObject* lid = Create("lid", crate->transform());
    // Two local units are four in the world at the inherited scale of 2, so lid and crate share a
    // hierarchy but don't touch.
    lid->transform()->set_localPosition(Vector3(0, 0, 2));
    lid->AddComponent<SphereCollider>()->set_radius(0.25f);
    // With a body of its own the lid is simulated separately, although its transform is a child of
    // another simulated one.
    Rigidbody* lidBody = Body(lid);

    // Taken before the first step: both bodies should fall straight down, so x, z and the rotation
    // must come back unchanged.
    const Vector3 crateStart = crate->transform()->position();
    const Vector3 lidStart = lid->transform()->position();
    const Quaternion turn = crate->transform()->rotation();
    Step(120);
    const Vector3 crateEnd = crate->transform()->position();
    EXPECT_NEAR(crateEnd.x, crateStart.x, 1e-3f);
    EXPECT_NEAR(crateEnd.z, crateStart.z, 1e-3f);
    EXPECT_NEAR(crateEnd.y, 0.5f, 0.03f);
    EXPECT_TRUE(crate->transform()->rotation() == turn);
    // Crate and lid fall together, so the lid's pose must be written in world terms. If the
    // crate's movement were added on top of its own, the lid would end up far below the floor.
    const Vector3 lidEnd = lid->transform()->position();
    EXPECT_NEAR(lidEnd.x, lidStart.x, 1e-3f);
    EXPECT_NEAR(lidEnd.z, lidStart.z, 1e-3f);
    // The world radius is 0.25 * 2 = 0.5, which puts the centre 0.5 above the floor.
    EXPECT_NEAR(lidEnd.y, 0.5f, 0.03f);
    // The body and the transform must report the same place after the write-back.
    EXPECT_NEAR(Vec3::Distance(lidBody->position(), lidEnd), 0.0f, 1e-4f);
}

// A body resized every step (a breathing crowd member, a pop tween) collides
// at its current size, and so do its child trigger, a child body of its own
// and a static collider under a parent that is resized too.
TEST_F(PhysicsTest, BodiesResizedEveryStepCollideAtTheirCurrentSize) {
    GameObject* pad = Box("pad", Vector3(0.0f), Vector3(1.0f));
    Body(pad, true);
    // The sensor gets no body of its own, so its trigger belongs to the pad's body, at an offset
    // that grows with the scale.
    GameObject* sensor = Create("sensor", pad->transform());
    sensor->transform()->set_localPosition(Vector3(0, 2, 0));
    auto* ball = sensor->AddComponent<SphereCollider>();
    ball->set_radius(0.25f);
    ball->set_isTrigger(true);
    GameObject* cap = Box("cap", Vector3(0.0f), Vector3(0.8f), pad->transform());
    cap->transform()->set_localPosition(Vector3(0, -2, 0));
    // A separate body below a resized parent: its size and position change although its own local
    // scale stays the same.
    Body(cap, true);
    GameObject* row = Create("row");
    // Ten units away in z, so the seat's rays can't meet the pad and its children. The seat sits
    // on the row's origin, so scaling leaves its centre in place.
    row->transform()->set_position(Vector3(0, 0, 10));
    Box("seat", Vector3(0, 0, 10), Vector3(1.0f), row->transform());
    // Grows, shrinks, jumps fourfold from 0.5 to 2, repeats 2 to cover a step without a change,
    // and returns to the start, where any error that builds up would show.
    for (float s : {1.0f, 1.5f, 0.5f, 2.0f, 2.0f, 1.0f}) {
        pad->transform()->set_localScale(Vector3(s));
        row->transform()->set_localScale(Vector3(s));
        Step();
        // Heights and half widths are those at scale 1; the loop multiplies both by s.
        struct Probe {
            const char* what;
            float y, halfWidth;
            QueryTriggerInteraction q;
        };
        // Each ray comes from x = 5 towards -x, so the hit's x is the half width. At s = 2 the
        // sensor is looked for at y = 4 and hit at x = 0.5. It needs Collide, since the ray would
        // otherwise pass through a trigger.
        for (const Probe& p : {Probe{"pad", 0.0f, 0.5f, QueryTriggerInteraction::Ignore},
                               Probe{"sensor", 2.0f, 0.25f, QueryTriggerInteraction::Collide},
                               Probe{"cap", -2.0f, 0.4f, QueryTriggerInteraction::Ignore}}) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(Vector3(5, p.y * s, 0), Vector3(-1, 0, 0), hit, 10.0f,
                                         Physics::DefaultRaycastLayers, p.q))
                << p.what << " at scale " << s;
            EXPECT_NEAR(hit.point.x, p.halfWidth * s, 2e-3f) << p.what << " at scale " << s;
        }
        RaycastHit seat;
        ASSERT_TRUE(Physics::Raycast(Vector3(5, 0, 10), Vector3(-1, 0, 0), seat, 10.0f));
        EXPECT_NEAR(seat.point.x, 0.5f * s, 2e-3f) << "seat at scale " << s;
    }
    // Shrunk away and back: gone while it has no size, there again after.
    row->transform()->set_localScale(Vector3(0.0f));
    // The step carries the zero size into the physics world, and the one after the restore has to
    // bring the seat back.
    Step();
    EXPECT_FALSE(Physics::Raycast(Vector3(5, 0, 10), Vector3(-1, 0, 0), 10.0f));
    row->transform()->set_localScale(Vector3(1.0f));
    Step();
    EXPECT_TRUE(Physics::Raycast(Vector3(5, 0, 10), Vector3(-1, 0, 0), 10.0f));
}

// The shelf's top is at 0.1 and the box's half height is 0.5, so the box starts right at its
// resting height of 0.6.
TEST_F(PhysicsTest, MovedStaticColliderAndTeleportedBodyTakeEffectAtTheNextStep) {
    GameObject* shelf = Box("shelf", Vector3(0, 0, 0), Vector3(2, 0.2f, 2));
    GameObject* box = Box("box", Vector3(0, 0.6f, 0));
    Body(box);
    Step(40);
    EXPECT_NEAR(box->transform()->position().y, 0.6f, 0.03f);
    shelf->transform()->set_position(Vector3(10, 0, 0));
    // Twenty steps are 0.4 s, a free fall of roughly 0.8. A box still held up by the shelf's old
    // place would stay at 0.6.
    Step(20);
    EXPECT_LT(box->transform()->position().y, 0.0f);
    // Teleport the falling body onto the moved shelf.
    box->transform()->set_position(Vector3(10, 0.6f, 0));
    // The box is still falling when it is moved, so it needs time to land and settle.
    Step(40);
    EXPECT_NEAR(box->transform()->position().y, 0.6f, 0.03f);
    // Had the step written the simulated pose over the one set by hand, x would still be near 0.
    EXPECT_NEAR(box->transform()->position().x, 10.0f, 0.05f);
}

TEST_F(PhysicsTest, KinematicBodiesSweepWhenMovedButTeleportOnLongJumps) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(40, 1, 40));
    GameObject* crate = Box("crate", Vector3(0, 0.5f, 0));
    Rigidbody* crateBody = Body(crate);
    GameObject* pusher = Box("pusher", Vector3(-2, 0.5f, 0));
    Body(pusher, true);
    // Lets the crate settle, so that the movement measured later comes from the pusher.
    Step(20);
    // Sliding in small steps carries the crate along.
    for (int i = 0; i < 40; ++i) {
        // Each move of 0.05 in a 0.02 s step amounts to 2.5 units per second. The pusher ends at
        // -0.05 with its face at 0.45, which should leave the crate near 0.95; the check asks for
        // much less.
        pusher->transform()->set_position(Vector3(-2.0f + 0.05f * static_cast<float>(i), 0.5f, 0));
        Step(1);
    }
    EXPECT_GT(crate->transform()->position().x, 0.2f);
    // A jump onto the crate is a teleport: the crate is pushed out of the way, not shot off.
    GameObject* other = Box("other", Vector3(10, 0.5f, 0));
    Rigidbody* otherBody = Body(other);
    Step(30);
    // Taken as a sweep, this jump of 9.45 units in one step would mean a speed above 470, and the
    // box would be hit with it. The landing overlaps the box by 0.4, so some separation speed is
    // expected.
    pusher->transform()->set_position(Vector3(9.4f, 0.5f, 0));  // lands overlapping, moving towards it
    Step(2);
    EXPECT_LT(Vec3::Magnitude(otherBody->velocity()), 15.0f);
    (void)crateBody;
}

TEST_F(PhysicsTest, ASystemAddedLateAdoptsWhatIsAlreadyThere) {
    // A second world with no physics at first: objects, colliders and the body all exist before
    // the system does.
    World late;
    late.headlessDelta = 0.02;
    GameObject* floor = late.CreateGameObject("floor");
    floor->transform()->set_position(Vector3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->set_size(Vector3(10, 1, 10));
    GameObject* ball = late.CreateGameObject("ball");
    ball->transform()->set_position(Vector3(0, 2, 0));
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    // Added last on purpose. The system has to pick up components whose creation it did not see.
    auto* sys = late.AddSystem<PhysicsSystem>();
    late.Step(100);
    // The ball comes to rest on the floor's top at y = 0, at its default radius of 0.5.
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    // The floor has a collider but no Rigidbody, so it counts among the colliders and not among
    // the bodies.
    EXPECT_EQ(sys->stats().bodies, 1);
    EXPECT_EQ(sys->stats().colliders, 2);
}

// A resting body nobody listens to still wakes when what it rests on goes away.
struct SupportCase {
    const char* name;
    std::function<void(GameObject* floor)> remove;
};

class LostSupport : public PhysicsTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(LostSupport, ASleepingBodyFallsWhenItsSupportGoesAway) {
    GameObject* floor = Box("floor", Vector3(0, -0.5f, 0), Vector3(4, 1, 4));
    GameObject* box = Box("box", Vector3(1.2f, 0.5f, 0));  // off the middle, so a shrunk floor misses it
    box->set_layer(LayerMask::NameToLayer("Weapon"));
    Rigidbody* rb = Body(box);
    ASSERT_TRUE(StepUntil([&] { return rb->IsSleeping(); }, 5.0));
    GetParam().remove(floor);
    Step(30);
    EXPECT_LT(box->transform()->position().y, -0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LostSupport,
    ::testing::Values(
        SupportCase{"destroyed", [](GameObject* f) { World::Current()->DestroyImmediate(f); }},
        SupportCase{"collider_disabled", [](GameObject* f) { f->GetComponent<Collider>()->set_enabled(false); }},
        SupportCase{"deactivated", [](GameObject* f) { f->SetActive(false); }},
        SupportCase{"moved", [](GameObject* f) { f->transform()->set_position(Vector3(10, -0.5f, 0)); }},
        SupportCase{"shrunk", [](GameObject* f) { f->transform()->set_localScale(Vector3(0.1f, 1, 0.1f)); }},
        SupportCase{"to_an_ignored_layer", [](GameObject* f) { f->set_layer(LayerMask::NameToLayer("IgnoreWeapon")); }}),
    [](const auto& tp) { return std::string(tp.param.name); });

// ---------------------------------------------------------------- layers

struct LayerCase {
    // Layer of the block, looked up by name; it also names the generated test.
    const char* layer;
    bool rests;
};

// The weapon is the same in each row and only the block's layer changes, so a different outcome is
// due to the layer matrix.
class WeaponLayer : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(WeaponLayer, WeaponPartsCollideOnlyWithLayersTheMatrixAllows) {
    GameObject* block = Box("block", Vector3(0, 0, 0), Vector3(4, 1, 4));
    block->set_layer(LayerMask::NameToLayer(GetParam().layer));
    // The weapon's root is on the default layer; its parts, two levels down, on the weapon layer.
    GameObject* weapon = Create("weapon");
    weapon->transform()->set_position(Vector3(0, 1, 0));
    GameObject* holder = Create("holder", weapon->transform());
    // Two parts side by side keep the weapon level when it lands; both sit at the root's height,
    // so root and parts rest at the same y.
    for (float x : {-0.4f, 0.4f}) {
        GameObject* part = Box("part", Vector3(x, 1, 0), Vector3(0.3f), holder->transform());
        part->set_layer(10);
    }
    // One body on the root gathers both parts. Filtering therefore has to use each collider's own
    // layer, as the root stays on the default one.
    Body(weapon);
    Listen(weapon);
    Step(60);
    if (GetParam().rests) {
        // The block's top at 0.5 plus half a part, 0.15.
        EXPECT_NEAR(weapon->transform()->position().y, 0.65f, 0.03f);
        EXPECT_GE(Count("weapon", "CollisionEnter"), 1);
    } else {
        // Sixty steps are 1.2 s, enough to fall about 7 units. A filtered pair must also stay
        // silent, not merely fail to push.
        EXPECT_LT(weapon->transform()->position().y, -1.0f);
        EXPECT_TRUE(journal.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, WeaponLayer,
                         ::testing::Values(LayerCase{"Default", true}, LayerCase{"Hittable", true},
                                           LayerCase{"IgnoreWeapon", false}, LayerCase{"DeadShield", false}),
                         [](const auto& tp) { return std::string(tp.param.layer); });

TEST_F(PhysicsTest, ColliderMovedToIgnoreWeaponStopsTheWeaponAtTheNextStep) {
    GameObject* zone = Box("zone", Vector3(0, 0, 0), Vector3(4, 1, 4));
    GameObject* weapon = Box("weapon", Vector3(0, 1, 0), Vector3(0.3f));
    weapon->set_layer(10);
    Body(weapon);
    Listen(weapon);
    Step(40);
    ASSERT_EQ(Count("weapon", "CollisionEnter"), 1);
    const float resting = weapon->transform()->position().y;
    EXPECT_NEAR(resting, 0.65f, 0.03f);

    // Changed while the two are touching, so the existing contact has to be dropped, not just
    // future ones prevented.
    zone->set_layer(LayerMask::NameToLayer("IgnoreWeapon"));
    EXPECT_EQ(Count("weapon", "CollisionExit"), 0);  // nothing changes before the step
    Step(1);
    // The exit comes from the filter change alone: after a single step the boxes have hardly moved
    // apart.
    EXPECT_EQ(Count("weapon", "CollisionExit"), 1);
    Step(20);
    EXPECT_LT(weapon->transform()->position().y, resting - 0.2f);
    // Sinking through the zone must not count as a new contact.
    EXPECT_EQ(Count("weapon", "CollisionEnter"), 1);

    // The matrix can be changed at run time too.
    zone->set_layer(0);
    // Put back above the zone and stopped, so the next fall starts as the first one did.
    weapon->transform()->set_position(Vector3(0, 1, 0));
    weapon->GetComponent<Rigidbody>()->set_velocity(Vec3::zero);
    Physics::IgnoreLayerCollision(0, 10);
    Step(30);
    EXPECT_LT(weapon->transform()->position().y, 0.0f);
    // Asked with the layers the other way round: a pair has no order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 0));
}

// ---------------------------------------------------------------- joints

float TurnAbout(const Quaternion& q, const Vector3& axis) {
    // Signed angle of a rotation about a known axis, degrees.
    const float s = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    // For a turn about a unit axis, the vector part along it is the sine of half the angle and w
    // the cosine, so atan2 gives the half angle with its sign. A quarter turn about z has z = w =
    // 0.7071: 45 degrees, doubled to 90.
    return 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
}

TEST_F(PhysicsTest, HingeLimitsHoldBothWaysAndTheSpringFindsItsTarget) {
    // A bar hinged to the world at its left end, turning about +z.
    GameObject* bar = Box("bar", Vector3(0.5f, 0, 0), Vector3(1, 0.1f, 0.1f));
    // No gravity, so the bar turns through the applied torque, the limits and the spring alone.
    Rigidbody* rb = Body(bar, false, false);
    auto* hinge = bar->AddComponent<HingeJoint>();
    // The left end of a bar 1 unit long centred at x = 0.5, which is the world origin. No
    // connected body is set, so the hinge holds to the world.
    hinge->set_anchor(Vector3(-0.5f, 0, 0));
    hinge->set_axis(Vector3(0, 0, 1));
    hinge->set_useLimits(true);
    // Unequal limits reveal swapped ends or a reversed sign.
    hinge->set_limits(JointLimits{-12.0f, 30.0f});

    // Returns the furthest angle reached, not the last one, so that an overshoot that springs back
    // is still noticed.
    auto push = [&](float torque, int steps) {
        float most = 0.0f;
        for (int i = 0; i < steps; ++i) {
            // A torque acts for one step, so it is added again before each.
            rb->AddTorque(Vector3(0, 0, torque));
            Step(1);
            float a = TurnAbout(bar->transform()->rotation(), Vec3::forward);
            most = torque > 0 ? std::max(most, a) : std::min(most, a);
        }
        return most;
    };
    // The lower bound proves that the bar got to the limit, the upper one that it passed it by no
    // more than 1.5 degrees.
    const float up = push(0.5f, 60);
    EXPECT_LE(up, 31.5f);
    EXPECT_GE(up, 27.0f);
    EXPECT_NEAR(hinge->angle(), TurnAbout(bar->transform()->rotation(), Vec3::forward), 0.5f);
    // More steps than before, as the bar first has to come back from near 30 degrees.
    const float down = push(-0.5f, 90);
    EXPECT_GE(down, -13.5f);
    EXPECT_LE(down, -10.0f);
    // The anchor stayed put.
    EXPECT_LT(Vec3::Distance(bar->transform()->TransformPoint(Vector3(-0.5f, 0, 0)), Vec3::zero), 0.01f);

    // The spring's target of 45 lies beyond the upper limit of 30, so the limits must go first.
    hinge->set_useLimits(false);
    hinge->set_useSpring(true);
    hinge->set_spring(JointSpring{2.0f, 1.5f, 45.0f});
    // Five seconds without torque, for the spring to bring the bar up from near -12 and for the
    // swinging to die down.
    Step(250);
    EXPECT_NEAR(hinge->angle(), 45.0f, 1.5f);
    EXPECT_NEAR(TurnAbout(bar->transform()->rotation(), Vec3::forward), 45.0f, 1.5f);
}

TEST_F(PhysicsTest, CharacterJointKeepsTwistAndSwingInsideTheirLimits) {
    // A limb hanging below a fixed anchor; twist about the limb (-y), swing about x.
    GameObject* limb = Create("limb");
    // With a height of 1, the capsule's upper end lies at the world origin, where the anchor is.
    limb->transform()->set_position(Vector3(0, -0.5f, 0));
    auto* cap = limb->AddComponent<CapsuleCollider>();
    cap->set_radius(0.1f);
    cap->set_height(1.0f);
    Rigidbody* rb = Body(limb, false, false);
    auto* joint = limb->AddComponent<CharacterJoint>();
    joint->set_anchor(Vector3(0, 0.5f, 0));
    joint->set_axis(Vector3(0, -1, 0));
    joint->set_swingAxis(Vector3(1, 0, 0));
    // The low and high limits differ so that a twist measured with the wrong sign stops at the
    // wrong angle.
    joint->set_lowTwistLimit({-10.0f});
    joint->set_highTwistLimit({50.0f});
    joint->set_swing1Limit({20.0f});
    joint->set_swing2Limit({20.0f});

    // Holds a torque for a while and returns where the limb ends up.
    auto settle = [&](const Vector3& torque, const Vector3& about, int steps) {
        // The torque keeps pressing the limb against the limit, so the final angle is the limit
        // itself.
        for (int i = 0; i < steps; ++i) {
            rb->AddTorque(torque);
            Step(1);
        }
        return TurnAbout(limb->transform()->rotation(), about);
    };
    // Twisting about the limb's own axis -y: positive twist is a turn about -y.
    EXPECT_NEAR(settle(Vector3(0, -0.05f, 0), Vector3(0, -1, 0), 100), 50.0f, 3.0f);
    // Starts from the +50 stop and has 60 degrees to cross, hence the longer hold.
    EXPECT_NEAR(settle(Vector3(0, 0.05f, 0), Vector3(0, -1, 0), 150), -10.0f, 3.0f);
    // Puts the limb back to its neutral pose without motion. Leftover twist would mix into the
    // swing, and TurnAbout needs a turn about one axis.
    auto rest = [&] {
        rb->set_velocity(Vec3::zero);
        rb->set_angularVelocity(Vec3::zero);
        limb->transform()->SetPositionAndRotation(Vector3(0, -0.5f, 0), Quaternion::identity());
    };
    rest();
    // A torque about the swing axis x tests the first swing limit; the one about z below tests the
    // second, in the negative direction, since swing limits work both ways.
    EXPECT_NEAR(settle(Vector3(0.3f, 0, 0), Vec3::right, 100), 20.0f, 3.0f);
    rest();
    EXPECT_NEAR(settle(Vector3(0, 0, -0.3f), Vec3::forward, 100), -20.0f, 3.0f);
}

TEST_F(PhysicsTest, SpringJointHoldsAWeightAtItsStretch) {
    // Default mass 1, so the expected stretch is 9.81 / 100, about 0.098.
    GameObject* weight = Ball("weight", Vector3(0, 2, 0), 0.1f);
    Rigidbody* rb = Body(weight);
    auto* spring = weight->AddComponent<SpringJoint>();
    spring->set_spring(100.0f);
    spring->set_damper(5.0f);
    // Four seconds, long enough for the damper to stop the bouncing.
    Step(200);
    // m g / k below where it was hung.
    EXPECT_NEAR(weight->transform()->position().y, 2.0f - 9.81f / 100.0f, 0.005f);
    EXPECT_NEAR(Vec3::Magnitude(rb->velocity()), 0.0f, 0.01f);

    // A kinematic handle drags a connected prop along (the pick-and-fling holder).
    GameObject* handle = Create("handle");
    handle->transform()->set_position(Vector3(5, 2, 0));
    Body(handle, true);
    auto* grip = handle->AddComponent<SpringJoint>();
    // Starts at the handle's own position. The handle has no collider, so the spring alone moves
    // the prop.
    GameObject* prop = Box("prop", Vector3(5, 2, 0), Vector3(0.2f));
    Rigidbody* propBody = Body(prop);
    // Stands in for a damper on this spring and stops the prop from swinging around the handle.
    propBody->set_drag(10.0f);
    grip->set_spring(200.0f);
    grip->set_connectedBody(propBody);
    // Lets the joint come into being while both are in the same place, before the handle moves
    // away.
    Step(1);
    handle->transform()->set_position(Vector3(7, 2, 0));
    Step(150);
    // Just x is checked: the prop hangs a little lower than the handle under its own weight.
    EXPECT_NEAR(prop->transform()->position().x, 7.0f, 0.05f);
    grip->set_connectedBody(nullptr);
    // At a drag of 10 the prop would sink at less than 1 unit per second and still be above 0
    // after 1.2 s.
    propBody->set_drag(0.0f);
    Step(60);
    EXPECT_LT(prop->transform()->position().y, 0.0f);  // let go, it falls
}

// ---------------------------------------------------------------- moved by hand

// The sync leaves a body alone while nothing on its chain changed; any change
// on the chain (its own pose, a plain parent, a grandparent, a new parent) must
// still move the resting body with it.
TEST_F(PhysicsTest, AMoveAnywhereOnTheChainMovesARestingBody) {
    enum class Move { Own, Parent, Grandparent, Reparent };
    for (Move move : {Move::Own, Move::Parent, Move::Grandparent, Move::Reparent}) {
        SCOPED_TRACE(static_cast<int>(move));
        GameObject* floor = Box("floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
        GameObject* top = Create("top");
        GameObject* mid = Create("mid", top->transform());
        GameObject* other = Create("other");
        other->transform()->set_position(Vector3(-4, 0, 0));
        GameObject* crate = Box("crate", Vector3(0, 0.5f, 0), Vector3(1.0f), mid->transform());
        Body(crate);
        Step(120);  // settles and falls asleep
        ASSERT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
        switch (move) {
            case Move::Own: crate->transform()->set_position(Vector3(4, 0.5f, 0)); break;
            case Move::Parent: mid->transform()->set_position(Vector3(4, 0, 0)); break;
            case Move::Grandparent: top->transform()->set_position(Vector3(4, 0, 0)); break;
            case Move::Reparent: crate->transform()->SetParent(other->transform(), false); break;
        }
        const float x = move == Move::Reparent ? -4.0f : 4.0f;
        Step(1);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(x, 5, 0), Vector3(0, -1, 0), hit));
        EXPECT_EQ(hit.collider->gameObject(), crate) << "the body is where its transform now is";
        EXPECT_NEAR(crate->transform()->position().x, x, 0.02f);
        world().DestroyImmediate(floor);
        world().DestroyImmediate(top);
        world().DestroyImmediate(other);
        Step(1);
    }
}

// A kinematic body carried by a dynamic one (a weapon stuck in a falling
// ragdoll) is not written back itself: it must still follow its carrier.
TEST_F(PhysicsTest, AKinematicBodyRidesOnTheDynamicBodyItHangsFrom) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* carrier = Box("carrier", Vector3(0, 6, 0), Vector3(1.0f));
    Body(carrier);
    GameObject* rider = Box("rider", Vector3(0, 6, 1.5f), Vector3(0.5f), carrier->transform());
    Body(rider, true);
    Step(3);
    for (int i = 0; i < 30; ++i) {
        Step(1);
        RaycastHit hit;
        const Vector3 at = rider->transform()->position();
        ASSERT_TRUE(Physics::Raycast(at + Vector3(0, 0, 2), Vector3(0, 0, -1), hit, 1.9f)) << "step " << i;
        ASSERT_EQ(hit.collider->gameObject(), rider) << "step " << i;
    }
    EXPECT_LT(rider->transform()->position().y, 5.0f);
}

// ---------------------------------------------------------------- repeatability

std::vector<float> RunScene() {
    // A new world for each call, with a fixed delta, so both runs start equal and don't depend on
    // the clock.
    World w;
    w.headlessDelta = 0.02;
    w.AddSystem<PhysicsSystem>();
    auto box = [&](const char* n, Vector3 p, Vector3 s, Transform* parent = nullptr) {
        GameObject* go = w.CreateGameObject(n, parent);
        go->transform()->set_position(p);
        go->AddComponent<BoxCollider>()->set_size(s);
        return go;
    };
    box("floor", Vector3(0, -0.5f, 0), Vector3(30, 1, 30));
    std::vector<Transform*> tracked;
    // Six layers of four crates. Columns are 0.7 apart while crates are 1 wide, so neighbours
    // start out overlapping and produce many contacts, where a change in solving order would show.
    // The last, i = 23, is at (1.1, 5.85, 0.4).
    for (int i = 0; i < 24; ++i) {
        GameObject* b = box("crate", Vector3(static_cast<float>(i % 4) * 0.7f - 1.0f, 0.6f + static_cast<float>(i / 4) * 1.05f,
                                             static_cast<float>(i % 3) * 0.2f),
                            Vector3(1.0f));
        b->transform()->set_rotation(Quaternion::Euler(0, static_cast<float>(i) * 13.0f, 0));
        b->AddComponent<Rigidbody>();
        tracked.push_back(b->transform());
    }
    // A chain of three hinged links, and a thrown ball.
    GameObject* prev = nullptr;
    for (int i = 0; i < 3; ++i) {
        // Links at x = 4, 5 and 6, each hinged at its left end. The first has no predecessor and
        // so hangs from the world at x = 3.5.
        GameObject* link = box("link", Vector3(4.0f + static_cast<float>(i), 3, 0), Vector3(1, 0.2f, 0.2f));
        Rigidbody* rb = link->AddComponent<Rigidbody>();
        auto* h = link->AddComponent<HingeJoint>();
        h->set_anchor(Vector3(-0.5f, 0, 0));
        h->set_axis(Vector3(0, 0, 1));
        if (prev) h->set_connectedBody(prev->GetComponent<Rigidbody>());
        (void)rb;
        prev = link;
        tracked.push_back(link->transform());
    }
    GameObject* ball = w.CreateGameObject("ball");
    ball->transform()->set_position(Vector3(-6, 1, 0));
    ball->AddComponent<SphereCollider>()->set_radius(0.4f);
    ball->AddComponent<Rigidbody>()->set_velocity(Vector3(9, 2, 0.3f));
    tracked.push_back(ball->transform());
    w.Step(40);
    Physics::IgnoreLayerCollision(3, 3);  // touches every object's filter
    // Comes in the middle of the run, so forces added between steps are part of the comparison.
    ball->GetComponent<Rigidbody>()->AddExplosionForce(300.0f, Vector3(0, 0, 0), 6.0f, 1.0f);
    w.Step(160);
    // Seven floats for each of the 28 tracked objects, 196 in all, in order of creation.
    std::vector<float> out;
    for (Transform* t : tracked) {
        Vector3 p = t->position();
        Quaternion q = t->rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    // The matrix is reached through static calls and isn't part of the local world, so it is put
    // back before the next run and later tests.
    Physics::IgnoreLayerCollision(3, 3, false);
    return out;
}

TEST_F(PhysicsTest, TheSameSceneSteppedTwiceGivesBitIdenticalPoses) {
    const std::vector<float> first = RunScene();
    const std::vector<float> second = RunScene();
    // The sizes must match first, because memcmp reads the first vector's length from both.
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, which is stricter than comparing floats: 0 and -0 would already count as
    // different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // And the scene did move.
    EXPECT_GT(std::fabs(first.back() - 1.0f) + std::fabs(first[first.size() - 7] + 6.0f), 0.5f);
}

}  // namespace
}  // namespace sw
