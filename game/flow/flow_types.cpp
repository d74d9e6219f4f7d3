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
    sw::ComponentTypes::Register<WeaponTrail>("WeaponTrail");  // on every weapon template
    // The buttons of the result panel and the menu.
    sw::UiActions::Add<GameController>("GameController", "PlayState", &GameController::PlayState);
    sw::UiActions::Add<GameController>("GameController", "NextLevel", &GameController::NextLevel);
    sw::UiActions::Add<GameController>("GameController", "RestartLevel", &GameController::RestartLevel);
    sw::UiActions::Add<GameController>("GameController", "BackToMenu", &GameController::BackToMenu);
    sw::UiActions::Add<GameController>("GameController", "ConfirmResults", &GameController::ConfirmResults);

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
