// Authoring rules of the equipment catalogue for `steelwind --validate`,
// beside the shared tier-ladder rule: when the content holds equipment at all,
// every EquipmentType has a tier-0 item (the item worn on a first start), and
// every item names its object template.
#pragma once

#include "engine/content/content_rules.h"

namespace game {

void CheckEquipmentStartingItems(const sw::ContentDb& content, sw::ContentReport& report);
// The summary line's "N equipment items": the whole catalogue.
size_t CountEquipmentItems(const sw::ContentDb& content);

// Registers the rules above; registering again is harmless.
void RegisterEquipmentContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

}  // namespace game
