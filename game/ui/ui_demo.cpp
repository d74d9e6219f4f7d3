/*
 * Builds a fixed screen in code: a camera, a HUD canvas, a second canvas for the dialog layer, and
 * a manager that opens one dialog there. A local builder makes the rectangles, images, labels and
 * buttons, and the function places them at hard-coded positions. Types, systems and sprite recipes
 * come first, because the components and sprite names used later depend on them. The dialog opens
 * last, once its children and the manager's references are set.
 */
#include "game/ui/ui_demo.h"

#include <filesystem>

#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ui/dialogs.h"
#include "game/ui/ui_types.h"
#include "game/ui/widgets.h"

namespace game {
namespace {

using sw::Color;
using sw::GameObject;
using sw::Vector2;

const Color kGold(1.0f, 0.80f, 0.25f);
const Color kDim(0.35f, 0.33f, 0.40f);
const Color kInk(0.16f, 0.12f, 0.10f);
const Color kParchment(0.98f, 0.93f, 0.82f);
const Color kTerracotta(0.80f, 0.36f, 0.20f);

// The helpers return what they made, so a caller can parent more objects to it or set further
// fields. The parent passed in must not be null, as Rect reads its transform at once.
class Builder {
public:
    explicit Builder(sw::World& w) : world_(w) {}

    GameObject* Rect(GameObject* parent, const char* name, Vector2 aMin, Vector2 aMax, Vector2 pos, Vector2 size,
                     Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = world_.CreateGameObject(name, parent->transform());
        auto* rt = go->AddComponent<sw::RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        rt->pivot = pivot;
        return go;
    }
    GameObject* Centered(GameObject* parent, const char* name, Vector2 pos, Vector2 size) {
        return Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }
    // The anchors span the whole parent, so the size is a difference from it: an inset of 8 gives
    // -16 on both axes, an 8-unit margin on every side.
    GameObject* Fill(GameObject* parent, const char* name, float inset = 0.0f) {
        return Rect(parent, name, {0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset});
    }
    sw::Image* Img(GameObject* go, const char* sprite, Color c, sw::ImageType type = sw::ImageType::Simple) {
        auto* img = go->AddComponent<sw::Image>();
        img->spriteName = sprite;
        img->color = c;
        img->type = type;
        return img;
    }
    // The text goes on a child stretched over the parent, so the parent's rectangle bounds it and
    // the parent can carry an image of its own.
    sw::Text* Label(GameObject* parent, const char* name, const std::string& text, int size, Color c,
                    sw::TextAnchor align = sw::TextAnchor::MiddleCenter, bool bold = false) {
        GameObject* go = Fill(parent, name);
        auto* t = go->AddComponent<sw::Text>();
        t->text = text;
        t->fontSize = size;
        t->color = c;
        t->alignment = align;
        t->fontStyle = bold ? sw::FontStyle::Bold : sw::FontStyle::Normal;
        // Text ignores raycasts, so a press on a button's caption reaches the button under it.
        t->raycastTarget = false;
        return t;
    }
    GameObject* Button(GameObject* parent, const char* name, Vector2 pos, Vector2 size, const char* sprite, Color c,
                       const std::string& text, int fontSize) {
        GameObject* go = Centered(parent, name, pos, size);
        Img(go, sprite, c, sw::ImageType::Sliced);
        go->AddComponent<sw::Button>();
        // Empty text makes no label; the shop, sound and close buttons use this to add their own
        // children.
        if (!text.empty()) Label(go, "Label", text, fontSize, Color::white(), sw::TextAnchor::MiddleCenter, true);
        return go;
    }

private:
    sw::World& world_;
};

}  // namespace

void BuildUiDemo(sw::World& world, const std::string& contentDir) {
    RegisterUiTypes();
    // Systems already in the world are kept, so a second one is not added.
    if (!world.GetSystem<sw::TweenSystem>()) world.AddSystem<sw::TweenSystem>();
    if (!world.GetSystem<sw::UiSystem>()) world.AddSystem<sw::UiSystem>(world);
    const std::string sprites = contentDir + "/ui/sprites.json";
    if (std::filesystem::exists(sprites)) sw::UiSprites::LoadRecipes(sprites);
    // The lookup must follow the recipe load. Finding "panel" also decides the button, bar and
    // large star names, which get no check of their own; without it, simpler shape names are used.
    const bool authored = sw::UiSprites::Find("panel") != nullptr;
    const char* panelSprite = authored ? "panel" : "roundedRect";
    const char* buttonSprite = authored ? "button" : "roundedRect";
    const char* barSprite = authored ? "barBackground" : "pill";

    GameObject* cam = world.CreateGameObject("Main Camera");
    cam->set_tag("MainCamera");
    auto* camera = cam->AddComponent<sw::Camera>();
    camera->clearFlags = sw::CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.22f, 0.30f, 0.42f);

