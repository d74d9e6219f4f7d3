#include "game/shared/game_state.h"

namespace game {

const char* GameStateName(GameState s) {
    const char* name = sw::EnumTraits<GameState>::Info().NameOf(static_cast<int>(s));
    return name ? name : "Unknown";
}

}  // namespace game
