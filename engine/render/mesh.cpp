#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace sw {

// ---------------------------------------------------------------- bounds

void Bounds::Encapsulate(const Vector3& p) {
    // A default Bounds is a point at the origin, so growing one always keeps the origin inside. To
    // fit a set of points, start from the first point, as RecalculateBounds does.
    Vector3 mn = glm::min(min(), p), mx = glm::max(max(), p);
    *this = FromMinMax(mn, mx);
}

void Bounds::Encapsulate(const Bounds& b) {
    Vector3 mn = glm::min(min(), b.min()), mx = glm::max(max(), b.max());
    *this = FromMinMax(mn, mx);
}

// Points exactly on a face count as inside.
bool Bounds::Contains(const Vector3& p) const {
    Vector3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
    // Arvo's method: the new extents are |M| times the old ones.
    Vector3 c = Vector3(m * Vector4(center, 1.0f));
    Vector3 e{0.0f};
    // glm matrices are indexed column first, so m[j][i] is row i, column j. Absolute values give
    // the farthest reach on each axis: a unit-extent cube turned 45 degrees about y gets x extent
    // 0.707 + 0.707 = 1.414.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::fabs(m[j][i]) * extents[j];
    Bounds b;
    b.center = c;
    // Set directly, because the two-argument constructor takes a full size and would halve it.
    b.extents = e;
    return b;
}

// ---------------------------------------------------------------- mesh

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    Vector3 mn = vertices[0], mx = vertices[0];
    for (const Vector3& v : vertices) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    bounds = Bounds::FromMinMax(mn, mx);
}

// Works in two passes: first sum the face normals of all corners at one position, then normalise
// each sum. Every triangle counts equally whatever its area, so a quad whose two triangles meet at
// a corner counts twice there.
void Mesh::RecalculateSmoothNormals() {
    // Corners at the same place (to 0.1 mm) share one averaged normal.
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            // Unequal keys may share a hash; operator== still tells them apart.
            return static_cast<size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
        }
    };
    auto keyOf = [](const Vector3& v) {
        // Rounding to a grid makes nearly equal positions compare equal: 0.12344 and 0.12341 both
        // become 1234. This joins the seam of round shapes, where the sine of a full turn is not
        // exactly 0.
        return Key{std::llround(v.x * 1e4), std::llround(v.y * 1e4), std::llround(v.z * 1e4)};
    };
    std::unordered_map<Key, Vector3, Hash> sum;
    sum.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        sum[keyOf(vertices[i])] += i < normals.size() ? normals[i] : Vector3(0.0f);
    smoothNormals.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        Vector3 n = Vec3::Normalized(sum[keyOf(vertices[i])]);
        // Opposite normals, as on a two-sided sheet, can cancel to zero. The corner then keeps its
        // own face normal, or up if it has none.
        smoothNormals[i] = n == Vector3(0.0f) ? (i < normals.size() ? normals[i] : Vec3::up) : n;
    }
}

void Mesh::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector2& ua, const Vector2& ub,
                       const Vector2& uc) {
    // The order of the corners decides the facing: a = (0,0,0), b = (0,0,1), c = (1,0,0) gives
    // (0,1,0), which is up. Swapping b and c flips it.
    Vector3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Nothing is appended in this case, so callers can't assume that each call adds three
    // vertices.
    if (len < 1e-12f) return;  // degenerate corner of a pole or apex
    n /= len;
    // Taken before the insertions, so it is the index of corner a. Vertices are never shared
    // between triangles, which is what lets each face keep its own normal.
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    normals.insert(normals.end(), {n, n, n});
    uv.insert(uv.end(), {ua, ub, uc});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

// Splits along the a-c diagonal into six vertices, with the texture's bottom-left at a and
// top-right at c.
void Mesh::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    AddTriangle(a, b, c, {0, 0}, {0, 1}, {1, 1});
    AddTriangle(a, c, d, {0, 0}, {1, 1}, {1, 0});
}

void Mesh::Finish() {
    // An empty array means no vertex colours and stays empty. Otherwise it must match the vertex
    // count, so corners without a colour become white.
    if (!colors.empty()) colors.resize(vertices.size(), Color::white());
    RecalculateBounds();
    RecalculateSmoothNormals();
    MarkChanged();
}