    Builder b(world);
    GameObject* hud = world.CreateGameObject("HUD");
    hud->AddComponent<sw::Canvas>();
    hud->AddComponent<sw::GraphicRaycaster>();

    // Title and a rich-text line.
    GameObject* top = b.Rect(hud, "Top", {0, 1}, {1, 1}, {0, -40}, {-80, 300}, {0.5f, 1});
    b.Label(top, "Title", "Steelwind Arena", 96, Color::white(), sw::TextAnchor::UpperCenter, true);
    // Anchors and pivot sit on the bottom edge of the title strip, so this line covers 40 to 160
    // units above that edge.
    GameObject* sub = b.Rect(top, "Sub", {0, 0}, {1, 0}, {0, 40}, {0, 120}, {0.5f, 0});
    // The two escaped bytes are the UTF-8 form of a middle dot. The space after them ends the hex
    // escape, which would otherwise swallow a following hex digit.
    b.Label(sub, "Text", "Arena <b>2</b> \xC2\xB7 Level <color=#FFD24A>7</color> of <b>10</b>", 52,
            Color(0.92f, 0.92f, 0.96f));

    // Stars: two earned, one to go.
    GameObject* stars = b.Centered(hud, "Stars", {0, 520}, {600, 200});
    for (int i = 0; i < 3; ++i) {
        // The x positions are -200, 0 and 200; the middle star is larger and sits 30 units higher.
        GameObject* s = b.Centered(stars, "Star", {static_cast<float>(i - 1) * 200.0f, i == 1 ? 30.0f : 0.0f},
                                   i == 1 ? Vector2(190, 190) : Vector2(150, 150));
        b.Img(s, authored ? "starLarge" : "star", i < 2 ? kGold : kDim);
    }

    // Experience bar.
    GameObject* bar = b.Centered(hud, "XpBar", {60, 300}, {820, 70});
    b.Img(bar, barSprite, Color(0.10f, 0.12f, 0.18f, 0.85f), sw::ImageType::Sliced);
    GameObject* fill = b.Fill(bar, "Fill", 8);
    // Matches the label's 650 / 1000; the two are set separately, so change them together.
    b.Img(fill, "white", Color(0.36f, 0.82f, 0.42f), sw::ImageType::Filled)->fillAmount = 0.65f;
    b.Label(bar, "Label", "XP  650 / 1000", 40, Color::white(), sw::TextAnchor::MiddleCenter, true);
    GameObject* lvl = b.Centered(hud, "Level", {-430, 300}, {110, 120});
    b.Img(lvl, "shield", kTerracotta);
    b.Label(lvl, "N", "5", 56, Color::white(), sw::TextAnchor::MiddleCenter, true);

    // A row of icons.
    const char* icons[] = {"coin", "lock", "swords", "arrow", "chevron", "check", "cross", "ring", "circle"};
    GameObject* row = b.Centered(hud, "Icons", {0, 130}, {990, 110});
    // The count must match the icon array. Steps of 110 run from -440 to 440, which centres nine
    // icons in the 990-unit row.
    for (int i = 0; i < 9; ++i) {
        GameObject* ic = b.Centered(row, icons[i], {-440.0f + 110.0f * static_cast<float>(i), 0}, {92, 92});
        b.Img(ic, icons[i], i == 0 ? kGold : Color(0.95f, 0.95f, 0.98f));
    }

