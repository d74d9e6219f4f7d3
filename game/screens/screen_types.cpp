/*
 * Ties the names that content uses as strings to the C++ classes and methods behind them. Renaming
 * a class here does not change its string, and content depends on the string.
 */
#include "game/screens/screen_types.h"

#include "engine/ui/ui.h"
#include "game/screens/equipment_dialog.h"
#include "game/screens/levels_dialog.h"

namespace game {

void RegisterScreenTypes() {
    sw::ComponentTypes::Register<UILevelsDialog>("UILevelsDialog");
    sw::ComponentTypes::Register<UIArenaListItem>("UIArenaListItem");
    sw::ComponentTypes::Register<UILevelListItem>("UILevelListItem");
    sw::ComponentTypes::Register<UIArenaLabelSetter>("UIArenaLabelSetter");
    sw::ComponentTypes::Register<UIEquipmentDialog>("UIEquipmentDialog");
    sw::ComponentTypes::Register<UIEquipmentGridContent>("UIEquipmentGridContent");
    sw::ComponentTypes::Register<UIEquipListItem>("UIEquipListItem");
    sw::ComponentTypes::Register<UIPreviewWindow>("UIPreviewWindow");

    // The action is looked up by component name and method name together; TryStartLevel does its
    // own lock check.
    sw::UiActions::Add<UILevelListItem>("UILevelListItem", "TryStartLevel", &UILevelListItem::TryStartLevel);
    sw::UiActions::Add<UIEquipListItem>("UIEquipListItem", "Equip", &UIEquipListItem::Equip);
}

}  // namespace game
