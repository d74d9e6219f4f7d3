// Physics step cost: 20 ragdolls (11 bodies, 10 joints each) dropped on a floor
// with 200 debris boxes, stepped through the engine (World frames with the
// PhysicsSystem: sync, step, write-back, contacts, messages) and, for
// comparison, the same scene built directly on Bullet and stepped bare.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_scene.h"  // to step the engine's own Bullet world bare

namespace {

using sw::Quaternion;
using sw::Vector3;

// ---------------------------------------------------------------- the scene, as data

enum class Shape { Box, Sphere, Capsule };
// None is used only by the pelvis, which has no parent to be joined to.
enum class JointKind { None, Cone, Hinge };

// One row of the ragdoll table that both scenes are built from. A parent must come before its
// children, because the builders look it up among the bones already made.
struct Bone {
    int parent;          // index of the parent bone, -1 for the pelvis
    Vector3 pivot;       // where the bone's object sits (its joint), ragdoll space
    Shape shape;
    Vector3 size;        // box size; x = radius, y = height for capsules and spheres
    // Read only for capsules; 0 is x and 1 is y, the two values the skeleton uses.
    int direction;       // capsule axis
    Vector3 center;      // collider centre relative to the pivot
    float mass;
    JointKind joint;
    Vector3 axis;        // joint axis (hinge axis, or twist axis)
    // Used only by cone joints. It need not be exactly perpendicular to the axis, but it must not
    // be parallel to it.
    Vector3 swingAxis;
    float low, high;     // twist (cone) or angle (hinge) limits, degrees
};

// Built once on first use and then shared. The eleven bones are pelvis 0, torso 1, head 2, then
// arm and leg for one side at 3 to 6 and for the other at 7 to 10.
const std::vector<Bone>& Skeleton() {
    static const std::vector<Bone> bones = [] {
        std::vector<Bone> b;
        b.push_back({-1, {0, 1.0f, 0}, Shape::Box, {0.35f, 0.2f, 0.2f}, 1, {0, 0, 0}, 3.0f, JointKind::None, {}, {}, 0, 0});
        b.push_back({0, {0, 1.1f, 0}, Shape::Box, {0.35f, 0.35f, 0.2f}, 1, {0, 0.2f, 0}, 3.0f, JointKind::Cone, {0, 1, 0},
                     {1, 0, 0}, -20, 20});
        b.push_back({1, {0, 1.55f, 0}, Shape::Sphere, {0.12f, 0, 0}, 1, {0, 0.12f, 0}, 1.0f, JointKind::Cone, {0, 1, 0},
                     {1, 0, 0}, -30, 30});
        for (int side = -1; side <= 1; side += 2) {
            const float s = static_cast<float>(side);
            // The size before the push is the index the upper arm is about to get; the forearm
            // names it as its parent.
            const int upperArm = static_cast<int>(b.size());
            // The arms stretch out sideways, so pivot, centre and twist axis all take the sign of
            // the side.
            b.push_back({1, {0.2f * s, 1.45f, 0}, Shape::Capsule, {0.06f, 0.3f, 0}, 0, {0.15f * s, 0, 0}, 1.0f,
                         JointKind::Cone, {s, 0, 0}, {0, 0, 1}, -30, 30});
            // The elbow lies one upper arm length out from the shoulder: 0.2 + 0.3 = 0.5.
            b.push_back({upperArm, {0.5f * s, 1.45f, 0}, Shape::Capsule, {0.05f, 0.3f, 0}, 0, {0.15f * s, 0, 0}, 0.8f,
                         JointKind::Hinge, {0, 1, 0}, {}, 0, 120});
            const int upperLeg = static_cast<int>(b.size());
            b.push_back({0, {0.1f * s, 0.92f, 0}, Shape::Capsule, {0.08f, 0.45f, 0}, 1, {0, -0.22f, 0}, 2.0f,
                         JointKind::Cone, {0, -1, 0}, {1, 0, 0}, -20, 20});
            // The knee lies 0.45 below the hip, at 0.47. It bends only to the negative side, the
            // elbow only to the positive.
            b.push_back({upperLeg, {0.1f * s, 0.47f, 0}, Shape::Capsule, {0.06f, 0.45f, 0}, 1, {0, -0.22f, 0}, 1.5f,
                         JointKind::Hinge, {1, 0, 0}, {}, -120, 0});
        }
        return b;
    }();
    return bones;
}

constexpr int kRagdolls = 20;
constexpr int kDebris = 200;
// Edge length; the engine takes it whole, the Bullet box as half extents.
constexpr float kDebrisSize = 0.3f;

// Placement of ragdoll i (a turn and a tilt so they land differently) and of debris box i.
Vector3 RagdollOrigin(int i) { return Vector3(static_cast<float>(i % 5) * 2.5f - 5.0f, 1.5f, static_cast<float>(i / 5) * 2.5f - 4.0f); }
// Tilts cycle through 10, 15 and 20 degrees while the turn grows by 17 degrees per ragdoll: number
// 7 gets 15 and 119.
Quaternion RagdollTurn(int i) { return Quaternion::Euler(10.0f + static_cast<float>(i % 3) * 5.0f, static_cast<float>(i) * 17.0f, 0); }
// Four layers of 50 boxes, ten by five, with a small shift in z so that columns don't line up. Box
// 57 starts at (1.8, 4.5, -1.95). The spacing exceeds the box size, so none overlap at the start.
Vector3 DebrisPosition(int i) {
    return Vector3(static_cast<float>(i % 10) * 0.9f - 4.5f, 4.0f + static_cast<float>(i / 50) * 0.5f,
                   static_cast<float>((i / 10) % 5) * 0.9f - 2.0f + static_cast<float>(i % 7) * 0.05f);
}

// The joint frame in its own body's local frame (hinge about z; cone twist about x, swing 1 about z).
Quaternion FrameOf(const Bone& b) {
    const Vector3 axis = sw::Vec3::Normalized(b.axis);
    // Turns z onto the hinge axis, the axis Bullet's hinge rotates about.
    if (b.joint == JointKind::Hinge) return Quaternion::FromToRotation(sw::Vec3::forward, axis);
    // Takes out the part of the swing axis that lies along the twist axis, leaving z perpendicular
    // to x. For the torso, with axis (0, 1, 0) and swing (1, 0, 0), nothing is removed.
    Vector3 swing = b.swingAxis - axis * sw::Vec3::Dot(b.swingAxis, axis);
    const Vector3 z = sw::Vec3::Normalized(swing);
    // The columns are x, y and z of the joint frame. Taking y as z cross x makes the frame
    // right-handed, without which the matrix would be no rotation.
    return Quaternion::FromMatrix(glm::mat3(axis, sw::Vec3::Cross(z, axis), z));
}

// Simulated seconds per step, used by all the scenes so their work is comparable: 100 steps are
// two seconds.
constexpr float kFrameStep = 0.02f;

// ---------------------------------------------------------------- through the engine

struct EngineScene {
    sw::World world;
    // Builds the ragdolls and debris from the shared table and placement functions. Values that
    // change here must change in BareScene too, or the comparison no longer holds.
    EngineScene() {
        world.headlessDelta = kFrameStep;
        world.AddSystem<sw::PhysicsSystem>();
        sw::GameObject* floor = world.CreateGameObject("floor");
        // The floor is 1 thick, so its centre at -0.5 puts the surface at y = 0.
        floor->transform()->set_position(Vector3(0, -0.5f, 0));
        floor->AddComponent<sw::BoxCollider>()->set_size(Vector3(60, 1, 60));
        const auto& bones = Skeleton();
        for (int r = 0; r < kRagdolls; ++r) {
            sw::GameObject* root = world.CreateGameObject("ragdoll");
            root->transform()->SetPositionAndRotation(RagdollOrigin(r), RagdollTurn(r));
            // Filled in table order, so a bone's parent index is also its index here.
            std::vector<sw::GameObject*> made;
            for (const Bone& b : bones) {
                sw::Transform* parent = b.parent < 0 ? root->transform() : made[static_cast<size_t>(b.parent)]->transform();
                sw::GameObject* go = world.CreateGameObject("bone", parent);
                // Pivots are given in ragdoll space, while the object needs an offset from its
                // parent. Plain subtraction is enough because bones get no rotation of their own;
                // the elbow comes out 0.3 from the shoulder.
                go->transform()->set_localPosition(b.parent < 0 ? b.pivot : b.pivot - bones[static_cast<size_t>(b.parent)].pivot);
                switch (b.shape) {
                    case Shape::Box: {
                        auto* c = go->AddComponent<sw::BoxCollider>();
                        c->set_size(b.size);
                        c->set_center(b.center);
                        break;
                    }
                    case Shape::Sphere: {
                        auto* c = go->AddComponent<sw::SphereCollider>();
                        c->set_radius(b.size.x);
                        c->set_center(b.center);
                        break;
                    }
                    case Shape::Capsule: {
                        auto* c = go->AddComponent<sw::CapsuleCollider>();
                        c->set_radius(b.size.x);
                        // The full height including the round ends; the Bullet scene subtracts
                        // them itself.
                        c->set_height(b.size.y);
                        c->set_direction(b.direction);
                        c->set_center(b.center);
                        break;
                    }
                }
                go->AddComponent<sw::Rigidbody>()->set_mass(b.mass);
                if (b.joint == JointKind::Cone) {
                    auto* j = go->AddComponent<sw::CharacterJoint>();
                    j->set_axis(b.axis);
                    j->set_swingAxis(b.swingAxis);
                    j->set_lowTwistLimit({b.low});
                    j->set_highTwistLimit({b.high});
                    // The table has no swing limits; 30 degrees is written out here and again in
                    // BareScene.
                    j->set_swing1Limit({30.0f});
                    j->set_swing2Limit({30.0f});
                    // The parent was made earlier in the loop and already has its Rigidbody.
                    j->set_connectedBody(made[static_cast<size_t>(b.parent)]->GetComponent<sw::Rigidbody>());
                } else if (b.joint == JointKind::Hinge) {
                    auto* j = go->AddComponent<sw::HingeJoint>();
                    j->set_axis(b.axis);
                    j->set_useLimits(true);
                    j->set_limits({b.low, b.high});
                    j->set_connectedBody(made[static_cast<size_t>(b.parent)]->GetComponent<sw::Rigidbody>());
                }
                made.push_back(go);
            }
        }
        for (int i = 0; i < kDebris; ++i) {
            sw::GameObject* d = world.CreateGameObject("debris");
            d->transform()->SetPositionAndRotation(DebrisPosition(i), Quaternion::Euler(0, static_cast<float>(i) * 7.0f, 0));
            d->AddComponent<sw::BoxCollider>()->set_size(Vector3(kDebrisSize));
            d->AddComponent<sw::Rigidbody>();
        }
        world.Step(1);  // builds the Bullet side; not part of the timing
    }
};

// ---------------------------------------------------------------- bare Bullet

btVector3 Bt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
// Bullet's constructor takes w last.
btQuaternion Bt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

// Member order matters: the world is declared after the parts it points to, so it is destroyed
// before them. Joints, bodies and shapes come after the world and are freed before it, which is
// why the destructor detaches them first.
struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bodies point to shapes and joints point to bodies. Declared in this order, the users are
    // freed before what they use.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    btCollisionObject floor;

