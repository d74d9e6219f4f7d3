#include "game/equipment/equipment_model_ref.h"

namespace game {

sw::GameObject* EquipmentModelRef::GetModel() { return _modelRef.Get(); }

sw::GameObject* HeroEquipementModelRef::GetModel() {
    if (sw::GameObject* cached = cachedModel.Get()) return cached;
    sw::GameObject* holder = world().CreateGameObject("CachedHeroModel");
    holder->SetActive(false);
    cachedModel = holder;
    if (sw::GameObject* model = _modelRef.Get()) {
        // The body and its rig; an authored model with fewer children gives what it has.
        for (int i = 0; i < 2 && i < model->transform()->childCount(); ++i)
            world().Instantiate(model->transform()->GetChild(i)->gameObject(), holder->transform());
    }
    return holder;
}

}  // namespace game
