// A test screen of the UI toolkit and the dialog stack, for screenshots and
// eyeballing: buttons, bold and coloured text, stars, icons, a fill bar, a
// toggle, and a dialog open over the shade.
//
//   steelwind --ui-demo --offscreen --screenshot ui.png --at 1
#pragma once

#include <string>

#include "engine/core/world.h"

namespace game {

// Builds the screen into `world` (adding the tween and UI systems it needs).
// Sprite recipes are read from `contentDir`/ui/sprites.json when it exists.
void BuildUiDemo(sw::World& world, const std::string& contentDir);

}  // namespace game
