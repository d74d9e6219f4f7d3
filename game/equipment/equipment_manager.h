// What the player owns and wears. The catalogue (`_allEquipments`) is the
// authored list of every item; its order breaks every tie. One item per type
// is worn; only owned items can be worn. Every change is announced on
// EquipmentEvents.
//
// Keys: "unlocked_" + id and "equipped_" + id hold 1. Save writes them for
// every owned and every worn item (on pause, on quit and at each progress
// checkpoint: after every equip, unequip and unlock); an unequip deletes the
// item's "equipped_" key at once. A first start owns and wears the tier-0 item
// of each type and owns the granted items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_type.h"

namespace game {

// A set of items with identity semantics that iterates in insertion order.
class EquipmentSet {
public:
    // False when the item was there already.
    bool Add(const EquipmentAsset* eq);
    // False when the item was not there.
    bool Remove(const EquipmentAsset* eq);
    bool Contains(const EquipmentAsset* eq) const;
    bool Empty() const { return items_.empty(); }
    size_t Size() const { return items_.size(); }
    const std::vector<const EquipmentAsset*>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<const EquipmentAsset*> items_;
};

class EquipmentManager : public sw::Component {
public:
    static EquipmentManager* Instance() { return instance_.Get(); }

    const std::vector<const EquipmentAsset*>& AllEquipment() const { return _allEquipments; }
    // A snapshot: equipping while iterating it is safe.
    std::vector<const EquipmentAsset*> CurrentlyEquipped() const { return _equipped.Items(); }

    void Equip(const EquipmentAsset* eq);
    void Unequip(EquipmentType type);
    void Unlock(const EquipmentAsset* eq, bool equipInstantly);

    bool IsUnlocked(const EquipmentAsset* eq) const { return _unlocked.Contains(eq); }
    bool IsEquipped(const EquipmentAsset* eq) const { return _equipped.Contains(eq); }
    const EquipmentAsset* GetEquippedOfType(EquipmentType type) const;
    bool HasEquippedMinimumOfType(EquipmentType type) const { return GetEquippedOfType(type) != nullptr; }
    std::vector<const EquipmentAsset*> GetEquipmentsOfType(EquipmentType type) const;
    std::vector<const EquipmentAsset*> GetEquipmentsOfTypeAndHasTier(EquipmentType type) const;
    std::vector<const EquipmentAsset*> GetEquipmentWithTier(int tier) const;
    const EquipmentAsset* GetEquipmentOfTypeWithTier(EquipmentType type, int tier) const;
    const EquipmentAsset* GetFirstTierEquipment(EquipmentType type) const { return GetEquipmentOfTypeWithTier(type, 0); }
    // The highest ladder tier owned of the type; 0 when none is owned.
    int GetCurrentTierOfType(EquipmentType type) const;
    bool CanUnlockNextTierOfType(EquipmentType type) const;
    const EquipmentAsset* GetNextTierEquipmentOfType(EquipmentType type) const {
        return GetEquipmentOfTypeWithTier(type, GetCurrentTierOfType(type) + 1);
    }
    static std::vector<EquipmentType> GetEquipmentTypes() { return {kEquipmentTypes.begin(), kEquipmentTypes.end()}; }

    void Load();
    void Save();
    void EquipMinimumEquipments();
    static bool WasUnlocked(std::string_view id);
    static bool WasEquipped(std::string_view id);
    static std::string GetKeyUnlocked(std::string_view id);
    static std::string GetKeyEquipped(std::string_view id);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void Reflect(sw::Reflector& r) override {
        r("_allEquipments", _allEquipments);
        r("_equipSFX", _equipSFX);
        r("grantedEquipments", grantedEquipments);
    }

private:
    static inline sw::Ref<EquipmentManager> instance_;

    std::vector<const EquipmentAsset*> _allEquipments;
    std::string _equipSFX;
    std::vector<const EquipmentAsset*> grantedEquipments;
    EquipmentSet _equipped;
    EquipmentSet _unlocked;
};

}  // namespace game