    // Bullet multiplies the friction of the two bodies in contact, so each gets the square root:
    // 0.7745967 squared is 0.6.
    static constexpr float kFriction = 0.7745967f;  // as the engine: 0.6 when two surfaces meet

    // Creates a body and adds it to the world. The scene owns the body, the shape stays with the
    // shapes list, and the returned pointer lasts as long as the scene.
    btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& t) {
        btVector3 inertia(0, 0, 0);
        // Without this the inertia would stay zero, which Bullet treats as a body that can't be
        // turned.
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        // There is no motion state, so the start pose has to be given here.
        ci.m_startWorldTransform = t;
        ci.m_friction = kFriction;
        ci.m_angularDamping = 0.05f;
        auto body = std::make_unique<btRigidBody>(ci);
        body->setSleepingThresholds(0.1f, 0.1f);  // sqrt(2 * 0.005)
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Boxes of resting objects are then not recomputed at each step.
        world.setForceUpdateAllAabbs(false);
        // A global of Bullet, so it applies to every world in the process, not only this one.
        gDeactivationTime = 0.4f;  // as the engine sets it
        // Bullet takes half extents: this is the engine scene's floor of 60 by 1 by 60.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(30, 0.5f, 30)));
        floor.setCollisionShape(shapes.back().get());
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        floor.setFriction(kFriction);
        // Marked as asleep, the floor counts as inactive and its bounds aren't updated every step.
        floor.forceActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(&floor);
        const auto& bones = Skeleton();
        for (int r = 0; r < kRagdolls; ++r) {
            const btTransform root(Bt(RagdollTurn(r)), Bt(RagdollOrigin(r)));
            std::vector<btRigidBody*> made;
            std::vector<btTransform> pivots;  // each bone object's world pose
            for (const Bone& b : bones) {
                btCollisionShape* shape = nullptr;
                switch (b.shape) {
                    case Shape::Box: {
                        auto* box = new btBoxShape(Bt(b.size * 0.5f));
                        // A tenth of the thinnest side, at most 0.04, so that thin boxes aren't
                        // swallowed by their margin. The pelvis, 0.2 at its thinnest, gets 0.02.
                        box->setMargin(std::min(0.04f, 0.2f * std::min({b.size.x, b.size.y, b.size.z}) * 0.5f));
                        shape = box;
                        break;
                    }
                    case Shape::Sphere: shape = new btSphereShape(b.size.x); break;
                    case Shape::Capsule: {
                        // Bullet's capsule height leaves out the round ends: an upper arm of 0.3
                        // with radius 0.06 has a middle part of 0.18. The lower bound of zero
                        // turns a capsule that is too short into a sphere.
                        const float cyl = std::max(0.0f, b.size.y - 2.0f * b.size.x);
                        shape = b.direction == 0 ? static_cast<btCollisionShape*>(new btCapsuleShapeX(b.size.x, cyl))
                                                 : new btCapsuleShape(b.size.x, cyl);
                        break;
                    }
                }
                shapes.emplace_back(shape);
                // Pivots are in ragdoll space, so the root pose alone takes them to the world and
                // no parent chain is needed.
                const btTransform pivot = root * btTransform(btQuaternion::getIdentity(), Bt(b.pivot));
                const btTransform com(btQuaternion::getIdentity(), Bt(b.center));  // the body frame in the bone frame
                // A Bullet body has its origin at the centre of mass, so the collider's offset
                // goes into the body's pose instead of into the shape.
                btRigidBody* body = AddBody(shape, b.mass, pivot * com);
                if (b.joint != JointKind::None) {
                    btRigidBody* parent = made[static_cast<size_t>(b.parent)];
                    const btTransform frameInBone(Bt(FrameOf(b)), btVector3(0, 0, 0));
                    // The joint sits at the bone's pivot, but Bullet wants it relative to the
                    // body. For the upper arm on the positive side, centred 0.15 out, that is x =
                    // -0.15.
                    const btTransform frameA = com.inverse() * frameInBone;
                    // The same joint frame, taken to the world and then into the parent's body.
                    // Both frames coincide at the start, so the joint begins without any error to
                    // correct.
                    const btTransform frameB = parent->getWorldTransform().inverse() * (pivot * frameInBone);
                    btTypedConstraint* c = nullptr;
                    if (b.joint == JointKind::Hinge) {
                        auto* h = new btHingeConstraint(*body, *parent, frameA, frameB, false);
                        // Bullet takes radians; the last three values are softness, bias and
                        // relaxation.
                        h->setLimit(b.low * SIMD_RADS_PER_DEG, b.high * SIMD_RADS_PER_DEG, 0.9f, 0.3f, 1.0f);
                        c = h;
                    } else {
                        // Bullet's twist limit is symmetric, so an uneven range is expressed by
                        // turning the parent's frame to its middle and using half the span. Limits
                        // of -10 to 50 would give a middle of 20 and a span of 30. The limits in
                        // the table are symmetric, so mid is 0 here.
                        const float mid = 0.5f * (b.low + b.high) * SIMD_RADS_PER_DEG;
                        auto* ct = new btConeTwistConstraint(*body, *parent, frameA,
                                                             frameB * btTransform(btQuaternion(btVector3(1, 0, 0), mid)));
                        ct->setLimit(30.0f * SIMD_RADS_PER_DEG, 30.0f * SIMD_RADS_PER_DEG,
                                     0.5f * (b.high - b.low) * SIMD_RADS_PER_DEG);
                        c = ct;
                    }
                    // The flag turns off collisions between the two linked bodies, whose shapes
                    // meet or overlap at the joint.
                    world.addConstraint(c, true);
                    joints.emplace_back(c);
                }
                made.push_back(body);
                pivots.push_back(pivot);
            }
        }
        // One shape serves all the debris boxes, which therefore share its margin too.
        auto* debris = new btBoxShape(btVector3(kDebrisSize * 0.5f, kDebrisSize * 0.5f, kDebrisSize * 0.5f));
        debris->setMargin(std::min(0.04f, 0.2f * kDebrisSize * 0.5f));
        shapes.emplace_back(debris);
        for (int i = 0; i < kDebris; ++i)
            AddBody(debris, 1.0f, btTransform(Bt(Quaternion::Euler(0, static_cast<float>(i) * 7.0f, 0)), Bt(DebrisPosition(i))));
        // One step outside the timing, as EngineScene does, so both start from the same point.
        // Zero substeps makes Bullet advance by exactly the time given, without splitting or
        // interpolating.
        world.stepSimulation(kFrameStep, 0, kFrameStep);
    }
    // The world holds plain pointers, so everything is taken out before the lists free it. Joints
    // go first because they refer to the bodies.
    ~BareScene() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&floor);
    }
};

