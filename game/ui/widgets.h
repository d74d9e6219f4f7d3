// Small reusable UI widgets and decorations: a two-state toggle display, a
// pop-in with an on-demand punch, a recurring shine sweep, a turning carousel,
// and an object that hides itself at creation.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class UIToggle : public sw::Component {
public:
    sw::Ref<sw::GameObject> _onState;
    sw::Ref<sw::GameObject> _offState;
    bool IsToggleOn = false;

    // Shows the on state (and hides the off state) when on, the reverse when off.
    virtual void SetToggle(bool setToOn);
    void Reflect(sw::Reflector& r) override;
};

class UIEnableBumpTween : public sw::Component {
public:
    float delay = 1.0f;
    float speed = 0.3f;  // the pop's duration
    sw::Vector3 startScale{1.0f};  // the object's scale when the component is created

    // Completes any scale tween, then punches the scale by 0.5 over 0.4 s.
    void Bump();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;
};

// A shine graphic sliding across its parent: from `startingX` to the far side
// over `tweenTime` after `delay`, again and again.
class RecurringButtonShine : public sw::Component {
public:
    sw::Ref<sw::RectTransform> rectTransform;  // its own, taken at creation
    float startingX = 0.0f;                     // its anchored x at creation
    float delay = 0.5f;
    float interval = 5.0f;
    bool isLeftAnchored = false;
    float tweenTime = 0.4f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void Sweep();
};

class Carousel : public sw::Component {
public:
    sw::Ref<sw::Transform> _carouselPivot;
    float _rotationSpeed = 0.0f;  // degrees per second
    sw::Ref<sw::Transform> _cosmeticWheel0;
    sw::Ref<sw::Transform> _cosmeticWheel1;

    static constexpr float kWheelDegreesPerFrame = 2.0f;

    void Update() override;
    void Reflect(sw::Reflector& r) override;
};

class DisableOnAwake : public sw::Component {
public:
    void Awake() override { gameObject()->SetActive(false); }
};

}  // namespace game
