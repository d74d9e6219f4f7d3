// Icons drawn into offscreen targets and read back. Needs a GL context (SDL's
// offscreen driver over EGL); skips where none can be made.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba At(const BakedIcon& icon, int level, float fx, float fy) {
    const Texture& t = *icon.texture;
    const int x = static_cast<int>(icon.levelMin[level].x + fx * (icon.levelSize[level].x - 1.0f) + 0.5f);
    const int y = static_cast<int>(icon.levelMin[level].y + fy * (icon.levelSize[level].y - 1.0f) + 0.5f);
    const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class IconGlTest : public testing::TestWorld {
protected:
    static void SetUpTestSuite() { gl_ = new OffscreenGl(200, 300); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        if (!gl_->ok()) GTEST_SKIP() << "no GL context: " << gl_->error();
        Screen.width = 200;
        Screen.height = 300;
        RenderSettings = RenderSettingsState{};
        render = world().AddSystem<RenderSystem>();
        std::string error;
        ASSERT_TRUE(render->AttachGpu(error)) << error;
        icons = &IconRenderer::Of(world());
    }
    void TearDown() override {
        if (render) render->DetachGpu();
        RenderSettings = RenderSettingsState{};
    }
    MeshRenderer* Cube(GameObject* parent, const Vector3& pos, const Material* m, Vector3 size = Vector3(1.0f)) {
        GameObject* g = Create("Cube");
        if (parent) g->transform()->SetParent(parent->transform(), false);
        auto* r = g->AddComponent<MeshRenderer>();
        r->shape = {MeshShapeKind::Box, size, 12};
        r->set_sharedMaterial(m);
        r->transform()->set_localPosition(pos);
        return r;
    }
    // Looking along +z at the origin from 3 units away.
    static IconView Front(int size) {
        IconView v;
        v.position = {0, 0, -3};
        v.width = v.height = size;
        v.fieldOfView = 40.0f;
        return v;
    }
    static OffscreenGl* gl_;
    RenderSystem* render = nullptr;
    IconRenderer* icons = nullptr;
};
OffscreenGl* IconGlTest::gl_ = nullptr;

TEST_F(IconGlTest, DrawsOnlyTheSubtreeOverATransparentBackgroundWithCleanEdges) {
    Material red("red", ShaderKind::Unlit, Color(1.0f, 0.1f, 0.1f));
    Material blue("blue", ShaderKind::Unlit, Color(0.1f, 0.1f, 1.0f));
    // The root may be inactive (a hidden holder); inactive children and
    // disabled renderers below it stay out, and so does the rest of the scene.
    GameObject* root = Create("Model");
    root->SetActive(false);
    Cube(root, {0, 0, 0}, &red);
    Cube(root, {0, 0, -1.5f}, &blue, Vector3(0.5f))->gameObject()->SetActive(false);
    Cube(root, {0.3f, 0.3f, -1.5f}, &blue, Vector3(0.5f))->set_enabled(false);
    Cube(nullptr, {-0.2f, -0.2f, -1.5f}, &blue, Vector3(0.5f));

    const BakedIcon* icon = icons->Bake("item:red", *root, Front(64));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->levelCount, 3);
    EXPECT_EQ(icon->levelSize[0], Vector2(64, 64));
    EXPECT_EQ(icon->levelSize[1], Vector2(32, 32));
    EXPECT_EQ(icon->levelSize[2], Vector2(16, 16));
    for (int level = 0; level < 3; ++level) {
        const Rgba c = At(*icon, level, 0.5f, 0.5f);
        EXPECT_GT(c.r, 240) << level;
        EXPECT_LT(c.b, 40) << level;
        EXPECT_EQ(c.a, 255) << level;
        for (float f : {0.0f, 1.0f})
            for (float g : {0.0f, 1.0f}) EXPECT_EQ(At(*icon, level, f, g).a, 0) << level;
    }
    // Straight alpha: a half-covered edge pixel keeps the cube's colour rather
    // than fading to black (which would draw a dark rim over the UI).
    int partial = 0;
    const Texture& t = *icon->texture;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x)) * 4];
            if (p[3] == 0 || p[3] == 255) continue;
            ++partial;
            EXPECT_GT(p[0], 230) << x << "," << y;
            EXPECT_LT(p[2], 40) << x << "," << y;
        }
    EXPECT_GT(partial, 0);  // the edges really are antialiased
}

