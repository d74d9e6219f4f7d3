/*
 * Turns a label's string into positioned glyph quads and hands them to a quad sink. Layout runs in
 * passes over one array of characters: decode them with their style, find their advances, break
 * them into lines, then place glyphs line by line. It works in pixels with y pointing down and
 * converts to canvas units with y pointing up as it stores a quad. The result is cached under the
 * inputs that shaped it; Populate asks for it at draw time and adds the position and colours.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace sw {
namespace {

struct Char {
    uint32_t cp;
    // 0 or 1, used directly as the index into the pair of atlases in Layout.
    uint8_t bold;
    bool hasColor;
    Color color;
};

struct LineRange {
    size_t begin, end;  // chars [begin, end), trailing spaces excluded from `width`
    float width;
};

// Line breaks are allowed after these two only, so a no-break space keeps its neighbours on one
// line.
bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t'; }

}  // namespace

const std::vector<GlyphQuad>& Text::Layout(const Rect& rect, float pixelScale) {
    // Compared field by field so an unchanged label costs no string copy.
    const bool same = haveLayout_ && key_.text == text && key_.style == fontStyle && key_.fontSize == fontSize &&
                      key_.alignment == alignment && key_.richText == richText && key_.lineSpacing == lineSpacing &&
                      key_.hwrap == horizontalOverflow && key_.vwrap == verticalOverflow && key_.width == rect.width &&
                      key_.height == rect.height && key_.pixelScale == pixelScale;
    // Colours and the shadow are left out of the key because Populate applies them; changing them
    // needs no new layout. The returned reference is to a member that the next real layout
    // overwrites.
    if (same) return glyphs_;
    // Filled in the field order of Key. A new input that affects the layout has to go into Key,
    // this list and the comparison above, or stale glyphs would be returned.
    key_ = Key{text, fontStyle, fontSize, alignment, richText, lineSpacing, horizontalOverflow, verticalOverflow,
               rect.width, rect.height, pixelScale};
    haveLayout_ = true;
    glyphs_.clear();
    laidOutSize_ = Vector2(0.0f);
    lineCount_ = 0;

    // The floor keeps the divisions by scale further down finite.
    const float scale = std::max(0.01f, pixelScale);
    // Size 36 at scale 1.5 gives 54 pixels. Past 512 pixels the glyphs stop growing while the
    // rectangle still scales.
    const int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)), 1, 512);
    // Both faces are fetched up front, since rich text can mix them within a line.
    FontAtlas* atlases[2] = {AtlasFor(FontStyle::Normal, px), AtlasFor(FontStyle::Bold, px)};
    const bool baseBold = fontStyle == FontStyle::Bold;
    if (!atlases[0] || !atlases[1]) return glyphs_;

    // Characters with their style.
    std::vector<Char> chars;
    chars.reserve(text.size());
    auto addRun = [&](std::string_view s, bool bold, bool hasColor, const Color& c) {
        for (size_t i = 0; i < s.size();) {
            const uint32_t cp = NextCodepoint(s, i);
            // Dropped so that a CR LF pair counts as one line break.
            if (cp == '\r') continue;
            chars.push_back({cp, static_cast<uint8_t>(bold ? 1 : 0), hasColor, c});
        }
    };
    if (richText) {
        for (const TextRun& r : ParseRichText(text)) addRun(r.text, r.bold || baseBold, r.hasColor, r.color);
    } else {
        addRun(text, baseBold, false, Color());
    }

    // Advances (with kerning against the previous character of the line).
    std::vector<float> adv(chars.size(), 0.0f);
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].cp == '\n') continue;
        FontAtlas* a = atlases[chars[i].bold];
        adv[i] = a->Get(chars[i].cp).advance;
        // Kerning is looked up within one face, so a pair that crosses a line break or a change of
        // weight gets none.
        if (i > 0 && chars[i - 1].cp != '\n' && chars[i - 1].bold == chars[i].bold)
            adv[i] += a->Kerning(chars[i - 1].cp, chars[i].cp);
    }

    // Lines: greedy word wrap inside the rect's width.
    const float limit = rect.width * scale;
    // A rectangle without width turns wrapping off instead of putting each character on its own
    // line.
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap && limit > 0.0f;
    std::vector<LineRange> lines;
    auto widthOf = [&](size_t b, size_t e) {
        while (e > b && IsSpace(chars[e - 1].cp)) --e;
        float w = 0.0f;
        for (size_t i = b; i < e; ++i) w += adv[i];
        return w;
    };
    size_t lineStart = 0;
    float x = 0.0f;
    // SIZE_MAX means that the line has no space to break at yet.
    size_t lastBreak = SIZE_MAX;  // index after the last space of the line
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint32_t cp = chars[i].cp;
        if (cp == '\n') {
            lines.push_back({lineStart, i, widthOf(lineStart, i)});
            lineStart = i + 1;
            x = 0.0f;
            lastBreak = SIZE_MAX;
            continue;
        }
        // Spaces never start a new line themselves; they may hang past the edge, and widthOf
        // leaves them out when the line is aligned.
        if (IsSpace(cp)) {
            x += adv[i];
            lastBreak = i + 1;
            continue;
        }
        // With 10-pixel advances and a limit of 45, "ab cd" overflows at d (40 + 10 > 45.5). The
        // break goes after the space, the first line measures 20, and x restarts at 10 for the c
        // already passed. A word with no space before it is split at i. Requiring i > lineStart
        // lets a character wider than the limit stay alone on a line.
        if (wrap && x + adv[i] > limit + 0.5f && i > lineStart) {
            const size_t breakAt = (lastBreak != SIZE_MAX && lastBreak > lineStart) ? lastBreak : i;
            lines.push_back({lineStart, breakAt, widthOf(lineStart, breakAt)});
            lineStart = breakAt;
            while (lineStart < i && IsSpace(chars[lineStart].cp)) ++lineStart;
            x = 0.0f;
            for (size_t j = lineStart; j < i; ++j) x += adv[j];
            lastBreak = SIZE_MAX;
        }
        x += adv[i];
    }
    // Pushed even for empty text, so there is at least one line and shown - 1 below cannot wrap
    // around.
    lines.push_back({lineStart, chars.size(), widthOf(lineStart, chars.size())});

    // The label's base style sets the line metrics, so a bold run inside a normal label does not
    // change the spacing.
    const FontAtlas& metrics = *atlases[baseBold ? 1 : 0];
    // Descent is negative, so subtracting it adds to the height: ascent 28, descent -7, no gap and
    // spacing 1.2 give 42.
    const float lineHeight =
        std::round((metrics.ascent() - metrics.descent() + metrics.lineGap()) * std::max(0.1f, lineSpacing));
    const float rectW = rect.width * scale, rectH = rect.height * scale;
    size_t shown = lines.size();
    if (verticalOverflow == VerticalWrapMode::Truncate && rectH > 0.0f) {
        const float textH = metrics.ascent() - metrics.descent();
        size_t fit = 0;
        while (fit < lines.size() && static_cast<float>(fit) * lineHeight + textH <= rectH + 0.5f) ++fit;
        // The first line stays even when the rectangle is too short for it. With a text height of
        // 20, a line height of 24 and a rectangle of 50, two lines fit (44) and a third (68) does
        // not.
        shown = std::max<size_t>(fit, std::min<size_t>(1, lines.size()));
    }
    const float blockH = static_cast<float>(shown - 1) * lineHeight + (metrics.ascent() - metrics.descent());
    // Relies on TextAnchor listing three columns per row: LowerCenter is 7, so column 1 and row 2.
    // Reordering the enum would break this.
    const int a = static_cast<int>(alignment);
    const int column = a % 3, row = a / 3;
    float top = 0.0f;  // pixels down from the rect's top to the block's top
    if (row == 1) top = std::round((rectH - blockH) * 0.5f);
    if (row == 2) top = std::round(rectH - blockH);

    float maxWidth = 0.0f;
    for (size_t li = 0; li < shown; ++li) {
        const LineRange& L = lines[li];
        maxWidth = std::max(maxWidth, L.width);
        float left = 0.0f;
        if (column == 1) left = std::round((rectW - L.width) * 0.5f);
        if (column == 2) left = std::round(rectW - L.width);
        const float baseline = top + metrics.ascent() + static_cast<float>(li) * lineHeight;
        float pen = left;
        for (size_t i = L.begin; i < L.end; ++i) {
            const Char& c = chars[i];
            FontAtlas* at = atlases[c.bold];
            const FontAtlas::Glyph& g = at->Get(c.cp);
            // Skipped for the first character, whose kerning refers to a character on the previous
            // line.
            if (i > L.begin) pen += adv[i] - g.advance;  // the kerning part of this advance
            // Only the drawn position is rounded; pen keeps its fraction so rounding errors do not
            // add up along the line.
            const float gx = std::round(pen) + static_cast<float>(g.x0);
            const float gy = baseline + static_cast<float>(g.y0);
            // A glyph without a bitmap, such as a space, makes no quad but still moves the pen.
            if (g.width > 0 && g.height > 0) {
                GlyphQuad q;
                // Flips y: at scale 2, a bitmap 20 pixels tall starting 10 pixels down spans -15
                // to -5 canvas units.
                q.min = {gx / scale, -(gy + static_cast<float>(g.height)) / scale};
                q.max = {(gx + static_cast<float>(g.width)) / scale, -gy / scale};
                q.pixelMin = {static_cast<float>(g.atlasX), static_cast<float>(g.atlasY)};
                q.pixelSize = {static_cast<float>(g.width), static_cast<float>(g.height)};
                q.atlas = at;
                q.hasColor = c.hasColor;
                q.color = c.color;
                glyphs_.push_back(q);
            }
            pen += g.advance;
        }
    }
    laidOutSize_ = {maxWidth / scale, blockH / scale};
    lineCount_ = static_cast<int>(shown);
    return glyphs_;
}

void Text::Populate(UiQuadSink& sink, const Rect& rect, float alpha, float pixelScale) {
    const Color base = DrawColor(alpha);
    const std::vector<GlyphQuad>& glyphs = Layout(rect, pixelScale);
    const Vector2 origin(rect.x, rect.y + rect.height);
    auto emit = [&](const GlyphQuad& q, Vector2 at, const Color& c) {
        const Vector2 p0 = at + q.min, p1 = at + q.max;
        // Bottom left, top left, top right, bottom right. The sink's pixel snapping compares
        // corners 0, 1 and 3 and depends on this order.
        const Vector2 corners[4] = {{p0.x, p0.y}, {p0.x, p1.y}, {p1.x, p1.y}, {p1.x, p0.y}};
        Vector2 uvs[4];
        q.atlas->Uvs(q.pixelMin, q.pixelSize, uvs);
        sink.Quad(q.atlas->texture(), corners, uvs, c, true);
    };
    // The shadow first, so the glyphs draw over it.
    const Color shadow(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * base.a);
    if (shadow.a > 0.0f)
        for (const GlyphQuad& q : glyphs) emit(q, origin + shadowOffset, shadow);
    for (const GlyphQuad& q : glyphs) {
        Color c = base;
        // A colour from a tag replaces the label's own colour but is still multiplied by the tint,
        // and fades with the label through base.a.
        if (q.hasColor) c = {q.color.r * tint.r, q.color.g * tint.g, q.color.b * tint.b, q.color.a * base.a};
        if (c.a <= 0.0f) continue;
        emit(q, origin, c);
    }
}

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("text", text);
    r("fontStyle", fontStyle);
    r("fontSize", fontSize);
    r("alignment", alignment);
    r("richText", richText);
    r("lineSpacing", lineSpacing);
    r("shadowColor", shadowColor);
    r("shadowOffset", shadowOffset);
    r("horizontalOverflow", horizontalOverflow);
    r("verticalOverflow", verticalOverflow);
}

}  // namespace sw
