// Text labels in DejaVu Sans (regular and bold) through stb_truetype. Glyphs
// are rasterised into an atlas at the pixel size the label is drawn at (font
// size x the canvas's pixels per unit), and placed on whole pixels, so text at
// rest is crisp; a label being scaled by a tween scales its quads.
//
// Rich text (when `richText` is on): <b>...</b>, <color=name>...</color> and
// <color=#RRGGBB> / <color=#RRGGBBAA>. Tags nest; an unclosed tag runs to the
// end; anything that is not a well-formed tag of these kinds is shown as
// written. Colour names: black, white, red, green, blue, yellow, cyan, magenta,
// grey/gray, orange, purple, brown, lime, navy, teal, silver, maroon, olive,
// aqua, fuchsia, darkblue, lightblue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphics.h"

namespace sw {

class FontAtlas;

enum class FontStyle { Normal, Bold };
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One stretch of text with the same style.
struct TextRun {
    std::string text;
    bool bold = false;
    bool hasColor = false;
    Color color;
    bool operator==(const TextRun&) const = default;
};
// Splits rich text into runs; adjacent runs always differ in style.
std::vector<TextRun> ParseRichText(std::string_view text);

// A rasterised glyph in a font atlas.
struct GlyphQuad {
    Vector2 min, max;      // canvas units, relative to the layout origin (top-left of the rect)
    Vector2 pixelMin;      // the bitmap in the atlas, pixels
    Vector2 pixelSize;
    const FontAtlas* atlas;
    bool hasColor;
    Color color;
};

// Metrics of a font face at a pixel size (for tests and tools).
struct FontMetrics {
    float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
    bool ok = false;
};
FontMetrics GetFontMetrics(FontStyle style, int pixelSize);
// Pixel width of a single-style string (no wrapping, kerning included).
float MeasureTextPixels(std::string_view utf8, FontStyle style, int pixelSize);
// Reads the font files now (they are otherwise read by the first text that needs them).
void LoadFontFaces();
// Where the font files are looked for: SW_FONT_DIR, else /usr/share/fonts/truetype/dejavu.
std::string FontDirectory();

class Text : public Graphic {
public:
    std::string text;
    FontStyle fontStyle = FontStyle::Normal;
    int fontSize = 36;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    float lineSpacing = 1.0f;
    // A drop shadow drawn under the glyphs, `shadowOffset` canvas units away
    // (+y up); none while its alpha is 0. It fades with the label.
    Color shadowColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2 shadowOffset{3.0f, -3.0f};
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;

    Text() { color = Color(0.196f, 0.196f, 0.196f, 1.0f); }

    // Lays the text out for a rectangle at a pixel scale (cached until
    // something changes); the glyphs are relative to the rect's top-left.
    const std::vector<GlyphQuad>& Layout(const Rect& rect, float pixelScale);
    // Width and height of the laid-out text, canvas units.
    Vector2 preferredSize() const { return laidOutSize_; }
    int lineCount() const { return lineCount_; }

    void Populate(UiQuadSink& sink, const Rect& rect, float alpha, float pixelScale) override;
    void Reflect(Reflector& r) override;

private:
    struct Key {
        std::string text;
        FontStyle style;
        int fontSize;
        TextAnchor alignment;
        bool richText;
        float lineSpacing;
        HorizontalWrapMode hwrap;
        VerticalWrapMode vwrap;
        float width, height, pixelScale;
    };
    Key key_{};
    bool haveLayout_ = false;
    std::vector<GlyphQuad> glyphs_;
    Vector2 laidOutSize_{0.0f};
    int lineCount_ = 0;
};

}  // namespace sw

SW_REFLECT_ENUM(sw::FontStyle, {"Normal", (int)sw::FontStyle::Normal}, {"Bold", (int)sw::FontStyle::Bold});
SW_REFLECT_ENUM(sw::TextAnchor, {"UpperLeft", (int)sw::TextAnchor::UpperLeft},
                {"UpperCenter", (int)sw::TextAnchor::UpperCenter}, {"UpperRight", (int)sw::TextAnchor::UpperRight},
                {"MiddleLeft", (int)sw::TextAnchor::MiddleLeft}, {"MiddleCenter", (int)sw::TextAnchor::MiddleCenter},
                {"MiddleRight", (int)sw::TextAnchor::MiddleRight}, {"LowerLeft", (int)sw::TextAnchor::LowerLeft},
                {"LowerCenter", (int)sw::TextAnchor::LowerCenter}, {"LowerRight", (int)sw::TextAnchor::LowerRight});
SW_REFLECT_ENUM(sw::HorizontalWrapMode, {"Wrap", (int)sw::HorizontalWrapMode::Wrap},
                {"Overflow", (int)sw::HorizontalWrapMode::Overflow});
SW_REFLECT_ENUM(sw::VerticalWrapMode, {"Truncate", (int)sw::VerticalWrapMode::Truncate},
                {"Overflow", (int)sw::VerticalWrapMode::Overflow});
