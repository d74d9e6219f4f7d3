// How a face looks and how the crowd feels.
#pragma once

#include "engine/core/reflect.h"

namespace game {

enum class Mood { none = 0, normal = 1, happy = 2, annoyed = 3, angry = 4, furious = 5, veryHappy = 6 };

const char* MoodName(Mood m);

}  // namespace game

SW_REFLECT_ENUM(game::Mood, {"none", (int)game::Mood::none}, {"normal", (int)game::Mood::normal},
                {"happy", (int)game::Mood::happy}, {"annoyed", (int)game::Mood::annoyed},
                {"angry", (int)game::Mood::angry}, {"furious", (int)game::Mood::furious},
                {"veryHappy", (int)game::Mood::veryHappy});