namespace Meshes {
namespace {

// Adds a triangle or quad given in either cyclic order, so that it faces `outward`.
void TriOut(Mesh& m, Vector3 a, Vector3 b, Vector3 c, const Vector3& outward) {
    // A negative dot product means the face points inward; swapping two corners reverses it.
    // `outward` needs only a rough direction and no unit length.
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(b, c);
    m.AddTriangle(a, b, c);
}
void QuadOut(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, const Vector3& outward) {
    // Adding both triangles' cross products still gives a usable direction when one of them has no
    // area. Swapping b and d reverses the winding but keeps the a-c diagonal.
    if (glm::dot(glm::cross(b - a, c - a) + glm::cross(c - a, d - a), outward) < 0.0f) {
        std::swap(b, d);
    }
    m.AddQuad(a, b, c, d);
}

// Angle 0 lies on +z and a quarter turn on +x: a quarter turn with radius 2 gives (2, y, 0).
Vector3 Around(float angleRad, float radius, float y) {
    return {std::sin(angleRad) * radius, y, std::cos(angleRad) * radius};
}

// Caps of round shapes: fans around the axis.
void Cap(Mesh& m, float radius, float y, int segments, bool up) {
    const float step = 2.0f * Mathf::PI / static_cast<float>(segments);
    const Vector3 centre(0, y, 0);
    const Vector3 out = up ? Vec3::up : Vec3::down;
    for (int i = 0; i < segments; ++i)
        TriOut(m, centre, Around(step * static_cast<float>(i), radius, y),
               Around(step * static_cast<float>(i + 1), radius, y), out);
}

// Latitude rings from `lat0` to `lat1` (radians) of a sphere of `radius` centred at (0, cy, 0).
void SphereBand(Mesh& m, float radius, float cy, float lat0, float lat1, int segments, int rings) {
    const float step = 2.0f * Mathf::PI / static_cast<float>(segments);
    const Vector3 centre(0, cy, 0);
    for (int r = 0; r < rings; ++r) {
        // Latitudes are spaced evenly from `lat0`: 8 rings from pole to pole are 22.5 degrees
        // each, so the first runs from -90 to -67.5.
        const float la = lat0 + (lat1 - lat0) * static_cast<float>(r) / static_cast<float>(rings);
        const float lb = lat0 + (lat1 - lat0) * static_cast<float>(r + 1) / static_cast<float>(rings);
        const float ra = std::cos(la) * radius, rb = std::cos(lb) * radius;
        const float ya = cy + std::sin(la) * radius, yb = cy + std::sin(lb) * radius;
        for (int s = 0; s < segments; ++s) {
            const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
            Vector3 p0 = Around(a0, ra, ya), p1 = Around(a1, ra, ya);
            Vector3 p2 = Around(a1, rb, yb), p3 = Around(a0, rb, yb);
            Vector3 out = (p0 + p1 + p2 + p3) * 0.25f - centre;
            // At a pole one edge of the quad shrinks to a point, so a single triangle from the
            // three distinct corners is enough.
            if (ra < 1e-6f)
                TriOut(m, p0, p2, p3, out);
            else if (rb < 1e-6f)
                TriOut(m, p0, p1, p2, out);
            else
                QuadOut(m, p0, p1, p2, p3, out);
        }
    }
}

// Round surfaces are shaded smooth: each corner gets the surface's own normal
// (from `normalAt`) instead of its face's; flat parts (caps) keep theirs.
template <class NormalAt>
void ShadeRound(Mesh& m, NormalAt normalAt) {
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        Vector3 n;
        if (normalAt(m.vertices[i], m.normals[i], n)) m.normals[i] = n;
    }
}

}  // namespace

