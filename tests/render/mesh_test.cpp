#include <gtest/gtest.h>

#include "engine/render/mesh.h"

namespace sw {
namespace {

// Every face of a closed convex shape must face away from its centre: the
// renderer culls by winding, so an inward face would vanish or show its back.
void ExpectOutwardWinding(const Mesh& m, const Vector3& centre, const std::string& what) {
    // A failed ASSERT leaves this helper but not the calling test. The loop reads three indices at
    // a time, so the count must divide by three first.
    ASSERT_FALSE(m.indices.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    int bad = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
        const Vector3 n = glm::cross(b - a, c - a);
        const Vector3 mid = (a + b + c) / 3.0f;
        // A degenerate triangle has a zero cross product, so <= counts it as bad too.
        if (glm::dot(n, mid - centre) <= 0.0f) ++bad;
        // The stored normal agrees with the winding.
        if (glm::dot(m.normals[m.indices[i]], n) <= 0.0f) ++bad;
    }
    EXPECT_EQ(bad, 0) << what;
    EXPECT_EQ(m.smoothNormals.size(), m.vertices.size()) << what;
}

TEST(Meshes, ShapesFaceOutwardAndFitTheirSize) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
        Vector3 centre;
    };
    const Case cases[] = {
        {"box", Meshes::Box({1, 2, 3}), {1, 2, 3}, {0, 0, 0}},
        {"rounded box", Meshes::RoundedBox({1, 2, 3}, 0.3f), {1, 2, 3}, {0, 0, 0}},
        {"sphere", Meshes::Sphere(2.0f, 12, 8), {2, 2, 2}, {0, 0, 0}},
        {"capsule", Meshes::Capsule(1.0f, 3.0f, 12), {1, 3, 1}, {0, 0, 0}},
        {"cylinder", Meshes::Cylinder(1.0f, 2.0f, 12), {1, 2, 1}, {0, 0, 0}},
        {"cone", Meshes::Cone(1.0f, 1.0f, 8), {1, 1, 1}, {0, -0.2f, 0}},
        {"wedge", Meshes::Wedge({2, 1, 2}), {2, 1, 2}, {0, -1.0f / 6.0f, -1.0f / 3.0f}},
    };
    for (const Case& c : cases) {
        ExpectOutwardWinding(*c.mesh, c.centre, c.name);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.mesh->bounds.size()[k], c.size[k], 1e-4f) << c.name << " axis " << k;
    }
    auto plane = Meshes::Plane(4, 2, 2);
    EXPECT_EQ(plane->triangleCount(), 8);
    for (const Vector3& n : plane->normals) EXPECT_EQ(n, Vec3::up);
}

TEST(Meshes, MergeKeepsWindingUnderMirrorsAndTintsParts) {
    auto box = Meshes::Box();
    // A scale of -1 on one axis reverses winding, so Merge has to turn this part's triangles back.
    const Matrix4 mirrored = TRS({3, 0, 0}, Quaternion::Euler(0, 30, 0), {-1, 1, 1});
    auto merged = Meshes::Merge({{box.get(), TRS({-3, 0, 0}, {}, Vector3(1)), Color::red()},
                                 {box.get(), mirrored, Color::green()}});
    EXPECT_EQ(merged->triangleCount(), 2 * box->triangleCount());
    // Both parts are the same box, so the midpoint of the index list separates them.
    const size_t half = merged->indices.size() / 2;
    Mesh left, right;
    for (Mesh* part : {&left, &right}) {
        part->vertices = merged->vertices;
        part->normals = merged->normals;
        part->smoothNormals = merged->smoothNormals;
    }
    left.indices.assign(merged->indices.begin(), merged->indices.begin() + static_cast<long>(half));
    right.indices.assign(merged->indices.begin() + static_cast<long>(half), merged->indices.end());
    ExpectOutwardWinding(left, {-3, 0, 0}, "first part");
    ExpectOutwardWinding(right, {3, 0, 0}, "mirrored part");
    EXPECT_EQ(merged->colors.front(), Color::red());
    EXPECT_EQ(merged->colors.back(), Color::green());
}

TEST(Meshes, ShapeMeshesAreSharedAndBoundsFollowTransforms) {
    MeshShape a{MeshShapeKind::Sphere, Vector3(1), 12}, b = a;
    EXPECT_EQ(Meshes::ForShape(a), Meshes::ForShape(b));
    b.size = Vector3(2);
    EXPECT_NE(Meshes::ForShape(a), Meshes::ForShape(b));
    EXPECT_EQ(Meshes::ForShape({MeshShapeKind::None, Vector3(1), 12}), nullptr);

    Bounds unit(Vector3(0), Vector3(2));  // extents 1
    const Bounds turned = unit.Transformed(TRS({5, 0, 0}, Quaternion::Euler(0, 45, 0), Vector3(1)));
    EXPECT_NEAR(turned.center.x, 5.0f, 1e-5f);
    // Turned by 45 degrees, the half-width becomes cos 45 + sin 45 = 1.414.
    EXPECT_NEAR(turned.extents.x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(turned.extents.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace sw
