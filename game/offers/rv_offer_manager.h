// Decides, after the player confirms a level's results, whether an offer paid
// by a rewarded video is due: the next weapon or helmet tier, or an extra boss
// level. Boss levels are offered in turn; equipment offers alternate weapon and
// helmet. Both counters only grow and persist across launches.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/core.h"
#include "game/equipment/equipment_type.h"
#include "game/shared/collaborators.h"

namespace game {

class EquipmentAsset;
class LevelAsset;
class UpgradeOffering;
class ExtraLevelOfferDialog;

enum class RVOfferType { None = 0, Equipment = 1, Boss = 2 };

class RVOfferManager : public sw::Component, public IOfferGate {
public:
    static constexpr std::string_view kBossIndexKey = "currentBossLevelIndex";
    static constexpr std::string_view kEquipmentIndexKey = "currentEquipmentIndex";
    static constexpr std::string_view kNoOfferLine = "No RV Offer available right now!";

    static RVOfferManager* Instance() { return instance_.Get(); }
    // Raised with the offer's type each time TryShowOffer opens one.
    static inline sw::Event<RVOfferType> OfferShown;

    sw::Ref<UpgradeOffering> _equipmentOfferDialog;
    sw::Ref<ExtraLevelOfferDialog> _bossOfferDialog;
    int _equipmentAfter = 2;
    int _bossAfter = 5;
    std::vector<const LevelAsset*> _bossLevels;
    int currentBossLevelIndex = 0;
    int currentEquipmentIndex = 0;

    bool TryShowOffer() override;
    RVOfferType GetOfferType() const;
    bool ShouldShowOffer() const { return GetOfferType() != RVOfferType::None; }
    bool CanGetEquipmentOffer() const;
    std::pair<EquipmentType, EquipmentType> DesiredEquipmentTypeInOffer() const;
    // Picks the item and counts the offer; null (counter unchanged) when no
    // weapon or helmet tier remains.
    const EquipmentAsset* GetEquipmentAssetInOffer();
    int LevelsCompleted() const;

    void Save() const;
    void Load();

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void Reflect(sw::Reflector& r) override;

private:
    static inline sw::Ref<RVOfferManager> instance_;
};

}  // namespace game

SW_REFLECT_ENUM(game::RVOfferType, {"None", (int)game::RVOfferType::None},
                {"Equipment", (int)game::RVOfferType::Equipment}, {"Boss", (int)game::RVOfferType::Boss});
