#include "game/screens/item_icons.h"

#include <algorithm>
#include <cmath>

#include "engine/content/content_db.h"
#include "engine/render/render.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_model_ref.h"
#include "game/flow/game_level.h"
#include "game/progress/level_asset.h"

namespace game {

ItemIcons& ItemIcons::Of(sw::World& world) {
    if (ItemIcons* icons = world.GetSystem<ItemIcons>()) return *icons;
    ItemIcons* icons = world.AddSystem<ItemIcons>();
    icons->world_ = &world;
    return *icons;
}

sw::Quaternion ItemIcons::ItemViewRotation(EquipmentType type) {
    switch (type) {
        case EquipmentType::Weapon:
            // From its right side and a little from behind, rolled so the
            // haft runs from the lower left up to the head at the upper right.
            return sw::Quaternion::Euler(12.0f, -70.0f, -40.0f);
        case EquipmentType::Armor:
        case EquipmentType::Helmet:
            // Facing the wearer, off to the wearer's left and from above.
            return sw::Quaternion::Euler(14.0f, 180.0f - 32.0f, 0.0f);
    }
    return sw::Quaternion();
}

const sw::UiSprite* ItemIcons::Find(const std::string& key) const {
    auto it = sprites_.find(key);
    return it != sprites_.end() ? it->second.get() : nullptr;
}

const sw::BakedIcon* ItemIcons::BakedFor(const std::string& key) const {
    const sw::IconRenderer* r = world_ ? world_->GetSystem<sw::IconRenderer>() : nullptr;
    return r ? r->Find(key) : nullptr;
}

const sw::UiSprite* ItemIcons::SpriteFor(const std::string& key, const sw::BakedIcon* icon) {
    if (!icon) return nullptr;
    std::unique_ptr<sw::UiSprite>& s = sprites_[key];
    if (!s) {
        s = std::make_unique<sw::UiSprite>();
        s->name = key;
        s->texture = icon->texture;
        s->rectMin = icon->levelMin[0];
        s->rectSize = icon->levelSize[0];
        s->levelCount = icon->levelCount;
        for (int i = 0; i < icon->levelCount && i < sw::UiSprite::kMaxLevels; ++i) {
            s->levelMin[i] = icon->levelMin[i];
            s->levelSize[i] = icon->levelSize[i];
        }
    }
    return s.get();
}

const sw::UiSprite* ItemIcons::PictureFor(const EquipmentAsset& asset) {
    if (!asset.Icon().empty())
        if (const sw::UiSprite* authored = sw::UiSprites::Find(asset.Icon())) return authored;
    return ForEquipment(asset);
}

const sw::UiSprite* ItemIcons::ForEquipment(const EquipmentAsset& asset) {
    const std::string key = "item:" + asset.Id();
    if (const sw::UiSprite* s = Find(key)) return s;
    if (!world_ || nothing_.count(key)) return nullptr;
    sw::IconRenderer& renderer = sw::IconRenderer::Of(*world_);
    // Asked before the model: a hero model is built in the scene on first use.
    if (!renderer.canBake()) return nullptr;
    EquipmentModelRef* ref = asset.ModelRef();
    sw::GameObject* model = ref ? ref->GetModel() : nullptr;
    sw::IconView view;
    view.width = view.height = kItemPixels;
    view.fieldOfView = 25.0f;
    view.keyLight = ItemKeyLight();
    // An armour is a whole figure: shown from the thighs up, where the armour is.
    const sw::Vector2 band = asset.Type() == EquipmentType::Armor ? sw::Vector2(0.38f, 1.0f) : sw::Vector2(0.0f, 1.0f);
    if (!model || !sw::IconRenderer::Frame(*model, ItemViewRotation(asset.Type()), kItemFill, view, band)) {
        nothing_.insert(key);
        return nullptr;
    }
    return SpriteFor(key, renderer.Bake(key, *model, view));
}

const sw::UiSprite* ItemIcons::ForLevel(const LevelAsset& level) {
    const std::string key = "level:" + level.Id();
    if (const sw::UiSprite* s = Find(key)) return s;
    const sw::GameObject* stage = level.LevelTemplate();
    if (!world_ || !stage) return nullptr;
    sw::IconRenderer& renderer = sw::IconRenderer::Of(*world_);
    if (!renderer.canBake()) return nullptr;
    const GameLevel* gl = stage->GetComponent<GameLevel>();
    const sw::Transform* start = gl ? gl->LevelPreviewStart() : nullptr;
    if (!start) return nullptr;
    sw::IconView view;
    view.width = view.height = kLevelPixels;
    view.position = start->position();
    view.rotation = start->rotation();
    const sw::Camera* cam = sw::Camera::main();
    view.fieldOfView = cam ? cam->fieldOfView : 60.0f;
    view.nearClip = cam ? cam->nearClipPlane : 0.3f;
    view.farClip = cam ? cam->farClipPlane : 200.0f;
    // What the player sees behind the arena: the sky, or the camera's clear colour.
    view.sky = !cam || cam->clearFlags == sw::CameraClearFlags::Skybox;
    view.background = cam ? cam->backgroundColor : sw::Color(0.19f, 0.30f, 0.47f, 1.0f);
    view.background.a = 1.0f;
    view.fog = true;
    view.shadows = true;
    return SpriteFor(key, renderer.Bake(key, *stage, view));
}

// ---------------------------------------------------------------- review

namespace {

using Picture = ItemIcons::Picture;

// One level of a baked icon as a picture (top row first).
Picture Level(const std::string& name, const sw::BakedIcon& icon, int level) {
    Picture p;
    p.name = name;
    p.width = static_cast<int>(icon.levelSize[level].x);
    p.height = static_cast<int>(icon.levelSize[level].y);
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    const sw::Texture& t = *icon.texture;
    const int x0 = static_cast<int>(icon.levelMin[level].x), y0 = static_cast<int>(icon.levelMin[level].y);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 4; ++k)
                p.rgba[(static_cast<size_t>(p.height - 1 - y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 +
                       static_cast<size_t>(k)] =
                    t.pixels()[(static_cast<size_t>(y0 + y) * static_cast<size_t>(t.width()) + static_cast<size_t>(x0 + x)) * 4 +
                               static_cast<size_t>(k)];
    return p;
}

// Draws `src` scaled to size x size at (ox, oy) over `dst`, bilinear and
// alpha-blended, as the UI would.
void Composite(const Picture& src, Picture& dst, int ox, int oy, int size) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) * static_cast<float>(src.width) / static_cast<float>(size) - 0.5f;
            const float fy = (static_cast<float>(y) + 0.5f) * static_cast<float>(src.height) / static_cast<float>(size) - 0.5f;
            const int ix = std::clamp(static_cast<int>(std::floor(fx)), 0, src.width - 1);
            const int iy = std::clamp(static_cast<int>(std::floor(fy)), 0, src.height - 1);
            const int jx = std::min(ix + 1, src.width - 1), jy = std::min(iy + 1, src.height - 1);
            const float tx = std::clamp(fx - static_cast<float>(ix), 0.0f, 1.0f);
            const float ty = std::clamp(fy - static_cast<float>(iy), 0.0f, 1.0f);
            auto px = [&](int sx, int sy, int k) {
                return static_cast<float>(
                    src.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(src.width) + static_cast<size_t>(sx)) * 4 +
                             static_cast<size_t>(k)]);
            };
            float c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = (px(ix, iy, k) * (1 - tx) + px(jx, iy, k) * tx) * (1 - ty) +
                       (px(ix, jy, k) * (1 - tx) + px(jx, jy, k) * tx) * ty;
            uint8_t* d = &dst.rgba[(static_cast<size_t>(oy + y) * static_cast<size_t>(dst.width) + static_cast<size_t>(ox + x)) * 4];
            const float a = c[3] / 255.0f;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(std::clamp(c[k] * a + static_cast<float>(d[k]) * (1.0f - a), 0.0f, 255.0f));
        }
}

