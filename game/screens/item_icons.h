// Pictures of equipment and levels for the menus, drawn by the game itself:
// an item from its display model in a three-quarter view framed on the model,
// a level from its template as the level preview first shows it. Baked once
// per run on first use (a dialog opening) and reused; where nothing can be
// drawn (headless runs, an item without a model) the callers keep their
// drawn stand-ins.
#pragma once

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/icon_renderer.h"
#include "engine/ui/sprites.h"
#include "game/equipment/equipment_type.h"

namespace sw {
class ContentDb;
}

namespace game {

class EquipmentAsset;
class LevelAsset;

class ItemIcons : public sw::WorldSystem {
public:
    // Pixels of the full-size pictures; a grid cell shows an item at about
    // 96 canvas units, the boss offer a level at about 450.
    static constexpr int kItemPixels = 128;
    static constexpr int kLevelPixels = 256;
    // Share of the picture's half-size the model fills.
    static constexpr float kItemFill = 0.88f;

    static ItemIcons& Of(sw::World& world);

    // What an equipment cell shows: an icon the sprite library has under the
    // item's `Icon` name, else the picture drawn from its display model; null
    // when there is neither (the cell then shows its type's stand-in).
    const sw::UiSprite* PictureFor(const EquipmentAsset& asset);
    // The picture drawn from the item's display model, or null.
    const sw::UiSprite* ForEquipment(const EquipmentAsset& asset);
    // The level's template seen from its preview start (and the scene's sky), or null.
    const sw::UiSprite* ForLevel(const LevelAsset& level);

    // The camera's direction for an item: weapons lie along their forward
    // axis and are seen from the side, tilted to a diagonal; armour and
    // helmets face forward and are seen from the front-left, a little above.
    static sw::Quaternion ItemViewRotation(EquipmentType type);
    // The key light for items, in the camera's frame: above, left and in front.
    static sw::Vector3 ItemKeyLight() { return {-0.55f, 0.75f, -0.65f}; }

    // The sprite made for a key, or null (tools).
    const sw::UiSprite* Find(const std::string& key) const;
    const sw::BakedIcon* BakedFor(const std::string& key) const;

    // For looking at them: bakes the picture of every item and level of
    // `content` and returns each at full size, then two sheets of the items
    // as the equipment grid shows them (over the cell colour, at 48 and 96
    // pixels). RGBA8, top row first. `bakeSeconds` gets each bake's time.
    struct Picture {
        std::string name;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    std::vector<Picture> BakeAllForReview(const sw::ContentDb& content, std::vector<double>& bakeSeconds);

private:
    const sw::UiSprite* SpriteFor(const std::string& key, const sw::BakedIcon* icon);
    sw::World* world_ = nullptr;
    std::map<std::string, std::unique_ptr<sw::UiSprite>, std::less<>> sprites_;
    // Keys found to have nothing to draw while a GPU was there: not asked again.
    std::set<std::string, std::less<>> nothing_;
};

}  // namespace game
