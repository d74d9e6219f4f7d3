// The phase of play, published as GameController::CurrentState.
#pragma once

#include "engine/core/reflect.h"

namespace game {

enum class GameState {
    Menu = 0,
    Start = 1,
    Prepare = 2,
    Flying = 3,
    Results = 4,
    PostResults = 5,
    RewardOffer = 6,
    LevelPreview = 7,
    PreGameCharacter = 8,
    PostGameCharacter = 9,
    InitializeObject = 10,
};

const char* GameStateName(GameState s);

}  // namespace game

SW_REFLECT_ENUM(game::GameState, {"Menu", (int)game::GameState::Menu}, {"Start", (int)game::GameState::Start},
                {"Prepare", (int)game::GameState::Prepare}, {"Flying", (int)game::GameState::Flying},
                {"Results", (int)game::GameState::Results},
                {"PostResults", (int)game::GameState::PostResults},
                {"RewardOffer", (int)game::GameState::RewardOffer},
                {"LevelPreview", (int)game::GameState::LevelPreview},
                {"PreGameCharacter", (int)game::GameState::PreGameCharacter},
                {"PostGameCharacter", (int)game::GameState::PostGameCharacter},
                {"InitializeObject", (int)game::GameState::InitializeObject});