std::shared_ptr<Mesh> Box(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "box";
    const Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {Vec3::right, Vec3::up, Vec3::forward};
    // Each axis gives two opposite faces, with the other two axes spanning them. For size (2,4,6)
    // the top face has its centre at (0,2,0), S = (0,0,3) and T = (1,0,0). QuadOut corrects the
    // winding, which differs between the two signs.
    for (int ax = 0; ax < 3; ++ax)
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 n = axes[ax] * sign;
            const Vector3 s = axes[(ax + 1) % 3], t = axes[(ax + 2) % 3];
            const Vector3 c = n * h;
            const Vector3 S = s * h, T = t * h;
            QuadOut(*m, c - S - T, c - S + T, c + S + T, c + S - T, n);
        }
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> RoundedBox(const Vector3& size, float bevel) {
    auto m = std::make_shared<Mesh>();
    m->name = "rounded box";
    const Vector3 h = size * 0.5f;
    const float r = Mathf::Clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    const Vector3 inner = h - Vector3(r);
    // Each face is a 3 x 3 grid: the flat middle and the bevel strips along
    // its edges. Every grid point is pushed onto the rounded surface: the
    // nearest point of the inner box plus r along the way out.
    auto onSurface = [&](const Vector3& p) {
        const Vector3 c = glm::clamp(p, -inner, inner);
        const Vector3 d = p - c;
        const float len = glm::length(d);
        return len > 1e-7f ? c + d * (r / len) : p;
    };
    const Vector3 axes[3] = {Vec3::right, Vec3::up, Vec3::forward};
    for (int ax = 0; ax < 3; ++ax)
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 n = axes[ax] * sign;
            const Vector3 s = axes[(ax + 1) % 3], t = axes[(ax + 2) % 3];
            const float hs = glm::dot(h, s), ht = glm::dot(h, t);
            const float us[4] = {-hs, -hs + r, hs - r, hs}, vs[4] = {-ht, -ht + r, ht - r, ht};
            const Vector3 base = n * glm::dot(h, axes[ax]);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    auto at = [&](int a, int b) { return onSurface(base + s * us[a] + t * vs[b]); };
                    const Vector3 a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
                    if (Vec3::Distance(a, c) < 1e-6f && Vec3::Distance(b, d) < 1e-6f) continue;
                    QuadOut(*m, a, b, c, d, (a + b + c + d) * 0.25f);
                }
        }
    ShadeRound(*m, [&](const Vector3& p, const Vector3&, Vector3& nrm) {
        nrm = Vec3::Normalized(p - glm::clamp(p, -inner, inner));
        return nrm != Vector3(0.0f);
    });
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Sphere(float diameter, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "sphere";
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    SphereBand(*m, diameter * 0.5f, 0.0f, -Mathf::PI * 0.5f, Mathf::PI * 0.5f, segments, rings);
    ShadeRound(*m, [](const Vector3& p, const Vector3&, Vector3& n) {
        n = Vec3::Normalized(p);
        return n != Vector3(0.0f);
    });
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Capsule(float diameter, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "capsule";
    segments = std::max(3, segments);
    const float r = diameter * 0.5f;
    const float half = std::max(0.0f, height * 0.5f - r);  // half the straight part
    const int rings = std::max(2, segments / 4);
    SphereBand(*m, r, half, 0.0f, Mathf::PI * 0.5f, segments, rings);
    SphereBand(*m, r, -half, -Mathf::PI * 0.5f, 0.0f, segments, rings);
    if (half > 0.0f) {
        const float step = 2.0f * Mathf::PI / static_cast<float>(segments);
        for (int s = 0; s < segments; ++s) {
            const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
            Vector3 p0 = Around(a0, r, -half), p1 = Around(a1, r, -half);
            Vector3 p2 = Around(a1, r, half), p3 = Around(a0, r, half);
            QuadOut(*m, p0, p1, p2, p3, Around((a0 + a1) * 0.5f, 1.0f, 0.0f));
        }
    }
    ShadeRound(*m, [half](const Vector3& p, const Vector3&, Vector3& n) {
        n = Vec3::Normalized(p - Vector3(0.0f, Mathf::Clamp(p.y, -half, half), 0.0f));
        return n != Vector3(0.0f);
    });
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Cylinder(float diameter, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "cylinder";
    segments = std::max(3, segments);
    const float r = diameter * 0.5f, h = height * 0.5f;
    const float step = 2.0f * Mathf::PI / static_cast<float>(segments);
    for (int s = 0; s < segments; ++s) {
        const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
        QuadOut(*m, Around(a0, r, -h), Around(a1, r, -h), Around(a1, r, h), Around(a0, r, h),
                Around((a0 + a1) * 0.5f, 1.0f, 0.0f));
    }
    Cap(*m, r, h, segments, true);
    Cap(*m, r, -h, segments, false);
    // The side is round, the caps flat.
    ShadeRound(*m, [](const Vector3& p, const Vector3& face, Vector3& n) {
        if (std::fabs(face.y) > 0.5f) return false;
        n = Vec3::Normalized(Vector3(p.x, 0.0f, p.z));
        return n != Vector3(0.0f);
    });
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Cone(float diameter, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "cone";
    segments = std::max(3, segments);
    const float r = diameter * 0.5f, h = height * 0.5f;
    const float step = 2.0f * Mathf::PI / static_cast<float>(segments);
    const Vector3 apex(0, h, 0);
    for (int s = 0; s < segments; ++s) {
        const float a0 = step * static_cast<float>(s), a1 = step * static_cast<float>(s + 1);
        Vector3 b0 = Around(a0, r, -h), b1 = Around(a1, r, -h);
        // The triangle's centroid serves as the outward direction because the origin, at
        // mid-height on the axis, lies inside the cone.
        TriOut(*m, b0, b1, apex, (b0 + b1 + apex) / 3.0f);
    }
    Cap(*m, r, -h, segments, false);
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Plane(float width, float depth, int subdivisions) {
    auto m = std::make_shared<Mesh>();
    m->name = "plane";
    const int n = std::max(1, subdivisions);
    const float w = width / static_cast<float>(n), d = depth / static_cast<float>(n);
    const float x0 = -width * 0.5f, z0 = -depth * 0.5f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float xa = x0 + w * static_cast<float>(i), za = z0 + d * static_cast<float>(j);
            Vector3 a(xa, 0, za), b(xa, 0, za + d), c(xa + w, 0, za + d), e(xa + w, 0, za);
            QuadOut(*m, a, b, c, e, Vec3::up);
            // Planar UVs over the whole plane, so a texture covers it once.
            const size_t k = m->uv.size() - 6;
            // Overwrites the per-quad UVs of the six corners just appended. With width 10, a
            // corner at x = 0 gets u = (0 + 5) / 10 = 0.5.
            for (size_t q = 0; q < 6; ++q) {
                const Vector3& p = m->vertices[k + q];
                m->uv[k + q] = {(p.x - x0) / width, (p.z - z0) / depth};
            }
        }
    m->Finish();
    return m;
}

std::shared_ptr<Mesh> Wedge(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "wedge";
    const Vector3 h = size * 0.5f;
    // Corners: bottom at y = -h.y, the tall edge at z = -h.z.
    const Vector3 bl(-h.x, -h.y, -h.z), br(h.x, -h.y, -h.z), fl(-h.x, -h.y, h.z), fr(h.x, -h.y, h.z);
    const Vector3 tl(-h.x, h.y, -h.z), tr(h.x, h.y, -h.z);
    // The centroid of the triangular cross-section, a point inside the wedge. From there the
    // slope's middle, at the origin, lies up and forward, which is the outward direction.
    const Vector3 centre(0, -h.y / 3.0f, -h.z / 3.0f);
    QuadOut(*m, bl, br, fr, fl, Vec3::down);                                   // bottom
    QuadOut(*m, bl, br, tr, tl, Vec3::back);                                   // tall back
    QuadOut(*m, tl, tr, fr, fl, (tl + tr + fr + fl) * 0.25f - centre);         // slope
    TriOut(*m, bl, fl, tl, Vec3::left);
    TriOut(*m, br, fr, tr, Vec3::right);
    m->Finish();
    return m;
}

// Null parts are skipped. Tints are multiplied into vertex colours, so one material can draw all
// parts. Finish recomputes smooth normals over the whole result, so touching parts blend there.
std::shared_ptr<Mesh> Merge(const std::vector<MergePart>& parts, std::string name) {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    for (const MergePart& p : parts) {
        if (!p.mesh) continue;
        const Mesh& src = *p.mesh;
        const uint32_t base = static_cast<uint32_t>(m->vertices.size());
        // Normals need the inverse transpose to stay perpendicular under uneven scale: scaling x
        // by 2 turns (1,1,0) into (0.5,1,0) before normalising. The matrix must therefore be
        // invertible.
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(p.transform)));
        // A mirroring matrix turns faces inside out; swap two corners to keep the winding rule.
        const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0.0f;
        for (size_t i = 0; i < src.vertices.size(); ++i) {
            m->vertices.push_back(Vector3(p.transform * Vector4(src.vertices[i], 1.0f)));
            m->normals.push_back(Vec3::Normalized(nm * (i < src.normals.size() ? src.normals[i] : Vec3::up)));
            m->uv.push_back(i < src.uv.size() ? src.uv[i] : Vector2(0.0f));
            Color c = i < src.colors.size() ? src.colors[i] : Color::white();
            m->colors.push_back({c.r * p.color.r, c.g * p.color.g, c.b * p.color.b, c.a * p.color.a});
        }
        for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            // Indices are local to their part and shift by the vertices already merged: after one
            // 36-vertex box, index 0 becomes 36.
            uint32_t a = src.indices[i], b = src.indices[i + 1], c = src.indices[i + 2];
            if (mirrored) std::swap(b, c);
            m->indices.insert(m->indices.end(), {base + a, base + b, base + c});
        }
    }
    m->Finish();
    return m;
}

