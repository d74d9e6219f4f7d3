#include "game/offers/dialog_opener.h"

#include "game/equipment/equipment_manager.h"
#include "game/flow/game_controller.h"
#include "game/flow/pause_panel.h"
#include "game/offers/extra_level_offer_dialog.h"
#include "game/offers/rv_offer_manager.h"
#include "game/offers/upgrade_offering.h"
#include "game/screens/equipment_dialog.h"
#include "game/screens/levels_dialog.h"

namespace game {

namespace {
constexpr std::string_view kNames[] = {"offer_equipment", "offer_boss", "levels", "equipment", "pause", "campaign_complete"};

// The result is always false, which lets Open log the reason and fail in one return statement.
bool Missing(std::string_view what) {
    sw::Log::Error("--open-dialog: the scene has no " + std::string(what));
    return false;
}
}  // namespace

bool DialogOpener::Known(std::string_view name) {
    for (std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

const char* DialogOpener::Names() { return "offer_equipment, offer_boss, levels, equipment, pause, campaign_complete"; }

bool DialogOpener::Open(sw::World& world, std::string_view name) {
    RVOfferManager* offers = RVOfferManager::Instance();
    // Offers come between two levels: the results are gone and the camera
    // looks at the gladiator.
    if (name.starts_with("offer_"))
        if (GameController* gc = GameController::Instance()) {
            gc->ChangeState(GameState::PostResults);
            gc->FocusCharacter();
        }
    if (name == "offer_equipment") {
        UpgradeOffering* panel = offers ? offers->_equipmentOfferDialog.Get() : nullptr;
        if (!panel) return Missing("equipment offer panel");
        const EquipmentManager* em = EquipmentManager::Instance();
        const EquipmentAsset* item = em ? em->GetNextTierEquipmentOfType(EquipmentType::Weapon) : nullptr;
        if (!item && em) item = em->GetNextTierEquipmentOfType(EquipmentType::Helmet);
        if (!item) return Missing("weapon or helmet left to offer");
        panel->Show(item);
        return true;
    }
    if (name == "offer_boss") {
        ExtraLevelOfferDialog* dialog = offers ? offers->_bossOfferDialog.Get() : nullptr;
        if (!dialog) return Missing("boss offer dialog");
        if (offers->_bossLevels.empty()) return Missing("boss level to offer");
        dialog->Show(offers->_bossLevels.front());
        return true;
    }
    if (name == "levels") {
        UILevelsDialog* dialog = world.FindObjectOfType<UILevelsDialog>(true);
        if (!dialog) return Missing("level select dialog");
        dialog->Open();
        return true;
    }
    if (name == "campaign_complete") {
        GameController* gc = GameController::Instance();
        if (!gc) return Missing("match");
        gc->ChangeState(GameState::PostResults);
        return gc->ShowCampaignComplete() || Missing("campaign-complete panel");
    }
    if (name == "pause") {
        PausePanel* pause = world.FindObjectOfType<PausePanel>(true);
        if (!pause) return Missing("pause panel");
        pause->Pause();
        return pause->IsPaused();
    }
    if (name == "equipment") {
        UIEquipmentDialog* dialog = world.FindObjectOfType<UIEquipmentDialog>(true);
        if (!dialog) return Missing("equipment dialog");
        dialog->Open();
        return true;
    }
    sw::Log::Error("--open-dialog: unknown screen '" + std::string(name) + "' (expected " + Names() + ")");
    return false;
}

void DialogOpener::AfterUpdate(float, float) {
    if (done_) return;
    // The pause panel belongs to a level: it opens once the first throw is in hand.
    const GameState waitFor = name_ == "pause" ? GameState::Prepare : GameState::Menu;
    if (GameController::CurrentState != waitFor) {
        menuFrames_ = 0;
        return;
    }
    if (++menuFrames_ < kMenuFrames) return;
    done_ = true;
    opened_ = Open(world_, name_);
}

}  // namespace game
