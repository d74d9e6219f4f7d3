/*
 * Turns an image into textured quads in its element's own space. Populate combines colour, tint
 * and group alpha, resolves the sprite, then takes one of two paths: nine quads for a sliced
 * sprite with borders, or a single quad that may be aspect-fitted and cropped by a fill. Both
 * paths choose a sprite level from how strongly the art is shrunk on screen and end in EmitRect.
 */
#include "engine/ui/graphics.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/material.h"

namespace sw {

Color Graphic::DrawColor(float alpha) const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
}

void Graphic::Reflect(Reflector& r) {
    r("color", color);
    r("raycastTarget", raycastTarget);
}

// ---------------------------------------------------------------- Image

const UiSprite* Image::sprite() const {
    // The lookup runs only when the name differs from the last one resolved, so `spriteName` can
    // be assigned directly. A failed name is remembered as well and not searched for at every
    // draw.
    if (resolvedName_ != spriteName) {
        resolvedName_ = spriteName;
        sprite_ = spriteName.empty() ? nullptr : UiSprites::Find(spriteName);
        if (!sprite_ && !spriteName.empty() && !warned_) {
            warned_ = true;
            Log::Error("Image '" + gameObject()->name() + "': no sprite named '" + spriteName +
                       "' (content/ui/sprites.json); drawing a plain rectangle");
        }
    }
    return sprite_;
}

void Image::set_sprite(const UiSprite* s) {
    sprite_ = s;
    spriteName = s ? s->name : std::string();
    // Marking the name as resolved stops sprite() from looking it up and replacing this pointer.
    // The sprite is not copied, so it must outlive its use here.
    resolvedName_ = spriteName;
}

namespace {

void EmitRect(UiQuadSink& sink, const UiSprite& s, int level, Vector2 p0, Vector2 p1, Vector2 f0, Vector2 f1,
              const Color& c) {
    // Drops empty pieces, such as the middle column when the side borders meet.
    if (p1.x - p0.x <= 0.0f || p1.y - p0.y <= 0.0f) return;
    const Vector2 corners[4] = {{p0.x, p0.y}, {p0.x, p1.y}, {p1.x, p1.y}, {p1.x, p0.y}};
    const Vector2 uvs[4] = {s.Uv({f0.x, f0.y}, level), s.Uv({f0.x, f1.y}, level), s.Uv({f1.x, f1.y}, level),
                            s.Uv({f1.x, f0.y}, level)};
    sink.Quad(s.texture, corners, uvs, c);
}

}  // namespace

void Image::Populate(UiQuadSink& sink, const Rect& rect, float alpha, float pixelScale) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0.0f) return;
    const UiSprite* s = sprite();
    if (!s) s = UiSprites::White();
    if (!s) return;
    Vector2 p0 = rect.min(), p1 = rect.max();

    if (type == ImageType::Sliced && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
        // `k` is canvas units per sprite pixel: a 30 pixel border with multiplier 2 is drawn 15
        // units wide. Border x, y, z and w are left, bottom, right and top.
        const float k = 1.0f / std::max(0.01f, pixelsPerUnitMultiplier);
        const int level = s->LevelFor(1.0f / std::max(1e-3f, k * pixelScale));
        float l = s->border.x * k, b = s->border.y * k, r = s->border.z * k, t = s->border.w * k;
        // Borders wider than the rectangle shrink together.
        if (l + r > rect.width && l + r > 0.0f) {
            // Two 30 unit borders in a width of 40 are both scaled by 40 / 60 to 20, keeping their
            // proportion.
            const float f = rect.width / (l + r);
            l *= f;
            r *= f;
        }
        if (b + t > rect.height && b + t > 0.0f) {
            const float f = rect.height / (b + t);
            b *= f;
            t *= f;
        }
        const Vector2 sz = s->size();
        const float xs[4] = {p0.x, p0.x + l, p1.x - r, p1.x};
        const float ys[4] = {p0.y, p0.y + b, p1.y - t, p1.y};
        // The uvs use the full borders, so shrunken borders squeeze their art instead of cutting
        // it off.
        const float us[4] = {0.0f, s->border.x / sz.x, 1.0f - s->border.z / sz.x, 1.0f};
        const float vs[4] = {0.0f, s->border.y / sz.y, 1.0f - s->border.w / sz.y, 1.0f};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi)
                EmitRect(sink, *s, level, {xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]},
                         {us[xi + 1], vs[yi + 1]}, c);
        return;
    }

    if (preserveAspect && s->size().x > 0 && s->size().y > 0) {
        const float aspect = s->size().x / s->size().y;
        const Vector2 size = rect.size();
        // The tighter side decides: a 2:1 sprite in a 100 x 100 rectangle becomes 100 x 50,
        // centred.
        Vector2 fit = size.x / size.y > aspect ? Vector2(size.y * aspect, size.y) : Vector2(size.x, size.x / aspect);
        const Vector2 centre = rect.center();
        p0 = centre - fit * 0.5f;
        p1 = centre + fit * 0.5f;
    }

    // Measuring before the fill keeps the sprite level steady while a bar's amount changes.
    const Vector2 drawn = (p1 - p0) * pixelScale;  // the whole image, before any fill
    const float minification =
        drawn.x > 0 && drawn.y > 0 ? std::min(s->size().x / drawn.x, s->size().y / drawn.y) : 1.0f;
    Vector2 f0(0.0f), f1(1.0f);
    if (type == ImageType::Filled) {
        // Rectangle and uvs are cut by the same fraction, so the art is revealed, not squashed. At
        // 0.25 from the right, a 200 wide image keeps its last 50 units and u from 0.75 to 1.
        const float amount = Mathf::Clamp01(fillAmount);
        if (amount <= 0.0f) return;
        const float w = p1.x - p0.x;
        if (fillOrigin == FillOrigin::Left) {
            p1.x = p0.x + w * amount;
            f1.x = amount;
        } else {
            p0.x = p1.x - w * amount;
            f0.x = 1.0f - amount;
        }
    }
    EmitRect(sink, *s, s->LevelFor(minification), p0, p1, f0, f1, c);
}

void Image::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r("sprite", spriteName);
    r("imageType", type);  // "type" names the component in content
    r("fillMethod", fillMethod);
    r("fillOrigin", fillOrigin);
    r("fillAmount", fillAmount);
    r("preserveAspect", preserveAspect);
    r("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
}

}  // namespace sw
