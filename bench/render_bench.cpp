// Render hot paths that run every frame headless too: the visibility pass and
// particle simulation. GPU timings come from `steelwind --offscreen --report`.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace {

using namespace sw;

// A camera and n box renderers scattered around it, about half in view.
struct Scene {
    World world;
    RenderSystem* render;
    explicit Scene(int n) {
        Log::SetQuiet(true);
        render = world.AddSystem<RenderSystem>();
        GameObject* c = world.CreateGameObject("Main Camera");
        c->set_tag("MainCamera");
        c->AddComponent<Camera>()->fieldOfView = 65.0f;
        Rng rng(3);
        for (int i = 0; i < n; ++i) {
            GameObject* g = world.CreateGameObject("Box");
            g->transform()->set_position({rng.Range(-30.0f, 30.0f), rng.Range(-5.0f, 5.0f), rng.Range(-30.0f, 60.0f)});
            g->AddComponent<MeshRenderer>()->shape = {MeshShapeKind::Box, Vector3(1.0f), 12};
        }
    }
};

void BM_VisibilityPass(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.render->UpdateVisibility();
        benchmark::DoNotOptimize(scene.render->stats().visibleRenderers);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisibilityPass)->Arg(100)->Arg(1000);

void BM_ParticleSimulate(benchmark::State& state) {
    World world;
    GameObject* g = world.CreateGameObject("Fire");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->maxParticles = static_cast<int>(state.range(0));
    ps->startLifetime = 1e6f;
    ps->rateOverTime = 0.0f;
    ps->gravityModifier = 0.5f;
    ps->Emit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ps->Simulate(1.0f / 60.0f);
        benchmark::DoNotOptimize(ps->particles().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticleSimulate)->Arg(1000);

void BM_ScreenPointToRay(benchmark::State& state) {
    World world;
    GameObject* c = world.CreateGameObject("Main Camera");
    c->transform()->set_eulerAngles({10, 20, 0});
    auto* cam = c->AddComponent<Camera>();
    float x = 0.0f;
    for (auto _ : state) {
        x = x > 540.0f ? 0.0f : x + 1.0f;
        benchmark::DoNotOptimize(cam->ScreenPointToRay({x, 480.0f, 0.0f}));
    }
}
BENCHMARK(BM_ScreenPointToRay);

}  // namespace