    // Buttons, a purse and a toggle.
    b.Button(hud, "Play", {0, -80}, {560, 170}, buttonSprite, kTerracotta, "PLAY", 80);
    GameObject* shop = b.Button(hud, "Shop", {-250, -280}, {420, 130}, buttonSprite, Color(0.25f, 0.55f, 0.85f), "", 0);
    GameObject* coin = b.Centered(shop, "Coin", {-130, 0}, {80, 80});
    b.Img(coin, "coin", kGold);
    GameObject* shopLabel = b.Centered(shop, "Label", {45, 0}, {300, 120});
    b.Label(shopLabel, "Text", "Shop <b>1,250</b>", 42, Color::white());
    GameObject* sound = b.Button(hud, "Sound", {250, -280}, {420, 130}, buttonSprite, Color(0.30f, 0.62f, 0.36f), "", 0);
    auto* toggle = sound->AddComponent<UIToggle>();
    GameObject* on = b.Centered(sound, "On", {-140, 0}, {70, 70});
    b.Img(on, "check", Color::white());
    GameObject* off = b.Centered(sound, "Off", {-140, 0}, {70, 70});
    b.Img(off, "cross", Color::white());
    toggle->_onState = on;
    toggle->_offState = off;
    // Called after both marks are assigned, since it shows one and hides the other; they share a
    // position and would otherwise overlap.
    toggle->SetToggle(true);
    GameObject* soundLabel = b.Centered(sound, "Label", {40, 0}, {260, 120});
    b.Label(soundLabel, "Text", "Sound on", 44, Color::white(), sw::TextAnchor::MiddleCenter, true);
    GameObject* hint = b.Centered(hud, "Hint", {0, -440}, {1000, 150});
    b.Label(hint, "Text",
            "Drag to steer the weapon in <color=#FFD24A>slow motion</color>; lift to speed up. "
            "Kill every enemy within <b>three</b> throws.",
            36, Color(0.88f, 0.90f, 0.95f), sw::TextAnchor::MiddleCenter);

    // The dialog layer: shade and a dialog open over it.
    GameObject* layer = world.CreateGameObject("Dialogs");
    // The higher sorting order draws this canvas over the HUD.
    layer->AddComponent<sw::Canvas>()->sortingOrder = 10;
    auto* raycaster = layer->AddComponent<sw::GraphicRaycaster>();
    // The raycaster starts disabled and the shade transparent and inactive; both are handed to the
    // manager before it opens the dialog.
    raycaster->set_enabled(false);
    GameObject* shade = b.Fill(layer, "Shade");
    auto* shadeImage = b.Img(shade, "white", Color(0, 0, 0, 0));
    shade->SetActive(false);
    // Spans y -945 to -525, just under the hint's lower edge at -515, so the dialog leaves the
    // HUD's widgets visible.
    GameObject* dialogGo = b.Centered(layer, "LevelDialog", {0, -735}, {840, 420});
    b.Img(dialogGo, panelSprite, kParchment, sw::ImageType::Sliced);
    auto* dialog = dialogGo->AddComponent<DefaultDialogBehaviour>();
    GameObject* head = b.Rect(dialogGo, "Header", {0, 1}, {1, 1}, {0, -30}, {-60, 110}, {0.5f, 1});
    b.Label(head, "Title", "Level complete!", 64, kInk, sw::TextAnchor::MiddleCenter, true);
    // Stretched over the 840 by 420 dialog, the negative size leaves 740 by 160 for the text,
    // between the header and the OK button.
    GameObject* body = b.Rect(dialogGo, "Body", {0, 0}, {1, 1}, {0, 10}, {-100, -260});
    b.Label(body, "Text", "+150 <color=black>Speed</color>   +20 <color=#B8860B>Coins</color>\n<b>Axe of the Arena</b> unlocked",
            44, Color(0.35f, 0.30f, 0.26f));
    b.Button(dialogGo, "Ok", {0, -135}, {320, 110}, buttonSprite, kTerracotta, "OK", 56);
    // Centred near the top right corner, the button reaches x 428 and y 218, 8 units beyond the
    // dialog's edges at 420 and 210.
    GameObject* close = b.Button(dialogGo, "Close", {380, 170}, {96, 96}, "circle", kInk, "", 0);
    GameObject* x = b.Centered(close, "X", {0, 0}, {52, 52});
    b.Img(x, "cross", Color::white());
    // The dialog is fully built and hidden before the manager is asked to open it.
    dialogGo->SetActive(false);

    GameObject* managerGo = world.CreateGameObject("DialogManager");
    auto* manager = managerGo->AddComponent<DialogManager>();
    manager->_raycaster = raycaster;
    manager->_dialogCanvas = layer->GetComponent<sw::Canvas>();
    manager->_shade = shadeImage;
    manager->Open(dialog);
}

}  // namespace game
