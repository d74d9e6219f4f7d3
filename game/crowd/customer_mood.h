// The crowd's mood meter (one per scene): a value of at most 100 that falls
// steadily, a bar and three stars that show it, and the crowd mood derived
// from two thresholds. Reaching zero darkens the stars and raises
// OnMoodReachedZero (the main spectator smashes its table).
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/crowd/mood.h"

namespace game {

class CustomerMood : public sw::Component {
public:
    static sw::Ref<CustomerMood> INSTANCE;
    static CustomerMood* Instance() { return INSTANCE.Get(); }

    sw::Event<> OnMoodReachedZero;
    bool timeFrozen = false;
    int CurrentStars = 3;

    float MoodValue() const { return _moodValue; }
    Mood _currentMood() const { return currentMood; }
    void set_currentMood(Mood m) { currentMood = m; }

    void AddMoodValue(float value);
    void RemoveMoodValue(float value);
    void ResetMood();
    void UpdateUI(bool isSetToZero);
    void CheckMoodThresholds();

    // For scenes built in code; content sets the same fields by name.
    void Bind(sw::RectTransform* meter, sw::RectTransform* mask, const std::vector<sw::Image*>& starImages);

    void SetAngerRate(float perSecond) { _angerRate = perSecond; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Image* Star(int i) const;
    void PunchStar(int i, float elasticity = 0.5f);
    void FadeStar(int i, float alpha);
    void KillStarTweens();
    void PunchFrame();
    void ShakeFrame();

    float _moodValue = 100.0f;
    float _maxMoodValue = 100.0f;
    float _angerRate = 5.0f;
    sw::Ref<sw::RectTransform> _meterTransform;
    sw::Ref<sw::RectTransform> _maskTransform;
    float _lerpSpeed = 3.0f;
    std::vector<sw::Ref<sw::Image>> stars;
    float _lerpIncrement = 1.0f;
    sw::Vector2 _meterMaxValueTarget{0.0f};
    sw::Vector2 _maskTransformPositionDefault{0.0f};
    float _moodThreshold1 = 75.0f;
    float _moodThreshold2 = 35.0f;
    Mood currentMood = Mood::none;
};

}  // namespace game
