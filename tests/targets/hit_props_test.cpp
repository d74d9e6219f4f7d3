// Props that react to hits: the relays (CanHitOther, ListenForCollision),
// shattering, replacing, the three ways of sticking, and the off-screen clean-up.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/flight/flying_object.h"
#include "game/flight/thrown_object.h"
#include "game/targets/character_motion.h"
#include "game/targets/hit_reactions.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/sticky_props.h"
#include "game/targets/target_character.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

// A spectator stand-in: counts the hits it is told about.
class HitProbe : public sw::Component, public game::IHittableCharacter, public game::ICustomerCharacter {
public:
    // Kept in order and with repeats, so a test can check both who hit and how often.
    std::vector<sw::GameObject*> hits;
    void OnHit(sw::GameObject* byObject) override { hits.push_back(byObject); }
};

class ListenProbe : public sw::Component, public game::IListenForCollision {
public:
    std::vector<sw::GameObject*> heard;
    void OnHitOther(sw::GameObject* hitObject, sw::Collider*) override { heard.push_back(hitObject); }
};

class HitProps : public TargetsWorld {
protected:
    // With `body` false the box has a collider but no rigid body, so it stays where it is put, as
    // scenery or a bystander.
    sw::GameObject* Box(const std::string& name, const sw::Vector3& at, const sw::Vector3& size, bool body) {
        sw::GameObject* go = Create(name);
        go->transform()->set_position(at);
        go->AddComponent<sw::BoxCollider>()->set_size(size);
        if (body) go->AddComponent<sw::Rigidbody>();
        return go;
    }
    // A collision as the physics would hand it over, for the angle rules.
    struct FakeCollision {
        // Declared as a member because the collision below holds a view of it, not a copy.
        sw::ContactPoint contact;
        sw::Collision c;
        // The handlers take `c` from a temporary, which lives until the end of the full expression
        // and so through the call. Don't copy a FakeCollision or keep its `c`: the span would
        // still point at the first object's contact.
        FakeCollision(sw::GameObject* other, const sw::Vector3& point, const sw::Vector3& impulse) {
            contact.point = point;
            c.gameObject = other;
            // Taken from `other`, so give that object its collider before faking a contact with
            // it.
            c.collider = other->GetComponent<sw::Collider>();
            c.impulse = impulse;
            c.contacts = std::span<const sw::ContactPoint>(&contact, 1);
        }
    };
};

TEST_F(HitProps, CanHitOtherTellsListenersOfTheFirstHitOnlyAndCharactersOfTheirHit) {
    sw::GameObject* prop = Box("Prop", {0, 2, 6}, {0.3f, 0.3f, 0.3f}, true);
    prop->AddComponent<game::CanHitOther>();
    // The listener sits on a child of the prop, which shows that the relay passes the hit down the
    // hierarchy.
    auto* listener = Create("Part", prop->transform())->AddComponent<ListenProbe>();
    // Floor first ...
    ASSERT_TRUE(StepUntil([&] { return !listener->heard.empty(); }, 2.0));
    EXPECT_EQ(listener->heard, std::vector<sw::GameObject*>{ground});
    // ... then a spectator: still told, while the listeners no longer react.
    sw::GameObject* spectator = Box("Spectator", {0, 0.5f, 6}, {0.5f, 0.5f, 0.5f}, false);
    auto* probe = Create("Face", spectator->transform())->AddComponent<HitProbe>();
    (void)probe;
    // This probe is on the object that owns the collider, and it is the one the test waits for.
    auto* self = spectator->AddComponent<HitProbe>();
    // The spectator's top is at 0.75 and the prop's underside starts at 1.45, so it falls 0.7
    // units before touching.
    prop->transform()->set_position({0, 1.6f, 6});
    prop->GetComponent<sw::Rigidbody>()->set_velocity({0, -3, 0});
    ASSERT_TRUE(StepUntil([&] { return !self->hits.empty(); }, 2.0));
    EXPECT_EQ(self->hits, std::vector<sw::GameObject*>{prop});
    // Still the one floor hit. The listeners' first-hit rule and the character's are separate, so
    // a spent prop can still tell a character.
    EXPECT_EQ(listener->heard.size(), 1u);
    // Without _allowMultipleHits a character is told once.
    prop->transform()->set_position({0, 1.6f, 6});
    // The same drop again, with the velocity set anew because the first hit changed it.
    prop->GetComponent<sw::Rigidbody>()->set_velocity({0, -3, 0});
    StepSeconds(1.0);
    EXPECT_EQ(self->hits.size(), 1u);
}

