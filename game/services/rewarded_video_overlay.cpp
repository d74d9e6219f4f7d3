/*
 * Mirrors the ad network's video state on screen by polling it, without keeping a playback state
 * of its own. Awake builds the whole element tree once and hides its root; Update compares the
 * network's showing flag with the root's active state, calls Show on the change to visible, and
 * lets Follow refresh the bar, light and countdown while the video runs. The close button only
 * tells the network to close, and the overlay disappears when a later Update sees the flag drop.
 * Elements are held through references that are checked before use in the running code.
 */
#include "game/services/rewarded_video_overlay.h"

#include <cmath>
#include <string>

#include "engine/services/ad_network.h"
#include "engine/tween/shortcuts.h"

namespace game {
namespace {

// CountdownText returns a reference, so its fallback has to be an object that outlives the call.
const std::string kEmpty;

// Creates a child with its rectangle set. Where the two anchors coincide, size is the actual size;
// where they span the parent, size is added to that span, so negative values give margins.
sw::RectTransform* Element(sw::World& world, const char* name, sw::Transform* parent, sw::Vector2 anchorMin,
                           sw::Vector2 anchorMax, sw::Vector2 position, sw::Vector2 size) {
    sw::GameObject* go = world.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<sw::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

sw::RectTransform* Stretch(sw::World& world, const char* name, sw::Transform* parent) {
    return Element(world, name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

// Touches are ignored unless asked for. Just the backdrop and the close button ask, so the
// decorations never take a tap meant for them.
sw::Image* AddImage(sw::RectTransform* rt, const char* sprite, sw::Color color, bool raycast = false) {
    auto* image = rt->gameObject()->AddComponent<sw::Image>();
    image->spriteName = sprite;
    image->color = color;
    image->raycastTarget = raycast;
    // Compared as a string_view because comparing the raw pointers would test addresses, not text.
    // Sliced drawing keeps the rounded corners from stretching with the panel.
    if (std::string_view(sprite) == "roundedRect") image->type = sw::ImageType::Sliced;
    return image;
}

sw::Text* AddText(sw::RectTransform* rt, const char* text, int size, sw::Color color,
                  sw::TextAnchor alignment = sw::TextAnchor::MiddleCenter, bool bold = false) {
    auto* label = rt->gameObject()->AddComponent<sw::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    label->fontStyle = bold ? sw::FontStyle::Bold : sw::FontStyle::Normal;
    label->raycastTarget = false;
    return label;
}

const sw::Color kGold{1.0f, 0.78f, 0.22f, 1.0f};
const sw::Color kWhite = sw::Color::white();
const sw::Color kDim{0.75f, 0.75f, 0.8f, 1.0f};

}  // namespace

void RewardedVideoOverlay::Awake() {
    sw::GameObject* go = gameObject();
    auto* canvas = go->GetComponent<sw::Canvas>();
    if (!canvas) canvas = go->AddComponent<sw::Canvas>();
    // Applied to a canvas that was already there as well, so the overlay's place above the dialogs
    // does not depend on how the object was set up.
    canvas->sortingOrder = kSortingOrder;
    if (!go->GetComponent<sw::GraphicRaycaster>()) go->AddComponent<sw::GraphicRaycaster>();
    Build();
    // Needs Build to have set _root. Hiding this child rather than the component's own object lets
    // Update go on polling for the next video.
    _root->SetActive(false);
}

void RewardedVideoOverlay::Build() {
    sw::World& w = world();
    // The backdrop takes every touch while the video shows.
    sw::RectTransform* root = Stretch(w, "Video", transform());
    AddImage(root, "white", sw::Color(0.02f, 0.02f, 0.04f, 1.0f), true);
    _root = root->gameObject();

    // The sponsor's picture: a warm arena panel with a light sweeping across it.
    sw::RectTransform* picture = Element(w, "Picture", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80},
                                         {1000, 620});
    AddImage(picture, "roundedRect", sw::Color(0.55f, 0.27f, 0.12f, 1.0f));
    sw::RectTransform* sand = Element(w, "Sand", picture->transform(), {0, 0}, {1, 0.45f}, {0, 0}, {-40, -20});
    // With the pivot on the bottom edge, the position set next puts that edge 20 units above the
    // bottom of the picture.
    sand->pivot = {0.5f, 0.0f};
    sand->anchoredPosition = {0, 20};
    AddImage(sand, "roundedRect", sw::Color(0.93f, 0.74f, 0.45f, 1.0f));
    sw::RectTransform* sweep = Element(w, "Sweep", picture->transform(), {0, 0}, {0, 1}, {0, 0}, {90, -30});
    AddImage(sweep, "white", sw::Color(1.0f, 1.0f, 1.0f, 0.12f));
    _sweep = sweep;
    sw::RectTransform* emblem = Element(w, "Emblem", picture->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60},
                                        {260, 260});
    AddImage(emblem, "shield", kGold);
    sw::RectTransform* swords = Element(w, "Swords", emblem->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                        {170, 170});
    AddImage(swords, "swords", sw::Color(0.35f, 0.16f, 0.08f, 1.0f));
    sw::RectTransform* title = Element(w, "Title", picture->transform(), {0, 0}, {1, 0}, {0, 110}, {-80, 120});
    AddText(title, "Steelwind Arena", 76, kWhite, sw::TextAnchor::MiddleCenter, true);
    sw::RectTransform* sponsor = Element(w, "Sponsor", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300},
                                         {1000, 80});
    AddText(sponsor, "Sponsored video", 44, kDim);

