// The progress managers with the small catalogue and campaign, a dialog stack,
// the rewarded-ads manager over the local ad network, the offer panel and the
// boss dialog, and the offer manager wired to both.
#pragma once

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/services/ad_network.h"
#include "game/equipment/equipment_manager.h"
#include "game/offers/extra_level_offer_dialog.h"
#include "game/offers/rv_offer_manager.h"
#include "game/offers/upgrade_offering.h"
#include "game/progress/level_manager.h"
#include "game/services/dovir_ad_manager.h"
#include "game/ui/dialogs.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {

class OffersTest : public ProgressTest {
protected:
    OffersTest();
    ~OffersTest() override;

    // Loads content with `levelsCompleted` on record and builds the scene.
    void Setup(int levelsCompleted, const std::vector<std::string>& bossLevels = {});
    // Brings the ad manager up with a video loaded.
    void StartAds();
    // Shows the loaded video; `watch` lets it earn its reward first.
    void PlayVideo(bool watch);
    void UnlockAll(EquipmentType type);
    const EquipmentAsset* Item(const std::string& id) { return Asset<EquipmentAsset>(id); }
    static bool Shown(const sw::Ref<sw::Text>& label) {
        return label.Get() && label->transform()->parent()->gameObject()->activeSelf();
    }

    sw::AdNetwork& network = sw::AdNetwork::Shared();
    sw::InputSystem* input = nullptr;  // the back key
    DialogManager* dialogs = nullptr;
    DovirAdManager* ads = nullptr;
    UpgradeOffering* panel = nullptr;
    ExtraLevelOfferDialog* bossDialog = nullptr;
    RVOfferManager* offers = nullptr;
    sw::Transform* weaponHolder = nullptr;
    sw::Transform* helmetHolder = nullptr;
};

}  // namespace game::testing
