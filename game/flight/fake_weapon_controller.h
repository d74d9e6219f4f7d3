// The held-weapon display of a level: a model-only copy of a weapon that moves
// from off screen into the hand and then into a wind-up pose. Scene content
// (for example events on the throwing animation) drives it; the match does not.
#pragma once

#include "engine/core/core.h"

namespace game {

class FakeWeaponController : public sw::Component {
public:
    // A copy of `weaponTemplate` at the off-screen point, as a child of this
    // controller, without its FlyingObject and physics body.
    void SelectWeapon(const sw::GameObject* weaponTemplate);
    // To the holding point (0.8 s, out-back) turning to the controller's rotation.
    void ProduceWeapon();
    // To the wind-up point's position and rotation (0.5 s).
    void WindUpWeapon();
    void KillTweens();
    void CleanUp();

    sw::GameObject* CurrentObject() const { return _currentObject.Get(); }
    void SetPoints(sw::Transform* offScreen, sw::Transform* holding, sw::Transform* windUp) {
        _offScreenPoint = offScreen;
        _holdingPoint = holding;
        _windUpPoint = windUp;
    }

    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Transform> _offScreenPoint;
    sw::Ref<sw::Transform> _holdingPoint;
    sw::Ref<sw::Transform> _windUpPoint;
    sw::Ref<sw::GameObject> _currentObject;
};

}  // namespace game
