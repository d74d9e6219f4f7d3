// Registers the progress components and assets with the engine's registries
// (the content loader finds types by these names). Call once at start-up,
// before content loads; calling again is harmless.
#pragma once

namespace game {

// ScoreManager, PlayerCharacter, PlayerCharacterModelScript, LevelManager;
// the assets LevelAsset and ArenaAsset.
void RegisterProgressTypes();

}  // namespace game
