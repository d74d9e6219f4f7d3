// Tests that draw through OpenGL ES. They need a GL context (SDL's offscreen
// driver over EGL); where none can be made they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

// One offscreen context serves the whole suite, while each test attaches a render system of its
// own and detaches it in TearDown, before the context is deleted. Screen and RenderSettings are
// globals, so they are set again for each test and a pipeline chosen in one does not carry into
// the next.
class GlTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { gl_ = new OffscreenGl(540, 960); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        // Skipping returns from SetUp here, so render and cam stay null. GoogleTest still calls
        // TearDown, which is why that checks render first.
        if (!gl_->ok()) GTEST_SKIP() << "no GL context: " << gl_->error();
        Screen.width = 540;
        Screen.height = 960;
        RenderSettings = RenderSettingsState{};
        RenderSettings.fog = false;
        render = world().AddSystem<RenderSystem>();
        std::string error;
        ASSERT_TRUE(render->AttachGpu(error)) << error;
        GameObject* c = Create("Main Camera");
        c->set_tag("MainCamera");
        cam = c->AddComponent<Camera>();
        cam->fieldOfView = 65.0f;
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::black();
        c->transform()->set_position({0, 0, -6});
    }
    void TearDown() override {
        if (render) render->DetachGpu();
        RenderSettings = RenderSettingsState{};
    }
    // The size goes into the shape and not into the transform, so a test can still set a scale of
    // its own on the box.
    MeshRenderer* Box(const Vector3& pos, const Material* m, float size = 1.0f) {
        auto* r = Create("Box")->AddComponent<MeshRenderer>();
        r->shape = {MeshShapeKind::Box, Vector3(size), 12};
        r->set_sharedMaterial(m);
        r->transform()->set_position(pos);
        return r;
    }
    Color PixelAt(int x, int yFromBottom) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(render->ReadPixels(px, w, h));
        // Screen points count y from the bottom, while the buffer is indexed from the top row:
        // with a height of 960, y = 0 reads row 959. Each pixel takes four bytes, and the stored
        // alpha is ignored.
        const size_t i = (static_cast<size_t>(h - 1 - yFromBottom) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1.0f};
    }
    static OffscreenGl* gl_;
    RenderSystem* render = nullptr;
    Camera* cam = nullptr;
};
OffscreenGl* GlTest::gl_ = nullptr;

TEST_F(GlTest, SwitchingToPerformantDropsTheShadowPassAndMsaaAndScalesDown) {
    GameObject* sunObj = Create("Sun");
    sunObj->transform()->set_eulerAngles({50, 30, 0});
    sunObj->AddComponent<Light>()->shadows = LightShadows::Soft;
    Material lit("lit");
    auto* floor = Create("Floor")->AddComponent<MeshRenderer>();
    floor->shape = {MeshShapeKind::Plane, Vector3(20), 1};
    floor->set_sharedMaterial(&lit);
    floor->transform()->set_position({0, -1, 0});
    // With the floor left out of the shadow pass, the expected caster count is just the four
    // boxes.
    floor->castShadows = false;
    for (int i = 0; i < 4; ++i) Box({-1.5f + static_cast<float>(i), 0, 0}, &lit, 0.6f);

    Step();
    // The numbers are copied, because the frames drawn later are compared with this one.
    const RenderStats full = render->stats();
    EXPECT_TRUE(full.shadowPass);
    EXPECT_EQ(full.shadowCasters, 4);
    EXPECT_EQ(full.targetWidth, 540);
    EXPECT_GT(full.msaaSamples, 1);
    EXPECT_GT(full.stateChanges, 0);

    // The scaled-down view still reaches the whole window: a box where it was, the floor under it.
    const Vector3 box = cam->WorldToScreenPoint({-0.5f, 0, 0});
    // The box point is the centre of the second box, at -1.5 + 1 = -0.5. This one lies on the
    // floor, 3 units behind the row.
    const Vector3 ground = cam->WorldToScreenPoint({0, -1, 3});
    const Color fullBox = PixelAt(static_cast<int>(box.x), static_cast<int>(box.y));
    const Color fullGround = PixelAt(static_cast<int>(ground.x), static_cast<int>(ground.y));
    RenderSettings.set_renderPipeline(RenderPipelineAsset::Performant());
    Step();
    const RenderStats perf = render->stats();
    for (const auto& [at, before] : {std::pair{box, fullBox}, std::pair{ground, fullGround}}) {
        const Color c = PixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
        // Without a minimum brightness, two black pixels would pass as a match.
        EXPECT_GT(c.r + c.g + c.b, 0.3f);
        EXPECT_NEAR(c.r, before.r, 0.1f);
        EXPECT_NEAR(c.g, before.g, 0.1f);
    }
    EXPECT_FALSE(perf.shadowPass);
    EXPECT_EQ(perf.shadowCasters, 0);
    // Dropping the shadow pass must remove exactly the calls it made and leave the visible scene's
    // calls as they were.
    EXPECT_EQ(perf.drawCalls, full.drawCalls - full.shadowDrawCalls);
    EXPECT_EQ(perf.msaaSamples, 0);
    // Both sides shrink by the same factor, 405 / 540 = 720 / 960 = 0.75, so the aspect ratio
    // holds.
    EXPECT_EQ(perf.targetWidth, 405);
    EXPECT_EQ(perf.targetHeight, 720);
    EXPECT_LT(perf.triangles, full.triangles);

    // Going back must bring the shadow pass back too, with the same number of calls as the first
    // frame.
    RenderSettings.set_renderPipeline(RenderPipelineAsset::Full());
    Step();
    EXPECT_TRUE(render->stats().shadowPass);
    EXPECT_EQ(render->stats().drawCalls, full.drawCalls);
}

