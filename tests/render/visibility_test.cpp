#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

// Counts the visibility messages its object receives.
class VisibilityProbe : public Component {
public:
    int visible = 0, invisible = 0;
    void OnBecameVisible() override { ++visible; }
    void OnBecameInvisible() override { ++invisible; }
};

class VisibilityTest : public testing::TestWorld {
protected:
    VisibilityTest() {
        Screen = ScreenState{};
        world().AddSystem<RenderSystem>();  // no GPU attached: headless
        GameObject* c = Create("Main Camera");
        c->set_tag("MainCamera");
        cam = c->AddComponent<Camera>();
        cam->fieldOfView = 65.0f;
        cam->farClipPlane = 100.0f;
        box = Create("Box");
        renderer = box->AddComponent<MeshRenderer>();
        renderer->shape = {MeshShapeKind::Box, Vector3(1.0f), 12};
        probe = box->AddComponent<VisibilityProbe>();
    }
    void Place(const Vector3& p) { box->transform()->set_position(p); }
    Camera* cam;
    GameObject* box;
    MeshRenderer* renderer;
    VisibilityProbe* probe;
};

TEST_F(VisibilityTest, LeavingAndReturningToTheFrustumSendsOneMessageEach) {
    Place({0, 0, 10});
    Step();
    EXPECT_TRUE(renderer->isVisible());
    EXPECT_EQ(probe->visible, 1);
    Step(5);
    EXPECT_EQ(probe->visible, 1);  // no repeats while it stays in view
    EXPECT_EQ(probe->invisible, 0);

    struct Out {
        Vector3 where;
        const char* why;
    };
    const Out outs[] = {{{0, 0, -10}, "behind"},   {{40, 0, 10}, "right of the view"},
                        {{0, 0, 150}, "past far"}, {{0, 0, 0.05f}, "inside the near plane"}};
    int expectedVisible = 1, expectedInvisible = 0;
    for (const Out& o : outs) {
        Place(o.where);
        Step();
        if (o.where.z == 0.05f) {
            // The box around the camera still reaches into the frustum: it stays visible.
            EXPECT_TRUE(renderer->isVisible()) << o.why;
            continue;
        }
        EXPECT_FALSE(renderer->isVisible()) << o.why;
        EXPECT_EQ(probe->invisible, ++expectedInvisible) << o.why;
        Place({0, 0, 10});
        Step();
        EXPECT_EQ(probe->visible, ++expectedVisible) << o.why;
    }
    // Half a box poking in at the edge of the view counts as visible.
    const Vector3 edge = cam->ViewportToWorldPoint({1.0f, 0.5f, 10.0f});
    Place(edge + Vector3(0.45f, 0, 0));
    Step();
    EXPECT_TRUE(renderer->isVisible());
}

// Culling reads each renderer's world matrix once per frame; a move of an
// ancestor (the renderer's own transform untouched) must show at the next frame.
TEST_F(VisibilityTest, MovingAParentMovesTheChildInAndOutOfView) {
    GameObject* holder = Create("Holder");
    box->transform()->SetParent(holder->transform(), false);
    box->transform()->set_localPosition({0, 0, 10});
    Step();
    EXPECT_TRUE(renderer->isVisible());
    holder->transform()->set_position({0, 0, -30});
    Step();
    EXPECT_FALSE(renderer->isVisible());
    holder->transform()->set_position({0, 0, 0});
    holder->transform()->set_localScale({1, 1, 20});  // the child now sits 200 ahead, past far
    Step();
    EXPECT_FALSE(renderer->isVisible());
    holder->transform()->set_localScale({1, 1, 1});
    Step();
    EXPECT_TRUE(renderer->isVisible());
    EXPECT_EQ(probe->visible, 2);
    EXPECT_EQ(probe->invisible, 1);
}

TEST_F(VisibilityTest, TurningTheCameraAwayCountsLikeMovingTheObject) {
    Place({0, 0, 10});
    Step();
    cam->transform()->set_eulerAngles({0, 180, 0});
    Step();
    EXPECT_EQ(probe->invisible, 1);
    cam->transform()->set_eulerAngles({0, 0, 0});
    Step();
    EXPECT_EQ(probe->visible, 2);
}

TEST_F(VisibilityTest, ARendererSwitchedOffWhileSeenBecomesInvisible) {
    Place({0, 0, 10});
    Step();
    renderer->set_enabled(false);
    Step();
    EXPECT_EQ(probe->invisible, 1);
    EXPECT_FALSE(renderer->isVisible());
    renderer->set_enabled(true);
    Step();
    EXPECT_EQ(probe->visible, 2);
    // Deactivating the object does the same; destroying it sends nothing to freed memory.
    box->SetActive(false);
    Step();
    EXPECT_EQ(probe->invisible, 2);
    box->SetActive(true);
    Step();
    world().Destroy(box);
    Step(2);
}

// With no GPU nothing is drawn, so only objects that listen are tested: the
// others cost no bounds (nor the world pose they need) every frame.
TEST_F(VisibilityTest, WithoutAGpuOnlyListeningObjectsAreTested) {
    GameObject* quiet = Create("Quiet");
    auto* silent = quiet->AddComponent<MeshRenderer>();
    silent->shape = {MeshShapeKind::Box, Vector3(1.0f), 12};
    quiet->transform()->set_position({1, 0, 10});
    Place({0, 0, 10});
    Step();
    EXPECT_TRUE(renderer->isVisible());
    EXPECT_FALSE(silent->isVisible());
    auto* late = quiet->AddComponent<VisibilityProbe>();  // a listener added later is served from then on
    Step();
    EXPECT_TRUE(silent->isVisible());
    EXPECT_EQ(late->visible, 1);
}

TEST_F(VisibilityTest, NothingIsVisibleWithoutAMainCamera) {
    Place({0, 0, 10});
    cam->gameObject()->set_tag("Untagged");
    Step(3);
    EXPECT_EQ(probe->visible, 0);
    cam->gameObject()->set_tag("MainCamera");
    Step();
    EXPECT_EQ(probe->visible, 1);
}

}  // namespace
}  // namespace sw