    // The countdown and its bar.
    sw::RectTransform* countdown = Element(w, "Countdown", root->transform(), {0, 1}, {0, 1}, {60, -70},
                                           {700, 110});
    countdown->pivot = {0, 1};
    _countdown = AddText(countdown, "", 60, kWhite, sw::TextAnchor::MiddleLeft, true);
    // Anchored across the full width and 120 narrower than the screen, which leaves 60 units free
    // on either side.
    sw::RectTransform* bar = Element(w, "Progress", root->transform(), {0, 0}, {1, 0}, {0, 120}, {-120, 26});
    AddImage(bar, "roundedRect", sw::Color(1.0f, 1.0f, 1.0f, 0.18f));
    sw::RectTransform* fill = Stretch(w, "Fill", bar->transform());
    sw::Image* fillImage = AddImage(fill, "white", kGold);
    // Switched to Filled so that fillAmount decides how much of the stretched image is drawn;
    // Follow then never has to resize it.
    fillImage->type = sw::ImageType::Filled;
    fillImage->fillAmount = 0.0f;
    _progressFill = fillImage;

    // The close button, top right, and the warning under it.
    sw::RectTransform* close = Element(w, "Close", root->transform(), {1, 1}, {1, 1}, {-60, -60}, {130, 130});
    // The position now refers to the top right corner. The button covers 60 to 190 units below the
    // top edge, so the hint, placed the same way at 200, starts 10 units beneath it.
    close->pivot = {1, 1};
    AddImage(close, "circle", sw::Color(1.0f, 1.0f, 1.0f, 0.25f), true);
    auto* button = close->gameObject()->AddComponent<sw::Button>();
    // Captures nothing, so the handler does not depend on the overlay's lifetime.
    button->onClick.Subscribe([] { sw::AdNetwork::Shared().CloseVideo(); });
    _closeButton = button;
    sw::RectTransform* cross = Element(w, "Cross", close->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                       {64, 64});
    AddImage(cross, "cross", kWhite);
    sw::RectTransform* hint = Element(w, "Hint", root->transform(), {1, 1}, {1, 1}, {-60, -200}, {700, 60});
    hint->pivot = {1, 1};
    AddText(hint, kNoRewardHint, 36, kDim, sw::TextAnchor::MiddleRight);
    _hint = hint->gameObject();

