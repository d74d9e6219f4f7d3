// Registers the offer components by name and their button actions.
#pragma once

namespace game {

void RegisterOfferTypes();

}  // namespace game