TEST_F(HitProps, ListenForCollisionRaisesOnlyItsKindOfContact) {
    // One row of the table: what the component listens for, and whether its collider really is a
    // trigger.
    struct Case {
        game::CollisionMode mode;
        game::CollisionState state;
        bool trigger;
    };
    // The first five rows pair the mode with a fitting collider. The last listens for triggers on
    // a solid box and must stay silent.
    const Case cases[] = {{game::CollisionMode::OnTrigger, game::CollisionState::OnEnter, true},
                          {game::CollisionMode::OnTrigger, game::CollisionState::OnStay, true},
                          {game::CollisionMode::OnTrigger, game::CollisionState::OnExit, true},
                          {game::CollisionMode::OnCollision, game::CollisionState::OnEnter, false},
                          {game::CollisionMode::OnCollision, game::CollisionState::OnStay, false},
                          {game::CollisionMode::OnTrigger, game::CollisionState::OnEnter, false}};
    float x = -10.0f;
    int n = 0;
    for (const Case& k : cases) {
        // A fresh id for each row, so no row reuses the template of an earlier one.
        const std::string id = "tests/listener_" + std::to_string(n++);
        // The template is assembled from raw string pieces with the row's three choices spliced
        // in. Its last piece closes the state's quote, the component, the list and the file.
        const std::string json =
            std::string(R"({"kind": "template", "name": "listener", "components": [
            {"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": )") +
            (k.trigger ? "true" : "false") + R"(}, {"type": "ListenForCollision", "mode": ")" +
            (k.mode == game::CollisionMode::OnTrigger ? "OnTrigger" : "OnCollision") + R"(", "state": ")" +
            (k.state == game::CollisionState::OnEnter  ? "OnEnter"
             : k.state == game::CollisionState::OnStay ? "OnStay"
                                                       : "OnExit") +
            R"("}]})";
        content->AddFile(id + ".json", json);
        // The new file is built into the content before Spawn asks for it by id.
        content->Build();
        sw::GameObject* go = Spawn(id, {x, 2.0f, 6});  // well above the ground: a ball falls out of a trigger
        int raised = 0;
        // The handler holds `raised` by reference. That works because the listener object is
        // destroyed at the end of this pass, while the counter still exists.
        go->GetComponent<game::ListenForCollision>()->method.listeners.Subscribe(
            [&raised](sw::GameObject*, sw::Collider*) { ++raised; });
        // A ball dropped through (trigger) or onto (solid) it.
        sw::GameObject* ball = Create("Ball");
        // The box spans y 1.5 to 2.5 and the ball's underside starts at 3.3, so the contact begins
        // during the steps and not at the spawn.
        ball->transform()->set_position({x, 3.5f, 6});
        ball->AddComponent<sw::SphereCollider>()->set_radius(0.2f);
        ball->AddComponent<sw::Rigidbody>()->set_sleepThreshold(0.0f);  // a sleeping body reports no stay
        StepSeconds(1.5);
        // Tells the silent row apart from the others. It covers the one mismatch in the table, not
        // a collision listener on a trigger.
        const bool mismatch = k.mode == game::CollisionMode::OnTrigger && !k.trigger;
        if (mismatch)
            EXPECT_EQ(raised, 0);
        else if (k.state == game::CollisionState::OnStay)
            EXPECT_GT(raised, 1);
        else
            EXPECT_EQ(raised, 1) << static_cast<int>(k.mode) << " " << static_cast<int>(k.state);
        world().DestroyImmediate(go);
        world().DestroyImmediate(ball);
        // Six rows put the boxes at x -10, -6, -2, 2, 6 and 10.
        x += 4.0f;
    }
}

