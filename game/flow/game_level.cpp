/*
 * Makes scene copies of a level and binds its fields to their authored names.
 */
#include "game/flow/game_level.h"

#include "game/flight/fake_weapon_controller.h"

namespace game {

FakeWeaponController* GameLevel::GetFakeWeaponController() const {
    return _fakeWeaponController.Get();
}
void GameLevel::SetFakeWeaponController(FakeWeaponController* f) {
    _fakeWeaponController = f;
}

GameLevel* GameLevel::LoadLevel(sw::Transform* parent, bool createInstance) {
    // The template itself is handed back here, so whatever the caller changes on it changes the
    // template, and parent is ignored.
    if (!createInstance) return this;
    sw::GameObject* copy =
        world().Instantiate(gameObject(), sw::Vec3::zero, sw::Quaternion::identity(), parent);
    // A failed copy is passed on as null, so the caller has to check the result before using it.
    return copy ? copy->GetComponent<GameLevel>() : nullptr;
}

void GameLevel::Reflect(sw::Reflector& r) {
    r("_targets", _targets);
    r("_numberOfAttempts", _numberOfAttempts);
    r("_weaponOffset", _weaponOffset);
    r("_playArea", _playArea);
    r("_levelPreviewStart", _levelPreviewStart);
    r("_behindPlayerCharacter", _behindPlayerCharacter);
    r("_cameraOffset", _cameraOffset);
    r("_playerCharacterPosition", _playerCharacterPosition);
    r("_fakeWeaponController", _fakeWeaponController);
}

}  // namespace game
