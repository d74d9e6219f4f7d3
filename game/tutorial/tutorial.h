// The drag-line feedback while the player aims or steers: a pointer under the
// finger, an anchor where the finger went down and a line from the anchor to
// the finger. The line shows only once a drag reaches 0.05 screen heights, and
// thins from its authored height to 5 as the drag reaches half a screen
// height.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sw {
class Camera;
}

namespace game {

class Tutorial : public sw::Component {
public:
    static constexpr float kRevealDistance = 0.05f;  // screen heights
    static constexpr float kMinThickness = 5.0f;

    // The line's size for a drag of `distance` screen heights: x the length,
    // y the thickness.
    static sw::Vector2 LineSize(float distance, float screenHeight, float lineHeight);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

    // For scenes built in code; content sets the same fields by name.
    void Bind(sw::RectTransform* pointer, sw::Transform* arrow, sw::RectTransform* anchor, sw::RectTransform* line,
              sw::Vector3 lineScale) {
        _pointer = pointer;
        _arrow = arrow;
        _anchor = anchor;
        _line = line;
        _lineScale = lineScale;
    }

    bool LineDrawn() const { return _lineDrawn; }
    bool FlyingState() const { return flyingState; }
    float RatioVectorDistance() const { return _ratioVectorDistance; }

private:
    void StopTweens();
    sw::Vector2 FingerViewport() const;

    sw::Ref<sw::RectTransform> _pointer;
    sw::Ref<sw::Transform> _arrow;
    sw::Ref<sw::Image> _pointerImage;
    sw::Ref<sw::Image> _arrowImage;
    sw::Ref<sw::RectTransform> _anchor;
    sw::Ref<sw::RectTransform> _line;
    sw::Ref<sw::Image> _lineImage;
    sw::Vector3 _lineScale{0.0f};

    sw::Vector2 _viewportPoint{0.0f};
    sw::Vector2 _anchorPos{0.0f};
    sw::Vector2 _currentPos{0.0f};
    sw::Vector2 _ratioAnchorPos{0.0f};
    sw::Vector2 _ratioCurrentPos{0.0f};
    float _ratioVectorDistance = 0.0f;
    bool _lineDrawn = false;
    float _cameraAspectRatio = 1.0f;
    float _screenHeight = 0.0f;
    float _lineHeight = 0.0f;
    bool flyingState = false;
    sw::Ref<sw::Camera> _camera;
};

}  // namespace game