std::shared_ptr<const Mesh> ForShape(const MeshShape& shape) {
    using Key = std::tuple<int, float, float, float, int>;
    static std::map<Key, std::shared_ptr<const Mesh>> cache;
    const Key key{static_cast<int>(shape.kind), shape.size.x, shape.size.y, shape.size.z, shape.segments};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    const Vector3& s = shape.size;
    switch (shape.kind) {
        case MeshShapeKind::None: return nullptr;
        case MeshShapeKind::Box: m = Box(s); break;
        case MeshShapeKind::RoundedBox: m = RoundedBox(s, std::min({s.x, s.y, s.z}) * 0.3f); break;
        case MeshShapeKind::Sphere: m = Sphere(s.x, shape.segments, std::max(4, shape.segments * 2 / 3)); break;
        case MeshShapeKind::Capsule: m = Capsule(s.x, s.y, shape.segments); break;
        case MeshShapeKind::Cylinder: m = Cylinder(s.x, s.y, shape.segments); break;
        case MeshShapeKind::Cone: m = Cone(s.x, s.y, shape.segments); break;
        case MeshShapeKind::Plane: m = Plane(s.x, s.z, 1); break;
        case MeshShapeKind::Wedge: m = Wedge(s); break;
    }
    cache[key] = m;
    return m;
}