    // The reward moment.
    sw::RectTransform* banner = Element(w, "RewardEarned", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                        {0, -520}, {880, 260});
    AddImage(banner, "roundedRect", kGold);
    sw::RectTransform* coin = Element(w, "Coin", banner->transform(), {0, 0.5f}, {0, 0.5f}, {140, 0}, {170, 170});
    AddImage(coin, "coin", sw::Color(1.0f, 0.93f, 0.6f, 1.0f));
    sw::RectTransform* earned = Element(w, "Text", banner->transform(), {0, 0}, {1, 1}, {110, 30}, {-260, -80});
    AddText(earned, kEarnedText, 68, sw::Color(0.3f, 0.14f, 0.04f, 1.0f), sw::TextAnchor::MiddleCenter, true);
    sw::RectTransform* collect = Element(w, "Collect", banner->transform(), {0, 0}, {1, 0}, {110, 60}, {-260, 60});
    AddText(collect, "Close the video to collect it", 34, sw::Color(0.3f, 0.14f, 0.04f, 1.0f));
    _rewardBanner = banner->gameObject();
    _rewardBanner->SetActive(false);
}

void RewardedVideoOverlay::Update() {
    const sw::VideoOverlay& video = sw::AdNetwork::Shared().Video();
    sw::GameObject* root = _root.Get();
    if (!root) return;
    // The root's own active state serves as the memory of the last frame, so Show runs once per
    // video and not on each frame.
    if (video.showing != root->activeSelf()) {
        if (video.showing)
            Show();
        else
            root->SetActive(false);
    }
    if (video.showing) Follow();
}

void RewardedVideoOverlay::Show() {
    // No countdown value matches -1, so the first Follow writes the label even if the new video
    // starts at the same second as the last one showed. Follow runs in the same Update, so the old
    // text is replaced before it can linger.
    shownSeconds_ = -1;
    earnedShown_ = false;
    if (sw::GameObject* b = _rewardBanner.Get()) b->SetActive(false);
    if (sw::GameObject* h = _hint.Get()) h->SetActive(true);
    _root->SetActive(true);
}

void RewardedVideoOverlay::Follow() {
    const sw::VideoOverlay& video = sw::AdNetwork::Shared().Video();
    // A video with no length counts as complete, which also avoids dividing by zero.
    const float progress = video.length > 0.0f ? sw::Mathf::Clamp01(video.elapsed / video.length) : 1.0f;
    if (sw::Image* fill = _progressFill.Get()) fill->fillAmount = progress;
    if (sw::RectTransform* sweep = _sweep.Get()) {
        // One pass across the picture every 1.6 s of the video.
        const float phase = std::fmod(video.elapsed / 1.6f, 1.0f);
        // At 2.0 s the phase is 0.25 and x is 205. The range from -90 to 1090 carries the 90-wide
        // strip past both edges of the 1000-wide picture, so its jump back happens outside the
        // picture.
        sweep->anchoredPosition.x = -90.0f + phase * 1180.0f;
    }
    if (video.rewardEarned) {
        // The changes below happen once per video; without this guard the punch would restart on
        // each frame. The bar and the light above keep updating.
        if (earnedShown_) return;
        earnedShown_ = true;
        if (sw::Text* t = _countdown.Get()) t->text = "Reward earned";
        if (sw::GameObject* h = _hint.Get()) h->SetActive(false);
        if (sw::GameObject* b = _rewardBanner.Get()) {
            b->SetActive(true);
            sw::Transform* t = b->transform();
            // Stops a punch left over from an earlier video and restores full size, since the new
            // punch starts from the current scale.
            sw::DOKill(t);
            t->set_localScale(sw::Vector3(1.0f));
            sw::DOPunchScale(t, sw::Vector3(0.25f), 0.5f, 8, 0.8f).SetUpdate(true);
        }
        return;
    }
    // Rounded up, so 7.2 s left reads 8 and 0.3 s still reads 1. The text is rebuilt only when
    // this whole number changes.
    const int seconds = static_cast<int>(std::ceil(video.Remaining()));
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    if (sw::Text* t = _countdown.Get()) t->text = "Reward in " + std::to_string(seconds);
}

bool RewardedVideoOverlay::Showing() const {
    const sw::GameObject* root = _root.Get();
    return root && root->activeSelf();
}

bool RewardedVideoOverlay::RewardBannerShown() const {
    const sw::GameObject* b = _rewardBanner.Get();
    // The banner's own flag can stay on after the root is hidden, because Show is what clears it,
    // so the root is asked too.
    return Showing() && b && b->activeSelf();
}

const std::string& RewardedVideoOverlay::CountdownText() const {
    const sw::Text* t = _countdown.Get();
    return t ? t->text : kEmpty;
}

float RewardedVideoOverlay::Progress() const {
    const sw::Image* fill = _progressFill.Get();
    return fill ? fill->fillAmount : 0.0f;
}

}  // namespace game
