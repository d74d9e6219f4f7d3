// One wearable item: a weapon, an armour or a helmet. Items of one type form a
// tier ladder (0 is the starting item; a negative tier keeps an item off the
// ladder, as granted items are). The id is the item's persistent identity: the
// preference-store keys "unlocked_" + id and "equipped_" + id are built from it.
//
//   {"kind": "asset", "type": "EquipmentAsset", "id": "weapon_axe_0",
//    "EquipmentType": "Weapon", "EquipmentModelRef": "equipment/models/weapon_axe_0",
//    "Tier": 0, "Icon": "icons/weapon_axe_0", "Title": "Rusty Axe", "StatBonus": 0}
#pragma once

#include <string>

#include "game/equipment/equipment_model_ref.h"
#include "game/equipment/equipment_type.h"
#include "game/services/tracked_assets.h"
#include "game/shared/scriptable_object_with_id.h"

namespace game {

class EquipmentAsset : public ScriptableObjectWithId, public ITrackedItem {
public:
    game::EquipmentType Type() const { return _equipmentType; }
    // The item's object template (its root component); null when not authored.
    game::EquipmentModelRef* ModelRef() const { return _equipmentModelRef.Get(); }
    int Tier() const { return _tier; }
    int TrackedTier() const override { return _tier; }
    const char* TrackedType() const override { return EquipmentTypeName(_equipmentType); }
    const std::string& Icon() const { return _icon; }
    const std::string& Title() const { return _title; }
    const std::string& Description() const { return _description; }
    int StatBonus() const { return _statBonus; }

    bool IsPartOfTier() const { return _tier >= 0; }
    // "Speed", "No Bonus" or "Coins" by type; "No bonus" for any other value.
    const char* StatBonusTypeAsText() const { return StatBonusTypeAsText(_equipmentType); }
    static const char* StatBonusTypeAsText(game::EquipmentType type);

    void Reflect(sw::Reflector& r) override {
        r("EquipmentType", _equipmentType);
        r("EquipmentModelRef", _equipmentModelRef);
        r("Tier", _tier);
        r("Icon", _icon);
        r("Title", _title);
        r("Description", _description);
        r("StatBonus", _statBonus);
    }

private:
    game::EquipmentType _equipmentType = game::EquipmentType::Weapon;
    sw::Ref<game::EquipmentModelRef> _equipmentModelRef;
    int _tier = -1;
    std::string _icon;  // sprite id
    std::string _title;
    std::string _description;
    int _statBonus = 0;
};

}  // namespace game
