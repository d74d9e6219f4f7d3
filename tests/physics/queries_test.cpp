// Ray casts and sphere overlaps: layer masks, triggers, origins inside colliders.
#include <gtest/gtest.h>

#include "tests/physics/physics_fixture.h"

namespace sw {
namespace {

using testing::PhysicsTest;

// Along +x: a (Default) at 2, b (Ignore Raycast) at 4, c (a trigger) at 6, d (Pickable) at 8.
class QueryTest : public PhysicsTest {
protected:
    // The boxes have the default size of 1, so their near faces lie at x = 1.5, 3.5, 5.5 and 7.5
    // and their far faces one unit further. The expected distances in this file follow from these
    // numbers. None of the boxes gets a Rigidbody, so they are static colliders.
    QueryTest() {
        a = Box("a", Vector3(2, 0, 0));
        b = Box("b", Vector3(4, 0, 0));
        b->set_layer(2);
        c = Box("c", Vector3(6, 0, 0));
        c->GetComponent<Collider>()->set_isTrigger(true);
        d = Box("d", Vector3(8, 0, 0));
        d->set_layer(LayerMask::NameToLayer("Pickable"));
    }
    GameObject *a, *b, *c, *d;
};

// One ray along +x from (fromX, 0, 0). The distance is counted from fromX, not from the world
// origin, so the hit point's x is the sum of the two.
struct RayCase {
    const char* name;
    float fromX;
    float maxDistance;
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // "" = no hit
    float distance;
};

class RayTable : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTable, HitsTheNearestColliderTheMaskAndTriggerRuleAllow) {
    const RayCase& rc = GetParam();
    RaycastHit hit;
    const bool any = Physics::Raycast(Vector3(rc.fromX, 0, 0), Vec3::right, hit, rc.maxDistance, rc.mask, rc.triggers);
    if (std::string(rc.expected).empty()) {
        EXPECT_FALSE(any);
        // A miss must also leave the caller's hit without a collider, so code that looks only at
        // the hit cannot mistake it for a result.
        EXPECT_FALSE(hit.collider);
        return;
    }
    // Fatal on purpose: the lines below dereference hit.collider.
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.collider->gameObject()->name(), rc.expected);
    EXPECT_NEAR(hit.distance, rc.distance, 1e-3f);
    EXPECT_NEAR(hit.point.x, rc.fromX + rc.distance, 1e-3f);
    // The ray travels along +x and meets the near face of a box, whose normal points back at the
    // origin of the ray.
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
}

constexpr auto kGlobal = QueryTriggerInteraction::UseGlobal;
constexpr auto kNoTriggers = QueryTriggerInteraction::Ignore;
constexpr float kFar = Mathf::Infinity;

// From x = 3 the default mask passes over b at 3.5 and reaches c at 5.5, a distance of 2.5;
// ignoring triggers moves the hit on to d at 7.5, or 4.5. From x = 2 the origin is inside a, which
// is not reported, so b at 3.5 gives 1.5. A maximum of 1.4 falls just short of a's face at 1.5.
// The last lambda turns each case's name into the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rays, RayTable,
    ::testing::Values(RayCase{"nearest", 0, kFar, Physics::DefaultRaycastLayers, kGlobal, "a", 1.5f},
                      RayCase{"skips_ignore_raycast_by_default", 3, kFar, Physics::DefaultRaycastLayers, kGlobal, "c", 2.5f},
                      RayCase{"all_layers_hit_layer_2", 3, kFar, Physics::AllLayers, kGlobal, "b", 0.5f},
                      RayCase{"triggers_ignored_on_request", 3, kFar, Physics::DefaultRaycastLayers, kNoTriggers, "d", 4.5f},
                      RayCase{"mask_of_one_layer", 0, kFar, 1 << 8, kGlobal, "d", 7.5f},
                      RayCase{"origin_inside_is_not_a_hit", 2, kFar, Physics::AllLayers, kGlobal, "b", 1.5f},
                      RayCase{"origin_on_the_face_inside", 2.5f, kFar, Physics::DefaultRaycastLayers, kGlobal, "c", 3.0f},
                      RayCase{"too_short", 0, 1.4f, Physics::AllLayers, kGlobal, "", 0},
                      RayCase{"beyond_everything", 9, kFar, Physics::AllLayers, kGlobal, "", 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(QueryTest, RaycastAllReturnsEveryHitNearestFirst) {
    auto hits = Physics::RaycastAll(Vector3(0, 0, 0), Vec3::right, kFar, Physics::AllLayers);
    // Fatal because the loop indexes names, which has exactly four entries.
    ASSERT_EQ(hits.size(), 4u);
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].collider->gameObject()->name(), names[i]);
        // The centres are 2 apart, so the near faces are too: 1.5, 3.5, 5.5, 7.5.
        EXPECT_NEAR(hits[i].distance, 1.5f + 2.0f * static_cast<float>(i), 1e-3f);
    }
    EXPECT_EQ(Physics::RaycastAll(Vector3(0, 0, 0), Vec3::right).size(), 3u);  // no layer 2
}

