#include "game/flow/flow_types.h"

#include "engine/physics/physics.h"
#include "engine/ui/button.h"
#include "game/flight/fake_weapon_controller.h"
#include "game/flight/flying_object.h"
#include "game/flight/input_manager_test.h"
#include "game/flight/throwing_script.h"
#include "game/flight/thrown_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/flow/pause_panel.h"
#include "game/progress/player_character.h"

namespace game {

void RegisterFlowTypes() {
    sw::ComponentTypes::Register<GameController>("GameController");
    sw::ComponentTypes::Register<GameLevel>("GameLevel");
    sw::ComponentTypes::Register<CameraHandler>("CameraHandler");
    sw::ComponentTypes::Register<InputManagerTest>("InputManagerTest");
    sw::ComponentTypes::Register<FlyingObject>("FlyingObject");
    sw::ComponentTypes::Register<ThrownObject>("ThrownObject");
    sw::ComponentTypes::Register<FakeWeaponController>("FakeWeaponController");
    sw::ComponentTypes::Register<ThrowingScript>("ThrowingScript");
    sw::ComponentTypes::Register<PausePanel>("PausePanel");
    sw::UiActions::Add<PausePanel>("PausePanel", "Resume", &PausePanel::Resume);
    sw::UiActions::Add<PausePanel>("PausePanel", "RestartFromPause", &PausePanel::RestartFromPause);
    sw::UiActions::Add<PausePanel>("PausePanel", "MenuFromPause", &PausePanel::MenuFromPause);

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