// ---------------------------------------------------------------- benchmarks

void Report(benchmark::State& state, int steps) {
    // An inverted rate gives time per step: 800 steps in 1.6 s are reported as 2 ms.
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * steps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each iteration gets a new scene, because a pile that has already settled costs less to step.
// Building and destroying it happen with the timer paused.
void BM_RagdollsThroughEngine(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<EngineScene>();
        state.ResumeTiming();
        scene->world.Step(steps);
        state.PauseTiming();
        // Destroyed explicitly while the timer is paused; left to the end of the scope, it would
        // be timed.
        scene.reset();
        state.ResumeTiming();
    }
    Report(state, steps);
}

// Same step count and step length as the engine run, but no objects, transforms or messages around
// Bullet.
void BM_RagdollsBareBullet(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BareScene>();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) scene->world.stepSimulation(kFrameStep, 0, kFrameStep);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    Report(state, steps);
}

// The engine's scene, but only Bullet's step: the simulation is bit for bit the one
// BM_RagdollsThroughEngine runs, so the difference is exactly the engine's own work.
void BM_RagdollsEngineWorldBare(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<EngineScene>();
        // Usable at once because the scene's constructor has already run a frame that fills the
        // Bullet world. The scene owns it, so the pointer mustn't be used after the reset.
        btDiscreteDynamicsWorld* bullet = scene->world.GetSystem<sw::PhysicsSystem>()->scene().world.get();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) bullet->stepSimulation(kFrameStep, 0, kFrameStep);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    Report(state, steps);
}