// A lit, shadowed grid of boxes on one mesh, each with its own tinted copy of
// the material (some glowing) and its own turn and squash, behind a glass pane:
// drawn instanced it takes one call per pass for the grid and looks the same as
// drawn box by box.
// Authored shapes of one kind and any size (stands, props, figures) draw as the
// shared unit shape scaled, so they share one call per pass, and the picture
// is the one their own sized meshes give.
TEST_F(GlTest, ShapesOfEverySizeShareOneCallAndLookLikeTheirOwnMeshes) {
    GameObject* sunObj = Create("Sun");
    sunObj->transform()->set_eulerAngles({50, 30, 0});
    sunObj->AddComponent<Light>()->shadows = LightShadows::Soft;
    Material lit("lit");
    std::vector<MeshRenderer*> shapes;
    for (int i = 0; i < 12; ++i) {
        const float x = static_cast<float>(i % 4), y = static_cast<float>(i / 4);
        auto* r = Create("Shape")->AddComponent<MeshRenderer>();
        // Rounded shapes too: their rounding must stay true at every size of the shared mesh.
        const MeshShapeKind kinds[4] = {MeshShapeKind::Box, MeshShapeKind::Sphere, MeshShapeKind::RoundedBox,
                                        MeshShapeKind::Capsule};
        const MeshShapeKind kind = kinds[i % 4];
        r->shape = {kind, Vector3(0.3f + 0.1f * x, 0.25f + 0.15f * y, 0.4f - 0.05f * x), 12};
        if (kind == MeshShapeKind::Capsule) r->shape.size.y = 0.2f + 0.25f * y;  // short ones are spheres
        r->set_sharedMaterial(&lit);
        r->transform()->set_position({-1.5f + 1.0f * x, -1.0f + 1.0f * y, 1.0f});
        r->transform()->set_eulerAngles({20.0f * y, 25.0f * x, 0});
        shapes.push_back(r);
    }
    Step();
    const RenderStats shared = render->stats();
    std::vector<uint8_t> a, b;
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(a, w, h));
    for (MeshRenderer* r : shapes) r->SetMesh(Meshes::ForShape(r->shape));  // each its own sized mesh
    Step();
    const RenderStats own = render->stats();
    ASSERT_TRUE(render->ReadPixels(b, w, h));

    EXPECT_EQ(shared.drawCalls, 4 + 4) << "one call per kind in the shadow and the main pass";
    EXPECT_EQ(own.drawCalls, 2 * 12);
    // The shared capsule keeps its side band where a short one has none (it has no area there).
    EXPECT_NEAR(shared.triangles, own.triangles, own.triangles / 20);
    ASSERT_EQ(a.size(), b.size());
    int off = 0;
    for (size_t i = 0; i < a.size(); ++i) off += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > 3 ? 1 : 0;
    EXPECT_LE(off, static_cast<int>(a.size() / 2000));
}

