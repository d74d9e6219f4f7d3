// Meshes: triangle lists built by code (box, sphere, capsule, cylinder, cone,
// plane, wedge, merged), with bounds for culling. Faces own their corners; flat
// shapes keep face normals, round surfaces (spheres, capsules, cylinder sides)
// get the surface's normal at each corner so they shade smooth.
//
// Winding: seen from the side a face's normal points to, its corners run
// clockwise in our left-handed world, which is cross(b - a, c - a) pointing
// along the normal. The renderer culls with that rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace sw {

struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f};
    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
    static Bounds FromMinMax(const Vector3& mn, const Vector3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    void Encapsulate(const Vector3& p);
    void Encapsulate(const Bounds& b);
    bool Contains(const Vector3& p) const;
    // The axis-aligned box around this box after a transform.
    Bounds Transformed(const Matrix4& m) const;
};

class Mesh : public Object {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;        // per corner; faces own their corners
    std::vector<Color> colors;           // optional, per corner; multiplies the material colour
    std::vector<Vector2> uv;             // optional
    std::vector<Vector3> smoothNormals;  // averaged over coincident corners; outlines extrude along them
    // Optional, per corner, only in the renderer's unit rounded shapes: the corner sits
    // at vertices + rounding * (radius / size), so one mesh keeps its rounding true at
    // every size; its normals are those of the sized shape.
    std::vector<Vector3> rounding;
    std::vector<uint32_t> indices;       // triangle list
    Bounds bounds;

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Call after editing; the renderer re-uploads a mesh whose version changed.
    void RecalculateBounds();
    void RecalculateSmoothNormals();
    void MarkChanged() { ++version_; }
    uint32_t version() const { return version_; }

    // Appends a triangle whose corners get the face normal.
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector2& ua = {0, 0},
                     const Vector2& ub = {0, 1}, const Vector2& uc = {1, 0});
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);  // a-b-c-d clockwise
    // Bounds, smooth normals, version bump; every builder ends with it.
    void Finish();

private:
    uint32_t version_ = 1;
};

// A procedural shape, authored on a MeshRenderer. Sizes fit the shape in `size`:
// box: the box; sphere: diameter size.x; capsule, cylinder, cone: diameter size.x,
// height size.y; plane: size.x by size.z at y = 0, facing up; wedge: a ramp that
// is size.y tall at its -z end and 0 at its +z end; rounded box: the box with
// its edges and corners rounded off by 30 % of its smallest side.
enum class MeshShapeKind { None, Box, Sphere, Capsule, Cylinder, Cone, Plane, Wedge, RoundedBox };

struct MeshShape {
    MeshShapeKind kind = MeshShapeKind::None;
    Vector3 size{1.0f};
    int segments = 12;  // around round shapes
    void Reflect(Reflector& r) {
        r("kind", kind);
        r("size", size);
        r("segments", segments);
    }
    bool operator==(const MeshShape&) const = default;
};

namespace Meshes {
// The size-1 mesh of a shape whose geometry is that mesh scaled (box, wedge,
// sphere, cylinder, cone, plane), and the scale that makes it the shape; null
// for a shape that has no volume. The renderer draws these so every size of one
// kind shares one instanced call. Rounded shapes (rounded box, capsule) do not
// scale so: their unit mesh carries `rounding`, and `shapeRounding` gets the
// shape's size and rounding radius for the vertex shader; (1, 1, 1, 0) otherwise.
const Mesh* UnitForShape(const MeshShape& shape, Vector3& scale, Vector4& shapeRounding);
std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1.0f));
// A box whose edges and corners are rounded with radius `bevel`, shaded smooth.
std::shared_ptr<Mesh> RoundedBox(const Vector3& size = Vector3(1.0f), float bevel = 0.1f);
std::shared_ptr<Mesh> Sphere(float diameter = 1.0f, int segments = 12, int rings = 8);
std::shared_ptr<Mesh> Capsule(float diameter = 1.0f, float height = 2.0f, int segments = 12);
std::shared_ptr<Mesh> Cylinder(float diameter = 1.0f, float height = 2.0f, int segments = 12);
std::shared_ptr<Mesh> Cone(float diameter = 1.0f, float height = 1.0f, int segments = 12);
std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
std::shared_ptr<Mesh> Wedge(const Vector3& size = Vector3(1.0f));

// One mesh from several, each placed by a matrix and tinted (static scenery in one draw).
struct MergePart {
    const Mesh* mesh = nullptr;
    Matrix4 transform{1.0f};
    Color color = Color::white();
};
std::shared_ptr<Mesh> Merge(const std::vector<MergePart>& parts, std::string name = "merged");

// The shared mesh of a shape; built once per distinct shape.
std::shared_ptr<const Mesh> ForShape(const MeshShape& shape);
}  // namespace Meshes

}  // namespace sw

SW_REFLECT_ENUM(sw::MeshShapeKind, {"None", (int)sw::MeshShapeKind::None}, {"Box", (int)sw::MeshShapeKind::Box},
                {"Sphere", (int)sw::MeshShapeKind::Sphere}, {"Capsule", (int)sw::MeshShapeKind::Capsule},
                {"RoundedBox", (int)sw::MeshShapeKind::RoundedBox},
                {"Cylinder", (int)sw::MeshShapeKind::Cylinder}, {"Cone", (int)sw::MeshShapeKind::Cone},
                {"Plane", (int)sw::MeshShapeKind::Plane}, {"Wedge", (int)sw::MeshShapeKind::Wedge});
