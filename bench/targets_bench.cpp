// A level's worst physics moment: twelve authored target characters (11
// bodies and 10 joints each, from content/characters) all going ragdoll at
// once next to an explosive barrel whose blast throws them and its debris
// about. Each iteration is one world frame of exactly one fixed step (physics
// with its messages, the characters' and props' updates, tweens, animation).
// Reported: the time per step, with p50/p99/max over the 3 s after the blast.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/equipment/equipment_types.h"
#include "game/flow/flow_types.h"
#include "game/progress/progress_types.h"
#include "game/targets/hazards.h"
#include "game/targets/material_palette.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/target_character.h"
#include "game/targets/targets_types.h"

namespace {

namespace fs = std::filesystem;

// Builds a physics scene from content files, sets off a blast in it and times each world step that
// follows. The benchmark loop creates an Arena, checks ok(), calls GoOff() once and then Step()
// 150 times before replacing the arena. The constructor registers component types and installs the
// shared assets first, then creates the world, loads the templates and instantiates them. Step
// times from successive arenas collect in one vector, from which the percentiles are taken.
std::string ContentDir() {
    // An empty SW_CONTENT_DIR counts as unset; the fallback is relative, so it depends on the
    // working directory.
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
    return "content";
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Assets {
    sw::AnimationLibrary animations = sw::LoadAnimationLibrary(ContentDir() + "/anim");
    game::MaterialPalette palette = game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
};
// Loaded on the first call and kept until the program exits, so the pointer handed out in Arena's
// constructor outlives every arena.
const Assets& SharedAssets() {
    static const Assets assets;
    return assets;
}

class Arena {
public:
    Arena() {
        sw::Log::SetQuiet(true);
        // A run builds several arenas, so these registrations must tolerate being repeated.
        sw::RegisterPhysicsComponents();
        sw::RegisterRenderComponents();
        sw::RegisterAnimationComponents();
        sw::RegisterUiComponents();
        sw::ComponentTypes::Of<sw::AudioSource>();
        game::RegisterFlowTypes();
        game::RegisterEquipmentTypes();
        game::RegisterProgressTypes();
        game::RegisterTargetTypes();
        sw::LoadPhysicsSettings(ContentDir() + "/physics.json");
        game::UseAnimationLibraryForContent(&SharedAssets().animations);
        SharedAssets().palette.Install();

        world_ = std::make_unique<sw::World>();
        world_->AddSystem<sw::InputSystem>();
        world_->AddSystem<sw::PhysicsSystem>();
        world_->AddSystem<sw::TweenSystem>();
        world_->AddSystem<sw::AnimationSystem>();
        content_ = std::make_unique<sw::ContentDb>(*world_);
        for (const char* folder : {"characters", "props"}) {
            std::vector<fs::path> files;
            for (const auto& e : fs::recursive_directory_iterator(fs::path(ContentDir()) / folder))
                if (e.path().extension() == ".json") files.push_back(e.path());
            // Directory iteration order is unspecified; sorting adds the files in the same order
            // on every run.
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                content_->AddFile(fs::relative(f, ContentDir()).generic_string(), ReadFile(f));
        }
        content_->Build();
        ok_ = content_->report().ok();

        sw::GameObject* ground = world_->CreateGameObject("Ground");
        // One unit thick and centred at -0.5, the ground has its top at y = 0, the height at which
        // everything is placed.
        ground->transform()->set_position({0, -0.5f, 0});
        ground->AddComponent<sw::BoxCollider>()->set_size({60, 1, 60});
        // Twelve characters in a ring of two rows around the barrel.
        for (int i = 0; i < 12; ++i) {
            // Even indices stand at 3.4 and odd ones at 2.2. For i = 3 the angle is 90 degrees and
            // the radius 2.2; the extra 180 degrees of yaw below turns the character back towards
            // the barrel. Indices 0, 3, 6 and 9 get the shield template.
            const float angle = static_cast<float>(i) * 30.0f;
            const float radius = i % 2 ? 2.2f : 3.4f;
            const sw::Vector3 at = sw::Quaternion::Euler(0, angle, 0) * sw::Vector3(0, 0, radius);
            sw::GameObject* c = world_->Instantiate(
                content_->FindTemplate(i % 3 ? "characters/enemy" : "characters/enemy_shield"), at,
                sw::Quaternion::Euler(0, angle + 180.0f, 0));
            characters_.push_back(c->GetComponent<game::TargetCharacter>());
        }
        barrel_ = world_
                      ->Instantiate(content_->FindTemplate("props/explosive_barrel"), sw::Vec3::zero,
                                    sw::Quaternion::identity())
                      ->GetComponent<game::ExplosiveBarrel>();
        // Making a frame as long as the fixed step is what gives one physics step per frame, so
        // this must precede the first Step.
        world_->headlessDelta = sw::Time.fixedDeltaTime;
        world_->Step(30);  // animated for a moment
    }
    ~Arena() {
        // Iterates over a copy, since destroying a root changes the world's own list.
        const std::vector<sw::GameObject*> roots = world_->roots();
        for (sw::GameObject* r : roots) world_->DestroyImmediate(r);
        // The database was constructed on a reference to the world, so it goes first.
        content_.reset();
        world_.reset();
    }

    // Check this before GoOff, which dereferences the barrel.
    bool ok() const { return ok_ && barrel_ && characters_.size() == 12; }
    // The blast, and every character that it did not reach dies anyway.
    void GoOff() {
        barrel_->Explode();
        for (game::TargetCharacter* c : characters_) c->DisableTarget();
    }
    void Step() { world_->Step(1); }
    int BodiesSimulated() const { return world_->GetSystem<sw::PhysicsSystem>()->stats().bodies; }

private:
    std::unique_ptr<sw::World> world_;
    std::unique_ptr<sw::ContentDb> content_;
    std::vector<game::TargetCharacter*> characters_;
    game::ExplosiveBarrel* barrel_ = nullptr;
    bool ok_ = false;
};

// Picks the nearest rank without interpolating: for 1500 samples, p = 0.99 gives 1484.01 + 0.5,
// cut to index 1484. The vector is taken by value because it is sorted here.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// 150 steps (3 s) after the blast per arena; a fresh arena every 150 steps.
void BM_TwelveRagdollsAndABarrelBlast(benchmark::State& state) {
    constexpr int kStepsPerArena = 150;
    std::unique_ptr<Arena> arena;
    // Starting at the limit makes the first iteration build an arena.
    int step = kStepsPerArena;
    std::vector<double> ms;
    ms.reserve(4096);
    int bodies = 0;
    for (auto _ : state) {
        if (step == kStepsPerArena) {
            state.PauseTiming();
            // Frees the old arena before the new one is built, so two never exist at once.
            // Teardown, loading and the warm-up steps all fall within the pause.
            arena.reset();
            arena = std::make_unique<Arena>();
            if (!arena->ok()) {
                state.SkipWithError("content did not load");
                break;
            }
            arena->GoOff();
            step = 0;
            state.ResumeTiming();
        }
        // The benchmark library times the loop as a whole; the percentiles need a separate sample
        // for each step.
        const auto t0 = std::chrono::steady_clock::now();
        arena->Step();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (step == 0) bodies = arena->BodiesSimulated();
        ++step;
    }
    state.counters["p50_ms"] = Percentile(ms, 0.50);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["max_ms"] = Percentile(ms, 1.0);
    state.counters["bodies"] = bodies;
}
// 1500 iterations are exactly ten arenas of 150 steps, and they fit the 4096 samples reserved, so
// the vector does not reallocate while timing.
BENCHMARK(BM_TwelveRagdollsAndABarrelBlast)->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace
