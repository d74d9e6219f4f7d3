/*
 * Checks the UI sprites at three stages: the pixels RasterizeSprite draws for a recipe, the shared
 * atlas that holds the built-in sprites, and the JSON recipes that add more. UiSprites keeps its
 * sprites in state shared between tests, so the tests that use it start or end with Reset. Lookups
 * go by name through Find, which gives null for a name that isn't there.
 */
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/ui/ui.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

// Pixels are stored row by row with four bytes each, alpha last. In an image 64 wide, the pixel at
// x 2, y 1 has its alpha at (64 + 2) * 4 + 3 = 267. There is no range check, so x and y must lie
// inside the image.
uint8_t AlphaAt(const std::vector<uint8_t>& px, int w, int x, int y) {
    return px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3];
}

TEST(Sprites, EveryShapeIsAntialiasedInsideItsSquare) {
    struct Case {
        SpriteShape shape;
        bool centreFilled;
        bool mirrorX;
    };
    // The flags give what differs between shapes: whether the middle pixel is covered, and whether
    // the left half mirrors the right. Check, arrow and chevron are lopsided, so they skip the
    // mirror test.
    const Case cases[] = {
        {SpriteShape::Circle, true, true},   {SpriteShape::Ring, false, true},   {SpriteShape::Star, true, true},
        {SpriteShape::Check, false, false},  {SpriteShape::Cross, true, true},   {SpriteShape::Lock, true, true},
        {SpriteShape::Coin, true, true},     {SpriteShape::Arrow, true, false},  {SpriteShape::Shield, true, true},
        {SpriteShape::Chevron, false, false}, {SpriteShape::Swords, true, true},
        {SpriteShape::RoundedRect, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        SpriteRecipe r;
        r.shape = c.shape;
        r.width = r.height = 64;
        const std::vector<uint8_t> px = RasterizeSprite(r);
        ASSERT_EQ(px.size(), 64u * 64u * 4u);
        int opaque = 0, partial = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t a = AlphaAt(px, 64, x, y);
                // Each comparison adds 0 or 1, counting fully opaque pixels and edge pixels
                // separately.
                opaque += a == 255;
                partial += a > 0 && a < 255;
            }
        EXPECT_GT(opaque, 50);
        EXPECT_GT(partial, 20);  // soft edges
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(AlphaAt(px, 64, x, y), 0);
        EXPECT_EQ(AlphaAt(px, 64, 32, 32) > 128, c.centreFilled);
        if (c.mirrorX) {
            // A sparse grid of the left half is compared with its mirror at 63 - x. A difference
            // of 2 alpha steps is allowed for rounding.
            for (int y = 0; y < 64; y += 7)
                for (int x = 0; x < 32; x += 5) EXPECT_NEAR(AlphaAt(px, 64, x, y), AlphaAt(px, 64, 63 - x, y), 2);
        }
    }
}

TEST(Sprites, BuiltInsShareOneAtlasAndRoundedRectsAreSliceable) {
    UiSprites::Reset();
    const Texture* atlas = UiSprites::AtlasTexture();
    ASSERT_NE(atlas, nullptr);
    for (const char* name : {"white", "roundedRect", "pill", "circle", "ring", "star", "check", "cross", "lock", "coin",
                             "arrow", "shield", "chevron", "swords"}) {
        SCOPED_TRACE(name);
        const UiSprite* s = UiSprites::Find(name);
        ASSERT_NE(s, nullptr);
        // Sharing a single texture is what this pins down; the bounds that follow keep each
        // sprite's rectangle within it.
        EXPECT_EQ(s->texture, atlas);
        EXPECT_GE(s->rectMin.x, 0.0f);
        EXPECT_LE(s->rectMin.x + s->rectSize.x, static_cast<float>(atlas->width()));
        EXPECT_LE(s->rectMin.y + s->rectSize.y, static_cast<float>(atlas->height()));
    }
    EXPECT_EQ(UiSprites::Find("roundedRect")->border, Vector4(25.0f));
    EXPECT_EQ(UiSprites::Find("nothing"), nullptr);
}

