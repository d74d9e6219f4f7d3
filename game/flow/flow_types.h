// Registers the match-flow and flight components with the engine's registry
// (the content loader finds types by these names) and installs the flight's
// hook that makes a weapon copy inert for the gladiator's hand. Call once at
// start-up, before content loads; calling again is harmless.
#pragma once

#include "engine/content/content_rules.h"

namespace game {

// GameController, GameLevel, CameraHandler, InputManagerTest, FlyingObject,
// ThrownObject, FakeWeaponController, ThrowingScript, PausePanel.
void RegisterFlowTypes();
// What the match needs from content: the menu's labels, the campaign-complete
// panel, the hostage hint, the pause panel, and a miss box for every attempt
// any level allows.
void RegisterFlowContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

}  // namespace game
