#include "tests/scene/shipped_game.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <typeindex>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/services/services_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/game_controller.h"
#include "game/game_types.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/progress/score_manager.h"
#include "game/services/services_setup.h"
#include "game/shared/extended_player_prefs.h"
#include "game/shared/player_prefs.h"
#include "game/targets/material_palette.h"
#include "game/targets/targets_types.h"
#include "game/ui/audio_manager.h"

namespace shipped {

namespace fs = std::filesystem;

namespace {

fs::path ContentDir() {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    return dir && *dir ? dir : "content";
}

// What content refers to outside its own files, loaded once per process:
// the sounds take the longest and never change.
struct Libraries {
    sw::SoundLibrary sounds;
    sw::AnimationLibrary animations;
    game::MaterialPalette palette;
    Libraries() {
        const fs::path dir = ContentDir();
        sounds = sw::LoadSoundLibrary((dir / "sounds.json").string(), sw::SoundLoading::Now);
        animations = sw::LoadAnimationLibrary(dir / "anim");
        palette = game::MaterialPalette::Load((dir / "props" / "palette.json").string());
    }
};
Libraries& Shared() {
    static Libraries libraries;
    return libraries;
}

}  // namespace

ShippedGame::ShippedGame() {
    dataDir = fs::temp_directory_path() / ("sw_shipped_" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    game::PlayerPrefs::SetStore(&store);
}

ShippedGame::~ShippedGame() {
    if (HasFailure() || std::getenv("SW_PLAY_LOG"))
        for (const std::string& line : log.AllTexts()) std::cerr << "  log: " << line << "\n";
    if (world_) {
        const std::vector<sw::GameObject*> roots = world_->roots();
        for (sw::GameObject* r : roots) world_->DestroyImmediate(r);
    }
    content.reset();
    world_.reset();
    game::LevelEvents::ClearAll();
    game::LevelManager::LevelSceneCreated.Clear();
    game::UninstallServices();
    game::MaterialPalette::Uninstall();
    game::UseAnimationLibraryForContent(nullptr);
    game::AudioManager::UseLibrary(nullptr);
    sw::Physics::ResetSettings();
    game::PlayerPrefs::SetStore(nullptr);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}

void ShippedGame::Boot(const std::string& levelId) {
    const fs::path dir = ContentDir();
    game::RegisterGameTypes();
    ASSERT_TRUE(sw::LoadPhysicsSettings((dir / "physics.json").string()));
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });
    Libraries& libs = Shared();
    sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::AudioClip)), "sounds",
                                          [&libs](std::string_view id) -> sw::Object* {
                                              return const_cast<sw::AudioClip*>(libs.sounds.Find(id));
                                          });
    game::UseAnimationLibraryForContent(&libs.animations);
    libs.palette.Install();
    sw::UiSprites::LoadRecipes((dir / "ui" / "sprites.json").string());

    input = world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::UiSystem>(world());
    world().AddSystem<sw::PhysicsSystem>();
    world().AddSystem<sw::TweenSystem>();
    world().AddSystem<sw::AnimationSystem>();
    sw::AudioSystem::Settings audio;
    audio.useDevice = false;
    auto* mixer = world().AddSystem<sw::AudioSystem>(audio);
    mixer->ApplyMixerDefaults(libs.sounds.mixerVolumesDb());
    mixer->UseLibrary(&libs.sounds);
    game::AudioManager::UseLibrary(&libs.sounds);
    world().AddSystem<sw::ServicesSystem>();
    std::string error;
    ASSERT_TRUE(game::InstallServices(world(), {dataDir, "other", false}, &error)) << error;

    content = std::make_unique<sw::ContentDb>(world());
    content->LoadDirectory(dir);
    for (const auto& e : content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
    content->report().Clear();
    ASSERT_FALSE(content->LoadScene("scenes/game").empty());
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Switching to state: Menu"); }, 10.0));
    // The loading cover closes once the services are up.
    ASSERT_TRUE(StepUntil([&] { sw::GameObject* c = Find("Dialogs/LoadingCover"); return !c || !c->activeInHierarchy(); },
                          10.0));
    if (!levelId.empty()) StartFromMenu(levelId);
}

void ShippedGame::StartFromMenu(const std::string& levelId) {
    const game::LevelAsset* level = content->Asset<game::LevelAsset>(levelId);
    ASSERT_NE(level, nullptr) << levelId;
    ASSERT_EQ(State(), game::GameState::Menu);
    // As a tile of the level list does: build the level, focus the player.
    Levels()->StartLevel(level);
    Match()->ActivatePlayButton();
    Match()->FocusCharacter();
    Match()->ChangeState(game::GameState::Menu);
    Step(2);
}

game::GameController* ShippedGame::Match() const {
    return game::GameController::Instance();
}
game::LevelManager* ShippedGame::Levels() const {
    return game::LevelManager::Instance();
}
game::ScoreManager* ShippedGame::Score() const {
    return game::ScoreManager::INSTANCE();
}
game::GameState ShippedGame::State() const {
    return game::GameController::CurrentState;
}

sw::GameObject* ShippedGame::Find(const std::string& path) const {
    return world_->Find(path);
}

bool ShippedGame::Click(const std::string& path) {
    sw::GameObject* go = Find(path);
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<sw::RectTransform>();
    if (!rt) return false;
    sw::Vector2 c[4];
    rt->GetScreenCorners(c);
    const sw::Vector2 centre = (c[0] + c[2]) * 0.5f;
    sw::UiSystem* ui = world().GetSystem<sw::UiSystem>();
    sw::GameObject* hit = ui ? ui->Raycast(centre) : nullptr;
    bool onTop = false;
    for (sw::Transform* t = hit ? hit->transform() : nullptr; t && !onTop; t = t->parent())
        onTop = t->gameObject() == go;
    if (!onTop) return false;
    input->SetPointer(true, centre);
    Step(2);
    input->SetPointer(false, centre);
    Step(2);
    return true;
}

void ShippedGame::Tap(sw::Vector2 at) {
    input->SetPointerViewport(true, at);
    Step(1);
    input->SetPointerViewport(false, at);
    Step(1);
}

void ShippedGame::Play(std::vector<sw::PointerKey> keys) {
    input->PlayTimeline(sw::PointerTimeline(std::move(keys)));
    Step(1);
    while (input->timelinePlaying()) Step(1);
}

bool ShippedGame::StepUntilState(game::GameState s, double maxSeconds) {
    return StepUntil([&] { return State() == s; }, maxSeconds);
}

int ShippedGame::SavedStars(const std::string& levelId) const {
    const std::string json = store.GetString(levelId, "");
    const auto at = json.find("\"Stars\":");
    return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + 8);
}

}  // namespace shipped
