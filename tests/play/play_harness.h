// Plays levels headless: a world with input, physics and tweens, the real
// managers (equipment, stats, level catalogue, score, profile, match, camera,
// input) loaded from content JSON, the authored weapon templates and the test
// level template, and the stand-ins of tests/play/stand_ins.h for the pieces
// other subsystems provide. Pointer input goes through the input system's
// injection API, either a key at a time or as a scripted timeline:
//
//   StartGame(GameOptions::Level("two_in_line"));
//   ASSERT_TRUE(StepUntilState(GameState::Prepare));
//   Tap({0.5f, 0.3f});                       // the release launches
//   Play({{0.3, true, {0.5f, 0.5f}}, {0.6, true, {0.9f, 0.5f}}, {0.7, false, {0.9f, 0.5f}}});
//
// Test levels are variants of content/templates/test_level written in
// tests/play/levels/*.json; each adds stand-in targets and its target list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content_db.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/progress/score.h"
#include "game/shared/game_state.h"
#include "tests/play/stand_ins.h"
#include "tests/support/test_world.h"

namespace sw {
class Camera;
}

namespace game {
class CameraHandler;
class FlyingObject;
class GameController;
class InputManagerTest;
class ScoreManager;
}  // namespace game

namespace play {

struct GameOptions {
    std::string level = "tests/levels/one_target";
    std::string weapon = "weapons/axe";
    bool skippablePreview = false;
    bool startInPlayMode = true;
    int weaponStatBonus = 0;  // the worn weapon's flying-speed stat
    std::vector<int> levelsToShowDragInfo;
    // Further levels of the one test arena, after `level` (artificial index 1, 2, ...).
    std::vector<std::string> moreLevels;
    // A special (boss) level outside the arena, asset id "test_special".
    std::string specialLevel;
    // The score meter's three marks for every test level.
    std::string starThresholds = "[100, 200, 300]";

    // GameOptions::Level("two_in_line").Skippable().SpeedStat(50)
    static GameOptions Level(const std::string& name) {
        GameOptions o;
        o.level = "tests/levels/" + name;
        return o;
    }
    GameOptions& Skippable(bool v = true) {
        skippablePreview = v;
        return *this;
    }
    GameOptions& Weapon(const std::string& name) {
        weapon = "weapons/" + name;
        return *this;
    }
    GameOptions& SpeedStat(int stat) {
        weaponStatBonus = stat;
        return *this;
    }
    GameOptions& StartInMenu() {
        startInPlayMode = false;
        return *this;
    }
    GameOptions& Then(const std::string& name) {
        moreLevels.push_back("tests/levels/" + name);
        return *this;
    }
    GameOptions& Stars(int one, int two, int three) {
        starThresholds = "[" + std::to_string(one) + ", " + std::to_string(two) + ", " + std::to_string(three) + "]";
        return *this;
    }
    GameOptions& Special(const std::string& name) {
        specialLevel = "tests/levels/" + name;
        return *this;
    }
};

// The content folder (SW_CONTENT_DIR when set, else ./content).
std::string ContentDir();
// Lets content name the palette's materials ("wood", "metal"); the weapons do.
void InstallPalette();

class PlayHarness : public sw::testing::TestWorld {
protected:
    PlayHarness();
    ~PlayHarness() override;

    // Builds the game, completes consent start-up and runs the first frame.
    void StartGame(const GameOptions& options = {});
    // A fresh world, store and log for the next case of a table.
    void RestartWorld();

    game::GameController* Match() const;
    game::FlyingObject* Weapon() const;
    game::CameraHandler* CameraDirector() const;
    game::ScoreManager* Score() const;
    sw::Camera* MainCamera() const;
    StandInCharacter* Character(const std::string& name) const;
    game::GameState State() const;

    // ---- pointer (viewport units), applied from the next frame ----
    void Press(sw::Vector2 at);
    void MoveTo(sw::Vector2 at);  // while pressed
    void Release();
    // Press, one frame, release, one frame.
    void Tap(sw::Vector2 at = {0.5f, 0.5f});
    // A scripted timeline (times in real seconds from now); steps until it ended.
    void Play(std::vector<sw::PointerKey> keys);
    // The same from script text: {"pointer": [{"t": 0.5, "down": true, "x": 0.5, "y": 0.3}, ...]}.
    void PlayScript(const std::string& json);

    bool StepUntilState(game::GameState s, double maxSeconds = 15.0);
    // Prepare, then a tap: the release launches.
    void LaunchByTap();
    // A drag that turns the flying weapon (about its vertical axis) to head for
    // `target` from where it is now; the pointer is released at the end.
    void SteerAt(const sw::Vector3& target);
    // The world position of a level object ("Enemy3/Body").
    sw::Vector3 LevelPoint(const std::string& path) const;

    // Every kill-combo entry the match queued, in order.
    std::vector<game::Score> scoreEntries;

    sw::InputSystem* input = nullptr;
    std::unique_ptr<sw::ContentDb> content;
    RecordingSounds sounds;
    RecordingResultScreen* results = nullptr;
    RecordingMissMarkers* misses = nullptr;
    RecordingIndicators* indicators = nullptr;
    RecordingEffects* effects = nullptr;

private:
    void TearDownGame();
    void WatchWeapon();
    sw::Ref<game::FlyingObject> watched_;
    void AddContentFile(const std::string& relPath, const std::string& diskPath);
    sw::MemoryPrefStore store_;
};

}  // namespace play
