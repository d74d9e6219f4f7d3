// On every character body template (one per armour item): where the held
// weapon and the helmet are attached.
#pragma once

#include "engine/core/core.h"

namespace game {

class PlayerCharacterModelScript : public sw::Component {
public:
    sw::Transform* WeaponHolderTransform() const { return _weaponHolderTransform.Get(); }
    sw::Transform* HelmetHolderTransform() const { return _helmetHolderTransform.Get(); }

    void Reflect(sw::Reflector& r) override {
        r("_weaponHolderTransform", _weaponHolderTransform);
        r("_helmetHolderTransform", _helmetHolderTransform);
    }

private:
    sw::Ref<sw::Transform> _weaponHolderTransform;
    sw::Ref<sw::Transform> _helmetHolderTransform;
};

}  // namespace game
