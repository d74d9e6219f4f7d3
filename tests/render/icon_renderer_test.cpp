/*
 * Checks that asking for an icon without a GPU, first with no renderer and then with a headless
 * one, gives null, leaves no entry or count behind and does not disturb the following frames.
 */
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class IconRendererTest : public testing::TestWorld {};

TEST_F(IconRendererTest, WithoutAGpuThereIsNoIconAndNothingIsRememberedAsFailed) {
    GameObject* root = Create("Model");
    auto* r = root->AddComponent<MeshRenderer>();
    r->shape = {MeshShapeKind::Box, Vector3(1.0f), 12};
    IconRenderer& icons = IconRenderer::Of(world());
    // Each world keeps one icon renderer, so repeated calls reach the same cache.
    EXPECT_EQ(&IconRenderer::Of(world()), &icons);
    EXPECT_FALSE(icons.canBake());
    EXPECT_EQ(icons.Bake("item", *root, IconView{}), nullptr);
    world().AddSystem<RenderSystem>();  // headless: a renderer with no GL side
    EXPECT_FALSE(icons.canBake());
    EXPECT_EQ(icons.Bake("item", *root, IconView{}), nullptr);
    EXPECT_EQ(icons.Find("item"), nullptr);
    EXPECT_EQ(icons.bakedCount(), 0);
    Step(2);  // and the frame goes on
}

}  // namespace
}  // namespace sw
