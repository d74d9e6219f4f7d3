// Updating tweens allocates nothing: every kind of tween, callbacks, loops,
// nested sequences and despawning finished tweens, once the pool is warm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/core/core.h"
#include "tests/tween/tween_fixture.h"

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

// Counts heap allocations in this test binary while g_counting is set. Kept out
// of line so the compiler does not pair malloc/free across inlined new/delete.
[[gnu::noinline]] void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
// The nothrow forms too (std::stable_sort's buffer), so every new meets our delete.
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_counting) ++g_allocations;
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace sw::testing {
namespace {

class TweenAllocTest : public TweenWorld {};

TEST_F(TweenAllocTest, UpdatingAllocatesNothing) {
    std::vector<Transform*> ts;
    for (int i = 0; i < 20; ++i) ts.push_back(Create("t" + std::to_string(i))->transform());
    int ticks = 0;
    float v = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Transform* t = ts[static_cast<size_t>(i)];
        DOMove(t, {1, 2, 3}, 0.3f).SetLoops(-1, LoopType::Yoyo).OnUpdate([&ticks] { ++ticks; });
        DORotate(t, {0, 90, 0}, 0.25f).SetLoops(-1, LoopType::Incremental);
        DOPunchScale(t, Vec3::one, 0.4f).SetLoops(-1);
        DOShakePosition(t, 0.5f).SetLoops(-1).SetUpdate(true);
        DOJump(t, {4, 0, 0}, 1.0f, 2, 0.6f).SetLoops(-1);
        Tweens::Sequence()
            .Append(DOScale(t, 2.0f, 0.2f))
            .AppendCallback([&ticks] { ++ticks; })
            .Append(DOValue(&v, 1.0f, 0.1f))
            .SetLoops(-1, LoopType::Yoyo);
        // Finite tweens finish and despawn inside the measured frames.
        DOValue(&v, 5.0f, 0.5f + 0.05f * static_cast<float>(i)).OnComplete([&ticks] { ++ticks; });
        Tweens::DelayedCall(0.6f + 0.05f * static_cast<float>(i), [&ticks] { ++ticks; });
    }
    Step(5);  // warm up: every tween has started
    const int active = Tweens::TotalActiveTweens();

    g_allocations = 0;
    g_counting = true;
    for (int f = 0; f < 120; ++f) tweens->AfterUpdate(1.0f / 60.0f, 1.0f / 60.0f);
    g_counting = false;

    EXPECT_EQ(g_allocations, 0);
    EXPECT_GT(ticks, 1000);
    EXPECT_EQ(Tweens::TotalActiveTweens(), active - 40);  // the finite ones despawned
}

}  // namespace
}  // namespace sw::testing