TEST_F(HitProps, AWeaponThroughTheVaseShattersItAndFliesOn) {
    sw::GameObject* vase = Spawn("props/vase", {0, 1.0f, 6});
    Step(1);
    // Whole, the vase's shards are dormant: no rigid body, and colliders switched off. The wait
    // below uses the first rigid body in the hierarchy as the sign of shattering.
    for (auto* shard : vase->GetComponentsInChildren<game::Shard>()) {
        EXPECT_EQ(shard->GetComponent<sw::Rigidbody>(), nullptr);
        EXPECT_FALSE(shard->Collider()->enabled());
    }
    game::FlyingObject* axe = Throw({0, 1.3f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return vase->GetComponentInChildren<sw::Rigidbody>() != nullptr; }, 2.0));
    const auto shards = vase->GetComponentsInChildren<game::Shard>();
    ASSERT_EQ(shards.size(), 7u);
    for (auto* shard : shards) {
        sw::Rigidbody* rb = shard->GetComponent<sw::Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->collisionDetectionMode(), sw::CollisionDetectionMode::Continuous);
        EXPECT_TRUE(shard->Collider()->enabled());
        // The shards stay under the vase in the hierarchy, so it must outlive them in the scene
        // for them to remain.
        EXPECT_TRUE(shard->transform()->IsChildOf(vase->transform()));
    }
    StepSeconds(0.5);
    EXPECT_TRUE(axe->Isflying());
    // Breaking a vase is neither a hit nor a miss, and the throw goes on.
    EXPECT_TRUE(outcomes.empty());
    // The vase stood at y 1.0, so a shard below 0.8 has come away and dropped.
    EXPECT_LT(shards[0]->transform()->position().y, 0.8f);  // falling apart
}

TEST_F(HitProps, AShardWithoutAColliderGetsAConvexOne) {
    sw::GameObject* prop = Create("Pot");
    prop->AddComponent<game::MakeIntoShardsOnHit>();
    sw::GameObject* piece = Create("Piece", prop->transform());
    // The piece has something to draw but no collider, which is the case under test.
    piece->AddComponent<sw::MeshRenderer>()->shape = {sw::MeshShapeKind::Box, sw::Vector3(0.2f), 12};
    piece->AddComponent<game::Shard>();
    // Called by hand and checked without a step, so the collider and the body must both be there
    // when the call returns.
    prop->GetComponent<game::MakeIntoShardsOnHit>()->OnHitOther(ground, nullptr);
    auto* mc = piece->GetComponent<sw::MeshCollider>();
    ASSERT_NE(mc, nullptr);
    // Convex matters because the piece also gets a rigid body, and moving bodies generally cannot
    // use a concave mesh.
    EXPECT_TRUE(mc->convex());
    EXPECT_NE(piece->GetComponent<sw::Rigidbody>(), nullptr);
}

