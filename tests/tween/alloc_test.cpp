// Updating tweens allocates nothing: every kind of tween, callbacks, loops,
// nested sequences and despawning finished tweens, once the pool is warm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/core/core.h"
#include "tests/support/counting_new.h"
#include "tests/tween/tween_fixture.h"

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

    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(ticks, 1000);
    EXPECT_EQ(Tweens::TotalActiveTweens(), active - 40);  // the finite ones despawned
}

}  // namespace
}  // namespace sw::testing
