/*
 * Copies the bonuses of the worn items into the run's fields, asking the equipment manager for one
 * item per type.
 */
#include "game/equipment/stat_manager.h"

#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_manager.h"

namespace game {

void StatManager::RefreshEquippedStats() {
    const EquipmentManager* equipment = EquipmentManager::Instance();
    if (!equipment) return;
    for (EquipmentType type : EquipmentManager::GetEquipmentTypes())
        HandleAssetStatBonus(equipment->GetEquippedOfType(type));
}

void StatManager::HandleAssetStatBonus(const EquipmentAsset* asset) {
    // A type with nothing worn arrives as null and leaves its field at the earlier value, not at
    // 0.
    if (!asset) return;
    switch (asset->Type()) {
        case EquipmentType::Helmet: _currencyGainBonus = static_cast<float>(asset->StatBonus()); break;
        case EquipmentType::Weapon: _flyingSpeedBonus = static_cast<float>(asset->StatBonus()); break;
        case EquipmentType::Armor: break;
    }
}

}  // namespace game