Picture Sheet(const std::string& name, const std::vector<const sw::BakedIcon*>& icons, int size) {
    constexpr int kColumns = 6;
    const int cell = size * 5 / 4, pad = (cell - size) / 2;
    const int n = static_cast<int>(icons.size());
    Picture sheet;
    sheet.name = name;
    sheet.width = kColumns * cell;
    sheet.height = std::max(1, (n + kColumns - 1) / kColumns) * cell;
    sheet.rgba.resize(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        // The grid cell's colour (content/ui/screens/equip_cell.json).
        sheet.rgba[i] = 64;
        sheet.rgba[i + 1] = 56;
        sheet.rgba[i + 2] = 51;
        sheet.rgba[i + 3] = 255;
    }
    for (int i = 0; i < n; ++i) {
        // The copy the UI samples at this size (UiSprite::LevelFor).
        const sw::BakedIcon& icon = *icons[static_cast<size_t>(i)];
        const float minification = icon.levelSize[0].x / static_cast<float>(size);
        int level = 0;
        while (level + 1 < icon.levelCount && minification >= static_cast<float>(2 << level) * 0.9f) ++level;
        Composite(Level("", icon, level), sheet, (i % kColumns) * cell + pad, (i / kColumns) * cell + pad, size);
    }
    return sheet;
}

}  // namespace

std::vector<ItemIcons::Picture> ItemIcons::BakeAllForReview(const sw::ContentDb& content,
                                                            std::vector<double>& bakeSeconds) {
    std::vector<Picture> out;
    std::vector<const sw::BakedIcon*> items;
    for (const EquipmentAsset* asset : content.Assets<EquipmentAsset>()) {
        const sw::UiSprite* s = ForEquipment(*asset);
        const sw::BakedIcon* icon = s ? BakedFor("item:" + asset->Id()) : nullptr;
        if (!icon) {
            sw::Log::Warning("icons: no picture for item '" + asset->Id() + "' (no display model to draw)");
            continue;
        }
        bakeSeconds.push_back(icon->bakeSeconds);
        items.push_back(icon);
        out.push_back(Level("item_" + asset->Id(), *icon, 0));
    }
    for (const LevelAsset* level : content.Assets<LevelAsset>()) {
        const sw::UiSprite* s = ForLevel(*level);
        const sw::BakedIcon* icon = s ? BakedFor("level:" + level->Id()) : nullptr;
        if (!icon) {
            sw::Log::Warning("icons: no picture for level '" + level->Id() + "' (no template or preview start)");
            continue;
        }
        bakeSeconds.push_back(icon->bakeSeconds);
        out.push_back(Level("level_" + level->Id(), *icon, 0));
    }
    if (!items.empty()) {
        out.push_back(Sheet("items_48px", items, 48));
        out.push_back(Sheet("items_96px", items, 96));
    }
    return out;
}

}  // namespace game
