// Registers the game-feel components under their names for content (the
// weapon trail comes with the flight types, next to the FlyingObject).
#pragma once

namespace sw {
class ContentRules;
}

namespace game {
void RegisterFeelTypes();
// The checks `--validate` runs on the feel's content (feel_content_rules.cpp).
void RegisterFeelContentRules(sw::ContentRules& rules);
}  // namespace game
