// The frame's clocks, read and set the way the game's components expect:
//   Time.timeScale = 0.2f; float dt = Time.deltaTime;
#pragma once

namespace sw {

struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    // Inside FixedUpdate this reads fixedDeltaTime.
    float deltaTime = 0.0f;
    // Inside FixedUpdate this reads fixedDeltaTime / timeScale (the step's real length).
    float unscaledDeltaTime = 0.0f;
    float fixedUnscaledDeltaTime = 0.02f;
    double time = 0.0;          // game time at the start of this frame
    double unscaledTime = 0.0;  // real time at the start of this frame
    double fixedTime = 0.0;     // game time of the last fixed step
    int frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedTimeStep = false;
};

// The current world's clocks (one world runs at a time).
inline TimeState Time;

}  // namespace sw
