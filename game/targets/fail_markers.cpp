#include "game/targets/fail_markers.h"

#include <algorithm>

#include "engine/tween/shortcuts.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace game {

// ---------------------------------------------------------------- FailBoxBehaviour

void FailBoxBehaviour::Reflect(sw::Reflector& r) {
    r("cross", cross);
    r("imgs", imgs);
}

void FailBoxBehaviour::FadeTo(float alpha) {
    for (const auto& ref : imgs) {
        sw::Image* img = ref.Get();
        if (!img) continue;
        // Stops the fade in progress first, so a quick FadeIn after FadeOut does not leave two
        // tweens pulling the same alpha.
        sw::DOKill(img);
        sw::DOFade(img, alpha, 0.2f);
    }
}

void FailBoxBehaviour::FadeIn() {
    FadeTo(1.0f);
}
void FailBoxBehaviour::FadeOut() {
    FadeTo(0.0f);
}

void FailBoxBehaviour::SetFailed() {
    // Ends an earlier punch before a new one starts. The image fades are left alone, so the FadeIn
    // that SetFail has just begun carries on.
    TweenKiller();
    sw::Transform* c = cross.Get();
    if (!c) return;
    c->gameObject()->SetActive(true);
    sw::DOPunchScale(c, sw::Vector3(0.3f, 0.3f, 0.3f), 0.4f, 10, 1.0f);
}

void FailBoxBehaviour::SetUnFailed() {
    if (sw::Transform* c = cross.Get()) c->gameObject()->SetActive(false);
}

void FailBoxBehaviour::TweenKiller() {
    sw::DOKill(this);
    sw::DOKill(transform());
    if (sw::Transform* c = cross.Get()) sw::DOKill(c);
}

void FailBoxBehaviour::OnDestroy() {
    TweenKiller();
    // TweenKiller does not cover the images, so their fades are stopped separately here.
    for (const auto& ref : imgs)
        if (sw::Image* img = ref.Get()) sw::DOKill(img);
}

// ---------------------------------------------------------------- FailHolderManager

sw::Ref<FailHolderManager> FailHolderManager::INSTANCE;

void FailHolderManager::Reflect(sw::Reflector& r) {
    r("failHolders", failHolders);
}

void FailHolderManager::Awake() {
    INSTANCE = this;
    Link<IMissMarkers>::Set(this);
}

void FailHolderManager::OnDestroy() {
    Link<IMissMarkers>::Release(this);
    // Clears the reference only if it still points here, so destroying an old manager late does
    // not drop its replacement.
    if (INSTANCE.Get() == this) INSTANCE = nullptr;
}

void FailHolderManager::Start() {
    if (_attempts == 0) _attempts = static_cast<int>(failHolders.size());
    ResetFails();
}

void FailHolderManager::SetAttempts(int attempts) {
    const int count = static_cast<int>(failHolders.size());
    _attempts = std::clamp(attempts, 0, count);
    // The authored row is evenly spaced; the boxes in use are centred on it.
    if (!_spacingKnown && count >= 2) {
        const auto* first = failHolders[0].Get() ? failHolders[0]->GetComponent<sw::RectTransform>() : nullptr;
        const auto* second = failHolders[1].Get() ? failHolders[1]->GetComponent<sw::RectTransform>() : nullptr;
        if (first && second) {
            _spacing = second->anchoredPosition.x - first->anchoredPosition.x;
            _spacingKnown = true;
        }
    }
    for (int i = 0; i < count; ++i) {
        FailBoxBehaviour* box = failHolders[static_cast<size_t>(i)].Get();
        if (!box) continue;
        box->gameObject()->SetActive(i < _attempts);
        box->SetUnFailed();
        box->FadeOut();
        if (auto* rt = box->GetComponent<sw::RectTransform>(); rt && _spacingKnown)
            rt->anchoredPosition.x = (static_cast<float>(i) - static_cast<float>(_attempts - 1) / 2.0f) * _spacing;
    }
}

void FailHolderManager::ShowFails() {
    for (const auto& ref : failHolders)
        if (FailBoxBehaviour* box = ref.Get()) box->FadeIn();
}

void FailHolderManager::ResetFails() {
    for (const auto& ref : failHolders)
        if (FailBoxBehaviour* box = ref.Get()) {
            box->SetUnFailed();
            box->FadeOut();
        }
}

void FailHolderManager::HideFails() {
    for (const auto& ref : failHolders)
        if (FailBoxBehaviour* box = ref.Get()) box->FadeOut();
}

// The index counts from zero and crosses one box only: with three boxes, 0 marks the first and 3
// marks none. Crosses from earlier calls stay.
void FailHolderManager::SetFail(int fails) {
    for (const auto& ref : failHolders)
        if (FailBoxBehaviour* box = ref.Get()) box->FadeIn();
    // An index past the last box fades the row in and crosses nothing.
    if (fails < 0 || fails >= static_cast<int>(failHolders.size())) return;
    if (FailBoxBehaviour* box = failHolders[static_cast<size_t>(fails)].Get()) box->SetFailed();
}

}  // namespace game
