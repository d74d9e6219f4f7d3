// Frame-loop cost of trivial components.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"

namespace {
class Counter final : public sw::Component {
public:
    void Update() override { ++ticks; }
    int ticks = 0;
};

void BM_UpdateTrivialComponents(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    sw::World world;
    const int n = static_cast<int>(state.range(0));
    // 1000 objects with 250 components each keeps the setup quick while the
    // update list holds every component.
    const int perObject = 250;
    for (int o = 0; o < n / perObject; ++o) {
        sw::GameObject* go = world.CreateGameObject("bench");
        for (int c = 0; c < perObject; ++c) go->AddComponent<Counter>();
    }
    world.Step(1);  // run every Start
    for (auto _ : state) world.Step(1);
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateTrivialComponents)->Arg(250000)->Unit(benchmark::kMillisecond);
}  // namespace
