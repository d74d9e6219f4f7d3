// Which pairs send which messages, who receives them, and what they carry;
// Enter/Stay/Exit over time; handlers that change the world while being called.
#include <gtest/gtest.h>

#include "tests/physics/physics_fixture.h"

namespace sw {
namespace {

using testing::Listener;
using testing::PhysicsTest;

// S static, D dynamic, K kinematic; T = trigger collider.
enum class Kind { S, D, K, ST, DT, KT };
// The kind of message a pair should cause; None stands for complete silence.
enum class Expect { None, Collision, Trigger };

struct PairCase {
    Kind a, b;
    Expect expect;
};

// Each row is one pair of kinds, placed and checked by the same code.
class MessageTable : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(MessageTable, OverlappingPairSendsTheRightMessagesToBothSides) {
    const PairCase& c = GetParam();
    // Builds one side of the pair. S and ST get no Rigidbody at all, which is what makes them
    // static. Bodies get no gravity, so the overlap is the same for each pair.
    auto make = [&](const char* n, Kind k, float x) {
        GameObject* go = Box(n, Vector3(x, 0, 0));
        go->GetComponent<BoxCollider>()->set_isTrigger(k == Kind::ST || k == Kind::DT || k == Kind::KT);
        if (k == Kind::D || k == Kind::DT) Body(go, false, false);
        if (k == Kind::K || k == Kind::KT) Body(go, true, false);
        // Both sides listen, because a message has to reach both.
        Listen(go);
        return go;
    };
    make("a", c.a, 0.0f);
    // Cubes 1 unit wide with centres 0.6 apart overlap by 0.4 from the start, so no movement is
    // needed to make contact.
    make("b", c.b, 0.6f);
    // A second step would show an Enter that is wrongly sent again.
    Step(2);
    // Sums over both sides, used to prove that the other kind of message was sent to neither.
    const int collisions = Count("a", "CollisionEnter") + Count("b", "CollisionEnter");
    const int triggers = Count("a", "TriggerEnter") + Count("b", "TriggerEnter");
    switch (c.expect) {
        case Expect::None:
            // Looks at the whole journal, so a stray Stay or Exit fails as well.
            EXPECT_TRUE(journal.empty());
            break;
        case Expect::Collision:
            EXPECT_EQ(triggers, 0);
            ASSERT_EQ(Count("a", "CollisionEnter"), 1);
            ASSERT_EQ(Count("b", "CollisionEnter"), 1);
            EXPECT_EQ(Of("a", "CollisionEnter")[0].other, "b");
            EXPECT_EQ(Of("b", "CollisionEnter")[0].other, "a");
            break;
        case Expect::Trigger:
            EXPECT_EQ(collisions, 0);
            ASSERT_EQ(Count("a", "TriggerEnter"), 1);
            ASSERT_EQ(Count("b", "TriggerEnter"), 1);
            EXPECT_EQ(Of("a", "TriggerEnter")[0].other, "b");
            EXPECT_EQ(Of("b", "TriggerEnter")[0].other, "a");
            break;
    }
}

// The rows follow two rules. A collision needs two solid colliders and at least one dynamic body.
// A trigger message needs at least one trigger and at least one body, which may be kinematic: ST
// with K reports, ST with S does not.
INSTANTIATE_TEST_SUITE_P(
    Pairs, MessageTable,
    ::testing::Values(PairCase{Kind::D, Kind::S, Expect::Collision}, PairCase{Kind::D, Kind::D, Expect::Collision},
                      PairCase{Kind::K, Kind::D, Expect::Collision}, PairCase{Kind::K, Kind::K, Expect::None},
                      PairCase{Kind::K, Kind::S, Expect::None}, PairCase{Kind::S, Kind::S, Expect::None},
                      PairCase{Kind::ST, Kind::S, Expect::None}, PairCase{Kind::ST, Kind::ST, Expect::None},
                      PairCase{Kind::ST, Kind::K, Expect::Trigger}, PairCase{Kind::KT, Kind::S, Expect::Trigger},
                      PairCase{Kind::ST, Kind::D, Expect::Trigger}, PairCase{Kind::DT, Kind::KT, Expect::Trigger},
                      PairCase{Kind::KT, Kind::K, Expect::Trigger}));

// Pairs nobody could hear are not followed, so a pair where only one side
// listens must still be: every case of the table reaches the listening side
// alone, whichever side that is.
TEST_P(MessageTable, OneListeningSideStillGetsEveryMessage) {
    const PairCase& c = GetParam();
    if (c.expect == Expect::None) GTEST_SKIP() << "nothing to hear";
    for (int listening = 0; listening < 2; ++listening) {
        SCOPED_TRACE(listening == 0 ? "a listens" : "b listens");
        journal.clear();
        auto make = [&](const char* n, Kind k, float x, bool listen) {
            GameObject* go = Box(n, Vector3(x, 10.0f * static_cast<float>(listening), 0));
            go->GetComponent<BoxCollider>()->set_isTrigger(k == Kind::ST || k == Kind::DT || k == Kind::KT);
            if (k == Kind::D || k == Kind::DT) Body(go, false, false);
            if (k == Kind::K || k == Kind::KT) Body(go, true, false);
            if (listen) Listen(go);
            return go;
        };
        GameObject* a = make("a", c.a, 0.0f, listening == 0);
        GameObject* b = make("b", c.b, 0.6f, listening == 1);
        Step(2);
        const char* enter = c.expect == Expect::Collision ? "CollisionEnter" : "TriggerEnter";
        const char* self = listening == 0 ? "a" : "b";
        ASSERT_EQ(Count(self, enter), 1);
        EXPECT_EQ(Of(self, enter)[0].other, listening == 0 ? "b" : "a");
        world().DestroyImmediate(a);
        world().DestroyImmediate(b);
        Step(1);
    }
}

// A body whose colliders sit two levels below its root, landing on two static zones.
TEST_F(PhysicsTest, CompoundReportsEachTouchingChildToTheBodyAndEachZoneOnce) {
    // The root has no collider itself and sits at the height of its parts, so both reach their
    // zones together.
    GameObject* root = Create("root");
    root->transform()->set_position(Vector3(0, 1.2f, 0));
    GameObject* holder = Create("holder", root->transform());
    GameObject* left = Box("left", Vector3(-1, 1.2f, 0), Vector3(0.5f), holder->transform());
    GameObject* right = Box("right", Vector3(1, 1.2f, 0), Vector3(0.5f), holder->transform());
    // Added after the parts, with gravity. It gathers the colliders two levels down into one body.
    Rigidbody* body = Body(root);
    Listen(root);
    Listen(holder);
    Listen(left);
    Listen(right);
    GameObject* zoneL = Box("zoneL", Vector3(-1, 0, 0));
    GameObject* zoneR = Box("zoneR", Vector3(1, 0, 0));
    Listen(zoneL);
    Listen(zoneR);

    // The parts' undersides start at 0.95 and the zones' tops are at 0.5, so this short fall ends
    // well inside the 2 seconds allowed.
    ASSERT_TRUE(StepUntil([&] { return Count("zoneL", "CollisionEnter") + Count("zoneR", "CollisionEnter") == 2; }, 2.0));
    // A few more steps, so that a repeated Enter would show in the counts below.
    Step(5);

    auto rootHits = Of("root", "CollisionEnter");
    ASSERT_EQ(rootHits.size(), 2u);
    for (const auto& h : rootHits) {
        // The order of the two messages isn't assumed: each is matched to its zone by the collider
        // it carries, and the expected part follows from that.
        const bool hitLeftZone = h.collider == zoneL->GetComponent<Collider>();
        EXPECT_EQ(h.other, hitLeftZone ? "zoneL" : "zoneR");
        EXPECT_EQ(h.thisCollider, (hitLeftZone ? left : right)->GetComponent<Collider>());
        // The zones have no body, so there is none to report.
        EXPECT_EQ(h.rigidbody, nullptr);
        EXPECT_GT(h.normal.y, 0.9f);   // from the zone towards the body
        EXPECT_GT(h.impulse.y, 0.0f);  // the body was pushed up
    }
    // The same contacts seen from the zones: each gets one message, from its own part, with the
    // normal reversed.
    for (auto [zone, part] : {std::pair{"zoneL", left}, std::pair{"zoneR", right}}) {
        auto hits = Of(zone, "CollisionEnter");
        ASSERT_EQ(hits.size(), 1u) << zone;
        EXPECT_EQ(hits[0].other, "root");                           // the body's object
        EXPECT_EQ(hits[0].collider, part->GetComponent<Collider>());  // the exact child
        EXPECT_EQ(hits[0].rigidbody, body);
        EXPECT_LT(hits[0].normal.y, -0.9f);
    }
    // These listen too but must stay silent: their colliders belong to the root's body, and a
    // collision goes to the object that has the body.
    for (const char* n : {"holder", "left", "right"})
        for (const auto& r : journal) EXPECT_NE(r.receiver, n) << r.what;
}

TEST_F(PhysicsTest, TriggerMessagesReachTheTriggerItsBodyAndTheOtherBodyOnly) {
    // A dynamic body with its collider on a child falls into a static trigger.
    GameObject* zone = Box("zone", Vector3(0, 0, 0), Vector3(4, 0.5f, 4));
    // The zone has no body; the faller's body is what makes this pair report.
    zone->GetComponent<Collider>()->set_isTrigger(true);
    GameObject* faller = Create("faller");
    faller->transform()->set_position(Vector3(0, 1, 0));
    GameObject* part = Box("fallerPart", Vector3(0, 1, 0), Vector3(0.3f), faller->transform());
    Body(faller);
    // A kinematic body whose trigger child overlaps a static collider.
    GameObject* holder = Create("holder");
    holder->transform()->set_position(Vector3(10, 0, 0));
    // Here the trigger is on the moving side. It spans x from 9.5 to 10.5 and the wall starts at
    // 10, so the two overlap from the first step.
    GameObject* sensor = Box("sensor", Vector3(10, 0, 0), Vector3(1), holder->transform());
    sensor->GetComponent<Collider>()->set_isTrigger(true);
    Body(holder, true);
    GameObject* wall = Box("wall", Vector3(10.5f, 0, 0));
    // Each object involved listens, so that both missing and surplus receivers can be seen.
    for (GameObject* go : {zone, faller, part, holder, sensor, wall}) Listen(go);

    ASSERT_TRUE(StepUntil([&] { return Count("zone", "TriggerEnter") > 0; }, 2.0));
    EXPECT_EQ(Count("zone", "TriggerEnter"), 1);
    // The zone is told about the exact child collider, although the message on the other side goes
    // to the body's object.
    EXPECT_EQ(Of("zone", "TriggerEnter")[0].collider, part->GetComponent<Collider>());
    EXPECT_EQ(Count("faller", "TriggerEnter"), 1);
    EXPECT_EQ(Of("faller", "TriggerEnter")[0].collider, zone->GetComponent<Collider>());
    // A solid child collider's own object gets nothing, since its body's object was told.
    EXPECT_EQ(Count("fallerPart", "TriggerEnter"), 0);

    // The sensor is a child as well, but it is the trigger, so its object and the object with its
    // body both receive the message.
    EXPECT_EQ(Count("sensor", "TriggerEnter"), 1);
    EXPECT_EQ(Count("holder", "TriggerEnter"), 1);
    // The wall has no body to speak for it, so its own object receives the message.
    EXPECT_EQ(Count("wall", "TriggerEnter"), 1);
    EXPECT_EQ(Of("wall", "TriggerEnter")[0].collider, sensor->GetComponent<Collider>());
    EXPECT_EQ(Of("holder", "TriggerEnter")[0].other, "wall");
}

// One way for an overlap to end: act runs once the overlap is established, and exits is the number
// of TriggerExit messages the volume should then get.
struct ExitCase {
    const char* name;
    std::function<void(GameObject* body, GameObject* volume)> act;
    int exits;
};

// The rows differ in how the overlap ends; set-up and checks are shared.
class TriggerExit : public PhysicsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TriggerExit, LeavingSendsExitOnceAndGoingAwaySendsNone) {
    GameObject* volume = Box("volume", Vector3(0, 0, 0), Vector3(2));
    volume->GetComponent<Collider>()->set_isTrigger(true);
    // The ball reaches from x = -0.7 to -0.3, well inside a volume that ends at -1 and 1.
    GameObject* mover = Ball("mover", Vector3(-0.5f, 0, 0), 0.2f);
    // No gravity, so the ball leaves because of act and not by falling out.
    Body(mover, false, false);
    Listen(volume);
    Listen(mover);
    // The first step can give the Enter and the second a Stay, both checked before act runs.
    Step(2);
    ASSERT_EQ(Count("volume", "TriggerEnter"), 1);
    EXPECT_GE(Count("volume", "TriggerStay"), 1);
    GetParam().act(mover, volume);
    // At speed 5 the ball has 1.7 units to cover and is out after about 17 steps. The rest of the
    // 60 give late or repeated messages time to appear.
    Step(60);
    EXPECT_EQ(Count("volume", "TriggerExit"), GetParam().exits);
    EXPECT_EQ(Count("volume", "TriggerEnter"), 1);
    // The mover's own exit is checked just when one is due; in the other rows the mover or the
    // trigger has been taken away.
    if (GetParam().exits == 1) {
        EXPECT_EQ(Count("mover", "TriggerExit"), 1);
        // Nothing after the exit.
        EXPECT_EQ(journal.back().what, "TriggerExit");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerExit,
    ::testing::Values(
        ExitCase{"leaves", [](GameObject* b, GameObject*) { b->GetComponent<Rigidbody>()->set_velocity({5, 0, 0}); }, 1},
        ExitCase{"body destroyed", [](GameObject* b, GameObject*) { Destroy(b); }, 0},
        ExitCase{"body deactivated", [](GameObject* b, GameObject*) { b->SetActive(false); }, 0},
        ExitCase{"trigger disabled", [](GameObject*, GameObject* v) { v->GetComponent<Collider>()->set_enabled(false); }, 0}),
    [](const auto& tp) {
        // Test names can't contain spaces, so "body destroyed" becomes "body_destroyed".
        std::string n = tp.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(PhysicsTest, CollisionStayWhileTouchingThenExitWhenSeparated) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
    // Starts 0.05 above the floor, so contact begins during the run and not at creation.
    GameObject* box = Box("box", Vector3(0, 0.55f, 0), Vector3(1));
    Rigidbody* rb = Body(box);
    Listen(box);
    Step(30);
    // Settling must not break the contact and start it again.
    EXPECT_EQ(Count("box", "CollisionEnter"), 1);
    EXPECT_GT(Count("box", "CollisionStay"), 0);
    // At 8 units per second the box is still about 3 units up after 0.6 s. It can't land again
    // within the 30 steps, so one exit is the right count.
    rb->set_velocity(Vector3(0, 8, 0));
    Step(30);
    EXPECT_EQ(Count("box", "CollisionExit"), 1);
    auto exits = Of("box", "CollisionExit");
    EXPECT_EQ(exits[0].other, "floor");
    // Nothing touches any more at an exit, so it carries no contact points.
    EXPECT_EQ(exits[0].contacts, 0);
}

// Pairs nobody could hear are not followed: a listener that arrives while two
// colliders already touch hears the contact from its start (Enter, then Stay),
// and a listener that leaves hears no Exit.
TEST_F(PhysicsTest, AListenerArrivingMidContactHearsEnterFirstAndOneLeavingHearsNoExit) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
    GameObject* box = Box("box", Vector3(0, 0.55f, 0), Vector3(1));
    Rigidbody* rb = Body(box);
    Step(30);  // resting, unheard
    ASSERT_TRUE(journal.empty());
    Listener* l = Listen(box);
    Step(3);
    ASSERT_EQ(Count("box", "CollisionEnter"), 1);
    EXPECT_EQ(journal.front().what, "CollisionEnter");
    EXPECT_GT(Of("box", "CollisionEnter")[0].contacts, 0);
    world().DestroyImmediate(l);
    journal.clear();
    rb->set_velocity(Vector3(0, 8, 0));
    Step(30);
    EXPECT_TRUE(journal.empty());
}

// Handlers that change the world while messages of the same step are still queued.
struct HandlerCase {
    const char* name;
    // Called with the collision and the listener that received it, so a row can change either
    // side.
    std::function<void(const Collision&, Component* self)> act;
};

// Each row makes one kind of change from inside OnCollisionEnter; the scene around it stays the
// same.
class HandlerSafety : public PhysicsTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandlerSafety, ChangingTheWorldInsideAHandlerIsSafe) {
    // A box lands on two floor tiles at once, through a trigger, so several messages share a step.
    Box("tileA", Vector3(-0.5f, 0, 0), Vector3(1, 1, 2));
    Box("tileB", Vector3(0.5f, 0, 0), Vector3(1, 1, 2));
    // Spans heights 0.6 to 1.2 and so covers the box's whole way down to the tiles, whose tops are
    // at 0.5. Trigger messages are thus under way along with the collisions.
    GameObject* mist = Box("mist", Vector3(0, 0.9f, 0), Vector3(3, 0.6f, 3));
    mist->GetComponent<Collider>()->set_isTrigger(true);
    Listen(mist);
    // The new parent for reparent_self, which finds it by name; the other rows leave it alone.
    GameObject* other = Create("shelf");
    // With a width of 1.5 it reaches from -0.75 to 0.75 and lands on both tiles, which meet at x =
    // 0.
    GameObject* box = Box("box", Vector3(0, 1.2f, 0), Vector3(1.5f, 0.5f, 1));
    Body(box);
    Listener* l = Listen(box);
    int calls = 0;
    auto act = GetParam().act;
    // Runs while messages are being delivered, so act changes objects that later messages of the
    // same step may still refer to.
    l->onCollisionEnter = [&](const Collision& c) {
        ++calls;
        act(c, l);
    };
    Listen(world().Find("tileA"));
    Listen(world().Find("tileB"));
    (void)other;
    // Proves that the handler did run; without a call the rest would test nothing.
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }, 2.0));
    // Leftovers of a changed or destroyed object could do their harm in later steps, so the world
    // has to survive those too.
    Step(30);  // and the world keeps going
    EXPECT_GE(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, HandlerSafety,
    ::testing::Values(
        HandlerCase{"destroy_other_now", [](const Collision& c, Component*) { DestroyImmediate(c.gameObject); }},
        HandlerCase{"destroy_other", [](const Collision& c, Component*) { Destroy(c.gameObject); }},
        HandlerCase{"destroy_self_now", [](const Collision&, Component* self) { DestroyImmediate(self->gameObject()); }},
        HandlerCase{"disable_other_collider", [](const Collision& c, Component*) { c.collider->set_enabled(false); }},
        HandlerCase{"deactivate_self", [](const Collision&, Component* self) { self->gameObject()->SetActive(false); }},
        HandlerCase{"change_layers", [](const Collision& c, Component* self) {
                        // Both sides change layer during the call, so the filter of a pair that is
                        // touching changes while it is being reported.
                        c.gameObject->set_layer(LayerMask::NameToLayer("IgnoreWeapon"));
                        self->gameObject()->set_layer(LayerMask::NameToLayer("Weapon"));
                    }},
        HandlerCase{"reparent_self", [](const Collision&, Component* self) {
                        // Moves the body below another transform during delivery.
                        self->transform()->SetParent(World::Current()->Find("shelf")->transform());
                    }},
        HandlerCase{"toggle_kinematic", [](const Collision&, Component* self) {
                        auto* rb = self->GetComponent<Rigidbody>();
                        // Flips on each call, so a second Enter turns the body back to dynamic.
                        rb->set_isKinematic(!rb->isKinematic());
                    }},
        HandlerCase{"remove_own_body", [](const Collision&, Component* self) {
                        // Removes the body but leaves the collider, the listener and the object,
                        // so the box goes on as a static collider.
                        DestroyImmediate(self->GetComponent<Rigidbody>());
                    }},
        HandlerCase{"add_body_to_other", [](const Collision& c, Component*) {
                        // Checks first, because the handler can run more than once for the same
                        // tile.
                        if (!c.gameObject->GetComponent<Rigidbody>()) c.gameObject->AddComponent<Rigidbody>();
                    }},
        HandlerCase{"spawn_body_here", [](const Collision& c, Component*) {
                        GameObject* go = World::Current()->CreateGameObject("spawned");
                        // An Enter carries at least one contact, so the first may be read. The new
                        // ball appears 2 units above it.
                        go->transform()->set_position(c.contacts[0].point + Vector3(0, 2, 0));
                        go->AddComponent<SphereCollider>();
                        // Pushes a body that has not yet been through a step.
                        go->AddComponent<Rigidbody>()->AddForce(Vector3(0, 50, 0), ForceMode::Impulse);
                    }}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PhysicsTest, HandlerDestroyingTheOtherObjectStopsItsRemainingMessages) {
    // Two boxes land on one shared floor tile; the first handler destroys the tile at once.
    GameObject* tile = Box("tile", Vector3(0, 0, 0), Vector3(6, 1, 2));
    Listen(tile);
    // Equal heights and shapes make both boxes touch the tile in the same step, so both messages
    // are waiting when the first handler runs.
    for (float x : {-1.5f, 1.5f}) {
        GameObject* b = Box(x < 0 ? "left" : "right", Vector3(x, 0.9f, 0), Vector3(1, 0.5f, 1));
        Body(b);
        Listener* l = Listen(b);
        l->onCollisionEnter = [](const Collision& c) {
            // Destroyed at once, in the middle of delivery: the other box's message about the tile
            // must then be dropped.
            if (c.gameObject->name() == "tile") DestroyImmediate(c.gameObject);
        };
    }
    // Stops after the first step with any Enter, so the count below covers just that step.
    ASSERT_TRUE(StepUntil([&] { return Count("left", "CollisionEnter") + Count("right", "CollisionEnter") > 0; }, 2.0));
    // Exactly one box got to destroy the tile; nothing reached the dead tile afterwards.
    EXPECT_EQ(Count("left", "CollisionEnter") + Count("right", "CollisionEnter"), 1);
    EXPECT_EQ(world().Find("tile"), nullptr);
    // Gives the vanished contacts time to produce an exit, which must not come.
    Step(20);
    for (const auto& r : journal) EXPECT_NE(r.what, "CollisionExit");  // no exit for a destroyed partner
}

TEST_F(PhysicsTest, RemovedCollidersLeaveNothingBehindInTheirBody) {
    // A body with a solid part and a trigger part that has no volume yet (so no shape).
    GameObject* root = Create("root");
    GameObject* solid = Box("solid", Vector3(0, 0, 0), Vector3(0.5f), root->transform());
    // Size zero means a collider without a shape, so removing it later must cope with there being
    // none.
    GameObject* sensor = Box("sensor", Vector3(0, 0, 0), Vector3(0.0f), root->transform());
    auto* sensorBox = sensor->GetComponent<BoxCollider>();
    sensorBox->set_isTrigger(true);
    // No gravity, so the body is still at the origin when the probe is placed.
    Body(root, false, false);
    // Lets the body and both colliders be taken in before they are removed.
    Step(1);
    // Two ways of leaving, disabling and destroying, are applied between the same two steps.
    sensorBox->set_enabled(false);
    DestroyImmediate(solid->GetComponent<Collider>());
    Step(3);
    GameObject* probe = Ball("probe", Vector3(0.5f, 0, 0), 0.2f);
    Listen(probe);
    Step(3);
    EXPECT_TRUE(journal.empty());
    // Just the probe's collider is left: the disabled one and the destroyed one no longer count.
    EXPECT_EQ(physics->stats().colliders, 1);
    // Back, now with a volume: it follows the body and reports the probe.
    sensorBox->set_size(Vector3(2));
    sensorBox->set_enabled(true);
    Body(probe, true);
    Step(2);
    EXPECT_EQ(Count("probe", "TriggerEnter"), 1);
}

TEST_F(PhysicsTest, KinematicBodyTurnedDynamicFallsAndCollides) {
    Box("floor", Vector3(0, -0.5f, 0), Vector3(10, 1, 10));
    GameObject* box = Box("box", Vector3(0, 3, 0));
    // Kinematic, so it hangs in the air at y = 3 until it is switched.
    Rigidbody* rb = Body(box, true);
    Listen(box);
    Step(25);
    // Half a second has passed; a falling box would have dropped by more than a unit.
    EXPECT_FLOAT_EQ(box->transform()->position().y, 3.0f);
    EXPECT_TRUE(journal.empty());

    rb->set_isKinematic(false);
    // The switch has to start the fall without any other push. The way down is 2.5 units, about
    // 0.7 s.
    ASSERT_TRUE(StepUntil([&] { return Count("box", "CollisionEnter") == 1; }, 2.0));
    Step(40);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);

    // And back: kinematic bodies stop and stay where their transform says.
    rb->set_velocity(Vector3(0, 5, 0));
    // The upward speed set just before has to be discarded here, as the zero check after the step
    // shows.
    rb->set_isKinematic(true);
    Step(1);
    EXPECT_EQ(rb->velocity(), Vec3::zero);
    box->transform()->set_position(Vector3(0, 2, 0));
    // In mid-air for 0.2 s: with gravity still acting, the box would sink by about 0.2.
    Step(10);
    EXPECT_FLOAT_EQ(box->transform()->position().y, 2.0f);
}

}  // namespace
}  // namespace sw
