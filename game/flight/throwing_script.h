// Pick and fling: a prop created under the finger hangs on a spring below the
// holding point, which follows the finger over layer 8; when the finger lifts
// the prop is thrown with the finger's last movement (an upward flick throws
// forward, up to a flick of 30 pixels per frame). Scene content places and
// drives it; the match flow does not use it.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/flight/thrown_object.h"

namespace sw {
class Camera;
class Rigidbody;
}  // namespace sw

namespace game {

class ThrowingScript : public sw::Component {
public:
    // Creates the current prop under the finger and hangs it on the spring.
    void AttachHeldObject();
    // The prop of kind k becomes the next pick (Any has no prop).
    void SetCurrentObjectType(ThrownObjectType type);
    void ClearThrownObjects();

    bool HoldingObject() const { return _holdingObject; }
    sw::GameObject* CurrentHeldObject() const { return _currentHeldObject.Get(); }
    const sw::GameObject* CurrentThrowableTemplate() const { return currentThrowableTemplate.Get(); }
    const sw::Vector3& InWorldTouchPosition() const { return _inWorldTouchPosition; }

    struct Authoring {
        sw::GameObject* holdingPoint = nullptr;
        std::vector<const sw::GameObject*> throwables;
        sw::GameObject* container = nullptr;
        float dragValue = 0.0f;
        float forceBoost = 0.0f;
        float forceBoostX = 0.0f;
    };
    void Configure(const Authoring& a);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

    // The layer the finger's ray follows.
    static constexpr int kTouchLayer = 8;

private:
    void Release();
    sw::Ray PointerRay() const;

    sw::Ref<sw::GameObject> _holdingPoint;
    std::vector<sw::Ref<sw::GameObject>> _throwables;
    sw::Ref<sw::GameObject> currentThrowableTemplate;
    sw::Ref<sw::GameObject> _thrownObjectContainer;
    sw::Ref<sw::GameObject> _currentHeldObject;
    sw::Ref<sw::Rigidbody> _objectRigidBody;
    bool _holdingObject = false;
    float _dragValue = 0.0f;
    float _forceBoost = 0.0f;
    float _forceBoostX = 0.0f;
    sw::Vector3 _inWorldTouchPosition{0.0f};
    sw::Vector3 _lastPosition{0.0f};
    sw::Ref<sw::Camera> _mainCam;
};

}  // namespace game
