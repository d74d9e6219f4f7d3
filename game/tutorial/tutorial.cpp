#include "game/tutorial/tutorial.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "game/shared/match.h"

namespace game {

// The line thins as it gets longer: full height at distance 0, halfway to the minimum at 0.25, and
// the minimum from 0.5 on, where the clamp takes over. Distance is in screen heights, so 0.25 on a
// screen 1920 high gives a length of 480.
sw::Vector2 Tutorial::LineSize(float distance, float screenHeight, float lineHeight) {
    const float thickness = lineHeight - 2.0f * distance * (lineHeight - kMinThickness);
    return {distance * screenHeight, std::max(thickness, kMinThickness)};
}

void Tutorial::Start() {
    if (sw::RectTransform* p = _pointer.Get()) _pointerImage = p->gameObject()->GetComponent<sw::Image>();
    if (sw::Transform* a = _arrow.Get()) _arrowImage = a->gameObject()->GetComponent<sw::Image>();
    if (sw::RectTransform* l = _line.Get()) {
        _lineImage = l->gameObject()->GetComponent<sw::Image>();
        // The authored height is read here because Update later overwrites sizeDelta with the
        // thinned size.
        _lineHeight = l->sizeDelta.y;
    }
    _camera = sw::Camera::main();
    if (sw::Camera* cam = _camera.Get()) _cameraAspectRatio = cam->aspect();
    if (sw::RectTransform* own = gameObject()->GetComponent<sw::RectTransform>()) _screenHeight = own->rect().height;
}

sw::Vector2 Tutorial::FingerViewport() const {
    const sw::PointerState& p = sw::Input::pointer();
    if (sw::Camera* cam = _camera.Get()) {
        const sw::Vector3 v = cam->ScreenToViewportPoint(sw::Vector3(p.screenPosition, 0.0f));
        return {v.x, v.y};
    }
    return p.viewportPosition;
}

void Tutorial::StopTweens() {
    if (sw::RectTransform* p = _pointer.Get()) {
        sw::DOKill(p->transform(), true);
        sw::DOKill(p, true);
    }
    if (sw::Image* i = _pointerImage.Get()) sw::DOKill(i, true);
    if (sw::Transform* a = _arrow.Get()) sw::DOKill(a, true);
    if (sw::Image* i = _arrowImage.Get()) sw::DOKill(i, true);
}

void Tutorial::Update() {
    const sw::PointerState& p = sw::Input::pointer();
    sw::RectTransform* pointer = _pointer.Get();
    sw::RectTransform* anchor = _anchor.Get();
    sw::RectTransform* line = _line.Get();

    if (p.wentDown) {
        StopTweens();
        if (pointer) sw::DOScale(pointer->transform(), 1.0f, 0.3f).SetEase(sw::Ease::OutBack, 3.0f);
        const GameState s = MatchPhase::Current;
        const IMatch* match = TheMatch();
        flyingState = (s == GameState::Prepare || s == GameState::Flying) && match && match->DragLine();
        if (flyingState) {
            _anchorPos = FingerViewport();
            _ratioAnchorPos = {_anchorPos.x * _cameraAspectRatio, _anchorPos.y};
            if (line) {
                line->transform()->set_localScale(_lineScale);
                line->anchorMin = line->anchorMax = _anchorPos;
            }
            if (anchor) anchor->anchorMin = anchor->anchorMax = _anchorPos;
        }
    }

    if (p.isDown) {
        _viewportPoint = FingerViewport();
        if (pointer) pointer->anchorMin = pointer->anchorMax = _viewportPoint;
        if (flyingState) {
            _currentPos = _viewportPoint;
            _ratioCurrentPos = {_currentPos.x * _cameraAspectRatio, _currentPos.y};
            _ratioVectorDistance = glm::length(_ratioCurrentPos - _ratioAnchorPos);
            if (line) line->sizeDelta = LineSize(_ratioVectorDistance, _screenHeight, _lineHeight);
            const sw::Vector2 delta = _currentPos - _anchorPos;
            if (glm::length(delta) > 0.0f) {
                const sw::Vector2 dir = glm::normalize(delta);
                const float angle = std::atan2(dir.y, dir.x * _cameraAspectRatio) * sw::Mathf::Rad2Deg;
                const sw::Quaternion rot = sw::Quaternion::Euler(0.0f, 0.0f, angle);
                if (line) line->transform()->set_localRotation(rot);
                if (anchor) anchor->transform()->set_localRotation(rot);
            }
            if (!_lineDrawn && _ratioVectorDistance >= kRevealDistance) {
                _lineDrawn = true;
                if (anchor) sw::DOScale(anchor->transform(), 1.0f, 0.1f).SetEase(sw::Ease::OutBack, 3.0f);
                if (sw::Image* li = _lineImage.Get()) sw::DOFade(li, 1.0f, 0.1f);
            }
        }
    }

    if (p.wentUp) {
        StopTweens();
        _lineDrawn = false;
        if (pointer) sw::DOScale(pointer->transform(), 0.0f, 0.2f).SetEase(sw::Ease::InBack, 3.0f);
        if (anchor) sw::DOScale(anchor->transform(), 0.0f, 0.1f).SetEase(sw::Ease::InBack, 3.0f);
        if (sw::Image* li = _lineImage.Get()) sw::DOFade(li, 0.0f, 0.1f);
    }
}

void Tutorial::OnDestroy() { StopTweens(); }

void Tutorial::Reflect(sw::Reflector& r) {
    r("_pointer", _pointer);
    r("_arrow", _arrow);
    r("_anchor", _anchor);
    r("_line", _line);
    r("_lineScale", _lineScale);
}

}  // namespace game
