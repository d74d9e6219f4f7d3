#include "game/aiming/force_meter.h"

#include "engine/input/input.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_tweens.h"
#include "game/shared/match.h"

namespace game {

void ForceMeter::UpdateMeter(float fillAmount) {
    if (sw::Image* img = _img.Get()) img->fillAmount = fillAmount;
}

void ForceMeter::SetImage(sw::Image* img) { _img = img; }

void ForceMeter::Update() {
    sw::Image* img = _img.Get();
    if (!img) return;
    const sw::PointerState& p = sw::Input::pointer();
    if (p.wentUp) {
        sw::DOKill(img);
        sw::DOFade(img, 0.0f, 0.5f);
    }
    if (!p.wentDown) return;
    // Asked only on a press: without a weapon the match logs that it is missing.
    const IMatch* match = TheMatch();
    if (match && match->CurrentFlyingObject() && match->IsCurrentFlyingObjectControllable()) {
        sw::DOKill(img);
        sw::DOFade(img, 0.4f, 0.2f);
    }
}

void ForceMeter::OnDestroy() {
    // The image may outlive this component, so its fade is stopped here.
    if (sw::Image* img = _img.Get()) sw::DOKill(img);
}

void ForceMeter::Reflect(sw::Reflector& r) { r("_img", _img); }

}  // namespace game
