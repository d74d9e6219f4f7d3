/*
 * Makes the offer components creatable by name and binds the action names used by their buttons to
 * member functions.
 */
#include "game/offers/offer_types.h"

#include "engine/ui/ui.h"
#include "game/offers/extra_level_offer_dialog.h"
#include "game/offers/rv_offer_manager.h"
#include "game/offers/upgrade_offering.h"

namespace game {

void RegisterOfferTypes() {
    sw::ComponentTypes::Register<RVOfferManager>("RVOfferManager");
    sw::ComponentTypes::Register<ExtraLevelOfferDialog>("ExtraLevelOfferDialog");
    sw::ComponentTypes::Register<UpgradeOffering>("UpgradeOffering");
    sw::ComponentTypes::Register<WorldSpaceCanvas>("WorldSpaceCanvas");

    sw::UiActions::Add<ExtraLevelOfferDialog>("ExtraLevelOfferDialog", "Accept", &ExtraLevelOfferDialog::Accept);
    sw::UiActions::Add<ExtraLevelOfferDialog>("ExtraLevelOfferDialog", "Decline", &ExtraLevelOfferDialog::Decline);
    // The upgrade panel has a separate Claim step, because its Accept only earns the right to the
    // item; the boss dialog's Accept starts the level itself after the video.
    sw::UiActions::Add<UpgradeOffering>("UpgradeOffering", "Accept", &UpgradeOffering::Accept);
    sw::UiActions::Add<UpgradeOffering>("UpgradeOffering", "Claim", &UpgradeOffering::Claim);
    sw::UiActions::Add<UpgradeOffering>("UpgradeOffering", "Decline", &UpgradeOffering::Decline);
}

}  // namespace game
