// The level select dialog: one block per arena in campaign order, one tile per
// level with its number, stars, the current-level frame and a lock. Tapping an
// open tile starts that level and closes the dialog; the lock image sits over
// the tile and takes the taps of a locked one.
//
// UIArenaLabelSetter shows the current arena's name wherever it is placed.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/ui/dialogs.h"

namespace game {

class ArenaAsset;
class LevelAsset;

// Moves the copy number `index` of a grid to its cell: (index % columns)
// steps right and (index / columns) steps down from where the template sits.
void PlaceInGrid(sw::GameObject* copy, int index, int columns, const sw::Vector2& step);

class UILevelListItem : public sw::Component {
public:
    static constexpr sw::Color kCurrentBorder{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr sw::Color kOtherBorder{0.0f, 0.0f, 0.0f, 0.3f};

    std::vector<sw::Ref<sw::Image>> _starImages;
    sw::Ref<sw::Text> _levelNumberLabel;
    std::vector<sw::Ref<sw::Image>> _colorImages;
    sw::Ref<sw::Image> _borderImage;
    sw::Ref<sw::Image> _lockImage;
    const LevelAsset* _asset = nullptr;
    int _index = 0;

    void Init(const LevelAsset* asset, int index);
    void UpdateUI(const sw::Color& arenaColor);
    // The tile's tap: starts the level unless it is locked.
    void TryStartLevel();
    bool IsLocked() const;

    void Reflect(sw::Reflector& r) override;
};

class UIArenaListItem : public sw::Component {
public:
    sw::Ref<sw::GameObject> levelListItemTemplate;
    sw::Ref<sw::Transform> levelListItemParent;
    sw::Ref<sw::Text> _arenaTierLbl;
    sw::Ref<sw::Text> _totalStarsLbl;
    sw::Ref<sw::Image> _arenaBackgroundImage;
    sw::Ref<sw::Image> _arenaBackgroundColorerImage;
    sw::Ref<sw::Image> _arenaBannerImage;
    const ArenaAsset* _asset = nullptr;
    std::vector<sw::Ref<UILevelListItem>> _uiLevelListItems;
    // Where tile i goes: (i % _columns) steps right, (i / _columns) steps down
    // from the first tile's place; a zero step leaves the template's place.
    int _columns = 5;
    sw::Vector2 _tileStep{0.0f, 0.0f};

    void Init(const ArenaAsset* asset);
    void UpdateUI();

    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void OnLevelCompleted(const LevelAsset* level);
    bool subscribed_ = false;
};

class UILevelsDialog : public DefaultDialogBehaviour {
public:
    sw::Ref<sw::GameObject> arenaListItemTemplate;
    sw::Ref<sw::Transform> arenaListParent;
    std::vector<sw::Ref<UIArenaListItem>> uiArenaListItems;
    // Block i goes i steps down from the first block's place.
    float _blockStep = 0.0f;

    void OnOpened() override;
    void Start() override;
    void Reflect(sw::Reflector& r) override;

private:
    void Build();
    bool built_ = false;
};

class UIArenaLabelSetter : public sw::Component {
public:
    sw::Ref<sw::Text> _arenaLabel;

    void OnEnable() override;
    void Reflect(sw::Reflector& r) override { r("_arenaLabel", _arenaLabel); }
};

}  // namespace game
