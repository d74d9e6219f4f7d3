/*
 * Builds the level select screen from templates and keeps it in step with progress.
 * UILevelsDialog::Build copies one block per arena, and the block's Init copies one tile per
 * level, so the tree is made once and later only repainted. A repaint runs downward: a block's
 * UpdateUI reads its arena's totals and colour, then hands the colour to its tiles, which ask
 * LevelManager whether they are current or locked. Repaints come from Init, from the
 * LevelCompleted event and from opening the dialog. The tiles hold no progress of their own.
 */
#include "game/screens/levels_dialog.h"

#include <string>

#include "game/flow/game_controller.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"

namespace game {

// The offset is added to the position the copy already has, so call this once per fresh copy; a
// second call would move it again. With 5 columns, index 7 lands 2 steps right and 1 step down. A
// column count of zero or less counts as 1, which also avoids dividing by zero.
void PlaceInGrid(sw::GameObject* copy, int index, int columns, const sw::Vector2& step) {
    sw::RectTransform* rt = copy ? copy->GetComponent<sw::RectTransform>() : nullptr;
    if (!rt || (step.x == 0.0f && step.y == 0.0f)) return;
    const int cols = columns > 0 ? columns : 1;
    rt->anchoredPosition += sw::Vector2(step.x * static_cast<float>(index % cols),
                                        -step.y * static_cast<float>(index / cols));
}

// ---------------------------------------------------------------- tile

void UILevelListItem::Reflect(sw::Reflector& r) {
    r("_starImages", _starImages);
    r("_levelNumberLabel", _levelNumberLabel);
    r("_colorImages", _colorImages);
    r("_borderImage", _borderImage);
    r("_lockImage", _lockImage);
}

// Paints the tile white for the moment; UIArenaListItem::Init ends with an UpdateUI that passes
// the real arena colour. The index is the number shown to the player and starts at 1 in each
// arena.
void UILevelListItem::Init(const LevelAsset* asset, int index) {
    _asset = asset;
    _index = index;
    UpdateUI(sw::Color::white());
}

// A tile is open when its level has at least one star, is the current level, or is the next level
// without stars. Without a manager or an asset it counts as locked, so TryStartLevel never passes
// a null asset on.
bool UILevelListItem::IsLocked() const {
    const LevelManager* lm = LevelManager::Instance();
    if (!lm || !_asset) return true;
    return _asset->CollectedStars() <= 0 && _asset != lm->GetCurrentLevelAsset() &&
           _asset != lm->GetNextLevelAssetWithZeroStars();
}

void UILevelListItem::UpdateUI(const sw::Color& arenaColor) {
    const LevelManager* lm = LevelManager::Instance();
    const int stars = _asset ? _asset->CollectedStars() : 0;
    // Lit stars are white and the rest black: with 2 stars collected, images 0 and 1 turn white
    // and image 2 black.
    for (size_t i = 0; i < _starImages.size(); ++i)
        if (sw::Image* star = _starImages[i].Get())
            star->color = static_cast<int>(i) < stars ? sw::Color::white() : sw::Color::black();
    for (const sw::Ref<sw::Image>& img : _colorImages)
        if (sw::Image* i = img.Get()) i->color = arenaColor;
    const bool current = lm && _asset && _asset == lm->GetCurrentLevelAsset();
    if (sw::Image* border = _borderImage.Get()) border->color = current ? kCurrentBorder : kOtherBorder;
    if (sw::Text* label = _levelNumberLabel.Get()) label->text = std::to_string(_index);
    // The whole lock object is switched, not just its colour, because it must stop taking taps
    // once the level is open.
    if (sw::Image* lock = _lockImage.Get()) lock->gameObject()->SetActive(IsLocked());
}

// Checks the lock again instead of relying on the lock image to catch the tap. The level is
// started before the play button and the camera focus are asked for, and the dialog closes last.
void UILevelListItem::TryStartLevel() {
    if (IsLocked()) return;
    if (LevelManager* lm = LevelManager::Instance()) lm->StartLevel(_asset);
    if (GameController* gc = GameController::Instance()) {
        gc->ActivatePlayButton();
        gc->FocusCharacter();
    }
    if (DialogManager* dm = DialogManager::Instance()) dm->TryCloseTop(false);
}

// ---------------------------------------------------------------- arena block

void UIArenaListItem::Reflect(sw::Reflector& r) {
    r("levelListItemTemplate", levelListItemTemplate);
    r("levelListItemParent", levelListItemParent);
    r("_arenaTierLbl", _arenaTierLbl);
    r("_totalStarsLbl", _totalStarsLbl);
    r("_arenaBackgroundImage", _arenaBackgroundImage);
    r("_arenaBackgroundColorerImage", _arenaBackgroundColorerImage);
    r("_arenaBannerImage", _arenaBannerImage);
    r("_columns", _columns);
    r("_tileStep", _tileStep);
}

// Call once per block: the tiles are added to those already there. The flag guards only the event
// subscription against being made twice.
void UIArenaListItem::Init(const ArenaAsset* asset) {
    _asset = asset;
    if (!subscribed_) {
        LevelEvents::LevelCompleted.Subscribe(this, &UIArenaListItem::OnLevelCompleted);
        subscribed_ = true;
    }
    const sw::GameObject* tmpl = levelListItemTemplate.Get();
    sw::Transform* parent = levelListItemParent.Get() ? levelListItemParent.Get() : transform();
    if (asset && tmpl) {
        const auto& levels = asset->Levels();
        for (size_t i = 0; i < levels.size(); ++i) {
            sw::GameObject* go = sw::World::Current()->Instantiate(tmpl, parent);
            go->SetActive(true);
            UILevelListItem* tile = go->GetComponent<UILevelListItem>();
            // All copies come from the same template, so one without the component means the
            // others would lack it too; the loop stops after one error. The block still paints its
            // labels below.
            if (!tile) {
                sw::Log::Error("UIArenaListItem: the level item template '" + tmpl->name() +
                               "' has no UILevelListItem");
                sw::Destroy(go);
                break;
            }
            PlaceInGrid(go, static_cast<int>(i), _columns, _tileStep);
            // The array position starts at 0 and the shown number at 1, so levels[0] reads "1".
            tile->Init(levels[i], static_cast<int>(i) + 1);
            _uiLevelListItems.push_back(tile);
        }
    } else if (asset) {
        sw::Log::Error("UIArenaListItem: no level item template on '" + gameObject()->name() + "'");
    }
    UpdateUI();
}

// The completed level is ignored and the block repaints whatever its arena, since finishing a
// level in one arena can open the next level in another.
void UIArenaListItem::OnLevelCompleted(const LevelAsset*) { UpdateUI(); }

void UIArenaListItem::UpdateUI() {
    if (!_asset) return;
    if (sw::Text* t = _arenaTierLbl.Get()) t->text = _asset->ArenaName();
    // With 7 of 15 stars collected the label reads "7/15" followed by a star sign.
    if (sw::Text* t = _totalStarsLbl.Get())
        t->text = std::to_string(_asset->TotalCollectedStars()) + "/" + std::to_string(_asset->TotalAvailableStars()) +
                  "\u2B50";
    const sw::Color& c = _asset->ArenaColor();
    if (sw::Image* bg = _arenaBackgroundImage.Get()) bg->spriteName = _asset->ArenaBackground();
    // Only red, green and blue come from the arena; the image keeps its own alpha, so the
    // background below still shows through as the scene set it up.
    if (sw::Image* tint = _arenaBackgroundColorerImage.Get()) tint->color = sw::Color(c.r, c.g, c.b, tint->color.a);
    if (sw::Image* banner = _arenaBannerImage.Get()) banner->color = c;
    for (const sw::Ref<UILevelListItem>& tile : _uiLevelListItems)
        if (UILevelListItem* t = tile.Get()) t->UpdateUI(c);
}

// The event holds a pointer to this block, so it has to be released before the block goes away.
void UIArenaListItem::OnDestroy() {
    if (subscribed_) LevelEvents::LevelCompleted.Unsubscribe(this, &UIArenaListItem::OnLevelCompleted);
    subscribed_ = false;
}

// ---------------------------------------------------------------- dialog

void UILevelsDialog::Reflect(sw::Reflector& r) {
    DefaultDialogBehaviour::Reflect(r);
    r("arenaListItemTemplate", arenaListItemTemplate);
    r("arenaListParent", arenaListParent);
    r("_blockStep", _blockStep);
}

void UILevelsDialog::Start() { Build(); }

// The flag makes a repeated call harmless, so the arenas are not listed twice.
void UILevelsDialog::Build() {
    if (built_) return;
    built_ = true;
    const LevelManager* lm = LevelManager::Instance();
    const sw::GameObject* tmpl = arenaListItemTemplate.Get();
    if (!lm) return;
    if (!tmpl) {
        sw::Log::Error("UILevelsDialog: no arena item template on '" + gameObject()->name() + "'");
        return;
    }
    sw::Transform* parent = arenaListParent.Get() ? arenaListParent.Get() : transform();
    for (const ArenaAsset* arena : lm->Arenas()) {
        sw::GameObject* go = sw::World::Current()->Instantiate(tmpl, parent);
        go->SetActive(true);
        UIArenaListItem* block = go->GetComponent<UIArenaListItem>();
        if (!block) {
            sw::Log::Error("UILevelsDialog: the arena item template '" + tmpl->name() + "' has no UIArenaListItem");
            sw::Destroy(go);
            return;
        }
        // The list size before the push is the block's index. With one column the remainder is
        // always 0, so block 3 sits 3 * _blockStep below the first and never moves sideways.
        PlaceInGrid(go, static_cast<int>(uiArenaListItems.size()), 1, sw::Vector2(0.0f, _blockStep));
        block->Init(arena);
        uiArenaListItems.push_back(block);
    }
}

// Reads stars, frames and locks again for this opening. Before Start has built the blocks the list
// is empty and the loop does nothing; new blocks paint themselves in Init.
void UILevelsDialog::OnOpened() {
    DefaultDialogBehaviour::OnOpened();
    for (const sw::Ref<UIArenaListItem>& block : uiArenaListItems)
        if (UIArenaListItem* b = block.Get()) b->UpdateUI();
}

// ---------------------------------------------------------------- label

void UIArenaLabelSetter::OnEnable() {
    // The arena is read only on enabling, so a label that stays enabled keeps its text when the
    // arena changes. Without a manager or a current arena the old text stays.
    const LevelManager* lm = LevelManager::Instance();
    const ArenaAsset* arena = lm ? lm->CurrentArena() : nullptr;
    if (!arena) return;
    if (sw::Text* t = _arenaLabel.Get()) t->text = arena->ArenaName();
}

}  // namespace game
