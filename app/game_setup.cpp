#include "app/game_setup.h"

#include <cstdio>
#include <cstdlib>
#include <typeindex>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/services/notifications.h"
#include "engine/services/services_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/game_types.h"
#include "game/services/services_setup.h"
#include "game/targets/targets_types.h"
#include "game/ui/audio_manager.h"

namespace steelwind {

namespace fs = std::filesystem;

fs::path ContentDir() {
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
#ifdef SW_SOURCE_CONTENT_DIR
    return SW_SOURCE_CONTENT_DIR;
#else
    return "content";
#endif
}

namespace {
void Mark(PhaseMark mark, const char* phase) {
    if (mark) mark(phase);
}
}  // namespace

sw::AudioSystem* AddGameSystems(sw::World& world, const GameSystems& o) {
    world.AddSystem<sw::UiSystem>(world);
    world.AddSystem<sw::PhysicsSystem>();
    world.AddSystem<sw::TweenSystem>();
    world.AddSystem<sw::AnimationSystem>();
    sw::AudioSystem::Settings audio;
    audio.useDevice = o.audioDevice;
    audio.mix = o.mixAudio;
    auto* mixer = world.AddSystem<sw::AudioSystem>(audio);
    world.AddSystem<sw::ServicesSystem>();
    if (!o.headless || o.visibility) world.AddSystem<sw::RenderSystem>();
    // Every type the content names.
    game::RegisterGameTypes();
    std::string error;
    if (!game::InstallServices(world, {o.dataDir, o.region, o.autoplay}, &error)) sw::Log::Error(error);
    sw::LocalNotifications::Shared().SetDataFolder(o.dataDir);
    return mixer;
}

void LoadLibraries(const fs::path& dir, GameRun& run, sw::SoundLoading soundLoading, PhaseMark mark) {
    sw::LoadPhysicsSettings((dir / "physics.json").string());
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });
    Mark(mark, "physicsSettingsSeconds");
    run.sounds = sw::LoadSoundLibrary((dir / "sounds.json").string(), soundLoading);
    Mark(mark, "soundsSeconds");
    // Content names clips by their sound name ("music_arena").
    sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AudioClip)), "sounds",
                                          [sounds = &run.sounds](std::string_view id) -> sw::Object* {
                                              return const_cast<sw::AudioClip*>(sounds->Find(id));
                                          });
    run.animations = sw::LoadAnimationLibrary(dir / "anim");
    game::UseAnimationLibraryForContent(&run.animations);
    Mark(mark, "animationsSeconds");
    run.palette = game::MaterialPalette::Load((dir / "props" / "palette.json").string());
    run.palette.Install();
    Mark(mark, "paletteSeconds");
    // The game's own UI sprites (panels, buttons, stars, coins, arena pictures)
    // beside the built-in shapes; problems are logged with file and place.
    sw::UiSprites::LoadRecipes((dir / "ui" / "sprites.json").string());
}

int LoadGame(sw::World& world, GameRun& run, sw::SoundLoading soundLoading, PhaseMark mark) {
    const fs::path dir = ContentDir();
    if (!fs::is_directory(dir)) {
        std::fprintf(stderr, "steelwind: content folder %s not found (set SW_CONTENT_DIR to the game's content/)\n",
                     dir.string().c_str());
        return sw::kExitFailure;
    }
    sw::LogCapture loading;
    LoadLibraries(dir, run, soundLoading, mark);
    game::AudioManager::UseLibrary(&run.sounds);
    if (auto* audio = world.GetSystem<sw::AudioSystem>()) {
        audio->ApplyMixerDefaults(run.sounds.mixerVolumesDb());
        audio->UseLibrary(&run.sounds);
    }
    run.content = std::make_unique<sw::ContentDb>(world);
    run.content->LoadDirectory(dir);  // every problem is logged; the rest loads
    Mark(mark, "contentSeconds");
    bool hasScene = false;
    for (const std::string& id : run.content->SceneIds()) hasScene = hasScene || id == "scenes/game";
    if (!hasScene) {
        std::fprintf(stderr, "steelwind: the game scene %s is missing\n", (dir / "scenes" / "game.json").string().c_str());
        return kExitContent;
    }
    // What the libraries and the content files logged, taken before the scene
    // wakes: a save the managers read then (a value out of range) is the
    // player's data, not a content error, and never stops the game.
    const size_t beforeScene = loading.Texts(sw::LogLevel::Error).size();
    const size_t reportedBefore = run.content->report().ErrorCount();
    run.content->LoadScene("scenes/game");
    Mark(mark, "sceneSeconds");
    const size_t errors = beforeScene + (run.content->report().ErrorCount() - reportedBefore);
    if (errors > 0) {
        std::fprintf(stderr, "steelwind: %zu content error%s in %s (listed above); fix %s or check with --validate\n",
                     errors, errors == 1 ? "" : "s", dir.string().c_str(), errors == 1 ? "it" : "them");
        return kExitContent;
    }
    return 0;
}

void UnloadGame(sw::World& world, GameRun& run) {
    const std::vector<sw::GameObject*> roots = world.roots();
    for (sw::GameObject* r : roots) world.DestroyImmediate(r);
    run.content.reset();
    game::UninstallServices();
    game::MaterialPalette::Uninstall();
    game::UseAnimationLibraryForContent(nullptr);
    game::AudioManager::UseLibrary(nullptr);
}

}  // namespace steelwind
