// The result panel of a level. The match calls State(win, stars) and then
// shows the panel. After a win it names the result by the stars shown, pops
// the stars in one after another, flies the result's coin total into the
// purse, pays the experience entries one by one onto the experience bar (with
// the level-ups as they happen), then shows the next button and moves the
// arena strip on. After a loss it shows the fail text and the retry and menu
// buttons; the purse and the experience are left alone.
//
// The panel pays nothing itself: the match credits a win's reward (and saves
// it with the result) before the panel opens; the panel shows it arriving
// through the profile's values on display, and closing it early shows the
// rest at once.
//
// Every result shown is announced on Shown when the panel opens, after the
// match's result step, so the score read then is the level's final score (the
// autoplay player and the run report listen).
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/shared/collaborators.h"

namespace game {

class LevelProgression;
class PlayerCharacter;

class ResultScreen : public sw::Component, public IResultScreen {
public:
    // win, stars shown.
    static inline sw::Event<bool, int> Shown;

    static constexpr float kStarInterval = 0.2f;
    static constexpr float kCoinFlightDelay = 1.4f;
    static constexpr float kCoinFlightSeconds = 0.7f;
    static constexpr float kExpDelay = 1.6f;
    static constexpr float kExpStep = 0.4f;

    sw::Color win{0.0f, 0.0f, 1.0f, 1.0f};
    sw::Color lose{1.0f, 0.0f, 0.0f, 1.0f};
    std::string failText = "Worthless!";
    std::string _threeStars = "Awesome!";
    std::string _twoStars = "Great!";
    std::string _oneStar = "Good!";
    std::vector<sw::Ref<sw::Animation>> stars;  // one per star place
    sw::Ref<sw::RectTransform> _restartButton;
    sw::Ref<sw::RectTransform> _menuButton;
    sw::Ref<sw::RectTransform> _nextButton;
    sw::Ref<sw::RectTransform> _crossedSwords;
    sw::Ref<sw::RectTransform> _expMeter;  // its anchored x shows the experience; full = its own width
    sw::Ref<sw::Image> _bgFade;
    sw::Ref<sw::Text> _resultText;
    sw::Ref<sw::Text> _levelNumber;
    sw::Ref<sw::RectTransform> _scoreTextHolder;
    sw::Ref<sw::RectTransform> _floatingTextTemplate;  // on an object template, with a Text
    sw::Ref<sw::RectTransform> _levelCoinsAward;
    sw::Ref<sw::Text> _levelCoinsAwardText;
    sw::Ref<sw::RectTransform> _playerCoinHolder;
    std::string _xpAudioStart;
    std::string _xpAudioEnd;
    sw::Ref<LevelProgression> _levelProgression;
    bool isWinState = false;
    int starsResultCount = 0;
    int _levelCoinsGained = 0;

    // The button that leads on from the result shown once it has grown in:
    // next after a win, retry after a loss. Empty until then.
    sw::Ref<sw::GameObject> _continueButton;

    void State(bool win, int stars) override;
    std::string SuccessText(int result) const;
    // Sums the coin list into _levelCoinsGained and empties it.
    void SetCoins();
    sw::Routine AwardCoins();
    sw::Routine DistributeExp();
    sw::Routine PlayAnimationDelayed(sw::Animation* anim, float delay);
    // After each paid entry: the level number pops and the bar is set to the
    // experience on display (which corrects it after a wrap).
    void OnLevelUp();

    // Experience entries paid in the current pay-out, and whether the coins arrived.
    int ExpEntriesPaid() const { return expPaid_; }
    bool CoinsPaid() const { return !coinsPending_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void PayCoins();
    void ShowLevel(const PlayerCharacter& player);
    void SpawnFloatingText(const std::string& text);
    void Grow(sw::RectTransform* rt, float delay, sw::GameObject* leadsOn = nullptr);
    float MeterWidth() const;

    bool showPending_ = false;
    bool coinsPending_ = false;
    bool expPending_ = false;
    int expPaid_ = 0;
};

// "ResultScreen" (its buttons call the match's operations, registered with the match's types).
void RegisterResultScreenTypes();

}  // namespace game
