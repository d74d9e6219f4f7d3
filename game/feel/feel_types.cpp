#include "game/feel/feel_types.h"

#include "engine/core/core.h"
#include "game/feel/game_feel.h"

namespace game {

void RegisterFeelTypes() {
    sw::ComponentTypes::Register<GameFeel>("GameFeel");
}

}  // namespace game
