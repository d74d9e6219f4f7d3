// Render hot paths that run every frame headless too: the visibility pass and
// particle simulation. GPU timings come from `steelwind --offscreen --report`.
#include <benchmark/benchmark.h>

#include "engine/core/core.h"
#include "engine/platform/platform.h"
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

// A whole rendered frame on the GL renderer at 540x960, of a crowd like the
// stands': n figures, each a root with a five-deep chain and four meshes per
// link, each part with its own tinted material copy. The second argument turns
// instancing on (1) or off (0). Reports the frame's CPU work apart from the
// time inside the driver's draw calls and the wait for the GPU (counters, ms
// per frame).
void BM_RenderCrowdFrame(benchmark::State& state) {
    OffscreenGl gl(540, 960);
    if (!gl.ok()) {
        state.SkipWithError(gl.error().c_str());
        return;
    }
    Log::SetQuiet(true);
    World world;
    RenderSystem* render = world.AddSystem<RenderSystem>();
    render->set_measureGpuWait(true);
    render->set_instancing(state.range(1) != 0);
    std::string error;
    if (!render->AttachGpu(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    GameObject* c = world.CreateGameObject("Main Camera");
    c->set_tag("MainCamera");
    c->AddComponent<Camera>()->fieldOfView = 60.0f;
    c->transform()->set_position({0.0f, 4.0f, -12.0f});
    GameObject* sun = world.CreateGameObject("Sun");
    sun->AddComponent<Light>();
    sun->transform()->set_eulerAngles({50.0f, 30.0f, 0.0f});
    Rng rng(5);
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* root = world.CreateGameObject("Figure");
        root->transform()->set_position({rng.Range(-12.0f, 12.0f), 0.0f, rng.Range(0.0f, 20.0f)});
        Transform* at = root->transform();
        for (int depth = 0; depth < 5; ++depth) {
            GameObject* link = world.CreateGameObject("Link");
            link->transform()->SetParent(at, false);
            link->transform()->set_localPosition({0.0f, 0.3f, 0.0f});
            for (int k = 0; k < 4; ++k) {
                GameObject* part = world.CreateGameObject("Part");
                part->transform()->SetParent(link->transform(), false);
                part->transform()->set_localPosition({0.1f * static_cast<float>(k) - 0.15f, 0.0f, 0.0f});
                auto* mr = part->AddComponent<MeshRenderer>();
                mr->shape = {MeshShapeKind::Box, Vector3(0.1f), 12};
                mr->material()->color = Color(rng.Range(0.3f, 1.0f), rng.Range(0.3f, 1.0f), rng.Range(0.3f, 1.0f));
            }
            at = link->transform();
        }
    }
    double ours = 0.0, driver = 0.0, wait = 0.0;
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
        const RenderStats& st = render->stats();
        driver += st.driverDrawSeconds;
        wait += st.gpuWaitSeconds;
        ours += render->lastRenderSeconds() - st.driverDrawSeconds - st.gpuWaitSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ourCpuMs"] = ours / n * 1e3;
    state.counters["driverDrawMs"] = driver / n * 1e3;
    state.counters["gpuWaitMs"] = wait / n * 1e3;
    state.counters["drawCalls"] = render->stats().drawCalls;
    render->DetachGpu();
}
BENCHMARK(BM_RenderCrowdFrame)->Args({60, 0})->Args({60, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
