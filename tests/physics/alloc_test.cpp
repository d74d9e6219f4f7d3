// A crowd bobbing in its seats (its rows scaled every step) costs the physics
// step no allocations: the resized bodies, their joints and the resized static
// seats are reshaped where they stand instead of being built anew.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/physics/physics_fixture.h"
#include "tests/support/counting_new.h"

namespace sw::testing {
namespace {

// Bullet allocates through its own hooks, not operator new: count those too.
void* CountingBulletAlloc(size_t n) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }

class PhysicsAllocTest : public PhysicsTest {
protected:
    PhysicsAllocTest() { btAlignedAllocSetCustom(CountingBulletAlloc, BulletFree); }
    ~PhysicsAllocTest() override { btAlignedAllocSetCustom(nullptr, nullptr); }
};

TEST_F(PhysicsAllocTest, ABobbingRowOfJointedBodiesAndSeatsAllocatesNothingPerStep) {
    GameObject* row = Create("row");
    for (int i = 0; i < 6; ++i) {
        const float x = 1.2f * static_cast<float>(i);
        Box("seat" + std::to_string(i), Vector3(x, 0.4f, 0), Vector3(0.5f, 0.1f, 0.5f), row->transform());
        GameObject* hips = Box("hips" + std::to_string(i), Vector3(x, 1.0f, 0), Vector3(0.3f, 0.22f, 0.24f),
                               row->transform());
        Rigidbody* hipsBody = Body(hips, true);
        GameObject* head = Create("head" + std::to_string(i), hips->transform());
        head->transform()->set_localPosition(Vector3(0, 0.4f, 0));
        head->AddComponent<SphereCollider>()->set_radius(0.12f);
        Body(head, true);
        head->AddComponent<CharacterJoint>()->set_connectedBody(hipsBody);
    }
    float t = 0.0f;
    auto bob = [&] {
        t += Time.fixedDeltaTime;
        row->transform()->set_localScale(Vector3(1.0f, 1.0f + 0.1f * std::sin(3.0f * t), 1.0f));
        Step();
    };
    for (int i = 0; i < 10; ++i) bob();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 60; ++i) bob();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);

    // And they are where their size says: the top of a seat and of a head.
    const float sy = row->transform()->localScale().y;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), hit, 10.0f));
    EXPECT_NEAR(hit.point.y, 1.4f * sy + 0.12f * std::max(1.0f, sy), 3e-3f);  // a sphere takes the largest axis
    ASSERT_TRUE(Physics::Raycast(Vector3(0.2f, 5, 0), Vector3(0, -1, 0), hit, 10.0f));
    EXPECT_NEAR(hit.point.y, (0.4f + 0.05f) * sy, 3e-3f);
}

}  // namespace
}  // namespace sw::testing