TEST_F(HitProps, AReplacedCrateGivesItsPiecesItsVelocityAndOnlyCharactersBreakAPickyOne) {
    sw::GameObject* crate = Spawn("props/crate", {0, 0, 6});
    Step(1);
    game::FlyingObject* axe = Throw({0, 0.4f, 0}, {0, 0, 1});
    (void)axe;
    // The crate is destroyed when it is replaced, so its end is watched through a Ref and `crate`
    // is not used afterwards.
    sw::Ref<sw::GameObject> alive(crate);
    ASSERT_TRUE(StepUntil([&] { return !alive; }, 2.0));
    sw::GameObject* broken = world().Find("crate_broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->transform()->childCount(), 6);
    EXPECT_NEAR(broken->transform()->position().z, 6.0f, 1e-4f);

    // A moving crate that only breaks on characters: scenery leaves it whole.
    content->AddFile("tests/picky_crate.json", R"({"kind": "template", "template": "props/crate",
        "overrides": {".": {"Rigidbody": {"isKinematic": false}, "ReplaceObjectOnHit": {"OnlyOnCharacterHit": true}}}})");
    content->Build();
    sw::GameObject* picky = Spawn("tests/picky_crate", {6, 1.0f, 6});
    StepSeconds(1.0);
    ASSERT_NE(picky->GetComponent<game::ReplaceObjectOnHit>(), nullptr);
    EXPECT_FALSE(picky->isBeingDestroyed());
    // Proves that the contact took place: the crate is whole because the ground is no character,
    // not because nothing hit it.
    EXPECT_TRUE(picky->GetComponent<game::CanHitOther>()->HasCollided());

    sw::GameObject* thrown = Spawn("tests/picky_crate", {-6, 1.0f, 6});
    sw::GameObject* spectator = Box("Spectator", {-6, 0.5f, 9}, {1, 1, 1}, false);
    spectator->AddComponent<HitProbe>();
    // Without gravity it travels level. The spectator's near face is at z 8.5, so at 4 units a
    // second it arrives in well under a second.
    thrown->GetComponent<sw::Rigidbody>()->set_useGravity(false);
    thrown->GetComponent<sw::Rigidbody>()->set_velocity({0, 0, 4});
    sw::Ref<sw::GameObject> thrownAlive(thrown);
    ASSERT_TRUE(StepUntil([&] { return !thrownAlive; }, 2.0));
    sw::GameObject* pieces = nullptr;
    // The first crate's remains have the same name but lie near x 0, so the position picks out the
    // new ones.
    for (sw::GameObject* r : world().roots())
        if (r->name() == "crate_broken" && r->transform()->position().x < -5.0f) pieces = r;
    ASSERT_NE(pieces, nullptr);
    // The replaced crate moved at 4 units a second. Planks without its velocity would start at
    // rest and fail this.
    for (sw::Transform* plank : pieces->transform()->children())
        EXPECT_GT(sw::Vec3::Magnitude(plank->GetComponent<sw::Rigidbody>()->velocity()), 0.5f);
}

