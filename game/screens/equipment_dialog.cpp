#include "game/screens/equipment_dialog.h"

#include <algorithm>

#include "engine/tween/shortcuts.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_manager.h"
#include "game/equipment/equipment_model_ref.h"
#include "game/screens/item_icons.h"
#include "game/screens/levels_dialog.h"

namespace game {

// The item's own icon name is used only if such a sprite exists; an empty or unknown name falls
// back to a picture for the type, and a type outside the three cases to "white".
std::string IconSpriteFor(const EquipmentAsset& asset) {
    if (!asset.Icon().empty() && sw::UiSprites::Find(asset.Icon())) return asset.Icon();
    switch (asset.Type()) {
        case EquipmentType::Weapon: return "swords";
        case EquipmentType::Armor: return "shield";
        case EquipmentType::Helmet: return "ring";
    }
    return "white";
}

sw::GameObject* ReplacePreview(sw::Transform* holder, const EquipmentAsset* asset) {
    if (!holder || !asset) return nullptr;
    // Only the first child is replaced, so the holder should keep nothing else in that place. This
    // happens before the model is looked up: an item without a model leaves no old preview behind
    // that would show the wrong item.
    if (holder->childCount() > 0) sw::Destroy(holder->GetChild(0)->gameObject());
    EquipmentModelRef* ref = asset->ModelRef();
    sw::GameObject* model = ref ? ref->GetModel() : nullptr;
    if (!model) {
        sw::Log::Error("equipment preview: item '" + asset->Title() + "' has no preview model");
        return nullptr;
    }
    sw::GameObject* copy = sw::World::Current()->Instantiate(model, holder);
    // The copy is switched on explicitly, so a model kept inactive as a template still shows.
    copy->SetActive(true);
    return copy;
}

// ---------------------------------------------------------------- cell

void UIEquipListItem::Reflect(sw::Reflector& r) {
    r("_icon", _icon);
    r("_selectedImg", _selectedImg);
    r("_lockedImg", _lockedImg);
}

void UIEquipListItem::Init(const EquipmentAsset* asset) {
    _asset = asset;
    Refresh();
    // Init may run again to give the cell another item; the flag keeps the handlers from being
    // added twice.
    if (!subscribed_) {
        EquipmentEvents::Equipped.Subscribe(this, &UIEquipListItem::OnEquipped);
        EquipmentEvents::Unequipped.Subscribe(this, &UIEquipListItem::OnUnequipped);
        EquipmentEvents::Unlocked.Subscribe(this, &UIEquipListItem::OnUnlocked);
        subscribed_ = true;
    }
}

void UIEquipListItem::Refresh() {
    const EquipmentManager* em = EquipmentManager::Instance();
    // With no manager or no item both flags are false, so the cell looks locked: icon off, lock
    // shown, no selection mark.
    const bool unlocked = em && _asset && em->IsUnlocked(_asset);
    const bool equipped = em && _asset && em->IsEquipped(_asset);
    if (sw::Image* icon = _icon.Get()) {
        // The item's own picture (drawn from its model); its type's stand-in where there is none.
        if (const sw::UiSprite* picture = _asset ? ItemIcons::Of(world()).PictureFor(*_asset) : nullptr)
            icon->set_sprite(picture);
        else
            icon->spriteName = _asset ? IconSpriteFor(*_asset) : std::string();
        icon->set_enabled(unlocked);
    }
    if (sw::GameObject* sel = _selectedImg.Get()) sel->SetActive(equipped);
    if (sw::GameObject* lock = _lockedImg.Get()) lock->SetActive(!unlocked);
}

void UIEquipListItem::Equip() {
    if (EquipmentManager* em = EquipmentManager::Instance()) em->Equip(_asset);
    // A tap names the item, and for a locked one how it is won.
    if (UIEquipmentDialog* dialog = gameObject()->GetComponentInParent<UIEquipmentDialog>())
        dialog->ShowItemInfo(_asset);
}

void UIEquipListItem::OnEquipped(const EquipmentAsset* eq) {
    // Only the cell of the equipped item reacts. The cell of an item it displaced is redrawn
    // through the Unequipped event instead.
    if (eq != _asset) return;
    Refresh();
    if (sw::Image* icon = _icon.Get()) {
        sw::Transform* t = icon->transform();
        // A punch may still be running from an earlier click. It is stopped first and the scale
        // put back to 1, so the new punch does not start from, and return to, a half-swollen size.
        sw::DOKill(t);
        t->set_localScale(sw::Vector3(1.0f));
        sw::DOPunchScale(t, sw::Vector3(kPunch), kPunchSeconds, 10, 1.0f);
    }
}

// The item is ignored because Refresh asks the manager for this cell's own state, which is right
// whichever item came off.
void UIEquipListItem::OnUnequipped(const EquipmentAsset*) { Refresh(); }

void UIEquipListItem::OnUnlocked(const EquipmentAsset* eq) {
    if (eq == _asset) Refresh();
}

void UIEquipListItem::OnDestroy() {
    if (!subscribed_) return;
    EquipmentEvents::Equipped.Unsubscribe(this, &UIEquipListItem::OnEquipped);
    EquipmentEvents::Unequipped.Unsubscribe(this, &UIEquipListItem::OnUnequipped);
    EquipmentEvents::Unlocked.Unsubscribe(this, &UIEquipListItem::OnUnlocked);
    subscribed_ = false;
}

// ---------------------------------------------------------------- grid

void UIEquipmentGridContent::Reflect(sw::Reflector& r) {
    r("listType", listType);
    r("listItemTemplate", listItemTemplate);
    r("_columns", _columns);
    r("_cellStep", _cellStep);
}

void UIEquipmentGridContent::Start() {
    const EquipmentManager* em = EquipmentManager::Instance();
    const sw::GameObject* tmpl = listItemTemplate.Get();
    if (!em) return;
    if (!tmpl) {
        sw::Log::Error("UIEquipmentGridContent: no list item template on '" + gameObject()->name() + "'");
        return;
    }
    std::vector<const EquipmentAsset*> items = em->GetEquipmentsOfType(listType);
    // Lowest tier first; the stable sort keeps the manager's order within a tier, so tiers 2, 1, 2
    // become 1, 2, 2 with the two 2s in their old order.
    std::stable_sort(items.begin(), items.end(),
                     [](const EquipmentAsset* a, const EquipmentAsset* b) { return a->Tier() < b->Tier(); });
    for (const EquipmentAsset* item : items) {
        sw::GameObject* go = sw::World::Current()->Instantiate(tmpl, transform());
        go->SetActive(true);
        UIEquipListItem* cell = go->GetComponent<UIEquipListItem>();
        if (!cell) {
            sw::Log::Error("UIEquipmentGridContent: the list item template '" + tmpl->name() +
                           "' has no UIEquipListItem");
            sw::Destroy(go);
            // Every cell comes from the same template, so the remaining items would fail in the
            // same way; the loop ends after one error.
            return;
        }
        // The cell's index is the count of cells before it is added, so the first gets 0; pushing
        // it earlier would shift the whole grid by one place.
        PlaceInGrid(go, static_cast<int>(cells.size()), _columns, _cellStep);
        cell->Init(item);
        cells.push_back(cell);
    }
}

// ---------------------------------------------------------------- dialog

void UIEquipmentDialog::Reflect(sw::Reflector& r) {
    DefaultDialogBehaviour::Reflect(r);
    r("_statLbl", _statLbl);
    r("_previewHolders", _previewHolders);
    r("_previewPictures", _previewPictures);
    r("_infoLbl", _infoLbl);
}

std::string UIEquipmentDialog::ItemInfo(const EquipmentAsset& asset, bool unlocked) {
    if (unlocked)
        return asset.Title() + ": " +
               (asset.StatBonus() > 0 ? "+" + std::to_string(asset.StatBonus()) + " " + asset.StatBonusTypeAsText()
                                      : std::string("no bonus"));
    // Armour comes with the character's level-ups; weapons and helmets are
    // the offers' rewards.
    const char* how = asset.Type() == EquipmentType::Armor ? "comes with a character level-up"
                                                           : "won with a video when offered between levels";
    return asset.Title() + ": " + how;
}

void UIEquipmentDialog::ShowItemInfo(const EquipmentAsset* asset) {
    sw::Text* label = _infoLbl.Get();
    const EquipmentManager* em = EquipmentManager::Instance();
    if (label && asset) label->text = ItemInfo(*asset, em && em->IsUnlocked(asset));
}

std::string UIEquipmentDialog::BonusLine(const EquipmentAsset& asset) {
    // A bonus of 5 gives "+5" followed by the stat's name in black markup; zero or a negative
    // bonus reads "No bonus".
    if (asset.StatBonus() <= 0) return "No bonus";
    return "+" + std::to_string(asset.StatBonus()) + " <color=black>" + asset.StatBonusTypeAsText() + "</color>";
}

void UIEquipmentDialog::Start() {
    started_ = true;
    UpdateUI();
}

void UIEquipmentDialog::UpdateUI() {
    const EquipmentManager* em = EquipmentManager::Instance();
    if (!em) return;
    std::vector<const EquipmentAsset*> worn = em->CurrentlyEquipped();
    // Ordered by type value. Should two worn items share a type, both write to the same slot and
    // the later one in the manager's order stays shown.
    std::stable_sort(worn.begin(), worn.end(), [](const EquipmentAsset* a, const EquipmentAsset* b) {
        return static_cast<int>(a->Type()) < static_cast<int>(b->Type());
    });
    for (const EquipmentAsset* eq : worn) UpdateEquippedPreview(eq);
}

// Serves both the first fill from UpdateUI and each Equipped event. The type's value is the index
// into all three lists, so their order must match the enum; each list is checked separately and
// may be shorter or have empty places.
void UIEquipmentDialog::UpdateEquippedPreview(const EquipmentAsset* asset) {
    if (!asset) return;
    const size_t type = static_cast<size_t>(asset->Type());
    if (type < _previewHolders.size()) ReplacePreview(_previewHolders[type].Get(), asset);
    if (sw::Image* picture = type < _previewPictures.size() ? _previewPictures[type].Get() : nullptr) {
        if (const sw::UiSprite* baked = ItemIcons::Of(world()).PictureFor(*asset))
            picture->set_sprite(baked);
        else
            picture->spriteName = IconSpriteFor(*asset);
    }
    if (type < _statLbl.size())
        if (sw::Text* label = _statLbl[type].Get()) label->text = BonusLine(*asset);
}

void UIEquipmentDialog::OnEnable() {
    // Items won while the dialog was closed (an offer, the armour of a
    // level-up) must show when it opens again: it shows what is worn now.
    // The first opening is Start's.
    if (started_) {
        UpdateUI();
        for (UIEquipmentGridContent* grid : gameObject()->GetComponentsInChildren<UIEquipmentGridContent>(true))
            for (const auto& cell : grid->cells)
                if (UIEquipListItem* c = cell.Get()) c->Refresh();
    }
    if (listening_) return;
    EquipmentEvents::Equipped.Subscribe(this, &UIEquipmentDialog::UpdateEquippedPreview);
    listening_ = true;
}

void UIEquipmentDialog::OnDisable() {
    if (!listening_) return;
    EquipmentEvents::Equipped.Unsubscribe(this, &UIEquipmentDialog::UpdateEquippedPreview);
    listening_ = false;
}

void UIEquipmentDialog::OnDestroy() {
    DefaultDialogBehaviour::OnDestroy();
    OnDisable();
}

// ---------------------------------------------------------------- preview window

void UIPreviewWindow::Reflect(sw::Reflector& r) { r("equipmentHolder", equipmentHolder); }

// Unlike the dialog, the window stays subscribed from Start until it is destroyed, not just while
// it is enabled.
void UIPreviewWindow::Start() {
    EquipmentEvents::Equipped.Subscribe(this, &UIPreviewWindow::OnEquipped);
    subscribed_ = true;
}

void UIPreviewWindow::OnDestroy() {
    if (subscribed_) EquipmentEvents::Equipped.Unsubscribe(this, &UIPreviewWindow::OnEquipped);
    subscribed_ = false;
}

void UIPreviewWindow::OnEquipped(const EquipmentAsset* asset) {
    if (sw::GameObject* copy = ReplacePreview(equipmentHolder.Get(), asset)) current = copy;
}

}  // namespace game
