#include "game/progress/score_manager.h"

#include <algorithm>

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/equipment/stat_manager.h"
#include "game/progress/level_manager.h"
#include "game/shared/one_shot_sounds.h"

namespace game {
namespace {
constexpr sw::Color kStarLit{1, 1, 1, 1};
constexpr sw::Color kStarUnlit{1, 1, 1, 0.4f};

// Without a StatManager the bonus is 0, so scoring still works where none exists.
float ScoreGainBonus() {
    const StatManager* stats = StatManager::Instance();
    return stats ? stats->ScoreGainBonus() : 0.0f;
}
float CurrencyGainBonus() {
    const StatManager* stats = StatManager::Instance();
    return stats ? stats->CurrencyGainBonus() : 0.0f;
}
LevelAsset* CurrentLevel() {
    const LevelManager* levels = LevelManager::Instance();
    return levels ? levels->GetCurrentLevelAsset() : nullptr;
}
}  // namespace

void ScoreManager::Awake() {
    gameObject()->SetActive(false);
    sw::ClaimNewestInstance(instance_, this, "ScoreManager");
}

void ScoreManager::OnDestroy() {
    // Only the current holder clears the reference: if a newer manager has claimed it, destroying
    // the older one must not leave INSTANCE() empty.
    if (instance_.Get() == this) instance_.Reset();
}

void ScoreManager::Start() {
    _timer = _timePerScore;  // the first queued entry plays at once
    // The same scale as in SetStarThresholds, so thresholds set before Start keep their meaning.
    // With the default zeros the scale is 0 and the markers land at x 0.
    _levelMaxScore = _starThresholds[0] + _starThresholds[2];
    ResetStars();
}

void ScoreManager::Update() {
    if (_inResult) return;
    // The timer stops growing once it reaches _timePerScore, so a lull never saves up credit for
    // several entries in a row. An entry also waits for _addingScore, which keeps two fill tweens
    // from overlapping.
    if (_timer < _timePerScore) {
        _timer += sw::Time.unscaledDeltaTime;
    } else if (!_addingScore && !_scoreQueue.empty()) {
        _timer = 0.0f;
        AddScoreToMeter();
    }
}

// ---------------------------------------------------------------- entries

void ScoreManager::AddScore(const Score& score) {
    // The bonus is truncated before it is added: an entry of 60 with a bonus of 7.9 is queued as
    // 67.
    _scoreQueue.emplace_back(score.name, score.value + static_cast<int>(ScoreGainBonus()));
}

void ScoreManager::AddCoinAward(const Score& score) {
    if (score.value >= 1) _coinAwards.push_back(score);
}

// With thresholds 100, 200 and 300 the scale is 400, so the markers sit at 0.25, 0.5 and 0.75 of
// the width and a score of 400 fills the meter.
float ScoreManager::MeterFraction(int value) const {
    // Thresholds are authored positive; a zero scale must not divide.
    return _levelMaxScore > 0 ? static_cast<float>(value) / static_cast<float>(_levelMaxScore) : 0.0f;
}

float ScoreManager::MeterWidth() const {
    const sw::RectTransform* meter = _scoreMeter.Get();
    return meter ? meter->rect().width : 0.0f;
}

float ScoreManager::MeterPosition() const {
    const sw::RectTransform* meter = _scoreMeter.Get();
    return meter ? meter->anchoredPosition.x : 0.0f;
}

void ScoreManager::SpawnScoreText(const Score& entry) {
    const sw::Text* text = _scoreTextTemplate.Get();
    sw::RectTransform* holder = _scoreTextHolder.Get();
    if (!text || !holder) return;
    sw::GameObject* floating = world().Instantiate(text->gameObject(), holder->transform());
    if (!floating) return;
    if (auto* label = floating->GetComponent<sw::Text>()) label->text = entry.name + " " + std::to_string(entry.value);
    // Rises 100 units while it shrinks away, in real time.
    if (auto* rt = floating->GetComponent<sw::RectTransform>())
        sw::DOAnchorPosY(rt, rt->anchoredPosition.y + 100.0f, 1.0f).SetUpdate(true);
    // The callback holds a Ref and checks it, because the text may be destroyed before its tween
    // ends.
    sw::Ref<sw::GameObject> alive(floating);
    sw::Tween shrink = sw::DOScale(floating->transform(), 0.0f, 1.0f)
                           .SetEase(sw::Ease::InQuart)
                           .SetUpdate(true)
                           .OnComplete([alive] {
                               if (sw::GameObject* g = alive.Get()) sw::Destroy(g);
                           });
    if (!shrink.IsActive()) sw::Destroy(floating);  // no tweens in this world: nothing to animate
}

void ScoreManager::AddScoreToMeter() {
    if (_scoreQueue.empty()) return;
    _addingScore = true;
    const Score entry = _scoreQueue.front();
    SpawnScoreText(entry);

    // Capped at the scale: at 380 of 400 an entry of 60 gives 400, not 440. The inner max keeps
    // the upper bound from dropping below 0, which std::clamp requires.
    _totalCurrentScore = std::clamp(_totalCurrentScore + entry.value, 0, std::max(0, _levelMaxScore));
    CheckForStarWins();

    sw::Tween meter;
    if (sw::RectTransform* fill = _scoreMeter.Get()) {
        meter = sw::DOAnchorPosX(fill, MeterFraction(_totalCurrentScore) * MeterWidth(), _timePerScore)
                    .SetUpdate(true)
                    .OnComplete([this] { _addingScore = false; });
    }
    // Without a fill (or tweens) the entry is played at once.
    if (!meter.IsActive()) _addingScore = false;
    _scoreQueue.pop_front();
}

// ---------------------------------------------------------------- stars

void ScoreManager::CheckForStarWins() {
    // Each star is tested on its own, so one large entry can win several. A won star stays won
    // even if a negative entry lowers the score again.
    for (int i = 0; i < 3; ++i)
        if (!_wonStars[static_cast<size_t>(i)] && _totalCurrentScore >= _starThresholds[static_cast<size_t>(i)])
            GiveStar(i + 1);
}

void ScoreManager::GiveStar(int starNumber) {
    if (starNumber < 1 || starNumber > 3) return;
    const size_t i = static_cast<size_t>(starNumber - 1);
    // Recorded before any picture is touched, so the star counts even when the panel has no marker
    // or image for it.
    _wonStars[i] = true;
    OneShotSounds::PlaySFX(_starGainSFX, 0.8f, 1.0f);
    if (i < _starDividers.size())
        if (sw::RectTransform* marker = _starDividers[i].Get())
            sw::DOPunchScale(marker->transform(), sw::Vector3(0.5f), 0.4f, 5, 0.7f).SetUpdate(true);
    if (i < _starImages.size())
        if (sw::Image* star = _starImages[i].Get()) star->color = kStarLit;
}

int ScoreManager::WonStarCount() const {
    return static_cast<int>(std::count(_wonStars.begin(), _wonStars.end(), true));
}

void ScoreManager::SetStarThresholds(int star1Threshold, int star2Threshold, int star3Threshold) {
    _starThresholds = {star1Threshold, star2Threshold, star3Threshold};
    _levelMaxScore = star1Threshold + star3Threshold;
    // Must come after the new scale is set, since the markers are placed by it.
    ResetStars();
}

void ScoreManager::ResetStars() {
    for (size_t i = 0; i < 3; ++i) {
        if (i < _starDividers.size())
            if (sw::RectTransform* marker = _starDividers[i].Get())
                marker->anchoredPosition = {MeterFraction(_starThresholds[i]) * MeterWidth(), 0.0f};
        _wonStars[i] = false;
        if (i < _starImages.size())
            if (sw::Image* star = _starImages[i].Get()) star->color = kStarUnlit;
    }
}

// ---------------------------------------------------------------- results

void ScoreManager::SettleQueue() {
    if (_scoreQueue.empty()) return;
    while (!_scoreQueue.empty()) {
        _totalCurrentScore =
            std::clamp(_totalCurrentScore + _scoreQueue.front().value, 0, std::max(0, _levelMaxScore));
        _scoreQueue.pop_front();
        // Checked after each entry, as in normal play, so a star reached midway counts even if a
        // later entry takes points off.
        CheckForStarWins();
    }
    if (sw::RectTransform* fill = _scoreMeter.Get()) {
        // The fill may still be sliding towards an older score; a single tween to the final total
        // takes its place.
        sw::Tweens::Kill(fill);
        sw::Tween meter = sw::DOAnchorPosX(fill, MeterFraction(_totalCurrentScore) * MeterWidth(), _timePerScore)
                              .SetUpdate(true)
                              .OnComplete([this] { _addingScore = false; });
        if (!meter.IsActive()) fill->anchoredPosition.x = MeterFraction(_totalCurrentScore) * MeterWidth();
    }
}

void ScoreManager::ToResult(bool won) {
    // Kills of the level's last moments may still wait for the meter; they
    // count in this level's result and record.
    SettleQueue();
    _coinAwards.clear();
    // Experience of an earlier lost level was never paid (the result screen
    // pays only after a win); each result's lists describe that result alone.
    _expQueue.clear();
    _inResult = true;

    float f = MeterFraction(_totalCurrentScore);
    f = std::clamp(f, 0.0f, 1.0f);
    AddExp(Score("LEVEL SCORE", static_cast<int>(f * 100.0f)));
    AddCoinAward(Score("LEVEL SCORE", static_cast<int>(f * 25.0f)));

    LevelAsset* level = CurrentLevel();
    if (level) AddCoinAward(Score(level->ExtraCoins().Reason, level->ExtraCoins().Coins));
    AddCoinAward(Score("Equipment Bonus", static_cast<int>(CurrencyGainBonus())));

    // The stars of a result are the meter's marks passed, and only a win
    // earns them: the panel shows this count, the save keeps the best of it.
    const int w = ResultStars(won);
    const int p = level ? level->CollectedStars() : 0;
    // The 0-based index against the saved count: with p = 0 and w = 3 two
    // "STAR" pairs, with p = 1 and w = 2 none.
    for (int i = 0; i < w; ++i)
        if (i > p) {
            AddExp(Score("STAR", 50));
            AddCoinAward(Score("STAR", 10));
        }
    sw::Log::Debug("Stars Gotten Previously: " + std::to_string(p));
    if (won && p == 0) {
        AddExp(Score("LEVEL COMPLETE", 400));
        AddCoinAward(Score("LEVEL COMPLETE", 30));
    }

    if (!level) return;
    LevelManager* levels = LevelManager::Instance();
    if (!levels) return;
    if (won) {
        LevelSaveData saved = level->SavedData();
        saved.Stars = std::max(saved.Stars, w);
        saved.Score = std::max(saved.Score, _totalCurrentScore);
        levels->CompleteCurrentLevel(saved);
    } else {
        levels->RecordLostLevel(_totalCurrentScore);
    }
}

int ScoreManager::ResultStars(bool won) const {
    return won ? WonStarCount() : 0;
}

// Won stars and thresholds are left as they are; SetStarThresholds or ResetStars unlights the
// stars.
void ScoreManager::ClearScore() {
    _totalCurrentScore = 0;
    if (sw::RectTransform* meter = _scoreMeter.Get()) {
        sw::Tweens::Kill(meter);  // a running fill tween would undo the reset
        meter->anchoredPosition = {0.0f, 0.0f};
    }
    _addingScore = false;
    // Kills still waiting belong to the level that ended (or was restarted);
    // they must not play onto the next level's meter.
    _scoreQueue.clear();
    _inResult = false;
    const LevelAsset* level = CurrentLevel();
    sw::Log::Debug("Stars Gotten Previously: " + std::to_string(level ? level->CollectedStars() : 0));
}

}  // namespace game
