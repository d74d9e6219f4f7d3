/*
 * Runs the crowd's mood value and the display that follows it. Update lowers the value, glides the
 * bar and lets CheckMoodThresholds change mood, stars and the main spectator's face, then handles
 * zero. AddMoodValue and RemoveMoodValue change the value between updates and restart the glide
 * through _lerpIncrement. CurrentStars also serves as the latch that keeps OnMoodReachedZero from
 * firing on each frame.
 */
#include "game/crowd/customer_mood.h"

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/crowd/customer_character.h"

namespace game {

sw::Ref<CustomerMood> CustomerMood::INSTANCE;

const char* MoodName(Mood m) {
    const char* n = sw::EnumTraits<Mood>::Info().NameOf(static_cast<int>(m));
    return n ? n : "?";
}

void CustomerMood::Awake() {
    // The newest meter wins. INSTANCE moves on at once, and the OnDestroy of the old one leaves it
    // alone because it no longer matches.
    if (CustomerMood* old = INSTANCE.Get(); old && old != this) {
        world().Destroy(old->gameObject());
        sw::Log::Error(
            "Destroyed previous CustomerMood reference, overwritten with current. This shouldn't happen with "
            "Singletons!");
    }
    INSTANCE = this;
    // The position the bar has at this moment counts as a full meter, so it must be placed there
    // before Awake or Bind.
    if (sw::RectTransform* m = _meterTransform.Get()) _meterMaxValueTarget = m->anchoredPosition;
    if (sw::RectTransform* f = _maskTransform.Get()) _maskTransformPositionDefault = f->anchoredPosition;
}

void CustomerMood::Bind(sw::RectTransform* meter, sw::RectTransform* mask, const std::vector<sw::Image*>& starImages) {
    _meterTransform = meter;
    _maskTransform = mask;
    stars.assign(starImages.begin(), starImages.end());
    if (meter) _meterMaxValueTarget = meter->anchoredPosition;
    if (mask) _maskTransformPositionDefault = mask->anchoredPosition;
}

sw::Image* CustomerMood::Star(int i) const {
    // An index without a star gives null, so a scene with fewer than three stars still works.
    return i >= 0 && i < static_cast<int>(stars.size()) ? stars[static_cast<size_t>(i)].Get() : nullptr;
}

void CustomerMood::PunchStar(int i, float elasticity) {
    if (sw::Image* s = Star(i)) sw::DOPunchScale(s->transform(), sw::Vector3(0.2f), 0.3f, 5, elasticity);
}

void CustomerMood::FadeStar(int i, float alpha) {
    if (sw::Image* s = Star(i)) sw::DOFade(s, alpha, 0.3f);
}

void CustomerMood::KillStarTweens() {
    for (auto& ref : stars) {
        if (sw::Image* s = ref.Get()) {
            // Fades target the image and punches target its transform, so both have to be killed.
            sw::DOKill(s, true);
            sw::DOKill(s->transform(), true);
        }
    }
}

void CustomerMood::Update() {
    if (!timeFrozen) {
        _moodValue -= sw::Time.deltaTime * _angerRate;
        UpdateUI(false);
        CheckMoodThresholds();
    }
    // Runs even when frozen, because a removal may have brought the value to 0 just before the
    // freeze. CurrentStars stays 0 until the mood climbs past the lower threshold, so the event
    // fires once per fall to zero.
    if (_moodValue <= 0.0f && CurrentStars > 0) {
        CurrentStars = 0;
        UpdateUI(true);
        PunchStar(2);
        FadeStar(2, 0.3f);
        OnMoodReachedZero();
    }
}

void CustomerMood::UpdateUI(bool isSetToZero) {
    if (_lerpIncrement < 1.0f) _lerpIncrement += sw::Time.deltaTime * _lerpSpeed;
    sw::RectTransform* bar = _meterTransform.Get();
    if (!bar) return;
    const float t = sw::Mathf::Clamp01(_lerpIncrement);
    // A value of 60 out of 100 aims at 0.6 of the full position. _maxMoodValue must not be 0.
    const sw::Vector2 target = _meterMaxValueTarget * (_moodValue / _maxMoodValue);
    // Moves by a share t of the distance left. After a change t grows from 0 to 1 in about a third
    // of a second at the default speed, and from then on the bar sits exactly on its target.
    bar->anchoredPosition = bar->anchoredPosition + (target - bar->anchoredPosition) * t;
    if (isSetToZero) bar->anchoredPosition = {0.0f, 0.0f};
}

// Acts only when the mood changes, so the star tweens are not restarted on each frame. A value
// exactly on a threshold matches no branch and keeps the mood: at 75 a normal crowd stays normal,
// at 74.9 it turns annoyed.
void CustomerMood::CheckMoodThresholds() {
    Mood next = Mood::none;
    if (_moodValue > _moodThreshold1 && currentMood != Mood::normal) {
        next = Mood::normal;
        CurrentStars = 3;
        if (sw::Image* s0 = Star(0); s0 && s0->color.a < 1.0f) {
            PunchStar(0, 1.0f);
            FadeStar(0, 1.0f);
            PunchStar(1);
            FadeStar(1, 1.0f);
            PunchStar(2);
            FadeStar(2, 1.0f);
        }
    } else if (_moodValue > _moodThreshold2 && _moodValue < _moodThreshold1 && currentMood != Mood::annoyed) {
        next = Mood::annoyed;
        CurrentStars = 2;
        KillStarTweens();
        // A dim star 1 means the mood is climbing back from angry, so that star is lit again.
        // Otherwise the mood fell from normal and star 0 goes dim.
        if (sw::Image* s1 = Star(1); s1 && s1->color.a < 1.0f) {
            PunchStar(1);
            FadeStar(1, 1.0f);
        } else {
            PunchStar(0);
            FadeStar(0, 0.3f);
        }
    } else if (_moodValue < _moodThreshold2 && currentMood != Mood::angry) {
        next = Mood::angry;
        CurrentStars = 1;
        KillStarTweens();
        PunchStar(1);
        FadeStar(1, 0.3f);
    } else {
        return;
    }
    currentMood = next;
    // The scene must hold a main spectator; without one only the meter changes.
    if (CustomerCharacter* main = CustomerCharacter::Main.Get()) main->UpdateMood(currentMood);
}

void CustomerMood::AddMoodValue(float value) {
    if (timeFrozen) return;
    _moodValue = sw::Mathf::Clamp(_moodValue + value, 0.0f, _maxMoodValue);
    // Starts the bar's glide afresh, so it eases towards the new value instead of jumping there.
    _lerpIncrement = 0.0f;
    PunchFrame();
}

void CustomerMood::RemoveMoodValue(float value) {
    if (timeFrozen) return;
    _moodValue = sw::Mathf::Clamp(_moodValue - value, 0.0f, _maxMoodValue);
    _lerpIncrement = 0.0f;
    ShakeFrame();
}

void CustomerMood::PunchFrame() {
    sw::RectTransform* f = _maskTransform.Get();
    if (!f) return;
    sw::DOKill(f->transform());
    sw::DOKill(f);
    // The killed tween may have stopped midway; without this reset the next punch would start from
    // a distorted size.
    f->transform()->set_localScale(sw::Vector3(1.0f));
    sw::DOPunchScale(f->transform(), sw::Vector3(0.5f), 0.2f, 7, 1.0f);
}

void CustomerMood::ShakeFrame() {
    sw::RectTransform* f = _maskTransform.Get();
    if (!f) return;
    sw::DOKill(f->transform());
    sw::DOKill(f);
    f->transform()->set_localScale(sw::Vector3(1.0f));
    f->anchoredPosition = _maskTransformPositionDefault;
    // A shake of the anchored position (strength 100, fading out): a random
    // offset at every update, back home at the end.
    sw::Ref<sw::RectTransform> ref(f);
    const sw::Vector2 home = _maskTransformPositionDefault;
    const float strength = 100.0f;
    const float duration = 0.15f;
    // The tweened number is the elapsed time itself, running from 0 to 0.15, which is why duration
    // is passed twice. Halfway through p is 0.5, so the offset reaches at most 50.
    sw::Tweens::To([] { return 0.0f; },
                   [ref, home, strength, duration](float t) {
                       sw::RectTransform* r = ref.Get();
                       if (!r) return;
                       const float p = t / duration;
                       if (p >= 1.0f) {
                           r->anchoredPosition = home;
                           return;
                       }
                       r->anchoredPosition = home + sw::Random::insideUnitCircle() * (strength * (1.0f - p));
                   },
                   duration, duration)
        .SetEase(sw::Ease::Linear)
        .SetTarget(f);
}

// Changes only the value, even when frozen. Bar, stars and mood follow at the next Update that is
// not frozen.
void CustomerMood::ResetMood() { _moodValue = _maxMoodValue; }

void CustomerMood::OnDestroy() {
    KillStarTweens();
    if (INSTANCE.Get() == this) INSTANCE = nullptr;
}

void CustomerMood::Reflect(sw::Reflector& r) {
    r("_moodValue", _moodValue);
    r("_maxMoodValue", _maxMoodValue);
    r("_angerRate", _angerRate);
    r("_meterTransform", _meterTransform);
    r("_maskTransform", _maskTransform);
    r("_lerpSpeed", _lerpSpeed);
    r("stars", stars);
    r("timeFrozen", timeFrozen);
    r("_moodThreshold1", _moodThreshold1);
    r("_moodThreshold2", _moodThreshold2);
}

}  // namespace game