TEST_F(HitProps, AHingedPropGrazingACharacterAtFortyDegreesNeitherSticksNorTriesAgainButATriggerSticksIt) {
    sw::GameObject* character = Box("Body", {0, 1, 1}, {0.5f, 0.5f, 0.5f}, true);
    character->set_tag("Character");
    // Kinematic, so the contacts and the hanging net cannot push the character about.
    character->GetComponent<sw::Rigidbody>()->set_isKinematic(true);
    sw::GameObject* net = Spawn("props/hinged_net", {0, 1, 0});
    auto* hinge = net->GetComponent<game::StickyObjectWithHinge>();
    // 40 degrees off the prop's forward, with a strong impulse along z.
    const sw::Vector3 at40 = sw::Quaternion::Euler(0, 40, 0) * sw::Vector3(0, 0, 1);
    // The contact point is one unit from the net in the chosen direction. The handler is called
    // directly, so angle and impulse are exactly what the test sets.
    hinge->OnCollisionEnter(FakeCollision(character, net->transform()->position() + at40, {0, 0, 2}).c);
    EXPECT_FALSE(hinge->IsStuck());
    EXPECT_TRUE(hinge->HasCollided());
    // Stays at -1 if no angle was logged, which then fails the check below. The prefix is 7
    // characters long, hence substr(7), and the last matching line wins.
    float logged = -1.0f;
    for (const std::string& line : log.AllTexts())
        if (line.rfind("Angle: ", 0) == 0) logged = std::stof(line.substr(7));
    EXPECT_NEAR(logged, 40.0f, 1e-3f);
    EXPECT_TRUE(log.Contains("impulse: (0.00, 0.00, 2.00)"));
    // A second, perfect contact: no second try.
    const sw::Vector3 at20 = sw::Quaternion::Euler(0, 20, 0) * sw::Vector3(0, 0, 1);
    // At 20 degrees a fresh prop sticks, as the next test shows. Here the failed first contact has
    // already used up the try.
    hinge->OnCollisionEnter(FakeCollision(character, net->transform()->position() + at20, {0, 0, 2}).c);
    EXPECT_FALSE(hinge->IsStuck());
    // Untagged objects are ignored by the trigger; a character's collider sticks it.
    hinge->OnTriggerEnter(ground->GetComponent<sw::Collider>());
    EXPECT_FALSE(hinge->IsStuck());
    // The trigger route still works after the failed collision, and needs neither angle nor
    // impulse.
    hinge->OnTriggerEnter(character->GetComponent<sw::Collider>());
    ASSERT_TRUE(hinge->IsStuck());
    EXPECT_TRUE(log.Contains("Object stuck to character"));
    sw::HingeJoint* j = hinge->Joint();
    ASSERT_NE(j, nullptr);
    // The joint belongs to the net and points at the character's body, so it is the net that
    // carries the hinge.
    EXPECT_EQ(j->gameObject(), net);
    EXPECT_EQ(j->connectedBody(), character->GetComponent<sw::Rigidbody>());
    EXPECT_TRUE(j->useLimits());
    EXPECT_EQ(j->limits().min, -12.0f);
    EXPECT_EQ(j->limits().max, 30.0f);
    EXPECT_EQ(j->anchor(), sw::Vector3(0, 0, 0.5f));
    EXPECT_TRUE(j->useSpring());
    EXPECT_EQ(j->spring().spring, 10.0f);
    StepSeconds(1.0);
    EXPECT_LT(sw::Vec3::Distance(net->transform()->position(), {0, 1, 0}), 1.2f);  // it hangs there
}

TEST_F(HitProps, AHingedPropStaysLooseWithoutImpulseOrOutsideTheAngles) {
    struct Case {
        float angle;
        // Impulse along z. The rows show that its sign does not matter: 0.5 and -0.5 both stick,
        // while 0.3 is too weak. At 8 and 36 degrees even an impulse of 2 fails, so the angle has
        // a lower bound as well as an upper one.
        float iz;
        bool sticks;
    } const cases[] = {{20, 0.5f, true}, {20, -0.5f, true}, {20, 0.3f, false}, {8, 2, false}, {36, 2, false}};
    sw::GameObject* character = Box("Body", {0, 1, 3}, {0.5f, 0.5f, 0.5f}, true);
    character->set_tag("Character");
    character->GetComponent<sw::Rigidbody>()->set_isKinematic(true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        // A new net for each row, since one contact uses up a prop's only try.
        sw::GameObject* net = Spawn("props/hinged_net", {0, 1, 0});
        auto* hinge = net->GetComponent<game::StickyObjectWithHinge>();
        // Turning forward about y gives (sin, 0, cos) of the angle: 20 degrees becomes about
        // (0.34, 0, 0.94).
        const sw::Vector3 dir = sw::Quaternion::Euler(0, k.angle, 0) * sw::Vector3(0, 0, 1);
        hinge->OnCollisionEnter(FakeCollision(character, net->transform()->position() + dir, {0, 0, k.iz}).c);
        EXPECT_EQ(hinge->IsStuck(), k.sticks);
        world().DestroyImmediate(net);
    }
}

