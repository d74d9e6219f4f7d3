// Transforms, instantiation through reflection, handles and shared instances.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class ObjectsTest : public testing::TestWorld {};

void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(ObjectsTest, WorldAndLocalPoses) {
    GameObject* parent = Create("parent");
    // The parent combines an offset, a turn and a scale, so a child pose that applies them in the
    // wrong order gives different numbers.
    parent->transform()->set_position({1, 0, 0});
    parent->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->set_localScale({2, 2, 2});
    GameObject* child = Create("child", parent->transform());
    child->transform()->set_localPosition({0, 0, 1});
    // Scale first: (0, 0, 1) becomes (0, 0, 2). The 90 degree yaw turns that to (2, 0, 0), and the
    // parent's position adds (1, 0, 0).
    ExpectVec(child->transform()->position(), {3, 0, 0});
    ExpectVec(child->transform()->forward(), Vec3::right);

    child->transform()->SetParent(nullptr);  // keeps the world pose
    ExpectVec(child->transform()->position(), {3, 0, 0});
    // The parent's scale of 2 moves into the child's own local scale, otherwise the child would
    // shrink when detached.
    ExpectVec(child->transform()->localScale(), {2, 2, 2});
    child->transform()->SetParent(parent->transform(), false);  // keeps the local pose
    // The local numbers stay while the world pose jumps: (3, 0, 0) is scaled to (6, 0, 0), turned
    // to (0, 0, -6) and offset to (1, 0, -6).
    ExpectVec(child->transform()->localPosition(), {3, 0, 0});

    ExpectVec(parent->transform()->InverseTransformPoint(parent->transform()->TransformPoint({1, 2, 3})), {1, 2, 3});
    child->transform()->LookAt(Vector3(3, 0, 10));
    EXPECT_NEAR(Vec3::Angle(child->transform()->forward(), Vector3(3, 0, 10) - child->transform()->position()), 0,
                0.05f);
    EXPECT_EQ(parent->transform()->Find("child"), child->transform());
    // The world lookup takes a path that starts at a root object, while the transform lookup above
    // is relative to the parent.
    EXPECT_EQ(world().Find("parent/child"), child);
}

// World poses are cached: whatever moves, reparents or is read in between, a
// read must match the pose built from scratch along the parent chain.
TEST_F(ObjectsTest, CachedWorldPosesFollowEveryChange) {
    std::vector<Transform*> ts;
    // Node i hangs under node (i - 1) / 2: n1 and n2 under n0, n3 and n4 under n1, n5 under n2.
    // This gives chains of three levels to start from.
    for (int i = 0; i < 6; ++i)
        ts.push_back(Create("n" + std::to_string(i), i == 0 ? nullptr : ts[static_cast<size_t>((i - 1) / 2)])
                         ->transform());
    // The reference result. Walking up the chain, each ancestor's matrix is multiplied on the
    // left, so the product ends as root * ... * parent * local. It reads local values only and so
    // does not depend on any cached world pose.
    const auto fromScratch = [](const Transform* t) {
        Matrix4 m(1.0f);
        for (; t; t = t->parent()) m = TRS(t->localPosition(), t->localRotation(), t->localScale()) * m;
        return m;
    };
    // A fixed seed makes a failing step repeat on the next run.
    Rng rng(7);
    const auto any = [&] { return ts[static_cast<size_t>(rng.Range(0, static_cast<int>(ts.size())))]; };
    const auto vec = [&](float r) { return Vector3(rng.Range(-r, r), rng.Range(-r, r), rng.Range(-r, r)); };
    for (int step = 0; step < 400; ++step) {
        Transform* t = any();
        // The upper end is excluded, so the draw is 0 to 6 and the default branch handles 6.
        switch (rng.Range(0, 7)) {
            case 0: t->set_localPosition(vec(3)); break;
            case 1: t->set_position(vec(3)); break;
            case 2: t->set_localRotation(Quaternion::Euler(vec(180))); break;
            case 3: t->SetPositionAndRotation(vec(3), Quaternion::Euler(vec(180))); break;
            // The scale is uniform and never zero. Uneven scales under turned parents would add
            // shear, which a position, rotation and scale cannot hold, so reparenting with a kept
            // world pose could no longer match the reference.
            case 4: t->set_localScale(Vector3(rng.Range(0.5f, 2.0f))); break;
            case 5: {
                Transform* p = any();
                // A parent that is the node itself or lies below it would close a loop, and the
                // walk in fromScratch would never end. About one move in four goes to the root,
                // and half of the moves keep the world pose.
                if (p != t && !p->IsChildOf(t)) t->SetParent(rng.Range(0, 4) == 0 ? nullptr : p, rng.Range(0, 2) == 0);
                break;
            }
            default: t->Translate(vec(1), Transform::Space::World); break;
        }
        // Zero to two poses are read in random order before the full check, so a child may be
        // refreshed before its ancestors have been read.
        for (int reads = rng.Range(0, 3); reads > 0; --reads) (void)any()->position();  // warms some caches
        for (const Transform* x : ts) {
            const Matrix4 want = fromScratch(x);
            const Matrix4 got = x->localToWorldMatrix();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) ASSERT_NEAR(got[c][r], want[c][r], 2e-3f) << "step " << step;
            ExpectVec(x->position(), Vector3(want[3]), 2e-3f);
            // With w = 0 the matrix's translation drops out, and normalizing removes the scale,
            // leaving the pure direction.
            ExpectVec(x->forward(), glm::normalize(Vector3(want * Vector4(Vec3::forward, 0.0f))), 2e-3f);
        }
    }
    // A copy and its children start from their own pose, not a stale one.
    ts[0]->set_position({5, 0, 0});
    // No pose is read between the move above and the copy, so the source's cached pose may be out
    // of date at the moment it is copied.
    GameObject* copy = world().Instantiate(ts[0]->gameObject(), ts[1]);
    ExpectVec(copy->transform()->position(), Vector3(fromScratch(copy->transform())[3]), 2e-3f);
}