TEST(Sprites, SpritesDrawnMuchSmallerSampleTheirSmallerCopies) {
    UiSprites::Reset();
    const UiSprite* star = UiSprites::Find("star");
    ASSERT_EQ(star->levelCount, 3);
    EXPECT_EQ(star->levelSize[1], Vector2(64, 64));
    EXPECT_EQ(star->levelSize[2], Vector2(32, 32));
    struct Case {
        float minification;
        int level;
    };
    // A sprite drawn at full size or larger uses level 0. The switch to a smaller copy comes a
    // little before the exact halving, between 1.7 and 1.9 and again between 3.0 and 3.7. Beyond
    // that the last level is kept, so 12 still gives 2.
    for (const Case& c : {Case{0.5f, 0}, Case{1.0f, 0}, Case{1.7f, 0}, Case{1.9f, 1}, Case{3.0f, 1}, Case{3.7f, 2},
                          Case{12.0f, 2}})
        EXPECT_EQ(star->LevelFor(c.minification), c.level) << c.minification;
    // The copies' uvs stay inside their own rectangles of the atlas.
    const Vector2 atlas(static_cast<float>(star->texture->width()), static_cast<float>(star->texture->height()));
    // Uv maps a point in the unit square to atlas coordinates for the given level. Multiplying by
    // the atlas size turns it back into pixels, so (0, 0) and (1, 1) must hit the two opposite
    // corners of that level's rectangle.
    EXPECT_EQ(star->Uv({0, 0}, 2) * atlas, star->levelMin[2]);
    EXPECT_EQ(star->Uv({1, 1}, 2) * atlas, star->levelMin[2] + star->levelSize[2]);
    EXPECT_EQ(UiSprites::White()->levelCount, 1);
}

TEST(Sprites, RecipeFilesAddSpritesAndReportEveryProblemWithItsPlace) {
    UiSprites::Reset();
    LogCapture cap;
    Log::SetQuiet(true);
    std::vector<std::string> errors;
    // Good and bad recipes are mixed on purpose. One bad entry makes the call return false, yet
    // parsing goes on, so the first and last recipes are still added. The number in each message
    // is the entry's zero-based place in the array.
    const bool ok = UiSprites::ParseRecipes(R"({"sprites": [
        {"name": "button", "shape": "roundedRect", "width": 96, "height": 80, "radius": 30},
        {"name": "blob", "shape": "blob"},
        {"shape": "circle"},
        {"name": "big", "shape": "star", "size": 5000},
        {"name": "edged", "shape": "circle", "border": [1, 2]},
        {"name": "medal", "shape": "star", "size": 48, "points": 6, "inner": 0.6}
    ]})",
                                            "ui/sprites.json", &errors);
    EXPECT_FALSE(ok);
    const std::vector<std::string> expected = {
        "ui/sprites.json: /sprites/1/shape: unknown shape \"blob\"",
        "ui/sprites.json: /sprites/2/name: expected a non-empty string",
        "ui/sprites.json: /sprites/3/size: expected a number from 1 to 1024",
        "ui/sprites.json: /sprites/4/border: expected [left, bottom, right, top] in pixels",
    };
    EXPECT_EQ(errors, expected);
    // The messages must reach the log as well as the errors list, and the capture sees them even
    // while the log is quiet.
    for (const std::string& e : expected) EXPECT_TRUE(cap.Contains(e)) << e;
    const UiSprite* button = UiSprites::Find("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->rectSize, Vector2(96, 80));
    // With no border in the recipe it follows from the corner radius: 30 gives 31 on all four
    // sides, one pixel more than the curve.
    EXPECT_EQ(button->border, Vector4(31.0f));
    EXPECT_NE(UiSprites::Find("medal"), nullptr);
    EXPECT_EQ(UiSprites::Find("blob"), nullptr);

    errors.clear();
    EXPECT_FALSE(UiSprites::ParseRecipes("{\"sprites\": 3}", "x.json", &errors));
    EXPECT_EQ(errors, std::vector<std::string>{"x.json: /sprites: expected an array of sprite recipes"});
    errors.clear();
    EXPECT_FALSE(UiSprites::ParseRecipes("{nope", "x.json", &errors));
    EXPECT_EQ(errors, std::vector<std::string>{"x.json: not valid JSON"});
    // The quiet flag is global, so it is put back for the tests that follow.
    Log::SetQuiet(false);
    UiSprites::Reset();
}

TEST(Sprites, TheGamesSpritesFileLoadsCleanly) {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    // Without SW_CONTENT_DIR the path is relative, so the test then has to run from the directory
    // that holds content.
    const std::string path = std::string(dir ? dir : "content") + "/ui/sprites.json";
    std::vector<std::string> errors;
    EXPECT_TRUE(UiSprites::LoadRecipes(path, &errors));
    // The message is built only when the check fails, which means errors has at least one entry
    // and front() is valid.
    EXPECT_TRUE(errors.empty()) << errors.front();
    UiSprites::Reset();
}

}  // namespace
}  // namespace sw
