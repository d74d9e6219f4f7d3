// Ragdolls: every humanoid in the arena is built with a physics body, a
// collider and a character joint on each bone that takes part in physics.
// RagdollController, on the character's root, switches the whole character
// between three states:
//   Animated            the animation controller drives the bones; bodies kinematic
//   Ragdolled           physics drives them; the controller is off
//   BlendingToAnimated  the bones are tweened back to the pose they had when
//                       physics took over, then animation resumes
// RagdollPart, on every bone with a body, remembers that pose and does its own
// switch.
//
//   ragdoll->SetToRagdoll();           // for good (a target character died)
//   ragdoll->SetToRagdollTemporary();  // knocked down; recovers after 0.2 s + a 0.5 s blend
//
// The lists of bodies and parts are authored with the character (the refresh
// operations below fill them; the content check "ragdoll lists" keeps the
// authored lists in step with the bones) and nothing fills them during play.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core.h"

namespace sw {
class Animator;
class CharacterJoint;
class Collider;
class Rigidbody;
}  // namespace sw

namespace game {

enum class RagdollState { Ragdolled = 0, Animated = 1, BlendingToAnimated = 2 };

class RagdollPart : public sw::Component {
public:
    sw::Rigidbody* Body() const;
    void SetBody(sw::Rigidbody* b);
    sw::Collider* Collider() const;
    void SetCollider(sw::Collider* c);
    sw::CharacterJoint* CharacterJoint() const;
    void SetCharacterJoint(sw::CharacterJoint* j);

    // The bone's world rotation and local position when the character last went ragdoll.
    sw::Quaternion StoredRotation = sw::Quaternion::identity();
    sw::Vector3 StoredPosition{0.0f};

    void SetToRagdollState(bool cacheState);
    void SetToAnimationState(std::function<void()> onComplete, float duration);
    void CacheState();
    void ReturnToCachedState(std::function<void()> onComplete, float duration);
    // Authoring: takes the body, collider and joint from this part's own object.
    void RefreshRefs();

    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Rigidbody> rigidbodyPart;
    sw::Ref<sw::Collider> colliderPart;
    sw::Ref<sw::CharacterJoint> characterJointPart;
};

class RagdollController : public sw::Component {
public:
    game::RagdollState RagdollState() const { return ragdollState; }
    // True when the state differs from the body state last applied by RefreshBodyState.
    bool HasChanged() const { return ragdollState != previousEnableRigidbodyState; }
    const std::vector<sw::Ref<RagdollPart>>& RagdollParts() const { return ragdollParts; }
    const std::vector<sw::Ref<sw::Rigidbody>>& Bodies() const { return bodies; }
    sw::Animator* GetAnimator() const;
    float BlendTimeRagdollToAnimated() const { return blendTimeRagdollToAnimated; }
    float CutoutRagdollToAnimated() const { return cutoutRagdollToAnimated; }

    // For good: cancels a pending recovery, so a character that dies while
    // knocked down never gets up.
    void SetToRagdoll();
    // A knock-down that recovers by itself after cutoutRagdollToAnimated
    // seconds; a new one during a pending one restarts the wait.
    void SetToRagdollTemporary();
    // Starts the blend back to animation.
    void SetToAnimationState();

    // ---- authoring operations (content tools and checks; not called in play) ----
    void RefreshAllRefs();
    void RefreshRigidbodyList();
    void RefreshRagdollPartsList();
    void RefreshBodyState();
    void SetupRagdollParts();

    void Reflect(sw::Reflector& r) override;

private:
    void SetAnimatorEnabled(bool on) const;
    void SetWalkingEnabled(bool on) const;

    game::RagdollState ragdollState = game::RagdollState::Animated;
    float blendTimeRagdollToAnimated = 0.5f;
    float cutoutRagdollToAnimated = 0.2f;
    sw::Ref<sw::Animator> animator;
    game::RagdollState previousEnableRigidbodyState = game::RagdollState::Animated;
    std::vector<sw::Ref<sw::Rigidbody>> bodies;
    std::vector<sw::Ref<RagdollPart>> ragdollParts;
};

}  // namespace game

SW_REFLECT_ENUM(game::RagdollState, {"Ragdolled", (int)game::RagdollState::Ragdolled},
                {"Animated", (int)game::RagdollState::Animated},
                {"BlendingToAnimated", (int)game::RagdollState::BlendingToAnimated});