TEST_F(IconGlTest, IsBakedOnceAndTheFrameAfterItIsDrawnAsBefore) {
    Material red("red", ShaderKind::Unlit, Color::red());
    Material green("green", ShaderKind::Unlit, Color::green());
    GameObject* root = Create("Model");
    Cube(root, {0, 0, 20}, &red);
    GameObject* c = Create("Main Camera");
    c->set_tag("MainCamera");
    auto* cam = c->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    c->transform()->set_position({0, 0, -6});
    Cube(nullptr, {0, 0, 0}, &green);

    IconView v = Front(48);
    v.position = {0, 0, 17};
    const BakedIcon* first = icons->Bake("k", *root, v);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(icons->Bake("k", *root, v), first);
    EXPECT_EQ(icons->Find("k"), first);
    EXPECT_EQ(icons->bakedCount(), 1);

    // The main frame still goes to the window, full size.
    Step();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(px, w, h));
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 300);
    const uint8_t* centre = &px[(150u * 200u + 100u) * 4];
    EXPECT_GT(centre[1], 240);
    EXPECT_LT(centre[0], 20);
    EXPECT_LT(px[(5u * 200u + 5u) * 4 + 1], 20);

    // Nothing to draw is remembered as no icon.
    GameObject* empty = Create("Empty");
    EXPECT_EQ(icons->Bake("empty", *empty, v), nullptr);
    EXPECT_EQ(icons->Find("empty"), nullptr);
    EXPECT_EQ(icons->bakedCount(), 1);
}

TEST_F(IconGlTest, FramingFitsTheWholeModelSnuglyWhateverItsPlaceAndShape) {
    Material white("white", ShaderKind::Unlit, Color::white());
    struct Case {
        Vector3 position, size, euler;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3.0f, 0.2f, 0.2f}, {0, 0, 0}},      // a long bar, wider than tall
        {{5, -2, 7}, {0.2f, 2.0f, 0.4f}, {0, 30, 0}},    // far from the origin, tall
        {{0, 1, 0}, {1.0f, 1.0f, 1.0f}, {35, 45, 0}},    // a cube seen corner-on
    };
    int n = 0;
    int x0 = 64, x1 = -1, y0 = 64, y1 = -1;
    // The box of covered pixels of a picture framed from `rotation`.
    auto frameAndMeasure = [&](GameObject* root, const Quaternion& rotation, Vector2 band) {
        IconView v = Front(64);
        ASSERT_TRUE(IconRenderer::Frame(*root, rotation, 0.8f, v, band));
        const BakedIcon* icon = icons->Bake("frame" + std::to_string(n++), *root, v);
        ASSERT_NE(icon, nullptr);
        x0 = y0 = 64;
        x1 = y1 = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (icon->texture->pixels()[(static_cast<size_t>(y) * static_cast<size_t>(icon->texture->width()) +
                                             static_cast<size_t>(x)) * 4 + 3] > 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
    };
    for (const Case& k : cases) {
        GameObject* root = Create("Model");
        MeshRenderer* r = Cube(root, k.position, &white, k.size);
        r->transform()->set_localEulerAngles(k.euler);
        frameAndMeasure(root, Quaternion::Euler(20, -35, 0), {0.0f, 1.0f});
        ASSERT_GE(x1, 0) << n;
        // Inside the picture with a margin, filling it along its longer side.
        EXPECT_GE(std::min(x0, y0), 3) << n;
        EXPECT_LE(std::max(x1, y1), 60) << n;
        EXPECT_GE(std::max(x1 - x0, y1 - y0), 36) << n;
        // Centred.
        EXPECT_NEAR((x0 + x1) * 0.5f, 31.5f, 4.0f) << n;
        EXPECT_NEAR((y0 + y1) * 0.5f, 31.5f, 4.0f) << n;
    }
    // A band frames part of the height: the upper half of a tall bar fills the
    // picture and the rest runs off its bottom edge.
    GameObject* tall = Create("Tall");
    Cube(tall, {0, 0, 0}, &white, {0.2f, 4.0f, 0.2f});
    frameAndMeasure(tall, Quaternion(), {0.5f, 1.0f});
    EXPECT_EQ(y0, 0);
    EXPECT_LE(y1, 60);
    EXPECT_GE(y1, 50);

    GameObject* empty = Create("Empty");
    IconView v;
    EXPECT_FALSE(IconRenderer::Frame(*empty, Quaternion(), 0.8f, v));
}

}  // namespace
}  // namespace sw
