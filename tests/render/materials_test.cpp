/*
 * Checks the data that drawing reads, without a GPU: which material a renderer ends up with, how a
 * gradient blends its keys, and how a line stores its points and colours. A renderer draws its own
 * copy once one was requested, otherwise the shared material, and the default when it has neither.
 */
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class MaterialsTest : public testing::TestWorld {};

TEST_F(MaterialsTest, MaterialIsThisRenderersOwnCopyAndSharedStaysShared) {
    Material shared("Face", ShaderKind::Lit, Color::white());
    auto blink = Texture::Solid(Color::black(), "blink");
    auto smile = Texture::Solid(Color::yellow(), "smile");
    shared.mainTexture = smile.get();
    GameObject* a = Create("A");
    GameObject* b = Create("B");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    ra->set_sharedMaterial(&shared);
    rb->set_sharedMaterial(&shared);

    // The first call to material() makes the copy; later calls return the same one, so edits to it
    // persist.
    Material* own = ra->material();
    EXPECT_NE(own, &shared);
    EXPECT_EQ(own, ra->material());  // made once
    EXPECT_EQ(own->name, "Face (Instance)");
    own->mainTexture = blink.get();  // swapping the face on one spectator only
    EXPECT_EQ(ra->renderMaterial()->mainTexture, blink.get());
    EXPECT_EQ(rb->renderMaterial()->mainTexture, smile.get());
    EXPECT_EQ(shared.mainTexture, smile.get());
    // Making a copy does not change which shared material the renderer reports.
    EXPECT_EQ(ra->sharedMaterial(), &shared);

    // A new shared material replaces the copy.
    Material other("Other");
    ra->set_sharedMaterial(&other);
    EXPECT_EQ(ra->renderMaterial(), &other);
    // No material at all draws the default.
    GameObject* c = Create("C");
    EXPECT_EQ(c->AddComponent<MeshRenderer>()->renderMaterial(), Material::Default());
}

TEST(Gradient, EvaluatesColourAndAlphaKeysApart) {
    Gradient g;
    // Colour and alpha have separate keys, each held flat outside its own range. At 0.5 the colour
    // has reached blue, while alpha is a third of the way from 0.25 to 1, hence 2/3.
    g.colorKeys = {{Color(1, 0, 0), 0.0f}, {Color(0, 0, 1), 0.5f}};
    g.alphaKeys = {{1.0f, 0.25f}, {0.0f, 1.0f}};
    struct Case {
        float t;
        Color expect;
    };
    const Case cases[] = {{-1.0f, {1, 0, 0, 1}},   {0.0f, {1, 0, 0, 1}},     {0.25f, {0.5f, 0, 0.5f, 1}},
                          {0.5f, {0, 0, 1, 2.0f / 3.0f}}, {0.75f, {0, 0, 1, 1.0f / 3.0f}}, {2.0f, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        const Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.expect.r, 1e-5f) << c.t;
        EXPECT_NEAR(got.b, c.expect.b, 1e-5f) << c.t;
        EXPECT_NEAR(got.a, c.expect.a, 1e-5f) << c.t;
    }
    // A gradient without keys gives opaque white.
    EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white());
}

TEST_F(MaterialsTest, LineRendererPositionsAndColours) {
    auto* line = Create("Line")->AddComponent<LineRenderer>();
    // The count makes the slots, so it is set before the positions.
    line->set_positionCount(3);
    line->SetPosition(1, {1, 2, 3});
    line->SetPosition(7, {9, 9, 9});  // out of range: ignored
    EXPECT_EQ(line->GetPosition(1), Vector3(1, 2, 3));
    EXPECT_EQ(line->GetPosition(7), Vector3(0));
    line->set_startColor(Color::red());
    line->set_endColor(Color(0, 0, 1, 0));
    EXPECT_EQ(line->startColor(), Color::red());
    EXPECT_NEAR(line->colorGradient.Evaluate(0.5f).a, 0.5f, 1e-5f);
    line->useWorldSpace = false;
    line->transform()->set_position({10, 0, 0});
    // With world space off, points are relative to the transform: (10, 0, 0) + (1, 2, 3).
    EXPECT_EQ(line->WorldPoint(1), Vector3(11, 2, 3));
}

}  // namespace
}  // namespace sw
