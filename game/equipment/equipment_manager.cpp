#include "game/equipment/equipment_manager.h"

#include <algorithm>

#include "game/equipment/equipment_events.h"
#include "game/shared/one_shot_sounds.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/shared/progress_checkpoint.h"

namespace game {

// ---------------------------------------------------------------- EquipmentSet

bool EquipmentSet::Add(const EquipmentAsset* eq) {
    // Adding twice keeps the first position and tells the caller nothing changed, which is how
    // Equip and Unlock know whether to raise an event.
    if (Contains(eq)) return false;
    items_.push_back(eq);
    return true;
}

bool EquipmentSet::Remove(const EquipmentAsset* eq) {
    auto it = std::find(items_.begin(), items_.end(), eq);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

bool EquipmentSet::Contains(const EquipmentAsset* eq) const {
    return std::find(items_.begin(), items_.end(), eq) != items_.end();
}

// ---------------------------------------------------------------- lifecycle

void EquipmentManager::Awake() {
    ProgressCheckpoint::SetSaver(ProgressCheckpoint::Saver::Equipment, [] {
        if (EquipmentManager* m = Instance()) m->Save();
    });
    instance_ = this;
    Load();
}

void EquipmentManager::OnDestroy() {
    // A manager that woke later has already replaced the instance; destroying the older one must
    // not clear it.
    if (instance_.Get() == this) instance_.Reset();
}

void EquipmentManager::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void EquipmentManager::OnApplicationQuit() { Save(); }

// ---------------------------------------------------------------- keys

std::string EquipmentManager::GetKeyUnlocked(std::string_view id) {
    return std::string(PrefKeys::kUnlockedPrefix) + std::string(id);
}

std::string EquipmentManager::GetKeyEquipped(std::string_view id) {
    return std::string(PrefKeys::kEquippedPrefix) + std::string(id);
}

// A missing key reads as 0, so an item never saved counts as not owned.
bool EquipmentManager::WasUnlocked(std::string_view id) { return PlayerPrefs::GetInt(GetKeyUnlocked(id), 0) == 1; }

bool EquipmentManager::WasEquipped(std::string_view id) { return PlayerPrefs::GetInt(GetKeyEquipped(id), 0) == 1; }

// ---------------------------------------------------------------- load and save

void EquipmentManager::Load() {
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && WasUnlocked(eq->Id())) _unlocked.Add(eq);
    // Granted items need no key to be owned; the set ignores those already restored from the
    // store.
    for (const EquipmentAsset* eq : grantedEquipments)
        if (eq) _unlocked.Add(eq);
    // As stored: neither ownership nor one-per-type is checked here.
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && WasEquipped(eq->Id())) _equipped.Add(eq);
    // Must follow the restore: run earlier, it would put the tier-0 weapon in beside a saved
    // tier-2 one, and GetEquippedOfType, which returns the first match, would give the tier-0
    // weapon.
    EquipMinimumEquipments();
    // Walks a copy, because a listener may call Equip or Unequip and so change the set during the
    // loop.
    for (const EquipmentAsset* eq : CurrentlyEquipped()) EquipmentEvents::Equipped.Raise(eq);
}

void EquipmentManager::EquipMinimumEquipments() {
    for (EquipmentType type : GetEquipmentTypes()) {
        if (HasEquippedMinimumOfType(type)) continue;
        const EquipmentAsset* first = GetEquipmentOfTypeWithTier(type, 0);
        if (!first) continue;  // an authoring error the validator reports
        // Goes into the sets directly, without events or a checkpoint; Load announces the worn
        // items once afterwards.
        _unlocked.Add(first);
        _equipped.Add(first);
    }
}

void EquipmentManager::Save() {
    sw::PrefBatch batch(PlayerPrefs::Store());
    for (const EquipmentAsset* eq : _equipped) PlayerPrefs::SetInt(GetKeyEquipped(eq->Id()), 1);
    for (const EquipmentAsset* eq : _unlocked) PlayerPrefs::SetInt(GetKeyUnlocked(eq->Id()), 1);
}