namespace {

// The unit mesh of a rounded shape, from one built at a reference size: each
// corner is split into the inner shape's corner it hangs from (sign per rounded
// axis) and its way out along the normal, so the shader can put it back at any size.
std::shared_ptr<Mesh> RoundedUnit(std::shared_ptr<Mesh> m, const Vector3& inner, float radius, bool roundXZ) {
    m->name = "unit " + m->name;
    m->rounding.resize(m->vertices.size());
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        const Vector3 p = m->vertices[i];
        const Vector3 c = glm::clamp(p, -inner, inner);
        const Vector3 d = (p - c) / radius;
        Vector3 sign(c.x < 0.0f ? -1.0f : 1.0f, c.y < 0.0f ? -1.0f : 1.0f, c.z < 0.0f ? -1.0f : 1.0f);
        if (!roundXZ) sign.x = sign.z = 0.0f;  // a capsule's sides are the round part itself
        Vector3 at = sign * 0.5f, round = d - sign;
        if (!roundXZ) {
            at.x = d.x * 0.5f;
            at.z = d.z * 0.5f;
            round.x = round.z = 0.0f;
        }
        m->vertices[i] = at;
        m->rounding[i] = round;
    }
    m->RecalculateBounds();
    m->smoothNormals = m->normals;  // already the smooth surface's; corners share places now
    m->MarkChanged();
    return m;
}

}  // namespace

const Mesh* UnitForShape(const MeshShape& shape, Vector3& scale, Vector4& shapeRounding) {
    const Vector3& s = shape.size;
    shapeRounding = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
    if (shape.kind == MeshShapeKind::RoundedBox || shape.kind == MeshShapeKind::Capsule) {
        const bool box = shape.kind == MeshShapeKind::RoundedBox;
        scale = box ? s : Vector3(s.x, std::max(s.x, s.y), s.x);
        if (!(scale.x > 1e-6f && scale.y > 1e-6f && scale.z > 1e-6f)) return nullptr;
        const float radius = box ? std::min({s.x, s.y, s.z}) * 0.3f : s.x * 0.5f;
        shapeRounding = Vector4(scale, radius);
        static std::map<std::pair<int, int>, std::shared_ptr<const Mesh>> units;
        const int segments = box ? 0 : shape.segments;
        auto& unit = units[{static_cast<int>(shape.kind), segments}];
        if (!unit) {
            // Reference sizes whose inner shape is not flat, so every corner knows its side.
            unit = box ? RoundedUnit(RoundedBox(Vector3(1.0f), 0.25f), Vector3(0.25f), 0.25f, true)
                       : RoundedUnit(Capsule(1.0f, 2.0f, segments), Vector3(0.0f, 0.5f, 0.0f), 0.5f, false);
        }
        return unit.get();
    }
    switch (shape.kind) {
        case MeshShapeKind::Box:
        case MeshShapeKind::Wedge: scale = s; break;
        case MeshShapeKind::Sphere: scale = Vector3(s.x); break;
        case MeshShapeKind::Cylinder:
        case MeshShapeKind::Cone: scale = Vector3(s.x, s.y, s.x); break;
        case MeshShapeKind::Plane: scale = Vector3(s.x, 1.0f, s.z); break;
        default: return nullptr;
    }
    // A flat or inside-out shape keeps its own mesh: its normals would not survive the scale.
    if (!(scale.x > 1e-6f && scale.y > 1e-6f && scale.z > 1e-6f)) return nullptr;
    MeshShape unit = shape;
    unit.size = Vector3(1.0f);
    return ForShape(unit).get();  // cached for the run, like every shape mesh
}

}  // namespace Meshes
}  // namespace sw
