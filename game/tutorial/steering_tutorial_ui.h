// The looping steering hint on the tutorial panel: a finger presses, drags to
// the right, lifts, returns, and so on while the panel is up; a ring pops
// where it presses.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"


namespace game {

class SteeringTutorialUI : public sw::Component {
public:
    static constexpr float kRightX = 400.0f;
    static constexpr float kLeftX = -250.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(sw::Reflector& r) override;

    // For scenes built in code; content sets the same fields by name.
    void Bind(sw::RectTransform* finger, sw::RectTransform* ring, sw::Image* background, std::string pointerDown,
              std::string pointerUp) {
        _tutorialPointer = finger;
        _effectTransform = ring;
        _tutorialBG = background;
        _pointerDown = std::move(pointerDown);
        _pointerUp = std::move(pointerUp);
    }

    // The finger's current sprite name (for checks and the editor).
    const std::string& FingerSprite() const;

private:
    void MoveLeft();
    void MoveRight();
    void TapEffect();
    void ShowSprite(const std::string& sprite);
    sw::Image* FingerImage() const;

    sw::Ref<sw::RectTransform> _tutorialPointer;
    sw::Ref<sw::RectTransform> _effectTransform;
    sw::Ref<sw::Image> _tutorialBG;
    std::string _pointerDown;
    std::string _pointerUp;
};

}  // namespace game