// Carries one field of each kind that copying has to handle: plain value, list, text, references
// to objects and a reference to another component. notReflected is the control: it stays out of
// Reflect.
class Holder : public Component {
public:
    float speed = 1.0f;
    std::vector<int> counts;
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    Ref<Holder> peer;
    std::string label;
    int notReflected = 0;
    // Instantiation copies the fields visited here. A new field that is not listed keeps its
    // default value in every copy.
    void Reflect(Reflector& r) override {
        r("speed", speed);
        r("counts", counts);
        r("inside", inside);
        r("outside", outside);
        r("peer", peer);
        r("label", label);
    }
};

TEST_F(ObjectsTest, InstantiateCopiesReflectedFieldsAndRemapsInnerReferences) {
    GameObject* outsider = Create("outsider");
    GameObject* tmpl = world().CreateTemplate("weapon");
    GameObject* tip = world().CreateTemplate("tip", tmpl->transform());
    tip->set_layer(10);
    tip->transform()->set_localPosition({0, 0, 0.5f});
    auto* h = tmpl->AddComponent<Holder>();
    auto* tipHolder = tip->AddComponent<Holder>();
    h->speed = 7.5f;
    h->counts = {1, 2, 3};
    // Three reference cases: inside and peer point within the template tree, to an object and to a
    // component, while outside points to an object that is not part of it.
    h->inside = tip;
    h->outside = outsider;
    h->peer = tipHolder;
    h->label = "axe";
    // Differs from the default of 0, so a copy that wrongly carried it over would show 99.
    h->notReflected = 99;

    GameObject* copy = world().Instantiate(tmpl, {0, 1, 0}, Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isTemplate());
    auto* ch = copy->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->speed, 7.5f);
    EXPECT_EQ(ch->counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ch->label, "axe");
    EXPECT_EQ(ch->notReflected, 0) << "only authored fields are copied";
    // The reference must lead to the copy's own tip. Left pointing at the template's tip, changes
    // through one copy would reach the template and all other copies.
    EXPECT_EQ(ch->inside.Get(), copy->transform()->Find("tip")->gameObject()) << "points into the copy";
    EXPECT_EQ(ch->outside.Get(), outsider) << "outside references are kept";
    EXPECT_EQ(ch->peer.Get(), copy->transform()->Find("tip")->gameObject()->GetComponent<Holder>());
    EXPECT_EQ(copy->transform()->Find("tip")->gameObject()->layer(), 10);
    // The copy's root sits at (0, 1, 0) without rotation, so the tip's local offset of 0.5 along z
    // adds directly.
    ExpectVec(copy->transform()->Find("tip")->position(), {0, 1, 0.5f});
    EXPECT_EQ(h->inside.Get(), tip) << "the template is untouched";
}

TEST_F(ObjectsTest, InactiveTemplateInstantiatesInactive) {
    GameObject* tmpl = world().CreateTemplate("t");
    tmpl->SetActive(false);
    GameObject* copy = world().Instantiate(tmpl);
    // The template's own active flag is copied, which lets a caller set up the copy before
    // switching it on.
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(copy->activeInHierarchy());
    copy->SetActive(true);
    EXPECT_TRUE(copy->activeInHierarchy());
}

// The newest instance wins: a later Awake takes over the shared reference and the earlier holder
// is destroyed.
class Manager : public Component {
public:
    static Ref<Manager> Instance;
    void Awake() override { ClaimNewestInstance(Instance, this, "Manager"); }
};
Ref<Manager> Manager::Instance;

// The opposite rule: the first instance keeps the shared reference and a later one is destroyed.
class FirstKept : public Component {
public:
    static Ref<FirstKept> Instance;
    void Awake() override { ClaimFirstInstance(Instance, this); }
};
Ref<FirstKept> FirstKept::Instance;

TEST_F(ObjectsTest, SharedInstanceRules) {
    auto* first = Create("m1")->AddComponent<Manager>();
    auto* second = Create("m2")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance.Get(), second);
    EXPECT_TRUE(log.Contains(
        "Destroyed previous Manager reference, overwritten with current. This shouldn't happen with Singletons!"));
    // The handle is taken before the step because the raw pointer must not be used once the old
    // manager is gone. The handle then reads as empty.
    Ref<Manager> firstRef(first);
    Step();
    EXPECT_FALSE(firstRef);

    auto* keep = Create("k1")->AddComponent<FirstKept>();
    Ref<FirstKept> later(Create("k2")->AddComponent<FirstKept>());
    Step();
    EXPECT_EQ(FirstKept::Instance.Get(), keep);
    EXPECT_FALSE(later);
}

TEST_F(ObjectsTest, DestroyingOneComponentKeepsTheObject) {
    GameObject* go = Create("go");
    auto* h = go->AddComponent<Holder>();
    Ref<Holder> ref(h);
    world().Destroy(h);
    // Destroy is deferred: the component can still be found until the next step removes it.
    EXPECT_NE(go->GetComponent<Holder>(), nullptr);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Holder>(), nullptr);
    // The object itself must still be among the world's roots.
    EXPECT_EQ(world().roots().size(), 1u);
}

}  // namespace
}  // namespace sw
