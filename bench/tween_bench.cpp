// Cost of advancing tweens each frame, and of creating and finishing them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

namespace {

// Measures tween cost by creating n objects, starting tweens on their transforms and calling the
// tween system's AfterUpdate directly with 1/60 s steps, without running whole world frames. The
// update benchmarks start endless tweens before timing, so the load stays steady, while the last
// one creates and finishes its tweens inside each iteration. All of them report through PerTween.
struct Scene {
    sw::World world;
    sw::TweenSystem* tweens = world.AddSystem<sw::TweenSystem>();
    std::vector<sw::Transform*> transforms;
    explicit Scene(int n) {
        sw::Log::SetQuiet(true);
        for (int i = 0; i < n; ++i) transforms.push_back(world.CreateGameObject("t" + std::to_string(i))->transform());
    }
};

// The inverted rate is elapsed time divided by tweens, in seconds: a million tweens in 0.05 s give
// 5e-8, which is 50 ns.
void PerTween(benchmark::State& state, int64_t tweensPerIteration) {
    state.counters["ns_per_tween"] = benchmark::Counter(static_cast<double>(state.iterations() * tweensPerIteration),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Moves looping forever: the steady per-frame cost of the update.
void BM_UpdateMoves(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    // A 0.7 s move lasts about 42 steps, so without endless loops later iterations would have
    // nothing to update.
    for (sw::Transform* t : s.transforms)
        sw::DOMove(t, {1, 2, 3}, 0.7f).SetLoops(-1, sw::LoopType::Yoyo).SetEase(sw::Ease::InOutQuad);
    for (auto _ : state) s.tweens->AfterUpdate(1.0f / 60.0f, 1.0f / 60.0f);
    PerTween(state, n);
}
BENCHMARK(BM_UpdateMoves)->Arg(1000)->Arg(10000);

// Punches and shakes walk their segment lists.
void BM_UpdatePunchesAndShakes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    for (int i = 0; i < n; ++i) {
        sw::Transform* t = s.transforms[static_cast<size_t>(i)];
        // Odd indices punch and even ones shake, half of each.
        if (i % 2) sw::DOPunchScale(t, sw::Vec3::one, 1.0f).SetLoops(-1);
        else sw::DOShakePosition(t, 1.0f, 1.0f, 20).SetLoops(-1);
    }
    for (auto _ : state) s.tweens->AfterUpdate(1.0f / 60.0f, 1.0f / 60.0f);
    PerTween(state, n);
}
BENCHMARK(BM_UpdatePunchesAndShakes)->Arg(1000);

// Sequences driving nested tweens and callbacks.
void BM_UpdateSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    int calls = 0;
    for (sw::Transform* t : s.transforms) {
        sw::Tweens::Sequence()
            .Append(sw::DOScale(t, 2.0f, 0.3f))
            .Join(sw::DOLocalMoveY(t, 1.0f, 0.3f))
            .AppendCallback([&calls] { ++calls; })
            .Append(sw::DOScale(t, 1.0f, 0.3f))
            .SetLoops(-1);
    }
    for (auto _ : state) s.tweens->AfterUpdate(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(calls);
    // Counts whole sequences, so the figure covers three nested tweens and a callback.
    PerTween(state, n);
}
BENCHMARK(BM_UpdateSequences)->Arg(1000);

// Creating a tween, running it to the end and despawning it (pooled records).
void BM_CreateRunDespawn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene s(n);
    for (auto _ : state) {
        // The 0.01 s duration is shorter than the 1/60 s step, so a single AfterUpdate finishes
        // every tween and none pile up across iterations.
        for (sw::Transform* t : s.transforms) sw::DOScale(t, 1.5f, 0.01f);
        s.tweens->AfterUpdate(1.0f / 60.0f, 1.0f / 60.0f);
    }
    PerTween(state, n);
}
BENCHMARK(BM_CreateRunDespawn)->Arg(1000);

}  // namespace