// ---------------------------------------------------------------- wearing and owning

void EquipmentManager::Equip(const EquipmentAsset* eq) {
    if (!eq || !IsUnlocked(eq)) return;
    // Opened before the nested Unequip, so that taking off the old item and putting on the new one
    // share one outer scope.
    ProgressCheckpoint::Scope checkpoint;
    // Clears the slot first to keep one item per type. Equipping the item already worn therefore
    // takes it off and puts it back, raising both events.
    Unequip(eq->Type());
    if (_equipped.Add(eq)) EquipmentEvents::Equipped.Raise(eq);
    OneShotSounds::PlaySFX(_equipSFX, 0.8f, sw::Random::Range(0.85f, 1.15f));
    ProgressCheckpoint::Request();
}

void EquipmentManager::Unequip(EquipmentType type) {
    const EquipmentAsset* item = GetEquippedOfType(type);
    if (!item) return;
    ProgressCheckpoint::Scope checkpoint;
    if (!_equipped.Remove(item)) return;
    // Save only writes 1 for items in the sets and never clears a key, so without this deletion
    // the item would be worn again after the next Load.
    PlayerPrefs::DeleteKey(GetKeyEquipped(item->Id()));
    EquipmentEvents::Unequipped.Raise(item);
    ProgressCheckpoint::Request();
}

void EquipmentManager::Unlock(const EquipmentAsset* eq, bool equipInstantly) {
    if (!eq) return;
    ProgressCheckpoint::Scope checkpoint;
    // An item already owned stops here: no event, no checkpoint, and equipInstantly has no effect.
    if (!_unlocked.Add(eq)) return;
    EquipmentEvents::Unlocked.Raise(eq);
    ProgressCheckpoint::Request();
    // Comes after the item joined the owned set, since Equip refuses anything not owned.
    if (equipInstantly) Equip(eq);
}

// ---------------------------------------------------------------- lookups

const EquipmentAsset* EquipmentManager::GetEquippedOfType(EquipmentType type) const {
    for (const EquipmentAsset* eq : _equipped)
        if (eq->Type() == type) return eq;
    return nullptr;
}

std::vector<const EquipmentAsset*> EquipmentManager::GetEquipmentsOfType(EquipmentType type) const {
    std::vector<const EquipmentAsset*> out;
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && eq->Type() == type) out.push_back(eq);
    return out;
}

std::vector<const EquipmentAsset*> EquipmentManager::GetEquipmentsOfTypeAndHasTier(EquipmentType type) const {
    std::vector<const EquipmentAsset*> out;
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && eq->Type() == type && eq->IsPartOfTier()) out.push_back(eq);
    return out;
}

std::vector<const EquipmentAsset*> EquipmentManager::GetEquipmentWithTier(int tier) const {
    std::vector<const EquipmentAsset*> out;
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && eq->Tier() == tier) out.push_back(eq);
    return out;
}

const EquipmentAsset* EquipmentManager::GetEquipmentOfTypeWithTier(EquipmentType type, int tier) const {
    for (const EquipmentAsset* eq : _allEquipments)
        if (eq && eq->Type() == type && eq->Tier() == tier) return eq;
    return nullptr;
}

int EquipmentManager::GetCurrentTierOfType(EquipmentType type) const {
    int tier = 0;
    for (const EquipmentAsset* eq : _unlocked)
        if (eq->Type() == type && eq->IsPartOfTier()) tier = std::max(tier, eq->Tier());
    return tier;
}

bool EquipmentManager::CanUnlockNextTierOfType(EquipmentType type) const {
    // Compares a tier with a count, which relies on ladder tiers running 0, 1, 2 without gaps or
    // repeats. With four items, owning tier 2 gives 3 < 4 and true; owning tier 3 gives 4 < 4 and
    // false.
    return GetCurrentTierOfType(type) + 1 < static_cast<int>(GetEquipmentsOfTypeAndHasTier(type).size());
}

}  // namespace game
