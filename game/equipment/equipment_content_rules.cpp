/*
 * Checks the authored equipment: registration hands the rule set a required reference, a tier
 * check and a counter, and the last two query the content database themselves.
 */
#include "game/equipment/equipment_content_rules.h"

#include "game/equipment/equipment_asset.h"

namespace game {

void CheckEquipmentStartingItems(const sw::ContentDb& content, sw::ContentReport& report) {
    const std::vector<EquipmentAsset*> items = content.Assets<EquipmentAsset>();
    if (items.empty()) return;
    for (EquipmentType type : kEquipmentTypes) {
        bool found = false;
        // Only tier 0 counts: helmets with tiers -1, 1 and 2 still leave Helmet reported, while
        // one match among several items is enough.
        for (const EquipmentAsset* eq : items) found = found || (eq->Type() == type && eq->Tier() == 0);
        if (!found)
            report.Error("content", "",
                         std::string("no ") + EquipmentTypeName(type) +
                             " item has Tier 0; a first start wears the tier-0 item of every type");
    }
}

size_t CountEquipmentItems(const sw::ContentDb& content) { return content.Assets<EquipmentAsset>().size(); }

void RegisterEquipmentContentRules(sw::ContentRules& rules) {
    rules.RequireReference("EquipmentAsset", "EquipmentModelRef");
    rules.Add("every equipment type has a tier-0 item", &CheckEquipmentStartingItems);
    rules.AddCount("equipment item", "equipment items", &CountEquipmentItems);
}

}  // namespace game
