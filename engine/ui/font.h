// Font faces and glyph atlases (private to engine/ui).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/text.h"

namespace sw {

class Texture;
class FontFace;

// The glyphs of one face at one pixel size, rasterised on demand into a
// texture that grows (rows are added at the top of the texture's space; uvs
// are computed from the glyph's pixel rectangle at draw time).
class FontAtlas {
public:
    struct Glyph {
        int x0 = 0, y0 = 0;  // bitmap offset from the pen on the baseline, pixels, y down
        int width = 0, height = 0;
        int atlasX = 0, atlasY = 0;  // top-left of the bitmap in the atlas, y down
        float advance = 0.0f;
        bool present = false;  // the face has the character
    };

    FontAtlas(const FontFace* face, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    const Glyph& Get(uint32_t codepoint);
    float Kerning(uint32_t a, uint32_t b) const;
    int pixelSize() const { return pixelSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineGap() const { return lineGap_; }
    const Texture* texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // uvs of a bitmap given in atlas pixels (top-left origin)
    void Uvs(Vector2 pixelMin, Vector2 pixelSize, Vector2 uvs[4]) const;

private:
    bool Place(int w, int h, int& x, int& y);
    void Grow();
    void Upload(int x, int y, int w, int h);

    const FontFace* face_;
    int pixelSize_;
    float scale_ = 0.0f;
    float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::vector<uint8_t> alpha_;  // width_ x height_, row 0 at the top
    int width_ = 256, height_ = 256;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    Texture* texture_ = nullptr;
};

// The atlas of a style at a pixel size (made on first use, kept for the run);
// null when the font file cannot be read (logged once).
FontAtlas* AtlasFor(FontStyle style, int pixelSize);

// Decodes one UTF-8 character at `i` (advancing it); invalid bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace sw
