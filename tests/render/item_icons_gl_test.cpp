// The game's item and level pictures over the engine's icon baker: with a GPU
// the cells and the boss offer show what was drawn; where nothing can be drawn
// they keep their stand-ins. Skips where no GL context can be made.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/equipment/equipment_asset.h"
#include "game/game_types.h"
#include "game/offers/extra_level_offer_dialog.h"
#include "game/progress/level_asset.h"
#include "game/screens/equipment_dialog.h"
#include "game/screens/item_icons.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

// An item whose model has a mesh, one whose model is empty, one with no
// model at all; a level with a preview start and one without a template.
constexpr const char* kFiles[][2] = {
    {"weapons/blade.json", R"({"kind": "template", "name": "blade",
        "components": [{"type": "EquipmentModelRef", "_modelRef": "#Model"}],
        "objects": [{"name": "Model", "objects": [{"name": "Blade",
            "components": [{"type": "MeshRenderer", "shape": {"kind": "Box", "size": [0.2, 1.2, 0.1]}}]}]}]})"},
    {"weapons/empty.json", R"({"kind": "template", "name": "empty",
        "components": [{"type": "EquipmentModelRef", "_modelRef": "#Model"}], "objects": [{"name": "Model"}]})"},
    {"equipment/w_drawn.json", R"({"kind": "asset", "type": "EquipmentAsset", "id": "w_drawn",
        "EquipmentType": "Weapon", "EquipmentModelRef": "weapons/blade", "Tier": 0})"},
    {"equipment/w_other.json", R"({"kind": "asset", "type": "EquipmentAsset", "id": "w_other",
        "EquipmentType": "Weapon", "EquipmentModelRef": "weapons/blade", "Tier": 1})"},
    {"equipment/h_empty.json", R"({"kind": "asset", "type": "EquipmentAsset", "id": "h_empty",
        "EquipmentType": "Helmet", "EquipmentModelRef": "weapons/empty", "Tier": 0})"},
    {"equipment/a_none.json", R"({"kind": "asset", "type": "EquipmentAsset", "id": "a_none",
        "EquipmentType": "Armor", "Tier": 0})"},
    {"stages/arena.json", R"({"kind": "template", "name": "arena",
        "components": [{"type": "GameLevel", "_levelPreviewStart": "#LevelPreviewStart"}],
        "objects": [{"name": "LevelPreviewStart", "position": [0, 2, -6], "rotation": [10, 0, 0]},
                    {"name": "Wall", "components": [{"type": "MeshRenderer", "shape": {"kind": "Box", "size": [4, 4, 1]}}]}]})"},
    {"campaign/boss.json", R"({"kind": "asset", "type": "LevelAsset", "id": "boss", "_levelTemplate": "stages/arena"})"},
    {"campaign/bare.json", R"({"kind": "asset", "type": "LevelAsset", "id": "bare"})"},
};

// Runs the real content types over the small files above, with a render system attached to an
// offscreen context.
class ItemIconsTest : public sw::testing::TestWorld {
protected:
    // The GL context is created once and shared by the tests of this suite, while each test
    // attaches a render system of its own.
    static void SetUpTestSuite() { gl_ = new sw::OffscreenGl(64, 64); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        if (!gl_->ok()) GTEST_SKIP() << "no GL context: " << gl_->error();
        sw::Screen.width = sw::Screen.height = 64;
        // The game types are registered before the content is built, because the files refer to
        // them by name.
        RegisterGameTypes();
        world().AddSystem<sw::TweenSystem>();
        render = world().AddSystem<sw::RenderSystem>();
        std::string error;
        ASSERT_TRUE(render->AttachGpu(error)) << error;
        db = std::make_unique<sw::ContentDb>(world());
        for (const auto& f : kFiles) db->AddFile(f[0], f[1]);
        db->Build();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when render is still null. A test may have
        // detached the GPU already, so this can be the second call.
        if (render) render->DetachGpu();
    }
    // Builds a minimal equipment cell by hand. The icon image has to be assigned before Init,
    // which chooses the picture to show on it.
    UIEquipListItem* Cell(const std::string& id) {
        sw::GameObject* cell = Create("Cell " + id);
        sw::GameObject* icon = Create("Icon");
        icon->transform()->SetParent(cell->transform(), false);
        auto* item = cell->AddComponent<UIEquipListItem>();
        item->_icon = icon->AddComponent<sw::Image>();
        item->Init(db->Asset<EquipmentAsset>(id));
        return item;
    }
    static sw::OffscreenGl* gl_;
    sw::RenderSystem* render = nullptr;
    std::unique_ptr<sw::ContentDb> db;
};
sw::OffscreenGl* ItemIconsTest::gl_ = nullptr;

