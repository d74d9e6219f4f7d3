// The game as it ships, headless and in this process: the content folder, the
// game scene with every manager, panel and dialog, the local service
// stand-ins and a fresh save per test. A test plays it the way a person does,
// through the pointer (scripted timelines, or a click on a button's centre),
// and reads the scene to check what the player would see.
//
//   Boot();                                     // the menu of a first start
//   ASSERT_TRUE(Click("UI/Title/PlayButton"));
//   ASSERT_TRUE(StepUntilState(game::GameState::Prepare));
//   Play({{0.1, true, {0.5f, 0.3f}}, {0.2, false, {0.5f, 0.3f}}});  // a tap throws
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/content_db.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/shared/game_state.h"
#include "tests/support/test_world.h"

namespace game {
class GameController;
class LevelAsset;
class LevelManager;
class ScoreManager;
}  // namespace game

namespace shipped {

class ShippedGame : public sw::testing::TestWorld {
protected:
    ShippedGame();
    ~ShippedGame() override;

    // Loads the content and the game scene, finishes the services' start-up
    // and steps until the menu shows. `levelId` (optional) is started first,
    // the way the level list does.
    void Boot(const std::string& levelId = "");

    game::GameController* Match() const;
    game::LevelManager* Levels() const;
    game::ScoreManager* Score() const;
    game::GameState State() const;
    sw::GameObject* Find(const std::string& path) const;

    // A press and release on the centre of the UI object at `path`; false
    // when it is not on screen or something else lies on top of it.
    bool Click(const std::string& path);
    // A press, one frame, a release, one frame (viewport units).
    void Tap(sw::Vector2 at = {0.5f, 0.3f});
    // A scripted pointer timeline (times in real seconds from now), played to its end.
    void Play(std::vector<sw::PointerKey> keys);
    bool StepUntilState(game::GameState s, double maxSeconds = 15.0);
    // Starts `levelId` from the menu as the level list does, then PLAY.
    void StartFromMenu(const std::string& levelId);

    // The level's saved stars, from the store itself.
    int SavedStars(const std::string& levelId) const;

    sw::InputSystem* input = nullptr;
    std::unique_ptr<sw::ContentDb> content;
    sw::MemoryPrefStore store;
    std::filesystem::path dataDir;
};

}  // namespace shipped
