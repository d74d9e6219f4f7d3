#include "game/feel/feel_timing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"

namespace game {

void HitStop::Begin(float seconds) {
    if (seconds <= 0.0f) return;
    if (!Active()) {
        resumeScale_ = sw::Time.timeScale;
        sw::Time.timeScale = 0.0f;
    }
    remaining_ = std::max(remaining_, seconds);
}

void HitStop::Tick(float unscaledDelta) {
    if (!Active()) return;
    if (sw::Time.timeScale != 0.0f) {
        // Someone else set the time meanwhile: theirs stands.
        remaining_ = 0.0f;
        return;
    }
    remaining_ -= unscaledDelta;
    if (remaining_ <= 0.0f) {
        remaining_ = 0.0f;
        sw::Time.timeScale = resumeScale_;
    }
}

void CameraShake::Kick(float trauma) {
    trauma_ = std::min(1.0f, trauma_ + std::max(0.0f, trauma));
}

void CameraShake::Tick(float unscaledDelta) {
    if (trauma_ <= 0.0f) return;
    trauma_ = std::max(0.0f, trauma_ - drainPerSecond * unscaledDelta);
    phase_ += unscaledDelta;
}

sw::Vector2 CameraShake::Offset() const {
    if (trauma_ <= 0.0f) return sw::Vector2(0.0f);
    // Two incommensurate wobbles per axis read as noise without a random source.
    const float t = phase_ * 38.0f;
    const float x = std::sin(t) * 0.6f + std::sin(t * 2.37f + 1.3f) * 0.4f;
    const float y = std::sin(t * 1.21f + 0.7f) * 0.6f + std::sin(t * 3.11f + 2.1f) * 0.4f;
    const float k = trauma_ * trauma_ * maxOffset;
    return {x * k, y * k};
}

float SlowMotionAmount(float timeScale, float slowestFraction) {
    if (timeScale <= 0.0f || slowestFraction <= 1.0f) return timeScale <= 0.0f ? 1.0f : 0.0f;
    const float fraction = 1.0f / timeScale;
    return sw::Mathf::Clamp01((fraction - 1.0f) / (slowestFraction - 1.0f));
}

float HitStopSeconds(int killCombo, bool lastKill) {
    if (lastKill) return 0.16f;
    return std::min(0.14f, 0.05f + 0.03f * static_cast<float>(std::max(0, killCombo - 1)));
}

float ShakeTrauma(int killCombo, bool lastKill) {
    if (lastKill) return 0.75f;
    return std::min(0.7f, 0.35f + 0.15f * static_cast<float>(std::max(0, killCombo - 1)));
}

float KillBurstSize(int killCombo, bool lastKill) {
    const float combo = std::min(2.0f, 1.0f + 0.3f * static_cast<float>(std::max(0, killCombo - 1)));
    return lastKill ? std::max(1.6f, combo * 1.2f) : combo;
}

}  // namespace game
