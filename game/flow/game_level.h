// The authored description of one stage, on the root of every level template:
// the target characters to kill, the attempts allowed, and the placements the
// match, the camera and the weapon use. No behaviour of its own; the match
// reads it once per level set-up.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/flight/target_contract.h"

namespace game {

class FakeWeaponController;

class GameLevel : public sw::Component {
public:
    // The characters that must die to win; their count is the number of kills that wins.
    std::vector<sw::Ref<TargetCharacterBase>>& Targets() { return _targets; }
    const std::vector<sw::Ref<TargetCharacterBase>>& Targets() const { return _targets; }
    void SetTargets(std::vector<sw::Ref<TargetCharacterBase>> t) { _targets = std::move(t); }
    int NumberOfAttempts() const { return _numberOfAttempts; }
    void SetNumberOfAttempts(int n) { _numberOfAttempts = n; }
    // Where each new weapon is created (as a child) and launched from; its forward is the launch direction.
    sw::Transform* WeaponOffset() const { return _weaponOffset.Get(); }
    void SetWeaponOffset(sw::Transform* t) { _weaponOffset = t; }
    // The volume that bounds a flight; active only while a weapon flies.
    sw::GameObject* PlayArea() const { return _playArea.Get(); }
    void SetPlayArea(sw::GameObject* g) { _playArea = g; }
    sw::Transform* LevelPreviewStart() const { return _levelPreviewStart.Get(); }
    void SetLevelPreviewStart(sw::Transform* t) { _levelPreviewStart = t; }
    sw::Transform* BehindPlayerCharacter() const { return _behindPlayerCharacter.Get(); }
    void SetBehindPlayerCharacter(sw::Transform* t) { _behindPlayerCharacter = t; }
    sw::Transform* CameraOffset() const { return _cameraOffset.Get(); }
    void SetCameraOffset(sw::Transform* t) { _cameraOffset = t; }
    sw::Transform* PlayerCharacterPosition() const { return _playerCharacterPosition.Get(); }
    void SetPlayerCharacterPosition(sw::Transform* t) { _playerCharacterPosition = t; }
    FakeWeaponController* GetFakeWeaponController() const;
    void SetFakeWeaponController(FakeWeaponController* f);

    // With createInstance: a new copy of this level at the origin, unrotated,
    // under `parent`; without: this level itself.
    GameLevel* LoadLevel(sw::Transform* parent, bool createInstance);

    void Reflect(sw::Reflector& r) override;

private:
    std::vector<sw::Ref<TargetCharacterBase>> _targets;
    int _numberOfAttempts = 3;
    sw::Ref<sw::Transform> _weaponOffset;
    sw::Ref<sw::GameObject> _playArea;
    sw::Ref<sw::Transform> _levelPreviewStart;
    sw::Ref<sw::Transform> _behindPlayerCharacter;
    sw::Ref<sw::Transform> _cameraOffset;
    sw::Ref<sw::Transform> _playerCharacterPosition;
    sw::Ref<FakeWeaponController> _fakeWeaponController;
};

}  // namespace game
