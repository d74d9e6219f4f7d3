// The autoplay player (`steelwind --autoplay`): plays the game through the
// same pointer a person uses. In the menu it clicks the play button; while
// the weapon waits it taps to launch; in flight it plans one path through the
// living enemies (the order with the shortest, straightest flight that keeps
// clear of friendlies, hostages and the player's own character) and presses
// and drags to turn the weapon from one to the next; on a result it clicks
// the panel's button. Every level result is kept for the run report.
//
// It only presses what a person could press: a button whose centre is on
// screen and whose area is the topmost UI under that point (a button on a
// hidden, scaled-away or covered panel is left alone). It answers the consent
// dialog by accepting, claims every equipment offer (watching the rewarded
// video to its reward and closing it) and accepts boss levels (see
// bossOffersToAccept). A boss level lost twice in a row is left: the bot
// takes the menu instead of retrying and picks the campaign level it came
// from in the level list, so a run of N results gets through the campaign.
//
//   auto* bot = world.AddSystem<game::AutoplayPlayer>();
//   hooks.shouldStop = [bot] { return bot->results().size() >= 25; };
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace sw {
class InputSystem;
class GameObject;
}  // namespace sw

namespace game {

class TargetCharacterBase;
class TargetZoneBase;
class GameLevel;
class RewardedVideoOverlay;

class AutoplayPlayer final : public sw::WorldSystem {
public:
    struct LevelResult {
        std::string levelId;
        bool won = false;
        int stars = 0;
        int score = 0;
        int attempts = 0;      // attempts spent (misses) of the level's allowance
        int attemptsLeft = 0;  // what was left when the result came
        int frame = 0;
    };

    // `seed` varies how long the bot waits before each throw, as a person
    // would: moving targets then stand elsewhere when the weapon comes.
    explicit AutoplayPlayer(sw::World& world, uint64_t seed = 1);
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
    int bossOffersAccepted() const { return bossAccepted_; }
    // Boss offers accepted before the player declines the rest (all by default).
    int bossOffersToAccept = 1 << 30;
    // Tries on a boss level before the bot leaves it for the campaign.
    static constexpr int kBossTries = 2;

    // What the bot presses on a result panel.
    enum class ResultAnswer { Continue, Menu };
    // Continue (next, or retry after a loss) unless a boss level has been lost
    // `lossesInARow` times and the tries are spent.
    static ResultAnswer AnswerResult(bool won, bool specialLevel, int lossesInARow);

    // The order in which to fly through `enemies` from `from` heading along
    // `heading`: the shortest flight with the fewest sharp turns whose legs
    // keep clear of every point in `avoid`. Writes indices into `order` (as
    // many as fit, the nearest enemies first when there are more) and
    // returns how many were written.
    static constexpr int kMaxPlanned = 7;
    static int PlanPath(const sw::Vector3& from, const sw::Vector3& heading, std::span<const sw::Vector3> enemies,
                        std::span<const sw::Vector3> avoid, std::span<int> order);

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
    // The level's enemies, their zones and the characters to keep clear of,
    // gathered once per level.
    void GatherLevel(GameLevel* level);
    // Where to aim at `enemy` flying from `from`.
    sw::Vector3 AimPoint(int enemy, const sw::Vector3& from) const;
    void Replan(const sw::Vector3& from, const sw::Vector3& heading);
    // Refreshes the dialog buttons looked for (they change rarely).
    void ScanButtons();
    bool ReturnToCampaign();

    sw::World& world_;
    sw::InputSystem* input_ = nullptr;
    std::vector<LevelResult> results_;
    int lastState_ = -1;
    int stateFrames_ = 0;   // frames spent in the current phase
    sw::Rng rng_;
    int launchAfter_ = 0;   // frames the waiting weapon is looked at before the tap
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

    // Cached look-ups, so a frame costs no scene search.
    struct Enemy {
        sw::Ref<TargetCharacterBase> who;
        int zoneBegin = 0;
        int zoneEnd = 0;
        int head = -1;   // zones to aim at past a carried shield, -1 for none
        int chest = -1;
        sw::Ref<sw::Transform> shield;  // the carried shield, empty for none
    };
    sw::Ref<GameLevel> level_;
    size_t levelTargets_ = 0;
    std::vector<Enemy> enemies_;
    std::vector<sw::Ref<TargetZoneBase>> zones_;
    std::vector<sw::Ref<TargetCharacterBase>> avoid_;
    std::vector<sw::Vector3> avoidAt_;    // this frame's positions of avoid_
    std::vector<sw::Vector3> enemyAt_;    // aim points of the planned-for enemies
    std::vector<int> enemyIndex_;         // their indices into enemies_
    std::array<int, kMaxPlanned> plan_{};
    int planSize_ = 0;
    int planAlive_ = -1;  // living enemies when the plan was made

    struct Buttons {
        sw::Ref<sw::GameObject> consent, claim, equipmentAccept, equipmentDecline, bossAccept, bossDecline, levels;
    } buttons_;
    int buttonsScannedAt_ = -1000000;
    sw::Ref<RewardedVideoOverlay> video_;
    int videoLookedAt_ = -1000000;

    int bossLosses_ = 0;           // boss-level losses in a row
    bool toCampaign_ = false;      // left a boss level: pick the campaign level in the menu
    int toCampaignFrames_ = 0;
};

}  // namespace game
