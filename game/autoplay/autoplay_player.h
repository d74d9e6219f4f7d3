// The autoplay player (`steelwind --autoplay`): plays the game through the
// same pointer a person uses. In the menu it clicks the play button; while
// the weapon waits it taps to launch; in flight it presses and drags to turn
// the weapon at the nearest living enemy (friendlies are never chosen, and a
// path that passes close to one is bent away); on a result it clicks the
// panel's button. Every level result is kept for the run report.
//
//   auto* bot = world.AddSystem<game::AutoplayPlayer>();
//   hooks.shouldStop = [bot] { return bot->results().size() >= 25; };
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace sw {
class InputSystem;
class GameObject;
}  // namespace sw

namespace game {

class AutoplayPlayer final : public sw::WorldSystem {
public:
    struct LevelResult {
        std::string levelId;
        bool won = false;
        int stars = 0;
        int score = 0;
        int attempts = 0;
        int frame = 0;
    };

    explicit AutoplayPlayer(sw::World& world);
    ~AutoplayPlayer() override;

    void AfterUpdate(float dt, float unscaledDt) override;

    const std::vector<LevelResult>& results() const { return results_; }
    int wins() const;

private:
    void OnResult(bool win, int stars);
    // A pointer click on a UI object's centre: down this frame, up a few later.
    bool ClickObject(sw::GameObject* go);
    void Steer();

    sw::World& world_;
    sw::InputSystem* input_ = nullptr;
    std::vector<LevelResult> results_;
    int lastState_ = -1;
    int stateFrames_ = 0;   // frames spent in the current phase
    int releaseIn_ = -1;    // frames until a click's release
    bool steering_ = false;
    int cooldown_ = 0;  // frames after letting go before steering again
    sw::Vector2 pressAt_{0.5f, 0.5f};
    sw::Vector2 drag_{0.0f, 0.0f};
    int subscription_ = 0;
    bool resultPending_ = false;
    int resultFrames_ = 0;
};

}  // namespace game
