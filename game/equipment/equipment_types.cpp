/*
 * Ties the names written in content to C++ types and to one button action, so renaming an entry
 * here means changing the content that uses it.
 */
#include "game/equipment/equipment_types.h"

#include "engine/content/data_asset.h"
#include "engine/ui/button.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_manager.h"
#include "game/equipment/equipment_model_ref.h"
#include "game/equipment/stat_manager.h"
#include "game/equipment/upgrade_manager.h"

namespace game {

void RegisterEquipmentTypes() {
    sw::ComponentTypes::Register<EquipmentModelRef>("EquipmentModelRef");
    sw::ComponentTypes::Register<HeroEquipementModelRef>("HeroEquipementModelRef");
    sw::ComponentTypes::Register<EquipmentManager>("EquipmentManager");
    sw::ComponentTypes::Register<StatManager>("StatManager");
    sw::ComponentTypes::Register<UpgradeManager>("UpgradeManager");
    sw::AssetTypes::Register<EquipmentAsset>("EquipmentAsset");
    // The class name and method name together form the "UpgradeManager.PurchaseScoreGain" that the
    // button's content refers to.
    sw::UiActions::Add<UpgradeManager>("UpgradeManager", "PurchaseScoreGain", &UpgradeManager::PurchaseScoreGain);
}

}  // namespace game