TEST_F(ItemIconsTest, CellsShowTheItemDrawnFromItsModelAndKeepTheirStandInWhereNothingCanBeDrawn) {
    const sw::Image* drawn = Cell("w_drawn")->_icon.Get();
    ASSERT_NE(drawn->sprite(), nullptr);
    // Pictures are cached by a key made of a kind and an asset id, here "item:" followed by the
    // item's id.
    EXPECT_EQ(drawn->sprite(), ItemIcons::Of(world()).Find("item:w_drawn"));
    ASSERT_NE(drawn->sprite()->texture, nullptr);
    EXPECT_EQ(drawn->sprite()->rectSize, sw::Vector2(ItemIcons::kItemPixels));
    // More than one level means that smaller versions were baked along with the full-size picture.
    EXPECT_GT(drawn->sprite()->levelCount, 1);

    EXPECT_EQ(Cell("h_empty")->_icon->spriteName, "ring");  // a model with nothing to draw
    EXPECT_EQ(Cell("a_none")->_icon->spriteName, "shield");  // no model at all
    // A run without a GPU draws nothing: the item keeps its stand-in.
    render->DetachGpu();
    EXPECT_EQ(Cell("w_other")->_icon->spriteName, "swords");
    EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{});
}

TEST_F(ItemIconsTest, TheBossOfferShowsTheLevelFromItsPreviewAndALevelWithoutOneGetsTheAuthoredPicture) {
    sw::GameObject* d = Create("BossOffer");
    sw::GameObject* icon = Create("Icon");
    icon->transform()->SetParent(d->transform(), false);
    auto* dialog = d->AddComponent<ExtraLevelOfferDialog>();
    dialog->_levelIcon = icon->AddComponent<sw::Image>();
    // Plays the part of the authored picture, so it has to be in place before the first Show.
    dialog->_levelIcon->spriteName = "swords";

    dialog->Show(db->Asset<LevelAsset>("boss"));
    const sw::UiSprite* picture = dialog->_levelIcon->sprite();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture, ItemIcons::Of(world()).Find("level:boss"));
    // The wall fills the middle of the view from the preview start.
    const sw::BakedIcon* baked = ItemIcons::Of(world()).BakedFor("level:boss");
    ASSERT_NE(baked, nullptr);
    // The preview start is at height 2, 5.5 units before the wall's front face, and looks 10
    // degrees down. Its centre ray drops about 0.97 and meets the wall near height 1.03, inside
    // its range of -2 to 2.
    const int mid = ItemIcons::kLevelPixels / 2;
    // Four bytes per pixel, in rows as wide as the whole texture, which may exceed the picture
    // because it holds the smaller levels too.
    const uint8_t* px = &baked->texture->pixels()[(static_cast<size_t>(mid) * static_cast<size_t>(baked->texture->width()) +
                                                   static_cast<size_t>(mid)) * 4];
    // The three channels must average more than 128, so a black or very dark picture fails.
    EXPECT_GT(px[0] + px[1] + px[2], 3 * 128);
    // Full alpha shows that the wall covers this pixel, since the background of a baked icon is
    // transparent.
    EXPECT_EQ(px[3], 255);

    // Not the previous offer's level.
    dialog->Show(db->Asset<LevelAsset>("bare"));
    // The same dialog is shown again for a level without a template: the baked picture has to give
    // way to the named sprite, which the first Show left untouched.
    EXPECT_EQ(dialog->_levelIcon->spriteName, "swords");
    EXPECT_EQ(dialog->_levelIcon->sprite(), sw::UiSprites::Find("swords"));
}

}  // namespace
}  // namespace game
