/*
 * Small UI widgets: a two-state toggle, a scale bump, a repeating button shine and a spinning
 * carousel. The two tweened widgets store their resting scale or position in Awake and start from
 * or return to it later, so Awake has to run before OnEnable. Both kill their tweens on destroy.
 */
#include "game/ui/widgets.h"

#include "engine/tween/shortcuts.h"

namespace game {

// ---------------------------------------------------------------- UIToggle

void UIToggle::SetToggle(bool setToOn) {
    // Either object may be unset; the flag changes all the same.
    if (sw::GameObject* on = _onState.Get()) on->SetActive(setToOn);
    if (sw::GameObject* off = _offState.Get()) off->SetActive(!setToOn);
    IsToggleOn = setToOn;
}

void UIToggle::Reflect(sw::Reflector& r) {
    r("_onState", _onState);
    r("_offState", _offState);
}

// ---------------------------------------------------------------- UIEnableBumpTween

void UIEnableBumpTween::Awake() { startScale = transform()->localScale(); }

void UIEnableBumpTween::OnEnable() {
    sw::Transform* t = transform();
    // A tween still running from an earlier enable would compete with the new one for the scale.
    sw::DOKill(t);
    t->set_localScale(sw::Vector3(0.0f));
    sw::DOScale(t, startScale, speed).SetDelay(delay).SetEase(sw::Ease::OutBack);
}

void UIEnableBumpTween::Bump() {
    sw::Transform* t = transform();
    // The running tween is finished and removed and the scale reset, so quick repeated bumps do
    // not build on a half-scaled state.
    sw::DOComplete(t);
    sw::DOKill(t);
    t->set_localScale(startScale);
    sw::DOPunchScale(t, sw::Vector3(0.5f), 0.4f, 10, 1.0f);
}

void UIEnableBumpTween::OnDestroy() { sw::DOKill(transform()); }

void UIEnableBumpTween::Reflect(sw::Reflector& r) {
    r("delay", delay);
    r("speed", speed);
}

// ---------------------------------------------------------------- RecurringButtonShine

void RecurringButtonShine::Awake() {
    rectTransform = GetComponent<sw::RectTransform>();
    if (sw::RectTransform* rt = rectTransform.Get()) startingX = rt->anchoredPosition.x;
}

void RecurringButtonShine::Sweep() {
    sw::RectTransform* rt = rectTransform.Get();
    if (!rt) return;
    rt->anchoredPosition.x = startingX;
    // With a parent width of 400 and a start of -50, a left-anchored shine travels to 450;
    // otherwise it travels to 50.
    const float farSide = isLeftAnchored ? rt->parentRect().width - startingX : -startingX;
    // The callback holds a reference and checks it, so a sweep ending after the component is gone
    // does nothing.
    sw::Ref<RecurringButtonShine> self(this);
    sw::DOAnchorPosX(rt, farSide, tweenTime).SetDelay(delay).OnComplete([self] {
        if (RecurringButtonShine* s = self.Get()) s->Sweep();
    });
}

void RecurringButtonShine::OnEnable() {
    Sweep();
    // Raised only after the first sweep has taken its delay: with delay 1 and interval 3, the
    // first waits 1 and later ones 4. OnDisable subtracts the interval again, so the two calls
    // must stay paired.
    delay += interval;
}

void RecurringButtonShine::OnDisable() {
    if (sw::RectTransform* rt = rectTransform.Get()) {
        sw::DOKill(rt);
        rt->anchoredPosition.x = startingX;
    }
    delay -= interval;
}

void RecurringButtonShine::OnDestroy() {
    if (sw::RectTransform* rt = rectTransform.Get()) sw::DOKill(rt);
}

void RecurringButtonShine::Reflect(sw::Reflector& r) {
    r("delay", delay);
    r("interval", interval);
    r("isLeftAnchored", isLeftAnchored);
    r("tweenTime", tweenTime);
}

// ---------------------------------------------------------------- Carousel

void Carousel::Update() {
    if (sw::Transform* pivot = _carouselPivot.Get())
        pivot->Rotate(sw::Vec3::up, _rotationSpeed * sw::Time.deltaTime, sw::Transform::Space::Self);
    for (const auto& wheel : {_cosmeticWheel0, _cosmeticWheel1})
        if (sw::Transform* w = wheel.Get()) w->Rotate(sw::Vec3::right, kWheelDegreesPerFrame, sw::Transform::Space::Self);
}

void Carousel::Reflect(sw::Reflector& r) {
    r("_carouselPivot", _carouselPivot);
    r("_rotationSpeed", _rotationSpeed);
    r("_cosmeticWheel0", _cosmeticWheel0);
    r("_cosmeticWheel1", _cosmeticWheel1);
}

}  // namespace game
