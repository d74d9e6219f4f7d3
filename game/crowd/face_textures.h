// Procedural spectator faces: for each mood a small frame set (frame 0 eyes
// closed, frames 1 and 2 two expressions) drawn once per skin colour and kept
// for the rest of the run.
#pragma once

#include <vector>

#include "engine/render/material.h"
#include "game/crowd/mood.h"

namespace game {

class FaceTextures {
public:
    static constexpr int kSize = 32;
    static constexpr int kFramesPerMood = 3;
    // The frames of `mood` for that skin; `none` gives the normal frames.
    static const std::vector<const sw::Texture*>& Frames(Mood mood, const sw::Color& skin);
};

}  // namespace game
