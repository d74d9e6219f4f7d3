#include "game/offers/rv_offer_manager.h"

#include <limits>

#include "game/equipment/equipment_manager.h"
#include "game/offers/extra_level_offer_dialog.h"
#include "game/offers/upgrade_offering.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/shared/player_prefs.h"

namespace game {

namespace {
// A divisor of 0 leaves the remainder equal to n.
bool IsMultiple(int n, int divisor) {
    const int rest = divisor == 0 ? n : n % divisor;
    return rest == 0;
}

// The offer counters only matter modulo the boss list and the two equipment
// types, so past the largest int they start again at 0 (which keeps the
// weapon/helmet alternation: the largest int is odd).
int NextCount(int counter) { return counter == std::numeric_limits<int>::max() ? 0 : counter + 1; }
}  // namespace

void RVOfferManager::Reflect(sw::Reflector& r) {
    r("_equipmentOfferDialog", _equipmentOfferDialog);
    r("_bossOfferDialog", _bossOfferDialog);
    r("_equipmentAfter", _equipmentAfter);
    r("_bossAfter", _bossAfter);
    r("_bossLevels", _bossLevels);
}

void RVOfferManager::Awake() {
    instance_ = this;
    Link<IOfferGate>::Set(this);
    Load();
}

void RVOfferManager::OnDestroy() {
    Link<IOfferGate>::Release(this);
    // Another manager may have taken over the reference since, so only its current holder clears
    // it.
    if (instance_.Get() == this) instance_.Reset();
}

void RVOfferManager::OnApplicationPause(bool paused) {
    // A mobile system can end a paused app without a quit callback, so the counters are written
    // here too.
    if (paused) Save();
}

void RVOfferManager::OnApplicationQuit() { Save(); }

void RVOfferManager::Load() {
    constexpr int kMax = std::numeric_limits<int>::max();
    currentBossLevelIndex = PlayerPrefs::GetIntInRange(kBossIndexKey, currentBossLevelIndex, 0, kMax);
    currentEquipmentIndex = PlayerPrefs::GetIntInRange(kEquipmentIndexKey, currentEquipmentIndex, 0, kMax);
}

void RVOfferManager::Save() const {
    PlayerPrefs::SetInt(kBossIndexKey, currentBossLevelIndex);
    PlayerPrefs::SetInt(kEquipmentIndexKey, currentEquipmentIndex);
}

int RVOfferManager::LevelsCompleted() const {
    const LevelManager* lm = LevelManager::Instance();
    return lm ? lm->LevelsCompleted() : 0;
}

bool RVOfferManager::CanGetEquipmentOffer() const {
    const EquipmentManager* em = EquipmentManager::Instance();
    if (!em) return false;
    return em->CanUnlockNextTierOfType(EquipmentType::Weapon) || em->CanUnlockNextTierOfType(EquipmentType::Helmet);
}

std::pair<EquipmentType, EquipmentType> RVOfferManager::DesiredEquipmentTypeInOffer() const {
    // An even counter prefers the weapon, an odd one the helmet; the second of the pair is the
    // fallback.
    if (currentEquipmentIndex % 2 == 0) return {EquipmentType::Weapon, EquipmentType::Helmet};
    return {EquipmentType::Helmet, EquipmentType::Weapon};
}

RVOfferType RVOfferManager::GetOfferType() const {
    const int n = LevelsCompleted();
    if (n < 2) return RVOfferType::Equipment;
    // Boss is tested first and wins a tie. With the default 5 and 2, levels 5 and 10 give a boss,
    // 3, 6 and 9 equipment, and 15, a multiple of both, a boss. If the boss list is empty, 15
    // falls through to equipment.
    if (IsMultiple(n, _bossAfter) && !_bossLevels.empty()) return RVOfferType::Boss;
    if (IsMultiple(n, _equipmentAfter + 1) && CanGetEquipmentOffer()) return RVOfferType::Equipment;
    return RVOfferType::None;
}

const EquipmentAsset* RVOfferManager::GetEquipmentAssetInOffer() {
    const EquipmentManager* em = EquipmentManager::Instance();
    if (!em) return nullptr;
    const auto [first, second] = DesiredEquipmentTypeInOffer();
    EquipmentType chosen;
    if (em->CanUnlockNextTierOfType(first))
        chosen = first;
    else if (em->CanUnlockNextTierOfType(second))
        chosen = second;
    else
        return nullptr;
    currentEquipmentIndex = NextCount(currentEquipmentIndex);
    return em->GetNextTierEquipmentOfType(chosen);
}

bool RVOfferManager::TryShowOffer() {
    switch (GetOfferType()) {
        case RVOfferType::Boss: {
            const int count = static_cast<int>(_bossLevels.size());
            const int index = ((currentBossLevelIndex % count) + count) % count;
            currentBossLevelIndex = NextCount(currentBossLevelIndex);
            ExtraLevelOfferDialog* dialog = _bossOfferDialog.Get();
            if (!dialog) {
                sw::Log::Error("RVOfferManager: no boss offer dialog to show the boss level with");
                return false;
            }
            dialog->Show(_bossLevels[static_cast<size_t>(index)]);
            OfferShown.Raise(RVOfferType::Boss);
            return true;
        }
        case RVOfferType::Equipment: {
            UpgradeOffering* offering = _equipmentOfferDialog.Get();
            if (!offering) {
                sw::Log::Error("RVOfferManager: no equipment offer panel to show the item with");
                return false;
            }
            // In the first levels the offer is due without checking the
            // ladders; an empty offer is never shown.
            const EquipmentAsset* asset = GetEquipmentAssetInOffer();
            if (!asset) break;
            offering->Show(asset);
            OfferShown.Raise(RVOfferType::Equipment);
            return true;
        }
        case RVOfferType::None:
            break;
    }
    sw::Log::Debug(kNoOfferLine);
    return false;
}

}  // namespace game
