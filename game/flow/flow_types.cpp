#include "game/flow/flow_types.h"

#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/flight/fake_weapon_controller.h"
#include "game/flight/flying_object.h"
#include "game/flight/input_manager_test.h"
#include "game/flight/throwing_script.h"
#include "game/flight/thrown_object.h"
#include "game/flight/weapon_trail.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/flow/pause_panel.h"
#include "game/progress/level_asset.h"
#include "game/progress/player_character.h"
#include "game/targets/fail_markers.h"

namespace game {

namespace {

// Every authored miss row has a box for each attempt of the longest level.
void CheckMissBoxes(const sw::ContentDb& content, sw::ContentReport& report) {
    int most = 0;
    std::string mostLevel;
    for (const LevelAsset* level : content.Assets<LevelAsset>()) {
        const sw::GameObject* stage = level->LevelTemplate();
        const GameLevel* gl = stage ? stage->GetComponent<GameLevel>() : nullptr;
        if (gl && gl->NumberOfAttempts() > most) {
            most = gl->NumberOfAttempts();
            mostLevel = level->Id();
        }
    }
    std::vector<const sw::GameObject*> open = content.TemplateRoots();
    while (!open.empty()) {
        const sw::GameObject* g = open.back();
        open.pop_back();
        for (sw::Transform* child : g->transform()->children()) open.push_back(child->gameObject());
        const FailHolderManager* row = g->GetComponent<FailHolderManager>();
        const sw::ContentDb::Origin* origin = row ? content.OriginOf(row) : nullptr;
        if (!origin || static_cast<int>(row->FailHolders().size()) >= most) continue;
        report.Error(origin->file, origin->pointer + "/failHolders",
                     "has " + std::to_string(row->FailHolders().size()) + " boxes, but the level " +
                         sw::Quote(mostLevel) + " allows " + std::to_string(most) + " attempts");
    }
}

}  // namespace

void RegisterFlowContentRules(sw::ContentRules& rules) {
    for (const char* field : {"_menuNextLabel", "_menuLevelLabel", "_campaignCompleteUIObject", "_campaignStarsLabel",
                              "_hostageHintUIObject"})
        rules.RequireReference("GameController", field);
    rules.RequireReference("PausePanel", "_panel");
    rules.Add("a miss box for every attempt", &CheckMissBoxes);
}

void RegisterFlowTypes() {
    sw::ComponentTypes::Register<GameController>("GameController");
    sw::ComponentTypes::Register<GameLevel>("GameLevel");
    sw::ComponentTypes::Register<CameraHandler>("CameraHandler");
    sw::ComponentTypes::Register<InputManagerTest>("InputManagerTest");
    sw::ComponentTypes::Register<FlyingObject>("FlyingObject");
    sw::ComponentTypes::Register<ThrownObject>("ThrownObject");
    sw::ComponentTypes::Register<FakeWeaponController>("FakeWeaponController");
    sw::ComponentTypes::Register<ThrowingScript>("ThrowingScript");
    sw::ComponentTypes::Register<WeaponTrail>("WeaponTrail");  // on every weapon template
    sw::ComponentTypes::Register<PausePanel>("PausePanel");
    sw::UiActions::Add<PausePanel>("PausePanel", "Resume", &PausePanel::Resume);
    sw::UiActions::Add<PausePanel>("PausePanel", "RestartFromPause", &PausePanel::RestartFromPause);
    sw::UiActions::Add<PausePanel>("PausePanel", "MenuFromPause", &PausePanel::MenuFromPause);
    // The buttons of the result panel and the menu.
    sw::UiActions::Add<GameController>("GameController", "PlayState", &GameController::PlayState);
    sw::UiActions::Add<GameController>("GameController", "NextLevel", &GameController::NextLevel);
    sw::UiActions::Add<GameController>("GameController", "RestartLevel", &GameController::RestartLevel);
    sw::UiActions::Add<GameController>("GameController", "BackToMenu", &GameController::BackToMenu);
    sw::UiActions::Add<GameController>("GameController", "ConfirmResults", &GameController::ConfirmResults);
    sw::UiActions::Add<GameController>("GameController", "StartOverAfterCampaign",
                                       &GameController::StartOverAfterCampaign);

    // A weapon in the gladiator's hand: no collider masses, no flight, no body.
    PlayerCharacter::MakeWeaponInert = [](sw::GameObject* copy) {
        if (!copy) return;
        if (FlyingObject* fo = copy->GetComponent<FlyingObject>()) {
            fo->MassColliderDisable();
            sw::DestroyImmediate(fo);
        }
        if (sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>()) sw::DestroyImmediate(rb);
    };
}

}  // namespace game
