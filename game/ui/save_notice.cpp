#include "game/ui/save_notice.h"

namespace game {
namespace {
const std::string kNone;
}  // namespace

void SaveNotice::Awake() {
    sw::GameObject* go = gameObject();
    auto* canvas = go->GetComponent<sw::Canvas>();
    if (!canvas) canvas = go->AddComponent<sw::Canvas>();
    canvas->sortingOrder = kSortingOrder;

    sw::GameObject* panel = world().CreateGameObject("Notice", transform());
    auto* rt = panel->AddComponent<sw::RectTransform>();
    rt->anchorMin = {0.0f, 1.0f};
    rt->anchorMax = {1.0f, 1.0f};
    rt->pivot = {0.5f, 1.0f};
    rt->anchoredPosition = {0.0f, -40.0f};
    rt->sizeDelta = {-80.0f, 150.0f};
    auto* back = panel->AddComponent<sw::Image>();
    back->spriteName = "roundedRect";
    back->type = sw::ImageType::Sliced;
    back->color = sw::Color(0.45f, 0.08f, 0.06f, 0.92f);
    back->raycastTarget = false;

    sw::GameObject* line = world().CreateGameObject("Text", panel->transform());
    auto* lineRt = line->AddComponent<sw::RectTransform>();
    lineRt->anchorMin = {0.0f, 0.0f};
    lineRt->anchorMax = {1.0f, 1.0f};
    lineRt->sizeDelta = {-60.0f, -20.0f};
    auto* text = line->AddComponent<sw::Text>();
    text->fontSize = 40;
    text->color = sw::Color::white();
    text->alignment = sw::TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    _panel = panel;
    _text = text;
    panel->SetActive(false);
}

void SaveNotice::Show(const std::string& line) {
    sw::GameObject* panel = _panel.Get();
    if (!panel) return;
    if (sw::Text* text = _text.Get()) text->text = line;
    panel->SetActive(true);
    StopAllCoroutines();
    StartCoroutine(HideLater());
}

sw::Routine SaveNotice::HideLater() {
    co_await sw::WaitRealSeconds(kSeconds);
    if (sw::GameObject* panel = _panel.Get()) panel->SetActive(false);
}

bool SaveNotice::Showing() const {
    const sw::GameObject* panel = _panel.Get();
    return panel && panel->activeSelf();
}

const std::string& SaveNotice::ShownText() const {
    const sw::Text* text = _text.Get();
    return text ? text->text : kNone;
}

}  // namespace game