TEST_F(HitProps, AFakedStickySpearKnocksTheCharacterDownAndSticksIntoItEvenAMissedRayKnocksDown) {
    game::TargetCharacter* enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
    if (auto* h = enemy->GetComponent<game::AnimationHandler>()) h->set_enabled(false);
    Step(2);
    sw::GameObject* spear = Spawn("props/sticky_spear", {0, 1.3f, 3.5f});
    auto* body = spear->GetComponent<sw::Rigidbody>();
    // The spear flies level at 1.3 and has 2.5 units to go at 12 a second, roughly 0.2 seconds.
    body->set_useGravity(false);
    body->set_velocity({0, 0, 12});
    // The sticking component is on the tip, while the rigid body and the collider checked below
    // are on the spear's root. Sticking therefore has to act on its parents.
    auto* faked = spear->transform()->Find("Shaft/Tip")->GetComponent<game::StickyObjectFaked>();
    ASSERT_TRUE(StepUntil([&] { return faked->HasAlreadyCollided(); }, 1.0));
    EXPECT_EQ(faked->RigidbodyController(), enemy->Ragdoll());
    EXPECT_EQ(enemy->Ragdoll()->RagdollState(), game::RagdollState::Ragdolled);
    // Once stuck, the spear is carried by the character: no physics of its own, no collider, and
    // parented inside the hierarchy.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(spear->GetComponent<sw::Collider>()->enabled());
    EXPECT_TRUE(spear->transform()->IsChildOf(enemy->transform()));
    // It gets up again.
    ASSERT_TRUE(
        StepUntil([&] { return enemy->Ragdoll()->RagdollState() == game::RagdollState::Animated; }, 2.0));
    EXPECT_TRUE(enemy->IsAlive());

    // Only a hit on the "Hittable" layer counts; when the ray then finds nothing the
    // character still goes down and the prop stays loose.
    sw::GameObject* other = Spawn("props/sticky_spear", {5, 1, 0});
    auto* tip = other->transform()->Find("Shaft/Tip")->GetComponent<game::StickyObjectFaked>();
    tip->PositionObject(ground, ground->GetComponent<sw::Collider>());
    // A rejected object does not use up the prop, which is why the same tip can be tried on the
    // second enemy.
    EXPECT_FALSE(tip->HasAlreadyCollided());
    game::TargetCharacter* second = SpawnCharacter("characters/enemy", {5, 0, 8});
    Step(1);
    sw::Transform* hand = second->transform()->Find("Hips/Spine/Chest/UpperArm.R/LowerArm.R");
    tip->PositionObject(hand->gameObject(),
                        hand->GetComponent<sw::Collider>());  // 8 units away: the ray misses
    EXPECT_TRUE(tip->HasAlreadyCollided());
    EXPECT_EQ(second->Ragdoll()->RagdollState(), game::RagdollState::Ragdolled);
    // The prop counts as collided but was not attached: its body still moves freely and it has no
    // parent.
    EXPECT_FALSE(other->GetComponent<sw::Rigidbody>()->isKinematic());
    EXPECT_EQ(other->transform()->parent(), nullptr);
}

TEST_F(HitProps, AFakedStickyPropTellsAHitSpectator) {
    sw::GameObject* spectator = Box("Spectator", {0, 1, 1}, {0.6f, 0.6f, 0.6f}, false);
    // Without this layer the hit would be ignored, as the ground was in the test above.
    spectator->set_layer(sw::LayerMask::NameToLayer("Hittable"));
    auto* probe = spectator->AddComponent<HitProbe>();
    sw::GameObject* spear = Spawn("props/sticky_spear", {0, 1, 0});
    auto* tip = spear->transform()->Find("Shaft/Tip")->GetComponent<game::StickyObjectFaked>();
    tip->PositionObject(spectator, spectator->GetComponent<sw::Collider>());
    // The spectator is told of the spear's root, not of the tip whose component handled the hit.
    EXPECT_EQ(probe->hits, std::vector<sw::GameObject*>{spear});
    EXPECT_TRUE(spear->transform()->IsChildOf(spectator->transform()));
}

