#include "game/progress/result_screen.h"

#include <algorithm>

#include <glm/matrix.hpp>

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_manager.h"
#include "game/progress/level_progression.h"
#include "game/progress/one_shot_sounds.h"
#include "game/progress/player_character.h"
#include "game/progress/score_manager.h"

namespace game {
namespace {

sw::Vector2 CanvasCentre(const sw::RectTransform* rt) {
    sw::Vector2 c[4];
    rt->GetCanvasCorners(c);
    // Corners 0 and 2 are opposite each other, so their average is the middle: (0, 0) and (100,
    // 40) give (50, 20).
    return (c[0] + c[2]) * 0.5f;
}

// The anchored position that puts a centre-anchored, centre-pivoted child of
// `parent` on a point of the canvas.
sw::Vector2 ChildPositionAt(const sw::RectTransform* parent, sw::Vector2 canvasPoint) {
    const sw::Vector2 local = sw::TransformPoint2D(glm::inverse(parent->localToCanvas()), canvasPoint);
    // A centre-anchored child measures its position from the middle of the parent's rectangle, not
    // from the parent's pivot. With that middle at (0, 50), the local point (30, 70) becomes (30,
    // 20).
    return local - parent->rect().center();
}

// Null is skipped, so parts left unassigned in the content can be passed straight in.
void SetScale(const sw::Component* c, float s) {
    if (c) c->transform()->set_localScale(sw::Vector3(s));
}

bool IsSpecialCurrentLevel() {
    const LevelManager* lm = LevelManager::Instance();
    const LevelAsset* level = lm ? lm->GetCurrentLevelAsset() : nullptr;
    return level && level->IsSpecialLevel();
}

}  // namespace

// The strings are the keys of the authored data, so renaming one disconnects the values saved
// under it. The result itself is not listed, since State supplies it at run time.
void ResultScreen::Reflect(sw::Reflector& r) {
    r("win", win);
    r("lose", lose);
    r("failText", failText);
    r("_threeStars", _threeStars);
    r("_twoStars", _twoStars);
    r("_oneStar", _oneStar);
    r("stars", stars);
    r("_restartButton", _restartButton);
    r("_menuButton", _menuButton);
    r("_nextButton", _nextButton);
    r("_crossedSwords", _crossedSwords);
    r("_expMeter", _expMeter);
    r("_bgFade", _bgFade);
    r("_resultText", _resultText);
    r("_levelNumber", _levelNumber);
    r("_scoreTextHolder", _scoreTextHolder);
    r("_floatingTextTemplate", _floatingTextTemplate);
    r("_levelCoinsAward", _levelCoinsAward);
    r("_levelCoinsAwardText", _levelCoinsAwardText);
    r("_playerCoinHolder", _playerCoinHolder);
    r("_xpAudioStart", _xpAudioStart);
    r("_xpAudioEnd", _xpAudioEnd);
    r("_levelProgression", _levelProgression);
}

// Call this before the panel is enabled, because OnEnable reads these values. The flag lets Shown
// be raised once per call; enabling the panel again without a new result raises nothing.
void ResultScreen::State(bool winState, int starCount) {
    isWinState = winState;
    starsResultCount = starCount;
    showPending_ = true;
}

std::string ResultScreen::SuccessText(int result) const {
    switch (result) {
        case 1: return _oneStar;
        case 2: return _twoStars;
        case 3: return _threeStars;
        default: return "You shouldn't be seeing this text!";
    }
}

// ---------------------------------------------------------------- lifecycle

void ResultScreen::Start() {
    if (PlayerCharacter* player = PlayerCharacter::INSTANCE()) {
        player->lvlUp.Subscribe(this, &ResultScreen::OnLevelUp);
        subscribed_ = player;
    }
}

void ResultScreen::OnDestroy() {
    if (PlayerCharacter* player = subscribed_.Get()) player->lvlUp.Unsubscribe(this, &ResultScreen::OnLevelUp);
    subscribed_.Reset();
    // Position tweens are targeted at the RectTransform and scale tweens at the plain transform,
    // hence two kills for each part.
    for (const sw::RectTransform* rt : {_nextButton.Get(), _restartButton.Get(), _menuButton.Get(), _expMeter.Get(),
                                        _playerCoinHolder.Get()})
        if (rt) {
            sw::Tweens::Kill(rt);
            sw::Tweens::Kill(rt->transform());
        }
    if (const sw::Text* level = _levelNumber.Get()) sw::Tweens::Kill(level->transform());
}

void ResultScreen::OnEnable() {
    _continueButton.Reset();
    expPaid_ = 0;
    coinsPending_ = false;
    expPending_ = false;

    // Every star holds its first frame; the ones won pop in 0.2 s apart.
    for (const auto& ref : stars)
        if (sw::Animation* anim = ref.Get()) {
            // Speed 0 with time 0 lets Play show the first frame without advancing.
            // PlayAnimationDelayed later sets the speed to 1 for the stars that were won.
            for (sw::AnimationState& s : anim->states()) {
                s.time = 0.0f;
                s.speed = 0.0f;
            }
            anim->Play();
        }
    // A result with more stars than the panel has slots must not index past the list.
    const int shown = std::min(starsResultCount, static_cast<int>(stars.size()));
    for (int j = 0; j < shown; ++j)
        StartCoroutine(PlayAnimationDelayed(stars[static_cast<size_t>(j)].Get(), kStarInterval * static_cast<float>(j)));

    for (const sw::RectTransform* rt : {_restartButton.Get(), _menuButton.Get(), _nextButton.Get(), _crossedSwords.Get()})
        SetScale(rt, 0.0f);
    // The coin badge shows once the coins fly (never after a loss).
    SetScale(_levelCoinsAward.Get(), 0.0f);

    if (isWinState) {
        if (sw::Text* t = _resultText.Get()) t->text = SuccessText(starsResultCount);
        if (sw::Image* bg = _bgFade.Get()) bg->color = win;
        // Has to come before AwardCoins starts, since it fills the amount that PayCoins hands
        // over.
        SetCoins();
        coinsPending_ = true;
        expPending_ = true;
        StartCoroutine(AwardCoins());
        StartCoroutine(DistributeExp());
        if (LevelProgression* strip = _levelProgression.Get()) strip->gameObject()->SetActive(true);
    } else {
        if (sw::Text* t = _resultText.Get()) t->text = failText;
        if (sw::Image* bg = _bgFade.Get()) bg->color = lose;
        // The delays bring in the swords, then restart, then the menu button. Restart is the one
        // that becomes the continue button after a loss.
        Grow(_crossedSwords.Get(), 0.2f);
        Grow(_restartButton.Get(), 0.8f, _restartButton ? _restartButton->gameObject() : nullptr);
        Grow(_menuButton.Get(), 1.4f);
    }

    // Raised last, so listeners find the panel already set up.
    if (showPending_) {
        showPending_ = false;
        Shown.Raise(isWinState, starsResultCount);
    }
}

// The panel closing before the pay-out ended (the match left the results)
// must not lose what the player won: the rest is paid at once.
void ResultScreen::OnDisable() {
    // A panel being destroyed settles nothing; this is for one that is merely hidden.
    if (gameObject()->isBeingDestroyed()) return;
    if (coinsPending_) PayCoins();
    if (expPending_) {
        expPending_ = false;
        ScoreManager* score = ScoreManager::INSTANCE();
        PlayerCharacter* player = PlayerCharacter::INSTANCE();
        if (score && player) {
            // A copy, because RecieveExp raises events whose handlers could touch the queue during
            // the loop.
            const std::vector<Score> entries = score->ExpQueue();
            // Starts after the entries DistributeExp has already paid: with three entries and
            // expPaid_ at 1, the second and third are paid here.
            for (size_t i = static_cast<size_t>(expPaid_); i < entries.size(); ++i) player->RecieveExp(entries[i].value);
            score->ClearExpQueue();
        }
    }
}

// Pops a part in after the delay. When leadsOn is given, it becomes the continue button only once
// fully grown, so the player cannot continue through a button that is not yet showing. The refs
// guard against the panel or button disappearing during the tween.
void ResultScreen::Grow(sw::RectTransform* rt, float delay, sw::GameObject* leadsOn) {
    if (!rt) return;
    sw::Ref<ResultScreen> self(this);
    sw::Ref<sw::GameObject> button(leadsOn);
    sw::Tween grow = sw::DOScale(rt->transform(), 1.0f, 0.2f).SetEase(sw::Ease::OutBack).SetDelay(delay);
    if (!leadsOn) return;
    // Without a running tween OnComplete would not fire, so the button is handed over directly.
    if (!grow.IsActive()) {
        _continueButton = button;
        return;
    }
    grow.OnComplete([self, button] {
        if (ResultScreen* screen = self.Get()) screen->_continueButton = button;
    });
}

// ---------------------------------------------------------------- stars

sw::Routine ResultScreen::PlayAnimationDelayed(sw::Animation* anim, float delay) {
    // The star may be destroyed during the wait, so it is looked up again through a ref
    // afterwards.
    sw::Ref<sw::Animation> alive(anim);
    co_await sw::WaitSeconds(delay);
    if (sw::Animation* a = alive.Get()) {
        for (sw::AnimationState& s : a->states()) s.speed = 1.0f;
        a->Play();
    }
}

// ---------------------------------------------------------------- coins

void ResultScreen::SetCoins() {
    _levelCoinsGained = 0;
    if (ScoreManager* score = ScoreManager::INSTANCE()) {
        for (const Score& s : score->CoinAwards()) _levelCoinsGained += s.value;
        // Emptied once summed, so showing the panel again does not award the same coins twice.
        score->CoinAwards().clear();
    }
    if (sw::Text* t = _levelCoinsAwardText.Get()) t->text = "+" + std::to_string(_levelCoinsGained);
}

void ResultScreen::PayCoins() {
    if (!coinsPending_) return;
    // Cleared before paying, because the flight's end, the fallbacks in AwardCoins and OnDisable
    // can all arrive here and only the first may pay.
    coinsPending_ = false;
    if (PlayerCharacter* player = PlayerCharacter::INSTANCE()) player->ReceiveCoins(_levelCoinsGained);
}

sw::Routine ResultScreen::AwardCoins() {
    co_await sw::WaitSeconds(kCoinFlightDelay);
    sw::RectTransform* badge = _levelCoinsAward.Get();
    sw::RectTransform* panel = GetComponent<sw::RectTransform>();
    const sw::RectTransform* purse = _playerCoinHolder.Get();
    // The flight is only decoration; if any part of it is missing, the coins are still paid.
    if (!badge || !panel || !purse) {
        PayCoins();
        co_return;
    }
    SetScale(badge, 1.0f);
    sw::GameObject* copy = world().Instantiate(badge->gameObject(), transform());
    sw::RectTransform* flying = copy ? copy->GetComponent<sw::RectTransform>() : nullptr;
    sw::Tween move;
    if (flying) {
        const sw::Rect size = badge->rect();
        // ChildPositionAt assumes a centred anchor and pivot. With both anchors at one point,
        // sizeDelta is the full size, so the copy matches the badge.
        flying->anchorMin = flying->anchorMax = flying->pivot = {0.5f, 0.5f};
        flying->sizeDelta = size.size();
        flying->anchoredPosition = ChildPositionAt(panel, CanvasCentre(badge));
        copy->transform()->set_localScale(sw::Vector3(1.5f));
        sw::Ref<ResultScreen> self(this);
        sw::Ref<sw::GameObject> alive(copy);
        move = sw::DOAnchorPos(flying, ChildPositionAt(panel, CanvasCentre(purse)), kCoinFlightSeconds)
                   .OnComplete([self, alive] {
                       if (ResultScreen* screen = self.Get()) screen->PayCoins();
                       if (sw::GameObject* g = alive.Get()) sw::Destroy(g);
                   });
        sw::DOScale(copy->transform(), 0.0f, kCoinFlightSeconds).SetEase(sw::Ease::InCirc);
    }
    // Covers both a copy without a RectTransform and a tween that did not start; in either case no
    // callback will pay or remove the copy.
    if (!move.IsActive()) {
        PayCoins();
        if (copy) sw::Destroy(copy);
    }
    sw::DOPunchScale(badge->transform(), sw::Vector3(0.5f), 0.5f, 10, 1.0f);
}

// ---------------------------------------------------------------- experience

float ResultScreen::MeterWidth() const {
    const sw::RectTransform* meter = _expMeter.Get();
    return meter ? meter->rect().width : 0.0f;
}

// The text rises by 100 and shrinks to nothing over one second, and the end of the shrink destroys
// it. If the shrink never starts, it is removed at once so that it does not stay on screen.
void ResultScreen::SpawnFloatingText(const std::string& text) {
    const sw::RectTransform* proto = _floatingTextTemplate.Get();
    sw::RectTransform* holder = _scoreTextHolder.Get();
    if (!proto || !holder) return;
    sw::GameObject* floating = world().Instantiate(proto->gameObject(), holder->transform());
    if (!floating) return;
    if (auto* label = floating->GetComponentInChildren<sw::Text>()) label->text = text;
    if (auto* rt = floating->GetComponent<sw::RectTransform>()) sw::DOAnchorPosY(rt, rt->anchoredPosition.y + 100.0f, 1.0f);
    sw::Ref<sw::GameObject> alive(floating);
    sw::Tween shrink = sw::DOScale(floating->transform(), 0.0f, 1.0f).SetEase(sw::Ease::InQuart).OnComplete([alive] {
        if (sw::GameObject* g = alive.Get()) sw::Destroy(g);
    });
    if (!shrink.IsActive()) sw::Destroy(floating);
}

sw::Routine ResultScreen::DistributeExp() {
    co_await sw::WaitSeconds(kExpDelay);
    ScoreManager* score = ScoreManager::INSTANCE();
    // Copied, because the loop is suspended between entries and the queue could change during
    // those waits.
    const std::vector<Score> entries = score ? score->ExpQueue() : std::vector<Score>{};
    for (const Score& entry : entries) {
        OneShotSounds::PlaySFX(_xpAudioStart, 0.8f, 1.0f);
        SpawnFloatingText(entry.name + " " + std::to_string(entry.value));
        sw::Log::Debug("Adding " + std::to_string(entry.value) + " exp for " + entry.name);

        PlayerCharacter* player = PlayerCharacter::INSTANCE();
        if (sw::RectTransform* meter = _expMeter.Get(); meter && player) {
            // At least 1, so a requirement of 0 in the table cannot cause a division by zero.
            const int requirement = std::max(1, player->GetLevelExpRequirement());
            const float width = MeterWidth();
            // With 80 experience held, an entry of 50, a requirement of 100 and a width of 200,
            // the target is 260. The bar wraps to 0 on reaching 200; paying the entry then leaves
            // 30, and if the next level needs 150, OnLevelUp sets the bar to 40.
            const float target =
                static_cast<float>(player->PlayerExp() + entry.value) / static_cast<float>(requirement) * width;
            sw::Ref<sw::RectTransform> bar(meter);
            // Past the full width the bar wraps: a level-up.
            sw::DOAnchorPos(meter, {target, 0.0f}, kExpStep).OnUpdate([bar, width] {
                sw::RectTransform* m = bar.Get();
                if (!m || m->anchoredPosition.x < width) return;
                sw::Tweens::Kill(m);
                m->anchoredPosition = {0.0f, 0.0f};
            });
        }
        co_await sw::WaitSeconds(kExpStep);

        OneShotSounds::PlaySFX(_xpAudioEnd, 0.8f, 1.0f);
        // Counted before it is paid: if a handler of the gain closes the panel, OnDisable must not
        // pay this entry again.
        ++expPaid_;
        if (PlayerCharacter* p = PlayerCharacter::INSTANCE()) p->RecieveExp(entry.value);
    }
    expPending_ = false;
    if (ScoreManager* s = ScoreManager::INSTANCE()) s->ClearExpQueue();
    // The next button appears only after all experience is paid, and then becomes the continue
    // button.
    Grow(_nextButton.Get(), 0.5f, _nextButton ? _nextButton->gameObject() : nullptr);
    // Special levels lie outside the campaign order, so finishing one does not move the progress
    // strip.
    if (!IsSpecialCurrentLevel())
        if (LevelProgression* strip = _levelProgression.Get()) strip->NextPosition();
}

// Runs after every experience gain, not just level-ups, so the meter always ends on the profile's
// real value whatever the tween left behind.
void ResultScreen::OnLevelUp() {
    const PlayerCharacter* player = PlayerCharacter::INSTANCE();
    if (!player) return;
    if (sw::Text* level = _levelNumber.Get()) {
        sw::Transform* t = level->transform();
        sw::Tweens::Sequence()
            .Append(sw::DOScale(t, 1.2f, 0.2f).SetEase(sw::Ease::OutBack))
            .Append(sw::DOScale(t, 1.0f, 0.1f))
            .SetTarget(t);
        level->text = std::to_string(player->PlayerLevel());
    }
    sw::Log::Debug("Fixing xp after level up");
    if (sw::RectTransform* meter = _expMeter.Get()) {
        const int requirement = std::max(1, player->GetLevelExpRequirement());
        meter->anchoredPosition = {static_cast<float>(player->PlayerExp()) / static_cast<float>(requirement) * MeterWidth(),
                                   0.0f};
    }
}

void RegisterResultScreenTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    sw::ComponentTypes::Register<ResultScreen>("ResultScreen");
    sw::UiActions::Add<GameController>("GameController", "PlayState", &GameController::PlayState);
    sw::UiActions::Add<GameController>("GameController", "NextLevel", &GameController::NextLevel);
    sw::UiActions::Add<GameController>("GameController", "RestartLevel", &GameController::RestartLevel);
    sw::UiActions::Add<GameController>("GameController", "BackToMenu", &GameController::BackToMenu);
    sw::UiActions::Add<GameController>("GameController", "ConfirmResults", &GameController::ConfirmResults);
    sw::UiActions::Add<GameController>("GameController", "StartOverAfterCampaign",
                                       &GameController::StartOverAfterCampaign);
}

}  // namespace game
