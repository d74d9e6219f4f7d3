// The authoring rules of the game's content that `steelwind --validate`
// applies: ids that are preference-store keys, star thresholds, tier ladders.
#pragma once

#include "engine/content/content_rules.h"

namespace game {

// Registers the rules; registering again is harmless.
void RegisterSharedContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

}  // namespace game
