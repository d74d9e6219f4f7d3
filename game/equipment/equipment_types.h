// Registers the equipment components and assets with the engine's registries
// (the content loader finds types by these names). Call once at start-up,
// before content loads; calling again is harmless.
#pragma once

namespace game {

// EquipmentModelRef, HeroEquipementModelRef, EquipmentManager, StatManager,
// UpgradeManager; the asset EquipmentAsset.
void RegisterEquipmentTypes();

}  // namespace game
