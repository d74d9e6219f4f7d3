#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class CameraTest : public testing::TestWorld {
protected:
    ~CameraTest() override { Screen = ScreenState{}; }
    Camera* MakeCamera(const Vector3& pos, const Vector3& euler, float fov = 65.0f) {
        GameObject* g = Create("Camera");
        g->set_tag("MainCamera");
        g->transform()->set_position(pos);
        g->transform()->set_eulerAngles(euler);
        auto* c = g->AddComponent<Camera>();
        c->fieldOfView = fov;
        return c;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A 65-degree camera at several screen shapes and placements: viewport -> world -> viewport,
// screen rays, and agreement with the matrices the GPU uses.
TEST_F(CameraTest, ViewportWorldAndScreenRaysRoundTrip) {
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{540, 960}, {1080, 1920}, {960, 540}, {800, 800}, {720, 1600}};
    struct Pose {
        Vector3 pos, euler;
    };
    const Pose poses[] = {{{0, 0, 0}, {0, 0, 0}}, {{1.5f, 2.5f, -8}, {12, -20, 0}}, {{-3, 6, 4}, {40, 135, 10}}};
    const Vector3 points[] = {{0, 0, 1}, {1, 1, 5}, {0.5f, 0.5f, 10}, {0.2f, 0.8f, 0.3f}, {0.9f, 0.1f, 42}};
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    for (const Shape& s : shapes)
        for (const Pose& pose : poses) {
            Screen.width = s.w;
            Screen.height = s.h;
            cam->transform()->set_position(pose.pos);
            cam->transform()->set_eulerAngles(pose.euler);
            EXPECT_FLOAT_EQ(cam->aspect(), static_cast<float>(s.w) / static_cast<float>(s.h));
            const Matrix4 vp = cam->viewProjectionMatrix();
            for (const Vector3& v : points) {
                const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " at (" +
                                         std::to_string(v.x) + "," + std::to_string(v.y) + "," +
                                         std::to_string(v.z) + ")";
                const Vector3 world = cam->ViewportToWorldPoint(v);
                // z is the depth along the camera's forward axis.
                EXPECT_NEAR(Vec3::Dot(world - pose.pos, cam->transform()->forward()), v.z, 1e-3f * v.z) << what;
                ExpectNear(cam->WorldToViewportPoint(world), v, 2e-4f * std::max(1.0f, v.z), what);
                // The GL matrices put the same point at the same place on screen.
                const Vector4 clip = vp * Vector4(world, 1.0f);
                ASSERT_GT(clip.w, 0.0f) << what;
                EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, v.x, 1e-3f) << what;
                EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, v.y, 1e-3f) << what;
                // Screen points and rays.
                const Vector3 screen = cam->ViewportToScreenPoint(v);
                EXPECT_NEAR(screen.x, v.x * static_cast<float>(s.w), 1e-3f) << what;
                ExpectNear(cam->ScreenToWorldPoint(screen), world, 1e-3f * std::max(1.0f, v.z), what);
                const Ray ray = cam->ScreenPointToRay(screen);
                EXPECT_NEAR(cam->WorldToViewportPoint(ray.origin).z, cam->nearClipPlane, 1e-4f) << what;
                EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
                const Vector3 along = cam->WorldToScreenPoint(ray.GetPoint(7.0f));
                EXPECT_NEAR(along.x, screen.x, 0.02f) << what;
                EXPECT_NEAR(along.y, screen.y, 0.02f) << what;
                // The ray passes through the world point.
                const Vector3 toWorld = world - ray.origin;
                if (v.z > cam->nearClipPlane) {
                    EXPECT_NEAR(glm::length(glm::cross(toWorld, ray.direction)), 0.0f, 2e-3f * v.z) << what;
                }
            }
        }
}

TEST_F(CameraTest, FieldOfViewIsVerticalAndForwardIsPlusZ) {
    Screen.width = 540;
    Screen.height = 960;
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    // Top centre of the view is half the field of view above forward.
    const Vector3 top = cam->ViewportToWorldPoint({0.5f, 1.0f, 1.0f});
    EXPECT_NEAR(Vec3::Angle(top, Vec3::forward), 32.5f, 1e-3f);
    EXPECT_GT(top.y, 0.0f);
    // Right edge is right (+x) in our left-handed world.
    EXPECT_GT(cam->ViewportToWorldPoint({1.0f, 0.5f, 1.0f}).x, 0.0f);
    // Behind the camera reads negative depth.
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -5}).z, 0.0f);
    // Turned 90 degrees right, forward is +x.
    cam->transform()->set_eulerAngles({0, 90, 0});
    ExpectNear(cam->ViewportPointToRay({0.5f, 0.5f, 0}).direction, Vec3::right, 1e-5f, "yaw 90");
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* other = Create("Other");
    other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);  // untagged cameras are never main
    Camera* a = MakeCamera({0, 0, 0}, {0, 0, 0});
    Camera* b = MakeCamera({1, 0, 0}, {0, 0, 0});
    EXPECT_EQ(Camera::main(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), b);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::main(), b);  // b was enabled first now
    world().DestroyImmediate(b->gameObject());
    EXPECT_EQ(Camera::main(), a);
}

}  // namespace
}  // namespace sw
