// UI sprites: procedural shapes rasterised on the CPU at load into one atlas
// texture. Each is white (with grey detail where a shape has some) so an
// Image's colour tints it.
//
// Shapes and their recipe members (sizes in pixels):
//   roundedRect  width height radius         (border = radius, for sliced images)
//   circle       size                        ring  size thickness
//   star         size points inner           (inner: inner/outer radius ratio)
//   check cross chevron arrow  size thickness
//   lock coin shield swords    size
//   white        size                        (a plain square)
// Every recipe may also set "border": [left, bottom, right, top].
//
// content/ui/sprites.json: {"sprites": [{"name": "button", "shape": "roundedRect",
//   "width": 96, "height": 96, "radius": 40}, ...]}. The library starts with a
// built-in set (names as the shapes, plus "roundedRect" of radius 24) so code
// and tests work without the file; a file adds sprites or replaces them by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace sw {

class Texture;

class UiSprite : public Object {
public:
    static constexpr int kMaxLevels = 3;

    std::string name;
    const Texture* texture = nullptr;
    Vector2 rectMin{0.0f};   // pixels in the texture (row 0 at the bottom)
    Vector2 rectSize{0.0f};  // pixels
    Vector4 border{0.0f};    // left, bottom, right, top, pixels (sliced images)
    // Smaller copies rasterised at 1/2 and 1/4 size (level 0 is the sprite
    // itself): a sprite drawn much smaller than it was made samples the copy
    // nearest its drawn size, so thin strokes do not break up.
    Vector2 levelMin[kMaxLevels]{};
    Vector2 levelSize[kMaxLevels]{};
    int levelCount = 1;

    Vector2 size() const { return rectSize; }
    // UVs of a point given as a fraction of the sprite's rectangle, at a level.
    Vector2 Uv(Vector2 fraction, int level = 0) const;
    // The level to sample when the sprite's full-size pixels are drawn
    // `minification` times smaller.
    int LevelFor(float minification) const;
};

enum class SpriteShape {
    White,
    RoundedRect,
    Circle,
    Ring,
    Star,
    Check,
    Cross,
    Lock,
    Coin,
    Arrow,
    Shield,
    Chevron,
    Swords,
};

struct SpriteRecipe {
    std::string name;
    SpriteShape shape = SpriteShape::White;
    int width = 64;
    int height = 64;
    float radius = 24.0f;     // roundedRect corner radius
    float thickness = 0.0f;   // ring, check, cross, chevron, arrow: stroke width (0: a default for the size)
    int points = 5;           // star
    float inner = 0.45f;      // star
    Vector4 border{-1.0f};    // < 0: the shape's default
};

// Rasterises one recipe: RGBA8, row 0 at the bottom, width x height.
std::vector<uint8_t> RasterizeSprite(const SpriteRecipe& recipe);

class UiSprites {
public:
    // The sprite with this name, or null. Builds the atlas on first use.
    static const UiSprite* Find(std::string_view name);
    // A plain white sprite (solid rectangles, and the fallback of a missing sprite).
    static const UiSprite* White();
    static const Texture* AtlasTexture();

    // Adds or replaces recipes from a sprites file and rebuilds the atlas.
    // Problems are logged as "<file>: <pointer>: <what>" and collected in
    // `errors`; bad recipes are skipped. False when anything was reported.
    static bool LoadRecipes(const std::string& path, std::vector<std::string>* errors = nullptr);
    static bool ParseRecipes(std::string_view jsonText, std::string_view fileLabel,
                             std::vector<std::string>* errors = nullptr);
    static void AddRecipe(const SpriteRecipe& recipe);
    static std::vector<std::string> Names();

    // Back to the built-in set (tests).
    static void Reset();
};

}  // namespace sw
