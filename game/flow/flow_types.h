// Registers the match-flow and flight components with the engine's registry
// (the content loader finds types by these names) and installs the flight's
// hook that makes a weapon copy inert for the gladiator's hand. Call once at
// start-up, before content loads; calling again is harmless.
#pragma once

namespace game {

// GameController, GameLevel, CameraHandler, InputManagerTest, FlyingObject,
// ThrownObject, FakeWeaponController, ThrowingScript.
void RegisterFlowTypes();

}  // namespace game
