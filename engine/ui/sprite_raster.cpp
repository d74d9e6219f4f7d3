// The procedural shapes, as signed distances in pixels; a pixel's coverage is
// 0.5 - distance, clamped, which anti-aliases every edge by one pixel.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/sprites.h"

namespace sw {
namespace {

using V = Vector2;

// An edge through the pixel's centre gives half coverage.
float Cov(float d) { return Mathf::Clamp01(0.5f - d); }

// Projects p on the line and clamps to the ends, which gives strokes round caps. The ends must
// differ, as their squared distance is the divisor.
float SdSegment(V p, V a, V b) {
    const V pa = p - a, ba = b - a;
    const float h = Mathf::Clamp01(glm::dot(pa, ba) / glm::dot(ba, ba));
    return glm::length(pa - ba * h);
}

// halfSize includes the rounding. With half size (10, 10) and radius 4, the point (10, 0) gives q
// = (4, -6) and a distance of 4 + 0 - 4 = 0, on the edge.
float SdBox(V p, V halfSize, float radius) {
    const V q = glm::abs(p) - halfSize + V(radius);
    return glm::length(glm::max(q, V(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Negative inside, for either winding order. The nearest edge is tracked as a squared distance so
// that one root at the end is enough. Needs at least one vertex, and no two neighbours may
// coincide, since an edge's squared length is a divisor.
float SdPolygon(V p, const std::vector<V>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const V e = v[j] - v[i], w = p - v[i];
        const V b = w - e * Mathf::Clamp01(glm::dot(w, e) / glm::dot(e, e));
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        // The sign flips for each edge crossed on one side of p at its height. One comparison
        // includes equality and the other does not, so a vertex shared by two edges is not counted
        // twice.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Positive angles turn counter-clockwise: (1, 0) by 90 degrees becomes (0, 1).
V Rot(V p, float deg) {
    const float r = deg * Mathf::Deg2Rad, c = std::cos(r), s = std::sin(r);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// A pixel's shade (grey detail, 1 = white) and coverage.
struct Px {
    float shade = 1.0f;
    float alpha = 0.0f;
};

// The polygons of a shape depend only on the recipe and its radius: they are
// made once per sprite, not once per pixel.
struct Geometry {
    std::vector<V> polygon;  // star, coin's star, shield outline, arrow head, sword tip
};

// Vertices are in pixels from the sprite's centre. Shapes not handled here get an empty polygon,
// so Shade must not pass theirs to SdPolygon, which reads the first vertex.
Geometry Prepare(const SpriteRecipe& r, float R) {
    Geometry g;
    std::vector<V>& v = g.polygon;
    switch (r.shape) {
        case SpriteShape::Star: {
            const int n = std::max(3, r.points);
            // One pixel is held back because Shade grows the star by a pixel, which rounds its
            // points.
            const float outer = R - 1.0f, inner = outer * r.inner;
            for (int i = 0; i < n * 2; ++i) {
                // Starts at the top and alternates outer and inner vertices; five points make ten
                // vertices 36 degrees apart.
                const float a = 90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(n);
                const float rr = i % 2 == 0 ? outer : inner;
                v.push_back({rr * std::cos(a * Mathf::Deg2Rad), rr * std::sin(a * Mathf::Deg2Rad) - outer * 0.05f});
            }
            break;
        }
        case SpriteShape::Arrow:
            v = {{0.0f, 0.52f * R}, {0.82f * R, 0.0f}, {0.0f, -0.52f * R}};
            break;
        case SpriteShape::Coin:
            for (int i = 0; i < 10; ++i) {
                const float a = 90.0f + 36.0f * static_cast<float>(i);
                const float rr = i % 2 == 0 ? 0.42f * R : 0.18f * R;
                v.push_back({rr * std::cos(a * Mathf::Deg2Rad), rr * std::sin(a * Mathf::Deg2Rad) - 0.03f * R});
            }
            break;
        case SpriteShape::Shield: {
            const float w = 0.74f, topY = 0.86f, sideY = 0.12f, tipY = -0.92f;
            v.push_back({-w * R, topY * R});
            // The middle of the top edge dips slightly between the two corners.
            v.push_back({0.0f, (topY - 0.08f) * R});
            v.push_back({w * R, topY * R});
            const int steps = 10;
            for (int i = 0; i <= steps; ++i) {  // right side down to the tip (quadratic curve)
                const float s = static_cast<float>(i) / steps;
                // The curve runs from a to b and is pulled towards c; s = 0 gives the side point
                // and s = 1 the tip.
                const V a(w, sideY), c(w * 0.95f, -0.5f), b(0.0f, tipY);
                const V q = a * (1 - s) * (1 - s) + c * 2.0f * s * (1 - s) + b * s * s;
                v.push_back(q * R);
            }
            // Runs back up the left side to keep the outline in one direction. It starts at steps
            // - 1 because the tip is already in the list, and a repeated vertex would make a
            // zero-length edge.
            for (int i = steps - 1; i >= 0; --i) {
                const float s = static_cast<float>(i) / steps;
                const V a(-w, sideY), c(-w * 0.95f, -0.5f), b(0.0f, tipY);
                const V q = a * (1 - s) * (1 - s) + c * 2.0f * s * (1 - s) + b * s * s;
                v.push_back(q * R);
            }
            break;
        }
        case SpriteShape::Swords:
            // The base at 0.71 R lies just under the blade box's top at 0.72 R, so the two overlap
            // without a seam.
            v = {{-0.09f * R, 0.71f * R}, {0.0f, 0.95f * R}, {0.09f * R, 0.71f * R}};
            break;
        default:
            break;
    }
    return g;
}

// Combines distances in pixels: the smaller of two is their union, and subtracting half a
// thickness turns a line into a stroke.
Px Shade(const SpriteRecipe& r, const Geometry& g, V p, float R) {
    const float S = 2.0f * R;
    // The default stroke is 13% of the diameter: a 128 pixel sprite has R = 62.5 and gets 16.25
    // pixels.
    const float t = r.thickness > 0.0f ? r.thickness : S * 0.13f;
    switch (r.shape) {
        case SpriteShape::White:
            return {1.0f, 1.0f};
        case SpriteShape::RoundedRect: {
            // Uses the recipe's own width and height instead of R, so the shape fills a sprite
            // that is not square.
            const V half(static_cast<float>(r.width) * 0.5f - 0.5f, static_cast<float>(r.height) * 0.5f - 0.5f);
            // The radius cannot exceed half a side: a 96 pixel sprite with radius 48 is cut to
            // 47.5 and becomes a full circle.
            const float rad = std::min({r.radius, half.x, half.y});
            return {1.0f, Cov(SdBox(p, half, rad))};
        }
        case SpriteShape::Circle:
            return {1.0f, Cov(glm::length(p) - R)};
        case SpriteShape::Ring: {
            const float tr = r.thickness > 0.0f ? r.thickness : S * 0.1f;
            // Measures from the middle of the band, which sits half a thickness inside R, so the
            // outer edge stays at R for any thickness.
            return {1.0f, Cov(std::fabs(glm::length(p) - (R - tr * 0.5f)) - tr * 0.5f)};
        }
        case SpriteShape::Star:
            return {1.0f, Cov(SdPolygon(p, g.polygon) - 1.0f)};
        case SpriteShape::Check: {
            const V a(-0.62f * R, 0.02f * R), b(-0.18f * R, -0.45f * R), c(0.68f * R, 0.5f * R);
            return {1.0f, Cov(std::min(SdSegment(p, a, b), SdSegment(p, b, c)) - t * 0.5f)};
        }
        case SpriteShape::Cross: {
            const float k = 0.6f * R;
            return {1.0f, Cov(std::min(SdSegment(p, {-k, -k}, {k, k}), SdSegment(p, {-k, k}, {k, -k})) - t * 0.5f)};
        }
        case SpriteShape::Chevron: {
            const V a(-0.25f * R, 0.6f * R), b(0.32f * R, 0.0f), c(-0.25f * R, -0.6f * R);
            return {1.0f, Cov(std::min(SdSegment(p, a, b), SdSegment(p, b, c)) - t * 0.5f)};
        }
        case SpriteShape::Arrow: {
            const float shaft = SdSegment(p, {-0.78f * R, 0.0f}, {0.1f * R, 0.0f}) - t * 0.5f;
            const float head = SdPolygon(p, g.polygon);
            return {1.0f, Cov(std::min(shaft, head))};
        }
        case SpriteShape::Lock: {
            const V bodyC(0.0f, -0.3f * R);
            const float body = SdBox(p - bodyC, {0.66f * R, 0.5f * R}, 0.14f * R);
            const V sc(0.0f, 0.22f * R);
            const float sr = 0.4f * R, st = 0.16f * R;
            float shackle;
            // Above this height the shackle is half a ring; below it, two straight legs that end
            // at the body's centre, hidden inside the body.
            if (p.y >= sc.y)
                shackle = std::fabs(glm::length(p - sc) - sr) - st * 0.5f;
            else
                shackle = std::min(SdSegment(p, {-sr, sc.y}, {-sr, bodyC.y}), SdSegment(p, {sr, sc.y}, {sr, bodyC.y})) -
                          st * 0.5f;
            const float hole =
                std::min(glm::length(p - V(0.0f, -0.2f * R)) - 0.13f * R, SdBox(p - V(0.0f, -0.42f * R), {0.05f * R, 0.16f * R}, 0.0f));
            const float a = std::max(Cov(body), Cov(shackle));
            const float inBody = Cov(body);
            // The keyhole is dark, down to a shade of 0.35, and not transparent. Multiplying by
            // the body's coverage keeps the darkening off the shackle.
            return {1.0f - 0.65f * Cov(hole) * inBody, a};
        }
        case SpriteShape::Coin: {
            const float disc = glm::length(p) - R;
            const float rim = std::fabs(glm::length(p) - 0.76f * R) - 0.045f * R;
            const float star = SdPolygon(p, g.polygon);
            const float detail = std::max(Cov(rim), Cov(star));
            // Rim and star only darken the face to 0.7; the disc alone decides coverage.
            return {1.0f - 0.3f * detail, Cov(disc)};
        }
        case SpriteShape::Shield: {
            const float outer = SdPolygon(p, g.polygon);
            // Distances are negative inside, so this line follows the outline 0.14 R within it.
            const float band = std::fabs(outer + 0.14f * R) - 0.045f * R;
            return {1.0f - 0.3f * Cov(band), Cov(outer)};
        }
        case SpriteShape::Swords: {
            // Starts far away so that the first sword's distances replace these values.
            float blade = 1e9f, hilt = 1e9f;
            for (int k = 0; k < 2; ++k) {
                // The sample point is turned, not the sword, so -45 degrees draws the sword whose
                // tip points to the upper left.
                const V q = Rot(p, k == 0 ? -45.0f : 45.0f);  // a sword along +y, tip up
                // The blades cross at their middles; the hilts sit in the lower corners.
                const float b = std::min(SdBox(q - V(0.0f, 0.1f * R), {0.09f * R, 0.62f * R}, 0.0f),
                                         SdPolygon(q, g.polygon));
                const float guard = SdBox(q - V(0.0f, -0.55f * R), {0.26f * R, 0.06f * R}, 0.03f * R);
                const float grip = SdBox(q - V(0.0f, -0.71f * R), {0.06f * R, 0.11f * R}, 0.02f * R);
                const float pommel = glm::length(q - V(0.0f, -0.87f * R)) - 0.09f * R;
                blade = std::min(blade, b);
                hilt = std::min(hilt, std::min({guard, grip, pommel}));
            }
            const float a = std::max(Cov(blade), Cov(hilt));
            // Hilts are shaded to 0.6 and win over a blade where they overlap.
            return {1.0f - 0.4f * Cov(hilt), a};
        }
    }
    return {};
}

}  // namespace

// Returns tightly packed RGBA rows, four bytes a pixel, with the lowest y first. Sizes below 1 are
// raised to 1.
std::vector<uint8_t> RasterizeSprite(const SpriteRecipe& r) {
    const int w = std::max(1, r.width), h = std::max(1, r.height);
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The margin of 1.5 pixels leaves room for the softened edge.
    const float R = static_cast<float>(std::min(w, h)) * 0.5f - 1.5f;
    const Geometry geometry = Prepare(r, R);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples pixel centres about the sprite's middle: a width of 4 gives x = -1.5, -0.5,
            // 0.5 and 1.5.
            const V p(static_cast<float>(x) + 0.5f - static_cast<float>(w) * 0.5f,
                      static_cast<float>(y) + 0.5f - static_cast<float>(h) * 0.5f);
            const Px s = Shade(r, geometry, p, R);
            uint8_t* o = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            const uint8_t g = static_cast<uint8_t>(std::lround(Mathf::Clamp01(s.shade) * 255.0f));
            // The shade is not multiplied by coverage, so edge pixels keep their full colour.
            o[0] = o[1] = o[2] = g;
            o[3] = static_cast<uint8_t>(std::lround(Mathf::Clamp01(s.alpha) * 255.0f));
        }
    return px;
}

}  // namespace sw
