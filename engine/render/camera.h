// Cameras and the conversions between world, viewport and screen.
//
// Viewport: (0,0) bottom-left to (1,1) top-right. Screen: pixels of the
// drawable, bottom-left origin, (pixelWidth, pixelHeight) top-right. The z of a
// viewport or screen point is the depth in front of the camera, in world units.
// Camera space looks along +z (our left-handed convention); the view matrix
// flips z so the projection is the usual GL one.
#pragma once

#include "engine/core/gameobject.h"
#include "engine/core/math.h"

namespace sw {

struct Plane3 {
    Vector3 normal{0, 1, 0};
    float distance = 0.0f;  // dot(normal, p) + distance = 0 on the plane
    float SignedDistance(const Vector3& p) const { return glm::dot(normal, p) + distance; }
};

// Six planes facing inwards: left, right, bottom, top, near, far.
struct Frustum {
    Plane3 planes[6];
    static Frustum FromMatrix(const Matrix4& viewProjection);
    bool Intersects(const Vector3& center, const Vector3& extents) const;
};

enum class CameraClearFlags { Skybox, SolidColor };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int depth = 0;

    // The first enabled camera tagged "MainCamera", or null.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4 worldToCameraMatrix() const;  // includes the z flip
    Matrix4 projectionMatrix() const;     // GL clip space
    Matrix4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
    Frustum frustum() const { return Frustum::FromMatrix(viewProjectionMatrix()); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // Rays start on the near plane and point away from the camera.
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

}  // namespace sw

SW_REFLECT_ENUM(sw::CameraClearFlags, {"Skybox", (int)sw::CameraClearFlags::Skybox},
                {"SolidColor", (int)sw::CameraClearFlags::SolidColor});