// A lit, shadowed grid of boxes on one mesh, each with its own tinted copy of
// the material (some glowing) and its own turn and squash, behind a glass pane:
// drawn instanced it takes one call per pass for the grid and looks the same as
// drawn box by box.
TEST_F(GlTest, InstancedGridMatchesTheGridDrawnBoxByBox) {
    GameObject* sunObj = Create("Sun");
    sunObj->transform()->set_eulerAngles({50, 30, 0});
    sunObj->AddComponent<Light>()->shadows = LightShadows::Soft;
    Material lit("lit");
    auto* floor = Create("Floor")->AddComponent<MeshRenderer>();
    floor->shape = {MeshShapeKind::Plane, Vector3(20), 1};
    floor->set_sharedMaterial(&lit);
    floor->transform()->set_position({0, -1.2f, 0});
    floor->castShadows = false;
    constexpr int kSide = 5;
    for (int i = 0; i < kSide * kSide; ++i) {
        // The index runs along a row first: i = 7 gives column 2, row 1.
        const float x = static_cast<float>(i % kSide), y = static_cast<float>(i / kSide);
        MeshRenderer* b = Box({-1.6f + 0.8f * x, -0.9f + 0.55f * y, 1.0f + 0.3f * y}, &lit, 0.4f);
        b->transform()->set_eulerAngles({10.0f * y, 17.0f * x, 5.0f * (x - y)});
        b->transform()->set_localScale({0.4f + 0.1f * x, 0.4f, 0.4f + 0.08f * y});
        // Red grows with the column and green falls with the row. The first box gets red 0.2 and
        // green 0.9, the last red 1.0 and green 0.3, which the two spot checks at the end rely on.
        b->material()->color = Color(0.2f + 0.2f * x, 0.9f - 0.15f * y, 0.3f + 0.1f * (x + y) / 2.0f);
        // This picks boxes 3, 10, 17 and 24, so glowing and plain boxes share the grid.
        if (i % 7 == 3) b->material()->emission = Color(0.3f, 0.1f, 0.0f, 0.0f);
    }
    Material glass("glass", ShaderKind::Transparent, Color(0.3f, 0.5f, 1.0f, 0.4f));
    // The pane stands at z = -0.5, in front of the grid, whose rows start at z = 1, so blending
    // over the boxes is compared as well.
    Box({0.4f, -0.2f, -0.5f}, &glass, 0.8f);

    render->set_instancing(false);
    Step();
    const RenderStats apart = render->stats();
    std::vector<uint8_t> a, b;
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(a, w, h));
    render->set_instancing(true);
    Step();
    const RenderStats together = render->stats();
    ASSERT_TRUE(render->ReadPixels(b, w, h));

    // Each of the 25 boxes is drawn once for shadows and once for the picture; floor and glass add
    // one call each, 52 in all.
    EXPECT_EQ(apart.drawCalls, 2 * kSide * kSide + 2);
    EXPECT_EQ(together.drawCalls, 1 + 3);  // the grid's shadows; floor, grid, glass
    EXPECT_EQ(together.shadowDrawCalls, 1);
    EXPECT_EQ(together.shadowCasters, kSide * kSide);
    // Instancing changes how the work is grouped, not how much there is, so instances and
    // triangles must agree.
    EXPECT_EQ(together.instances, apart.instances);
    EXPECT_EQ(together.triangles, apart.triangles);

    ASSERT_EQ(a.size(), b.size());
    int off = 0, worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        worst = std::max(worst, d);
        // Single channel bytes are counted, not pixels. A difference of up to 3 passes, and for a
        // 540 by 960 image at most 2073600 / 2000 = 1036 bytes may differ by more.
        off += d > 3 ? 1 : 0;
    }
    EXPECT_LE(off, static_cast<int>(a.size() / 2000)) << "worst channel difference " << worst;
    // The picture is a grid of distinct colours, not one flat tint: spot-check two boxes.
    const Vector3 first = cam->WorldToScreenPoint({-1.6f, -0.9f, 1.0f});
    const Vector3 last = cam->WorldToScreenPoint({1.6f, 1.3f, 2.2f});
    // No frame has been drawn since the second read, so these pixels belong to the instanced
    // picture.
    const Color c0 = PixelAt(static_cast<int>(first.x), static_cast<int>(first.y));
    const Color c1 = PixelAt(static_cast<int>(last.x), static_cast<int>(last.y));
    EXPECT_GT(c0.g, c0.r);
    EXPECT_GT(c1.r, c1.g);
    // Setting this variable to a directory keeps the instanced picture for viewing; the result of
    // the write does not affect the test.
    if (const char* dir = std::getenv("SW_TEST_PNG_DIR")) {
        std::string error;
        WritePng(std::string(dir) + "/instanced_grid.png", b, w, h, error);
    }
}

