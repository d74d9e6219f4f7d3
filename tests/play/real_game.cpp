#include "tests/play/real_game.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "engine/physics/physics.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/shared/collaborators.h"
#include "game/shared/player_prefs.h"

namespace play {

namespace fs = std::filesystem;

RealGame::RealGame() {
    static int runs = 0;
    dataDir = fs::temp_directory_path() /
              ("sw_real_game_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    game::PlayerPrefs::SetStore(&store_);
    sw::Random::InitState(1);
}

RealGame::~RealGame() {
    // A failing test shows what the game logged (SW_PLAY_LOG=1 shows it always).
    if (HasFailure() || std::getenv("SW_PLAY_LOG"))
        for (const std::string& line : log.AllTexts()) std::cerr << "  log: " << line << "\n";
    TearDownGame();
    world_.reset();
    game::PlayerPrefs::SetStore(nullptr);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}

void RealGame::TearDownGame() {
    if (booted_) steelwind::UnloadGame(world(), run);
    booted_ = false;
    game::LevelEvents::ClearAll();
    game::LevelManager::LevelSceneCreated.Clear();
    game::ConsentStartup::OnInitialized().Clear();
    sw::Physics::ResetSettings();
}

void RealGame::Restart() {
    TearDownGame();
    world_ = std::make_unique<sw::World>();
    log.Clear();
}

void RealGame::Boot(bool toMenu) {
    input = world().AddSystem<sw::InputSystem>();
    steelwind::GameSystems systems;
    systems.headless = true;
    systems.visibility = true;
    systems.dataDir = dataDir;
    systems.region = "other";
    audio = steelwind::AddGameSystems(world(), systems);
    if (!wavOut.empty()) {
        ASSERT_TRUE(audio->SetWavOutput(wavOut.string()));
    }
    ASSERT_EQ(steelwind::LoadGame(world(), run, sw::SoundLoading::Now), 0);
    booted_ = true;
    for (const auto& e : run.content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
    if (toMenu) {
        // The match starts once consent start-up is done (Menu is also the state before it).
        bool started = false;
        const sw::EventToken token = game::ConsentStartup::OnInitialized().Subscribe([&] { started = true; });
        const bool menu = StepUntil([&] { return started && State() == game::GameState::Menu; });
        game::ConsentStartup::OnInitialized().Unsubscribe(token);
        ASSERT_TRUE(menu) << "the menu never showed";
    }
}

void RealGame::PlayLevel(const std::string& levelId) {
    const game::LevelAsset* asset = run.content->Asset<game::LevelAsset>(levelId);
    ASSERT_NE(asset, nullptr) << "no level " << levelId;
    game::LevelManager* levels = game::LevelManager::Instance();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(State(), game::GameState::Menu);
    levels->StartLevel(asset);
    Match()->PlayState();
    ASSERT_TRUE(StepUntilState(game::GameState::LevelPreview, 2.0));
    Step(10);
    Tap();  // skips the preview
    ASSERT_TRUE(StepUntilState(game::GameState::Prepare)) << "never reached Prepare in " << levelId;
}

game::GameController* RealGame::Match() const { return game::GameController::Instance(); }

game::GameLevel* RealGame::Level() const {
    game::GameController* gc = Match();
    return gc ? gc->CurrentLevel() : nullptr;
}

game::FlyingObject* RealGame::Weapon() const {
    game::GameController* gc = Match();
    return gc ? gc->CurrentFlyingObject() : nullptr;
}

game::GameState RealGame::State() const { return game::GameController::CurrentState; }

bool RealGame::StepUntilState(game::GameState s, double maxSeconds) {
    return StepUntil([&] { return State() == s; }, maxSeconds);
}

std::vector<sw::GameObject*> RealGame::LevelObjects(const std::string& prefix) const {
    std::vector<sw::GameObject*> found;
    game::GameLevel* level = Level();
    if (!level) return found;
    std::vector<sw::Transform*> open = {level->transform()};
    while (!open.empty()) {
        sw::Transform* t = open.back();
        open.pop_back();
        if (t->gameObject()->name().rfind(prefix, 0) == 0) found.push_back(t->gameObject());
        open.insert(open.end(), t->children().begin(), t->children().end());
    }
    return found;
}

void RealGame::Tap(sw::Vector2 at) {
    input->SetPointerViewport(true, at);
    Step(1);
    input->SetPointerViewport(false, at);
    Step(1);
}

void RealGame::Drag(sw::Vector2 from, sw::Vector2 to, double seconds) {
    input->PlayTimeline(sw::PointerTimeline({{0.0, true, from}, {seconds, true, to}, {seconds + 1.0 / 60.0, false, to}}));
    Step(1);
    while (input->timelinePlaying()) Step(1);
}

void RealGame::Launch() {
    ASSERT_EQ(State(), game::GameState::Prepare);
    Step(2);
    Tap();
    ASSERT_EQ(State(), game::GameState::Flying) << "the tap did not launch";
}

}  // namespace play
