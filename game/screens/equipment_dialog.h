// The equipment screen: grids of every item of a type (locked or owned), the
// worn item of each type as a preview model with its bonus line, and single
// preview windows that show the item equipped last. All state lives in the
// equipment catalogue; every piece refreshes from EquipmentEvents.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/equipment/equipment_type.h"
#include "game/ui/dialogs.h"

namespace game {

class EquipmentAsset;

class UIEquipListItem : public sw::Component {
public:
    static constexpr float kPunch = 0.3f;
    static constexpr float kPunchSeconds = 0.4f;

    sw::Ref<sw::Image> _icon;
    sw::Ref<sw::GameObject> _selectedImg;
    sw::Ref<sw::GameObject> _lockedImg;
    const EquipmentAsset* _asset = nullptr;

    void Init(const EquipmentAsset* asset);
    // The cell's button; the catalogue refuses locked items silently.
    void Equip();
    void Refresh();

    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void OnEquipped(const EquipmentAsset* eq);
    void OnUnequipped(const EquipmentAsset* eq);
    void OnUnlocked(const EquipmentAsset* eq);
    bool subscribed_ = false;
};

class UIEquipmentGridContent : public sw::Component {
public:
    EquipmentType listType = EquipmentType::Weapon;
    sw::Ref<sw::GameObject> listItemTemplate;
    // Cell placement (see PlaceInGrid); a zero step leaves the template's place.
    int _columns = 4;
    sw::Vector2 _cellStep{0.0f, 0.0f};
    std::vector<sw::Ref<UIEquipListItem>> cells;  // run time

    void Start() override;
    void Reflect(sw::Reflector& r) override;
};

class UIEquipmentDialog : public DefaultDialogBehaviour {
public:
    // Indexed by EquipmentType value (Weapon, Armor, Helmet).
    std::vector<sw::Ref<sw::Text>> _statLbl;
    std::vector<sw::Ref<sw::Transform>> _previewHolders;
    // Optional, indexed the same way: the worn item's picture. A dialog on a
    // screen canvas draws over the 3D scene, so it shows the picture where
    // the model copy under the holder cannot be seen.
    std::vector<sw::Ref<sw::Image>> _previewPictures;

    void UpdateUI();
    void UpdateEquippedPreview(const EquipmentAsset* asset);
    // The line under the previews naming the tapped item: what it gives when
    // owned, how it is won when locked.
    sw::Ref<sw::Text> _infoLbl;

    // "No bonus", or "+20 <color=black>Coins</color>".
    static std::string BonusLine(const EquipmentAsset& asset);
    // "Iron Helm: +20 Coins", or "Iron Helm: won with a video when offered between levels".
    static std::string ItemInfo(const EquipmentAsset& asset, bool unlocked);
    void ShowItemInfo(const EquipmentAsset* asset);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    bool listening_ = false;
    bool started_ = false;
};

class UIPreviewWindow : public sw::Component {
public:
    sw::Ref<sw::Transform> equipmentHolder;
    sw::Ref<sw::GameObject> current;

    void OnEquipped(const EquipmentAsset* asset);

    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    bool subscribed_ = false;
};

// The sprite a cell shows for an item: its own icon when the sprite library
// has it, else a drawn stand-in for its type (crossed swords for a weapon, a
// shield for an armour, a ring for a helmet).
std::string IconSpriteFor(const EquipmentAsset& asset);

// Places an active copy of the item's preview model under `holder` after
// destroying the holder's first child; null when the item has no model.
sw::GameObject* ReplacePreview(sw::Transform* holder, const EquipmentAsset* asset);

}  // namespace game