TEST_F(GlTest, WhatIsInFrontIsDrawnWhereTheCameraSaysAndBackFacesAreCulled) {
    Material red("red", ShaderKind::Unlit, Color::red());
    MeshRenderer* box = Box({0, 0, 0}, &red, 1.0f);
    Step();
    const Vector3 c = cam->WorldToScreenPoint({0, 0, 0});
    Color p = PixelAt(static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_GT(p.r, 0.9f);
    EXPECT_LT(p.g, 0.1f);
    EXPECT_LT(PixelAt(5, 5).r, 0.1f);  // the corner is background

    // Off to the right in the world is right on screen.
    box->transform()->set_position({1.5f, 0, 0});
    Step();
    const Vector3 r = cam->WorldToScreenPoint({1.5f, 0, 0});
    EXPECT_GT(r.x, c.x);
    EXPECT_GT(PixelAt(static_cast<int>(r.x), static_cast<int>(r.y)).r, 0.9f);
    // The box now spans x from 1 to 2, so its old place in the middle must show background again.
    EXPECT_LT(PixelAt(static_cast<int>(c.x), static_cast<int>(c.y)).r, 0.1f);

    // From inside the box only back faces face the camera: they are culled.
    box->transform()->set_position({0, 0, -6});
    // The box is centred on the camera and three units wide, which puts its walls 1.5 units away
    // on each side.
    box->transform()->set_localScale(Vector3(3.0f));
    Step();
    EXPECT_LT(PixelAt(270, 480).r, 0.1f);
}

TEST_F(GlTest, OutlineDrawsARimOfItsWidthAroundTheObject) {
    Material grey("grey", ShaderKind::Unlit, Color(0.5f, 0.5f, 0.5f));
    MeshRenderer* box = Box({0, 0, 0}, &grey, 1.0f);
    auto* outline = box->gameObject()->AddComponent<Outline>();
    outline->outlineWidth = 8.0f;
    outline->outlineColor = Color(0, 1, 0);
    Step();
    // The right edge of the box's front face on screen, and a few pixels past it.
    const Vector3 edge = cam->WorldToScreenPoint({0.5f, 0, -0.5f});
    const int y = static_cast<int>(edge.y);
    // With an outline 8 pixels wide, 4 pixels past the edge lies in the middle of the rim and 16
    // lies well outside it. The edge is taken at z = -0.5 because the nearer face reaches furthest
    // out on screen.
    Color inside = PixelAt(static_cast<int>(edge.x) - 4, y);
    Color rim = PixelAt(static_cast<int>(edge.x) + 4, y);
    Color beyond = PixelAt(static_cast<int>(edge.x) + 16, y);
    EXPECT_NEAR(inside.g, 0.5f, 0.05f);
    EXPECT_GT(rim.g, 0.9f);
    // Low red tells the green rim from the grey face, whose red is 0.5.
    EXPECT_LT(rim.r, 0.1f);
    EXPECT_LT(beyond.g, 0.1f);
    outline->set_enabled(false);
    Step();
    // The same pixel must fall back to background once the outline is disabled.
    EXPECT_LT(PixelAt(static_cast<int>(edge.x) + 4, y).g, 0.1f);
}

// Outlines of different figures share calls by mesh; each still shows its own colour and width.
TEST_F(GlTest, OutlinesOfSeveralFiguresShareCallsAndKeepTheirColourAndWidth) {
    Material grey("grey", ShaderKind::Unlit, Color(0.5f, 0.5f, 0.5f));
    struct Case {
        float x, width;
        Color color;
    };
    const Case cases[] = {{-1.2f, 6.0f, Color(0, 1, 0)}, {1.2f, 14.0f, Color(1, 0, 1)}};
    for (const Case& c : cases) {
        auto* outline = Box({c.x, 0, 0}, &grey, 1.0f)->gameObject()->AddComponent<Outline>();
        outline->outlineWidth = c.width;
        outline->outlineColor = c.color;
    }
    Step();
    EXPECT_EQ(render->stats().drawCalls, 2) << "the boxes in one call, both outlines in one";
    for (const Case& c : cases) {
        // The outer edge of the box's front face is on its silhouette; step outwards from it.
        const float out = c.x < 0.0f ? -1.0f : 1.0f;
        const Vector3 edge = cam->WorldToScreenPoint({c.x + 0.5f * out, 0, -0.5f});
        const int y = static_cast<int>(edge.y);
        auto at = [&](float px) { return PixelAt(static_cast<int>(edge.x + out * px), y); };
        const Color rim = at(c.width - 3.0f), beyond = at(c.width + 5.0f);
        EXPECT_NEAR(rim.r, c.color.r, 0.1f) << c.x;
        EXPECT_NEAR(rim.g, c.color.g, 0.1f) << c.x;
        EXPECT_LT(beyond.r + beyond.g, 0.1f) << c.x;
    }
}

}  // namespace
}  // namespace sw
