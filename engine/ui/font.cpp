#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/material.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace sw {

// A font file's bytes and the stb_truetype view of them. `info` points into `data` instead of
// copying it, so `data` must not change once the font is initialised.
class FontFace {
public:
    bool ok = false;
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

namespace {

constexpr int kMaxAtlasHeight = 4096;

FontFace* LoadFace(const std::string& path, bool required = true) {
    auto* f = new FontFace();  // kept for the run
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required)
            Log::Error(path + ": cannot open the font file (install fonts-dejavu-core or set SW_FONT_DIR)");
        else
            Log::Warning(path + ": no symbol font, symbols the main font lacks are drawn as boxes"
                                " (install fonts-symbola or set SW_SYMBOL_FONT)");
        return f;
    }
    // Read whole: the symbol face is 3 MB, and a character at a time it took milliseconds.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        f->data.resize(static_cast<size_t>(size));
        if (!in.read(reinterpret_cast<char*>(f->data.data()), size)) f->data.clear();
    }
    if (f->data.empty()) {
        Log::Error(path + ": cannot read the font file");
        return f;
    }
    const int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
        Log::Error(path + ": not a TrueType font");
        return f;
    }
    f->ok = true;
    return f;
}

const FontFace* FaceFor(FontStyle style) {
    static FontFace* regular = nullptr;
    static FontFace* bold = nullptr;
    FontFace*& slot = style == FontStyle::Bold ? bold : regular;
    if (!slot) slot = LoadFace(FontDirectory() + (style == FontStyle::Bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf"));
    return slot->ok ? slot : nullptr;
}

// Symbols the main face lacks (the star in "7/15⭐", arrows, dingbats) come
// from a symbol face, drawn at the same pixel size on the same baseline.
const FontFace* SymbolFace() {
    static FontFace* face = nullptr;
    if (!face) {
        const char* env = std::getenv("SW_SYMBOL_FONT");
        face = LoadFace(env && *env ? env : "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", false);
    }
    return face->ok ? face : nullptr;
}

}  // namespace

std::string FontDirectory() {
    if (const char* d = std::getenv("SW_FONT_DIR"); d && *d) return d;
    return "/usr/share/fonts/truetype/dejavu";
}

// The lead byte gives the number of continuation bytes, and each of those adds six bits. E2 AD 90
// starts as 0x02, becomes 0xAD, then 0x2B50. `i` must be below s.size() on entry, and every path
// moves it forward, so decoding loops end.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text, so the whole remainder reads as one
    // replacement character.
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = b(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Stops on the offending byte without consuming it, so a valid character right after a
            // broken sequence is still decoded.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

FontAtlas::FontAtlas(const FontFace* face, int pixelSize) : face_(face), pixelSize_(pixelSize) {
    scale_ = stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&face_->info, &asc, &desc, &gap);
    ascent_ = std::round(static_cast<float>(asc) * scale_);
    descent_ = std::round(static_cast<float>(desc) * scale_);
    lineGap_ = std::round(static_cast<float>(gap) * scale_);
    // Large sizes start with a larger square. The width is fixed from here on, as Grow adds height
    // only.
    if (pixelSize > 48) width_ = height_ = 512;
    if (pixelSize > 120) width_ = height_ = 1024;
    alpha_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    texture_ = new Texture(width_, height_, "font atlas");
    texture_->filter = Texture::Filter::Bilinear;
    // Texels are white throughout and only alpha varies, so bilinear filtering at glyph edges
    // brings in no dark fringe.
    texture_->Fill(Color(1.0f, 1.0f, 1.0f, 0.0f));
    texture_->Apply();
}

FontAtlas::~FontAtlas() = default;  // atlases live for the run

// Shelf packing: glyphs go left to right, and a full row starts a new one below its tallest glyph,
// with a pixel of padding between neighbours. The shelf position survives a failure, so Get can
// grow the atlas and ask again.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
    constexpr int pad = 1;
    if (shelfX_ + w + pad > width_) {
        shelfX_ = pad;
        shelfY_ += shelfHeight_ + pad;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + pad > height_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + pad;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

// With the width unchanged, the new rows append to `alpha_` and stored glyph positions stay valid.
// The texture is flipped vertically, though, so its contents all move: atlas row 10 sits in
// texture row 245 at height 256 but in row 501 at height 512. Hence the full upload.
void FontAtlas::Grow() {
    const int newHeight = height_ * 2;
    alpha_.resize(static_cast<size_t>(width_) * static_cast<size_t>(newHeight), 0);
    height_ = newHeight;
    texture_->Resize(width_, height_);
    texture_->Fill(Color(1.0f, 1.0f, 1.0f, 0.0f));
    Upload(0, 0, width_, height_);
}

void FontAtlas::Upload(int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            const uint8_t a = alpha_[static_cast<size_t>(yy) * static_cast<size_t>(width_) + static_cast<size_t>(xx)];
            texture_->SetPixel(xx, height_ - 1 - yy, Color(1.0f, 1.0f, 1.0f, static_cast<float>(a) / 255.0f));
        }
    texture_->Apply();
}

// The returned reference survives later insertions, because unordered_map does not move its
// elements when it rehashes.
const FontAtlas::Glyph& FontAtlas::Get(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    const stbtt_fontinfo* info = &face_->info;
    float scale = scale_;
    int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    if (index == 0 && cp >= 0x2000) {
        if (const FontFace* symbols = SymbolFace()) {
            if (const int si = stbtt_FindGlyphIndex(&symbols->info, static_cast<int>(cp)); si != 0) {
                info = &symbols->info;
                index = si;
                // The two faces may use different units per em, so the symbol face needs its own
                // scale to match the pixel size.
                scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(pixelSize_));
            }
        }
    }
    g.present = index != 0 || cp == 0;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(info, index, scale, scale, &x0, &y0, &x1, &y1);
    g.x0 = x0;
    g.y0 = y0;
    g.width = x1 - x0;
    g.height = y1 - y0;
    // Blank glyphs such as the space have an advance but no bitmap, and take no atlas room.
    if (g.width > 0 && g.height > 0) {
        int ax = 0, ay = 0;
        while (!Place(g.width, g.height, ax, ay)) {
            if (height_ >= kMaxAtlasHeight) {
                // The glyph is still cached with its advance, so spacing is kept and the warning
                // is not repeated for it.
                g.width = g.height = 0;  // atlas full: the glyph is skipped
                Log::Warning("font atlas full at " + std::to_string(pixelSize_) + " px");
                break;
            }
            Grow();
        }
        if (g.width > 0) {
            g.atlasX = ax;
            g.atlasY = ay;
            // The pointer is taken only after the placing loop, since Grow can reallocate
            // `alpha_`. The row stride is the atlas width, so the bitmap is written straight into
            // its slot.
            stbtt_MakeGlyphBitmap(info,
                                  &alpha_[static_cast<size_t>(ay) * static_cast<size_t>(width_) + static_cast<size_t>(ax)],
                                  g.width, g.height, width_, scale, scale, index);
            Upload(ax, ay, g.width, g.height);
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

// Pairs are looked up in the main face, even when Get drew one of the characters from the symbol
// face.
float FontAtlas::Kerning(uint32_t a, uint32_t b) const {
    if (!face_->info.kern && !face_->info.gpos) return 0.0f;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(a), static_cast<int>(b))) *
           scale_;
}

// Atlas y runs down while v runs up. In an atlas 256 high, a glyph at y 64 with height 32 gets v
// from 0.75 at its top to 0.625 at its bottom. These values go stale when the atlas grows.
void FontAtlas::Uvs(Vector2 pmin, Vector2 psize, Vector2 uvs[4]) const {
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const float u0 = pmin.x / w, u1 = (pmin.x + psize.x) / w;
    const float vTop = 1.0f - pmin.y / h, vBottom = 1.0f - (pmin.y + psize.y) / h;
    uvs[0] = {u0, vBottom};
    uvs[1] = {u0, vTop};
    uvs[2] = {u1, vTop};
    uvs[3] = {u1, vBottom};
}

FontAtlas* AtlasFor(FontStyle style, int pixelSize) {
    static auto* atlases = new std::unordered_map<int, FontAtlas*>();
    pixelSize = std::clamp(pixelSize, 1, 512);
    // Regular sizes get even keys and bold ones odd: 24 px gives 48 and 49. Clamping first makes
    // all sizes above 512 share one atlas.
    const int key = pixelSize * 2 + (style == FontStyle::Bold ? 1 : 0);
    auto it = atlases->find(key);
    if (it != atlases->end()) return it->second;
    const FontFace* face = FaceFor(style);
    FontAtlas* atlas = face ? new FontAtlas(face, pixelSize) : nullptr;
    // A null atlas is stored too, so a missing face is not looked up again for this key.
    atlases->emplace(key, atlas);
    return atlas;
}

void LoadFontFaces() {
    FaceFor(FontStyle::Normal);
    FaceFor(FontStyle::Bold);
    SymbolFace();
}

FontMetrics GetFontMetrics(FontStyle style, int pixelSize) {
    FontMetrics m;
    if (FontAtlas* a = AtlasFor(style, pixelSize)) {
        m.ascent = a->ascent();
        m.descent = a->descent();
        m.lineGap = a->lineGap();
        m.ok = true;
    }
    return m;
}

// Adds up advances and pair kerning along a single line; a newline is treated like any other
// character. Measuring also rasterises glyphs not yet in the atlas.
float MeasureTextPixels(std::string_view s, FontStyle style, int pixelSize) {
    FontAtlas* a = AtlasFor(style, pixelSize);
    if (!a) return 0.0f;
    float x = 0.0f;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        const uint32_t cp = NextCodepoint(s, i);
        if (prev) x += a->Kerning(prev, cp);
        x += a->Get(cp).advance;
        prev = cp;
    }
    return x;
}

}  // namespace sw
