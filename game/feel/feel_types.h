// Registers the game-feel components under their names for content (the
// weapon trail comes with the flight types, next to the FlyingObject).
#pragma once

namespace game {
void RegisterFeelTypes();
}  // namespace game
