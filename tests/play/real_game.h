// Plays the shipped game headless in this process: the executable's systems
// and services (app/game_setup.h), every content file as it is and the game
// scene, with the renderer's visibility pass (no GPU) so off-screen clean-up
// runs as in a window. Nothing is added to the scene or its stages; the only
// stand-ins are the outside services' own (ad network, analytics, ...).
//
//   Boot();                               // consent done, the menu shows
//   PlayLevel("training_1");              // as the level list starts it; steps to Prepare
//   Tap();                                // the release launches
//   Drag({0.5f, 0.3f}, {0.1f, 0.5f}, 0.3);  // steer: press, move over 0.3 s, release
#pragma once

#include <filesystem>
#include <string>

#include "app/game_setup.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/shared/game_state.h"
#include "tests/support/test_world.h"

namespace game {
class FlyingObject;
class GameController;
class GameLevel;
}  // namespace game

namespace play {

class RealGame : public sw::testing::TestWorld {
protected:
    RealGame();
    ~RealGame() override;

    // Builds the game as `steelwind --headless` does and steps until the menu
    // (or, with toMenu false, no frame at all).
    void Boot(bool toMenu = true);
    // Another launch: a fresh world (the saves stay), to Boot again.
    void Restart();
    // Starts the level with this id the way the level list does and steps
    // through its preview (skipped by a tap) to Prepare.
    void PlayLevel(const std::string& levelId);

    game::GameController* Match() const;
    game::GameLevel* Level() const;
    game::FlyingObject* Weapon() const;
    game::GameState State() const;
    bool StepUntilState(game::GameState s, double maxSeconds = 15.0);
    // Every object of the current level whose name starts with `prefix`
    // (anywhere below the stage root), e.g. "Vase".
    std::vector<sw::GameObject*> LevelObjects(const std::string& prefix) const;

    // ---- pointer (viewport units) ----
    void Tap(sw::Vector2 at = {0.5f, 0.3f});
    // Press at `from`, move straight to `to` over `seconds` of real time, release.
    void Drag(sw::Vector2 from, sw::Vector2 to, double seconds);
    // Prepare, then a tap: the release launches.
    void Launch();

    sw::InputSystem* input = nullptr;
    sw::AudioSystem* audio = nullptr;
    // Set before Boot: the mix is also written there (and mixed at all, headless).
    std::filesystem::path wavOut;
    steelwind::GameRun run;
    std::filesystem::path dataDir;

private:
    void TearDownGame();
    sw::MemoryPrefStore store_;
    bool booted_ = false;
};

}  // namespace play
