/*
 * Turns a camera's transform and lens settings into matrices, a culling frustum and point
 * conversions. The matrices carry a z flip for GL, while the point conversions work straight from
 * the transform with +z ahead. Screen conversions pass through viewport space, and rays are built
 * from two converted points. Enabling and disabling a camera keeps the registry that main()
 * searches up to date.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/registry.h"

namespace sw {

using render_detail::Registry;

// ---------------------------------------------------------------- frustum

Frustum Frustum::FromMatrix(const Matrix4& m) {
    // Rows of the matrix (glm is column major: m[col][row]).
    auto row = [&](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A clip-space point is inside when -w <= x <= w, so r3 + r0 >= 0 is the left side and r3 - r0
    // >= 0 the right; y and z follow the same way.
    const Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        Vector3 n(p[i]);
        float len = glm::length(n);
        // Dividing by the normal's length makes plane distances world units; a degenerate row is
        // divided by 1 rather than by zero.
        if (len < 1e-20f) len = 1.0f;
        f.planes[i].normal = n / len;
        f.planes[i].distance = p[i].w / len;
    }
    return f;
}

bool Frustum::Intersects(const Vector3& c, const Vector3& e) const {
    for (const Plane3& pl : planes) {
        // Distance of the box's farthest corner along the plane's inward normal.
        const float r = e.x * std::fabs(pl.normal.x) + e.y * std::fabs(pl.normal.y) + e.z * std::fabs(pl.normal.z);
        // A box is dropped only when wholly behind one plane, so one beyond a corner of the
        // frustum may still pass. With normal (1,0,0), distance 0, centre x -2 and extent 1, -2 +
        // 1 is negative and the box is out.
        if (pl.SignedDistance(c) + r < 0.0f) return false;
    }
    return true;
}

// ---------------------------------------------------------------- camera

Camera* Camera::main() {
    World* w = World::Current();
    for (Camera* c : Registry<Camera>::List())
        if (&c->world() == w && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::OnEnable() { Registry<Camera>::Add(this); }
void Camera::OnDisable() { Registry<Camera>::Remove(this); }

void Camera::Reflect(Reflector& r) {
    r("fieldOfView", fieldOfView);
    r("nearClipPlane", nearClipPlane);
    r("farClipPlane", farClipPlane);
    r("clearFlags", clearFlags);
    r("backgroundColor", backgroundColor);
    r("depth", depth);
}

// At least 1, so that a zero-sized window cannot make aspect() or ScreenToViewportPoint divide by
// zero.
int Camera::pixelWidth() const { return std::max(1, Screen.width); }
int Camera::pixelHeight() const { return std::max(1, Screen.height); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // The transform's scale is left out on purpose: a scaled camera object must not stretch the
    // view.
    const Matrix4 camToWorld = TRS(t->position(), t->rotation(), Vector3(1.0f));
    return glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(camToWorld);
}

Matrix4 Camera::projectionMatrix() const {
    const float n = std::max(1e-4f, nearClipPlane);
    const float f = std::max(n + 1e-3f, farClipPlane);
    return glm::perspective(Mathf::Clamp(fieldOfView, 1e-3f, 179.0f) * Mathf::Deg2Rad, aspect(), n, f);
}

namespace {
// Half extents of the view at depth 1.
Vector2 TanHalf(const Camera& c) {
    // The clamp has to match projectionMatrix, or converted points drift from the drawn picture.
    // At 60 degrees ty is tan 30, about 0.577.
    const float ty = std::tan(Mathf::Clamp(c.fieldOfView, 1e-3f, 179.0f) * 0.5f * Mathf::Deg2Rad);
    return {ty * c.aspect(), ty};
}
}  // namespace

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform* t = transform();
    const Vector3 p = Quaternion::Inverse(t->rotation()) * (world - t->position());  // camera space, +z ahead
    const Vector2 th = TanHalf(*this);
    // A point in the camera's own plane has no projection, so it gets the view centre at depth 0.
    // Behind the camera z is negative and x and y come out mirrored: check z before using them.
    if (std::fabs(p.z) < 1e-12f) return {0.5f, 0.5f, 0.0f};
    return {(p.x / (p.z * th.x)) * 0.5f + 0.5f, (p.y / (p.z * th.y)) * 0.5f + 0.5f, p.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    const Transform* t = transform();
    const Vector2 th = TanHalf(*this);
    const Vector3 p((v.x * 2.0f - 1.0f) * th.x * v.z, (v.y * 2.0f - 1.0f) * th.y * v.z, v.z);
    return t->position() + t->rotation() * p;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    // Two depths at one viewport position lie on one line through the camera, so their difference
    // is the ray's direction.
    const Vector3 origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    const Vector3 far = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1.0f});
    return Ray(origin, far - origin);
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace sw
