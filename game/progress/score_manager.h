// The score of the level being played. The match hands it one entry per kill;
// entries play one at a time onto a horizontal meter with three star
// thresholds (lighting a star at each crossing), at most one per
// `_timePerScore` seconds of real time, so slow motion never holds the meter
// back. When the level ends, ToResult turns the score into experience and coin
// entries for the result screen and records the level's stars and best score.
//
// The meter's fill, the star markers and the floating texts are children of
// the score panel this component sits on; it hides the panel when created and
// the match shows it while a level is prepared, flown and shown in results.
// The fill's anchored x shows the score: the full score is the width of the
// fill's own rectangle.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/progress/score.h"

namespace game {

class ScoreManager : public sw::Component {
public:
    static ScoreManager* INSTANCE() { return instance_.Get(); }

    // Queues a kill entry; its value is raised by the score-gain bonus
    // (truncated toward zero) read now.
    void AddScore(const Score& score);
    // Result entries: experience always, coins only when worth at least 1.
    void AddExp(const Score& score) { _expQueue.push_back(score); }
    void AddCoinAward(const Score& score);
    // Sets the thresholds and the meter's scale (first + third) and unlights the stars.
    void SetStarThresholds(int star1Threshold, int star2Threshold, int star3Threshold);
    void ResetStars();
    // Ends scoring: adds the entries still queued to the score at once, then
    // builds the result lists and records the level. A win records the stars
    // the meter lit (and unlocks what follows); a loss earns no stars and
    // keeps only a better score.
    void ToResult(bool won);
    // The stars a result shows and saves: the meter's marks passed after a
    // win, none after a loss.
    int ResultStars(bool won) const;
    // Zeroes the score and the meter and resumes queue play.
    void ClearScore();

    const std::vector<Score>& ExpQueue() const { return _expQueue; }
    void ClearExpQueue() { _expQueue.clear(); }
    // The result screen sums the list and then empties it.
    std::vector<Score>& CoinAwards() { return _coinAwards; }

    // Internal steps, public like the rest of the component's operations.
    void AddScoreToMeter();
    void CheckForStarWins();
    void GiveStar(int starNumber);  // 1-based

    // ---- state, for the panel and for tests ----
    int TotalCurrentScore() const { return _totalCurrentScore; }
    int LevelMaxScore() const { return _levelMaxScore; }
    const std::array<int, 3>& StarThresholds() const { return _starThresholds; }
    bool WonStar(int index) const { return _wonStars[static_cast<size_t>(index)]; }
    int WonStarCount() const;
    const std::deque<Score>& ScoreQueue() const { return _scoreQueue; }
    bool AddingScore() const { return _addingScore; }
    bool InResult() const { return _inResult; }
    // The fill's anchored x as it is now (animated); 0 without a fill.
    float MeterPosition() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Reflect(sw::Reflector& r) override {
        r("_timePerScore", _timePerScore);
        r("_scoreMeter", _scoreMeter);
        r("_scoreTextHolder", _scoreTextHolder);
        r("_scoreTextTemplate", _scoreTextTemplate);
        r("_starDividers", _starDividers);
        r("_starImages", _starImages);
        r("_starGainSFX", _starGainSFX);
    }

private:
    void SettleQueue();
    void SpawnScoreText(const Score& entry);
    float MeterFraction(int value) const;
    float MeterWidth() const;

    static inline sw::Ref<ScoreManager> instance_;

    std::deque<Score> _scoreQueue;
    std::vector<Score> _expQueue;
    std::vector<Score> _coinAwards;
    bool _addingScore = false;
    bool _inResult = false;
    float _timer = 0.0f;
    float _timePerScore = 0.5f;
    int _totalCurrentScore = 0;
    int _levelMaxScore = 0;
    std::array<int, 3> _starThresholds = {0, 0, 0};
    std::array<bool, 3> _wonStars = {false, false, false};

    sw::Ref<sw::RectTransform> _scoreMeter;
    sw::Ref<sw::RectTransform> _scoreTextHolder;
    sw::Ref<sw::Text> _scoreTextTemplate;  // on an object template
    std::vector<sw::Ref<sw::RectTransform>> _starDividers;
    std::vector<sw::Ref<sw::Image>> _starImages;
    std::string _starGainSFX;
};

}  // namespace game