TEST_F(HitProps, CanStickToObjectSticksOnlyAfterACharacterHitAndARayHitOnTheWeaponLayer) {
    // The dart is 0.4 long, so its front end is 0.2 ahead of its origin, where the sticky point
    // goes.
    sw::GameObject* prop = Box("Dart", {0, 1, 0}, {0.1f, 0.1f, 0.4f}, true);
    auto* rb = prop->GetComponent<sw::Rigidbody>();
    rb->set_useGravity(false);
    sw::GameObject* point = Create("StickyPoint", prop->transform());
    point->transform()->set_localPosition({0, 0, 0.2f});
    sw::GameObject* tipEnd = Create("TipEnd", point->transform());
    // Measured from the sticky point, so it lies 0.3 behind it and 0.1 behind the dart's origin.
    // This offset decides where the dart ends up.
    tipEnd->transform()->set_localPosition({0, 0, -0.3f});
    auto* stick = prop->AddComponent<game::CanStickToObject>();
    // Authoring through reflection, as content would.
    sw::FieldCollector fc;
    // Collects the component's fields with their names, types and addresses, so the two references
    // can be set by name without a setter.
    stick->Reflect(fc);
    for (auto& f : fc.fields) {
        if (std::string(f.name) == "_rigidbody") f.type->setRef(f.ptr, rb);
        if (std::string(f.name) == "_stickyPoint") f.type->setRef(f.ptr, point->transform());
    }
    sw::GameObject* board = Box("Board", {0, 1, 1.5f}, {2, 2, 0.2f}, false);
    // The ray looks for this layer, so the board is what it can find ahead of the dart.
    board->set_layer(game::kWeaponLayer);
    // Stands 3 units to the side, out of the ray's way: it permits the sticking but is not what
    // gets stuck to.
    sw::GameObject* character = Box("Character", {3, 1, 0}, {0.5f, 0.5f, 0.5f}, false);
    character->AddComponent<HitProbe>();
    Step(1);

    stick->TryStick(FakeCollision(ground, {0, 0, 0}, {0, 0, 0}).c);  // no character: nothing
    EXPECT_FALSE(rb->isKinematic());
    stick->TryStick(FakeCollision(character, {3, 1, 0}, {0, 0, 0}).c);
    EXPECT_TRUE(rb->isKinematic());
    // The parent is the board the ray found, not the character that was hit.
    EXPECT_EQ(prop->transform()->parent(), board->transform());
    // The board is centred at z 1.5 and 0.2 thick, so its near face is at 1.4.
    EXPECT_NEAR(stick->HitInfo().point.z, 1.4f, 1e-3f);

    // The sticky point went to the hit; the prop's origin to where the point's child then was.
    EXPECT_NEAR(prop->transform()->position().z, 1.4f - 0.3f, 1e-3f);
}

TEST_F(HitProps, DebrisGoesAfterItsTimeOutOfSightAndCountsAnewWhenSeenAgain) {
    sw::GameObject* cam = Create("Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<sw::Camera>();
    // Ten units in front of the piece, looking along z by default.
    cam->transform()->set_position({0, 1, -5});
    sw::GameObject* piece = Create("Piece");
    piece->transform()->set_position({0, 1, 5});
    piece->AddComponent<sw::MeshRenderer>()->shape = {sw::MeshShapeKind::Box, sw::Vector3(0.5f), 12};
    auto* disabler = piece->AddComponent<game::ObjectDisabler>();
    sw::Ref<sw::GameObject> alive(piece);
    Step(2);
    EXPECT_TRUE(disabler->IsVisible());
    piece->transform()->set_position({0, 1, -20});  // behind the camera
    // Less than the time limit, so the piece is still there when it comes back into view.
    StepSeconds(2.0);
    EXPECT_FALSE(disabler->IsVisible());
    piece->transform()->set_position({0, 1, 5});
    StepSeconds(2.0);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(disabler->IsVisible());
    piece->transform()->set_position({0, 1, -20});
    // Out of sight for 2.0 and then 2.5 seconds. A count that carried over would have reached 4.5
    // and removed the piece.
    StepSeconds(2.5);
    EXPECT_TRUE(alive) << "the count started again when it left the view";
    // Brings the second absence to 3.2 seconds, so the limit lies between 2.5 and 3.2.
    StepSeconds(0.7);
    EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace targets_testing
