// The timing rules of game feel, apart from any scene so tests can drive them:
//
// - HitStop: a kill freezes the game for a moment of *real* time (the game
//   clock stops, so slow motion does not stretch it). It hands the time scale
//   back when it ends, and gives way at once when anyone else sets the time
//   scale meanwhile (a restart, the end of a flight).
// - CameraShake: "trauma" that kicks up on a hit and drains linearly in real
//   time; the picture offset grows with its square and is exactly zero once it
//   has drained.
// - SlowMotionAmount: how far the slow-motion look is in, read straight off
//   the time scale, so the look eases in and out exactly as time does.
#pragma once

#include "engine/core/math.h"

namespace game {

class HitStop {
public:
    // Freezes for `seconds` of real time (a longer stop extends a running one).
    void Begin(float seconds);
    // Advances by one frame's real delta; call once per frame.
    void Tick(float unscaledDelta);
    bool Active() const { return remaining_ > 0.0f; }
    float Remaining() const { return remaining_; }

private:
    float remaining_ = 0.0f;
    float resumeScale_ = 1.0f;
};

class CameraShake {
public:
    float drainPerSecond = 2.2f;  // trauma lost per real second
    float maxOffset = 0.018f;     // screen heights at full trauma

    // Adds trauma (0..1 in all).
    void Kick(float trauma);
    void Tick(float unscaledDelta);
    float Trauma() const { return trauma_; }
    bool Active() const { return trauma_ > 0.0f; }
    // This frame's picture offset, in screen heights.
    sw::Vector2 Offset() const;

private:
    float trauma_ = 0.0f;
    float phase_ = 0.0f;
};

// 0 at normal speed, 1 at the slowest (time scale 1 / slowestFraction).
float SlowMotionAmount(float timeScale, float slowestFraction = 5.0f);

// How long a kill holds the game, in real seconds: short for a kill, longer
// for each further kill of the combo, longest for the level's last kill.
float HitStopSeconds(int killCombo, bool lastKill);
// How hard a kill shakes the camera (trauma).
float ShakeTrauma(int killCombo, bool lastKill);
// How big a kill's burst of sparks and dust is, 1 for a single kill.
float KillBurstSize(int killCombo, bool lastKill);

}  // namespace game