// All three side by side, one step of each in turn, so they share whatever else the
// machine is doing: the engine, the engine's own world stepped bare (the same simulation
// bit for bit: the difference is exactly the engine's work), and the Bullet-only scene.
// The first two take turns at going first.
void BM_RagdollsInterleaved(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    using Clock = std::chrono::steady_clock;
    const int steps = static_cast<int>(state.range(0));
    double engine = 0.0, ownBare = 0.0, bare = 0.0;
    for (auto _ : state) {
        auto a = std::make_unique<EngineScene>();
        auto b = std::make_unique<EngineScene>();
        auto c = std::make_unique<BareScene>();
        btDiscreteDynamicsWorld* bWorld = b->world.GetSystem<sw::PhysicsSystem>()->scene().world.get();
        for (int i = 0; i < steps; ++i) {
            // The engine and its bare twin swap places every step: whichever runs first after the
            // Bullet-only world finds the caches colder (a fixed order costs the first ~2.5 %).
            auto stepEngine = [&] {
                const auto t0 = Clock::now();
                a->world.Step(1);
                engine += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            };
            auto stepOwnBare = [&] {
                const auto t0 = Clock::now();
                bWorld->stepSimulation(kFrameStep, 0, kFrameStep);
                ownBare += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            };
            if (i % 2 == 0) {
                stepEngine();
                stepOwnBare();
            } else {
                stepOwnBare();
                stepEngine();
            }
            const auto t0 = Clock::now();
            c->world.stepSimulation(kFrameStep, 0, kFrameStep);
            bare += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
    }
    const double n = static_cast<double>(state.iterations()) * steps;
    state.counters["engine_ms"] = engine / n;
    state.counters["same_world_bare_ms"] = ownBare / n;
    state.counters["bullet_only_ms"] = bare / n;
    state.counters["vs_same_world"] = engine / ownBare;
    state.counters["vs_bullet_only"] = engine / bare;
}

// 100 steps: the fall and the pile-up. 400 steps: eight seconds of a settling pile.
BENCHMARK(BM_RagdollsThroughEngine)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
// The iteration count is fixed, so each figure is an average over eight newly built scenes, in
// wall clock time.
BENCHMARK(BM_RagdollsEngineWorldBare)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_RagdollsBareBullet)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_RagdollsInterleaved)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// ---------------------------------------------------------------- stands that breathe

