// The two switchable sound channels: music with ambience, and sound effects.
#pragma once

#include "engine/core/reflect.h"

namespace game {

enum class AudioType { MusicAndAmbient = 0, SFX = 1 };

}  // namespace game

SW_REFLECT_ENUM(game::AudioType, {"MusicAndAmbient", (int)game::AudioType::MusicAndAmbient},
                {"SFX", (int)game::AudioType::SFX});
