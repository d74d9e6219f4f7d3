/*
 * Maps an equipment type to its name and to its bonus label; neither switch has a default, so a
 * value outside the enum drops to the last return.
 */
#include "game/equipment/equipment_asset.h"

namespace game {

const char* EquipmentTypeName(EquipmentType type) {
    switch (type) {
        case EquipmentType::Weapon: return "Weapon";
        case EquipmentType::Armor: return "Armor";
        case EquipmentType::Helmet: return "Helmet";
    }
    return "";
}

const char* EquipmentAsset::StatBonusTypeAsText(game::EquipmentType type) {
    switch (type) {
        case EquipmentType::Weapon: return "Speed";
        case EquipmentType::Armor: return "No Bonus";
        case EquipmentType::Helmet: return "Coins";
    }
    return "No bonus";
}

}  // namespace game
