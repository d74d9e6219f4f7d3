#include "game/tutorial/steering_tutorial_ui.h"

#include "engine/tween/shortcuts.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace game {

namespace {
// FingerSprite returns a reference, so its fallback must outlive the call; a temporary string
// would dangle.
const std::string kNoSprite;
}

sw::Image* SteeringTutorialUI::FingerImage() const {
    sw::RectTransform* finger = _tutorialPointer.Get();
    return finger ? finger->gameObject()->GetComponent<sw::Image>() : nullptr;
}

const std::string& SteeringTutorialUI::FingerSprite() const {
    sw::Image* img = FingerImage();
    return img ? img->spriteName : kNoSprite;
}

void SteeringTutorialUI::ShowSprite(const std::string& sprite) {
    if (sw::Image* img = FingerImage()) img->spriteName = sprite;
}

void SteeringTutorialUI::OnEnable() {
    if (sw::Image* bg = _tutorialBG.Get()) {
        sw::Color c = bg->color;
        c.a = 0.0f;
        bg->color = c;
        sw::DOFade(bg, 0.4f, 0.2f);
    }
    sw::RectTransform* finger = _tutorialPointer.Get();
    if (!finger) return;
    sw::Ref<SteeringTutorialUI> self(this);
    // The finger is laid out by anchors: it slides by its anchored position,
    // in real time like the rest of the panel.
    sw::DOAnchorPosX(finger, kRightX, 1.6f)
        .SetUpdate(true)
        .SetDelay(0.3f)
        .OnStart([self] {
            if (SteeringTutorialUI* s = self.Get()) {
                s->ShowSprite(s->_pointerDown);
                s->TapEffect();
            }
        })
        .OnComplete([self] {
            if (SteeringTutorialUI* s = self.Get()) s->MoveLeft();
        });
}

void SteeringTutorialUI::MoveLeft() {
    sw::RectTransform* finger = _tutorialPointer.Get();
    if (!finger || !gameObject()->activeInHierarchy()) return;
    ShowSprite(_pointerUp);
    sw::Ref<SteeringTutorialUI> self(this);
    sw::DOAnchorPosX(finger, kLeftX, 0.8f).SetUpdate(true).OnComplete([self] {
        if (SteeringTutorialUI* s = self.Get()) s->MoveRight();
    });
    sw::DOScale(finger->transform(), 1.1f, 0.5f).SetEase(sw::Ease::OutBack);
}

void SteeringTutorialUI::MoveRight() {
    sw::RectTransform* finger = _tutorialPointer.Get();
    if (!finger || !gameObject()->activeInHierarchy()) return;
    ShowSprite(_pointerDown);
    sw::Ref<SteeringTutorialUI> self(this);
    sw::DOAnchorPosX(finger, kRightX, 1.6f).SetUpdate(true).OnComplete([self] {
        if (SteeringTutorialUI* s = self.Get()) s->MoveLeft();
    });
    TapEffect();
}

void SteeringTutorialUI::TapEffect() {
    sw::RectTransform* finger = _tutorialPointer.Get();
    sw::RectTransform* ring = _effectTransform.Get();
    // The ring starts from zero on each press, as the last pop left it at scale 3.
    if (ring) ring->transform()->set_localScale(sw::Vector3(0.0f));
    if (finger) sw::DOScale(finger->transform(), 0.9f, 0.3f).SetEase(sw::Ease::OutBounce);
    if (!ring) return;
    sw::DOScale(ring->transform(), 3.0f, 0.5f).SetEase(sw::Ease::OutCubic);
    if (sw::Image* img = ring->gameObject()->GetComponent<sw::Image>()) {
        // The previous fade ended at alpha 0, so without this reset the ring would show only once.
        img->color = sw::Color::white();
        sw::DOFade(img, 0.0f, 0.5f).SetEase(sw::Ease::OutCubic);
    }
}

void SteeringTutorialUI::OnDisable() {
    if (sw::RectTransform* finger = _tutorialPointer.Get()) {
        sw::DOKill(finger);
        sw::DOKill(finger->transform());
    }
}

void SteeringTutorialUI::Reflect(sw::Reflector& r) {
    r("_tutorialPointer", _tutorialPointer);
    r("_effectTransform", _effectTransform);
    r("_tutorialBG", _tutorialBG);
    r("_pointerDown", _pointerDown);
    r("_pointerUp", _pointerUp);
}

}  // namespace game
