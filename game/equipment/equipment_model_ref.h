// The component on the root of an equipment item's object template. The
// template is what the game instantiates to use the item (the gladiator's body
// for an armour, the thrown weapon, the helmet); `_modelRef` is the item's
// display model that previews copy.
//
// HeroEquipementModelRef serves items whose display model is a whole
// character: its model is an inactive "CachedHeroModel" holding copies of the
// first two children of `_modelRef`, built on first use and rebuilt only once
// that object has been destroyed.
#pragma once

#include "engine/core/core.h"

namespace game {

class EquipmentModelRef : public sw::Component {
public:
    // The scene object that previews copy.
    virtual sw::GameObject* GetModel();

    void Reflect(sw::Reflector& r) override { r("_modelRef", _modelRef); }

protected:
    sw::Ref<sw::GameObject> _modelRef;
};

class HeroEquipementModelRef : public EquipmentModelRef {
public:
    sw::GameObject* GetModel() override;

private:
    sw::Ref<sw::GameObject> cachedModel;  // run-time cache, not authored
};

}  // namespace game