TEST_F(QueryTest, HitOnACompoundNamesTheChildColliderTheBodyAndItsTransform) {
    GameObject* root = Create("root");
    root->transform()->set_position(Vector3(0, 5, 0));
    // The part is centred at z = 1 with a half size of 0.25, so its near face is at z = 0.75. A
    // ray starting at z = -2 therefore hits it after 2.75.
    GameObject* part = Box("part", Vector3(0, 5, 1), Vector3(0.5f), root->transform());
    Rigidbody* rb = Body(root, true);
    RaycastHit hit;
    // Created this frame, never stepped: the query builds what it needs.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, -2), Vec3::forward, hit));
    EXPECT_EQ(hit.collider.Get(), part->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody.Get(), rb);
    EXPECT_EQ(hit.transform.Get(), root->transform());
    EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);
    // A static hit has no body and names the collider's own transform.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vec3::right, hit));
    // The same hit object is used again, so this also shows that the body from the compound hit
    // was cleared.
    EXPECT_FALSE(hit.rigidbody);
    EXPECT_EQ(hit.transform.Get(), a->transform());
}

TEST_F(QueryTest, QueriesSeeStaticCollidersWhereTheirTransformsAreNow) {
    // No step runs between the move and the queries, so they have to pick up the new transform
    // themselves. With a out of the way the first ray goes on to c, because the default mask
    // leaves out b.
    a->transform()->set_position(Vector3(2, 10, 0));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vec3::right, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "c");
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, 0), Vec3::right, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "a");
}

struct SphereCase {
    const char* name;
    Vector3 center;
    float radius;
    int mask;
    QueryTriggerInteraction triggers;
    // Compared as a vector, so the order of the results counts as well as their names.
    std::vector<std::string> expected;
};

class SphereTable : public QueryTest, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(SphereTable, FindsEveryColliderTouchingOrInside) {
    const SphereCase& sc = GetParam();
    std::vector<std::string> names;
    for (Collider* col : Physics::OverlapSphere(sc.center, sc.radius, sc.mask, sc.triggers))
        names.push_back(col->gameObject()->name());
    EXPECT_EQ(names, sc.expected);
}

// Around x = 4 a radius of 1.6 spans 2.4 to 5.6, just past a's far face at 2.5 and c's near face
// at 5.5. A radius of 1.45 spans 2.55 to 5.45 and misses both by 0.05. The sphere in d lies wholly
// within the box and touches no face, yet d is still found.
INSTANTIATE_TEST_SUITE_P(
    Spheres, SphereTable,
    ::testing::Values(SphereCase{"all_layers_by_default", {4, 0, 0}, 0.6f, Physics::AllLayers, kGlobal, {"b"}},
                      SphereCase{"touching_three", {4, 0, 0}, 1.6f, Physics::AllLayers, kGlobal, {"a", "b", "c"}},
                      SphereCase{"without_triggers", {4, 0, 0}, 1.6f, Physics::AllLayers, kNoTriggers, {"a", "b"}},
                      SphereCase{"mask", {4, 0, 0}, 1.6f, Physics::DefaultRaycastLayers, kGlobal, {"a", "c"}},
                      SphereCase{"inside_a_box", {8, 0.1f, 0}, 0.1f, Physics::AllLayers, kGlobal, {"d"}},
                      SphereCase{"just_short", {4, 0, 0}, 1.45f, Physics::AllLayers, kGlobal, {"b"}},
                      SphereCase{"empty_space", {4, 5, 0}, 1.0f, Physics::AllLayers, kGlobal, {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(QueryTest, GlobalTriggerSettingAppliesWhenTheQueryDoesNotSay) {
    // From x = 5 the trigger c is the nearer collider, at 5.5. With the global setting off, a
    // query that leaves the choice open passes through it to d, while an explicit Collide
    // overrides the setting and finds c again.
    Physics::set_queriesHitTriggers(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 0, 0), Vec3::right, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "d");
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 0, 0), Vec3::right, hit, kFar, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject()->name(), "c");
}

TEST_F(QueryTest, ClosestPointAndBoundsFollowTheShape) {
    GameObject* ball = Ball("ball", Vector3(0, 3, 0), 0.5f);
    auto* col = ball->GetComponent<Collider>();
    // The point lies straight out along z from the ball's centre, so the closest surface point is
    // one radius away, at z = 0.5. A point already inside, 0.1 above the centre, comes back
    // unchanged.
    Vector3 p = col->ClosestPoint(Vector3(0, 3, 5));
    EXPECT_NEAR(p.z, 0.5f, 1e-4f);
    EXPECT_EQ(col->ClosestPoint(Vector3(0, 3.1f, 0)), Vector3(0, 3.1f, 0));  // inside
    ColliderBounds bb = a->GetComponent<Collider>()->bounds();
    EXPECT_NEAR(bb.center.x, 2.0f, 1e-4f);
    // Extents are half sizes: a box of size 1 gives 0.5.
    EXPECT_NEAR(bb.extents.y, 0.5f, 1e-3f);
    EXPECT_EQ(a->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace sw
