// The equipment hub: every change of what the player owns or wears is
// announced here with the item concerned. Raising with no listener does
// nothing; listeners of destroyed components are skipped.
//
//   game::EquipmentEvents::Equipped.Subscribe(this, &PlayerCharacter::OnEquipped);
#pragma once

#include "engine/core/event.h"

namespace game {

class EquipmentAsset;

class EquipmentEvents {
public:
    static inline sw::Event<const EquipmentAsset*> Equipped;
    static inline sw::Event<const EquipmentAsset*> Unequipped;
    static inline sw::Event<const EquipmentAsset*> Unlocked;

    // Drops every listener (tests, and a scene being torn down).
    static void ClearAll() {
        Equipped.Clear();
        Unequipped.Clear();
        Unlocked.Clear();
    }
};

}  // namespace game
