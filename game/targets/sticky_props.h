// Props that stick where they hit, and the clean-up of debris nobody sees.
//
//   CanStickToObject       on every collision with a character, casts a short ray from
//                          its sticky point and, on a hit, turns into the surface and
//                          hangs from what it hit (kinematic)
//   StickyObjectFaked      driven by an authored ListenForCollision event
//                          (PositionObject): accepts one hit on the "Hittable" layer,
//                          knocks the character down for a moment and sticks the prop
//                          into the surface in front of it
//   StickyObjectWithHinge  hangs the prop from a character on a sprung hinge
//   ObjectDisabler         destroys its object once it has been out of sight for
//                          `_destroyTime` seconds without a break; the pieces of an
//                          intact prop carry it switched off, and breaking them off
//                          switches it on (Arm)
#pragma once

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/targets/hit_reactions.h"

namespace game {

class RagdollController;

class CanStickToObject : public sw::Component {
public:
    void TryStick(const sw::Collision& collision);
    const sw::RaycastHit& HitInfo() const { return _hitInfo; }

    void OnCollisionEnter(const sw::Collision& collision) override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Rigidbody> _rigidbody;
    sw::Ref<sw::Transform> _stickyPoint;
    sw::RaycastHit _hitInfo;
};

class StickyObjectFaked : public sw::Component {
public:
    // How far in front of the prop the surface it sticks into may be.
    static constexpr float kStickReach = 2.0f;

    void PositionObject(sw::GameObject* hitObject, sw::Collider* c);
    static bool IsCorrectLayer(int layer);
    bool HasAlreadyCollided() const { return hasAlreadyCollided; }
    RagdollController* RigidbodyController() const;

    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Collider> parentCollider;
    sw::Ref<sw::Rigidbody> parentBody;
    bool hasAlreadyCollided = false;
    sw::Ref<RagdollController> rigidbodyController;
    sw::Ref<sw::Component> customerCharacter;
};

class StickyObjectWithHinge : public sw::Component {
public:
    void StickToCharacter(sw::GameObject* character);
    bool IsStuck() const { return isStuck; }
    bool HasCollided() const { return hasCollided; }
    sw::HingeJoint* Joint() const { return joint.Get(); }

    void OnCollisionEnter(const sw::Collision& collision) override;
    void OnTriggerEnter(sw::Collider* other) override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::GameObject> parent;
    sw::Ref<sw::HingeJoint> joint;
    bool isStuck = false;
    bool hasCollided = false;
};

class ObjectDisabler : public sw::Component {
public:
    bool IsVisible() const { return _isVisible; }
    // Switches the clean-up on; a piece already out of sight starts counting now.
    void Arm();

    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    bool _isVisible = true;
    float _destroyTime = 3.0f;
    double _time = 0.0;
};

}  // namespace game
