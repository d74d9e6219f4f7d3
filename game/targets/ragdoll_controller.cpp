/*
 * Moves a character's bones between physics and animation, and fills the lists this depends on.
 * Going ragdoll switches the animator off, then has each listed part free its body and record its
 * bone's pose. Coming back makes the bodies kinematic, tweens the bones to the recorded pose and
 * switches the animator on when a part reports that its move has ended. The delayed recovery is an
 * invoke known by name, and both ways into the ragdoll cancel it by that name before doing
 * anything else.
 */
#include "game/targets/ragdoll_controller.h"


#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/tween/shortcuts.h"
#include "game/targets/character_motion.h"

namespace game {

// ---------------------------------------------------------------- RagdollPart

sw::Rigidbody* RagdollPart::Body() const {
    return rigidbodyPart.Get();
}
void RagdollPart::SetBody(sw::Rigidbody* b) {
    rigidbodyPart = b;
}
sw::Collider* RagdollPart::Collider() const {
    return colliderPart.Get();
}
void RagdollPart::SetCollider(sw::Collider* c) {
    colliderPart = c;
}
sw::CharacterJoint* RagdollPart::CharacterJoint() const {
    return characterJointPart.Get();
}
void RagdollPart::SetCharacterJoint(sw::CharacterJoint* j) {
    characterJointPart = j;
}

void RagdollPart::Reflect(sw::Reflector& r) {
    r("rigidbodyPart", rigidbodyPart);
    r("colliderPart", colliderPart);
    r("characterJointPart", characterJointPart);
    r("StoredRotation", StoredRotation);
    r("StoredPosition", StoredPosition);
}

void RagdollPart::SetToRagdollState(bool cacheState) {
    // A blend still running would keep pulling the bone towards the old pose
    // and, when it ends, hand the character back to its animation: physics
    // owns the bone from now on.
    sw::DOKill(transform());
    if (sw::Rigidbody* rb = Body()) rb->set_isKinematic(false);
    // Records the bone as it stands at this call, whatever state the character was in, and
    // replaces the pose recorded before.
    if (cacheState) CacheState();
}

// The rotation is in world space but the position is relative to the parent bone.
// ReturnToCachedState has to tween in the same two spaces, so change both methods together.
void RagdollPart::CacheState() {
    StoredRotation = transform()->rotation();
    StoredPosition = transform()->localPosition();
}

void RagdollPart::SetToAnimationState(std::function<void()> onComplete, float duration) {
    // Kinematic before the tweens start, otherwise physics would move the bone against them.
    if (sw::Rigidbody* rb = Body()) rb->set_isKinematic(true);
    ReturnToCachedState(std::move(onComplete), duration);
}

void RagdollPart::ReturnToCachedState(std::function<void()> onComplete, float duration) {
    sw::Transform* bone = transform();
    sw::DOKill(bone);
    sw::DORotateQuaternion(bone, StoredRotation, duration);
    sw::Tween move = sw::DOLocalMove(bone, StoredPosition, duration, false);
    // Only the move carries the callback. Both tweens last equally long, so a part reports once
    // per blend, and an empty callback is left off.
    if (onComplete) move.OnComplete(std::move(onComplete));
}

void RagdollPart::RefreshRefs() {
    rigidbodyPart = GetComponent<sw::Rigidbody>();
    colliderPart = GetComponent<sw::Collider>();
    characterJointPart = GetComponent<sw::CharacterJoint>();
}

// The tweens target the transform, so they are stopped before the bone goes away.
void RagdollPart::OnDestroy() {
    sw::DOKill(transform());
}

// ---------------------------------------------------------------- RagdollController

void RagdollController::Reflect(sw::Reflector& r) {
    r("ragdollState", ragdollState);
    r("blendTimeRagdollToAnimated", blendTimeRagdollToAnimated);
    r("cutoutRagdollToAnimated", cutoutRagdollToAnimated);
    r("animator", animator);
    r("previousEnableRigidbodyState", previousEnableRigidbodyState);
    r("bodies", bodies);
    r("ragdollParts", ragdollParts);
}

sw::Animator* RagdollController::GetAnimator() const {
    return animator.Get();
}

void RagdollController::SetAnimatorEnabled(bool on) const {
    if (sw::Animator* a = animator.Get()) a->set_enabled(on);
}

void RagdollController::SetWalkingEnabled(bool on) const {
    if (WalkingBehaviour* w = GetComponent<WalkingBehaviour>()) w->set_enabled(on);
}

void RagdollController::SetToRagdoll() {
    CancelInvoke("SetToAnimationState");
    // The animator stops before the parts record and release their bones, so it no longer drives
    // them once physics does.
    SetAnimatorEnabled(false);
    for (const auto& p : ragdollParts)
        if (RagdollPart* part = p.Get()) part->SetToRagdollState(true);
    ragdollState = game::RagdollState::Ragdolled;
}

void RagdollController::SetToRagdollTemporary() {
    CancelInvoke("SetToAnimationState");
    SetAnimatorEnabled(false);
    SetWalkingEnabled(false);
    for (const auto& p : ragdollParts)
        if (RagdollPart* part = p.Get()) part->SetToRagdollState(true);
    ragdollState = game::RagdollState::Ragdolled;
    // The cancel above makes repeated knock-downs restart the wait: with the default 0.2 s, hits
    // at 0 s and 0.15 s give one recovery, at 0.35 s.
    Invoke(
        "SetToAnimationState", [this] { SetToAnimationState(); }, cutoutRagdollToAnimated);
}

// Walking resumes when the blend starts, the animator only when it ends, because it would fight
// the tweens over the bones. The callback is the only step here that leads on to Animated, so at
// least one live part is needed.
void RagdollController::SetToAnimationState() {
    SetWalkingEnabled(true);
    ragdollState = game::RagdollState::BlendingToAnimated;
    // Every part calls back when its own blend ends; all blend for the same
    // time, so the first call ends the state and the others repeat it.
    sw::Ref<RagdollController> self(this);
    // Captures a reference that is checked on use rather than `this`, since the controller may be
    // destroyed while the bones are still blending.
    auto onComplete = [self] {
        RagdollController* c = self.Get();
        if (!c) return;
        c->ragdollState = game::RagdollState::Animated;
        c->SetAnimatorEnabled(true);
    };
    for (const auto& p : ragdollParts)
        if (RagdollPart* part = p.Get()) part->SetToAnimationState(onComplete, blendTimeRagdollToAnimated);
}

// ---------------------------------------------------------------- authoring

void RagdollController::RefreshAllRefs() {
    // RefreshBodyState comes last because it works on the animator and the bodies that the earlier
    // steps look up.
    animator = GetComponent<sw::Animator>();
    RefreshRigidbodyList();
    RefreshRagdollPartsList();
    RefreshBodyState();
}

void RagdollController::RefreshRigidbodyList() {
    bodies.clear();
    for (sw::Rigidbody* rb : gameObject()->GetComponentsInChildren<sw::Rigidbody>()) bodies.emplace_back(rb);
}

void RagdollController::RefreshRagdollPartsList() {
    ragdollParts.clear();
    for (RagdollPart* p : gameObject()->GetComponentsInChildren<RagdollPart>()) ragdollParts.emplace_back(p);
}

void RagdollController::RefreshBodyState() {
    if (ragdollState == previousEnableRigidbodyState) return;
    // BlendingToAnimated counts as not animated here: just the Animated state makes the bodies
    // kinematic and enables the animator.
    const bool animated = ragdollState == game::RagdollState::Animated;
    SetAnimatorEnabled(animated);
    for (const auto& b : bodies)
        if (sw::Rigidbody* rb = b.Get()) rb->set_isKinematic(animated);
}

// Works from `bodies`, so RefreshRigidbodyList has to run first. Objects that already have a part
// are skipped, which makes a second run harmless, and the part list is rebuilt at the end to take
// in the new ones.
void RagdollController::SetupRagdollParts() {
    for (const auto& b : bodies) {
        sw::Rigidbody* rb = b.Get();
        if (rb && !rb->gameObject()->GetComponent<RagdollPart>())
            rb->gameObject()->AddComponent<RagdollPart>();
    }
    RefreshRagdollPartsList();
}

}  // namespace game