// Rows of spectators as the stands have them: each row's scale bobs every
// frame, each spectator three kinematic bodies (hips, chest, head) linked by
// character joints over a static seat. Measures a World frame.
void BM_BreathingStands(benchmark::State& state) {
    sw::World world;
    world.headlessDelta = kFrameStep;
    world.AddSystem<sw::PhysicsSystem>();
    std::vector<sw::Transform*> rows;
    const int perRow = 10;
    // 60 spectators make six rows. The division drops a remainder, so the argument should be a
    // multiple of ten.
    for (int r = 0; r < static_cast<int>(state.range(0)) / perRow; ++r) {
        sw::GameObject* row = world.CreateGameObject("row");
        row->transform()->set_position(Vector3(0, 1.0f + static_cast<float>(r), 8.0f + static_cast<float>(r)));
        rows.push_back(row->transform());
        for (int i = 0; i < perRow; ++i) {
            sw::GameObject* seat = world.CreateGameObject("seat");
            seat->transform()->SetParent(row->transform(), false);
            seat->transform()->set_localPosition(Vector3(static_cast<float>(i) - 5.0f, 0, 0));
            seat->AddComponent<sw::BoxCollider>()->set_size(Vector3(0.7f, 0.06f, 0.36f));
            // Each part hangs on the one before it, so hips, chest and head sit 0.25, 0.5 and 0.75
            // above the seat, and the row's scale reaches them all.
            sw::Transform* parent = seat->transform();
            // Null for the hips, which therefore get no joint: two joints per spectator, 120 in
            // all for 60.
            sw::Rigidbody* last = nullptr;
            for (int k = 0; k < 3; ++k) {
                sw::GameObject* part = world.CreateGameObject(k == 0 ? "Hips" : k == 1 ? "Chest" : "Head");
                part->transform()->SetParent(parent, false);
                part->transform()->set_localPosition(Vector3(0, 0.25f, 0));
                if (k < 2)
                    part->AddComponent<sw::BoxCollider>()->set_size(Vector3(0.3f, 0.22f, 0.24f));
                else
                    part->AddComponent<sw::SphereCollider>()->set_radius(0.13f);
                auto* body = part->AddComponent<sw::Rigidbody>();
                // Kinematic bodies follow their transforms instead of being simulated, so the cost
                // measured is mostly that of carrying the moving poses over.
                body->set_isKinematic(true);
                if (last) part->AddComponent<sw::CharacterJoint>()->set_connectedBody(last);
                last = body;
                parent = part->transform();
            }
        }
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += kFrameStep;
        // The height varies by 3 percent about once a second, with each row one radian ahead of
        // the one before. Every row's scale changes in every frame, so no frame finds the stands
        // at rest.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->set_localScale(Vector3(1.0f, 1.0f + 0.03f * std::sin(t * 6.0f + static_cast<float>(i)), 1.0f));
        world.Frame(kFrameStep);
    }
    // One item is one frame, so the rate shown is frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BreathingStands)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
