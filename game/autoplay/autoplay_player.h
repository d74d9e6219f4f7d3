// The autoplay player (`steelwind --autoplay`): plays the game through the
// same pointer a person uses. In the menu it clicks the play button; while
// the weapon waits it taps to launch; in flight it presses and drags to turn
// the weapon at the nearest living enemy (friendlies are never chosen, and a
// path that passes close to one is bent away); on a result it clicks the
// panel's button. Every level result is kept for the run report.
//
// It only presses what a person could press: a button whose centre is on
// screen and whose area is the topmost UI under that point (a button on a
// hidden, scaled-away or covered panel is left alone). It answers the consent
// dialog by accepting, claims every equipment offer (watching the rewarded
// video to its reward and closing it) and declines boss levels (see
// bossOffersToAccept), so a run of N results gets through the campaign.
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

    struct OfferTally {
        int shown = 0;
        int accepted = 0;  // equipment claimed, or boss level accepted
        int declined = 0;
    };
    const OfferTally& offers() const { return offers_; }
    // Boss offers accepted before the player declines the rest. None by
    // default: a lost boss level is retried until it is won, and the bot wins
    // few of them, so each accepted one costs several results of a run.
    int bossOffersToAccept = 0;

    // Whether `go` is a control a person could press now (on screen, with
    // area, and the topmost UI under its centre), and the screen point.
    bool Reachable(sw::GameObject* go, sw::Vector2& centre) const;

private:
    void OnResult(bool win, int stars);
    // A pointer click on a UI object's centre: down this frame, up a few later.
    // Refused (false) when a person could not press it now.
    bool ClickObject(sw::GameObject* go);
    // The rewarded video, offers and consent: true when a click was made.
    bool AnswerDialogs();
    void OnOfferShown(int type);
    void Steer();

    sw::World& world_;
    sw::InputSystem* input_ = nullptr;
    std::vector<LevelResult> results_;
    int lastState_ = -1;
    int stateFrames_ = 0;   // frames spent in the current phase
    int releaseIn_ = -1;    // frames until a click's release
    bool steering_ = false;
    int cooldown_ = 0;  // frames after letting go before steering again
    int hintFrames_ = 0;  // frames the steering hint has been up
    sw::Vector2 pressAt_{0.5f, 0.5f};
    sw::Vector2 drag_{0.0f, 0.0f};
    int subscription_ = 0;
    bool resultPending_ = false;
    int resultFrames_ = 0;

    OfferTally offers_;
    int offerType_ = 0;      // RVOfferType of the offer open now, 0 when none
    int offerFrames_ = 0;    // frames the open offer has been looked at
    int acceptClicks_ = 0;   // accept presses on the open offer
    int bossAccepted_ = 0;
    int videoFrames_ = 0;    // frames the rewarded video has shown its reward
    sw::EventToken offerSubscription_ = 0;
};

}  // namespace game
