// Registers the targets subsystem with the engine: its component types (the
// content loader finds them by these names), the methods authored collision
// events may bind, and the authoring rules `steelwind --validate` applies to
// characters and props. Call once at start-up, before content loads; calling
// again is harmless.
#pragma once

#include "engine/content/content_rules.h"

namespace sw {
class AnimationLibrary;
}

namespace game {

// TargetCharacter, Target, Shield, Tiger, AnimationHandler, Patroll,
// WalkingBehaviour, RagdollController, RagdollPart, CanHitOther,
// ListenForCollision, MakeIntoShardsOnHit, Shard, ReplaceObjectOnHit,
// CanStickToObject, StickyObjectFaked, StickyObjectWithHinge, ObjectDisabler,
// TargetIndicatorController, TargetIndicator, FailHolderManager,
// FailBoxBehaviour, ExplosiveBarrel, ForceField, OutOfBoundsHandler,
// SwingingRope, MovingStick, DoRotate, SpawnerObjectRotatorScript, ShootSpork.
void RegisterTargetTypes();

// The rules: every target zone names its character; every ragdoll's authored
// lists are what its refresh operations would build from its bones; every
// collision-event binding names a live component and one of its bindable methods.
void RegisterTargetContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

// Lets content name the library's animator controllers ("enemy") and clips
// ("die2") in Animator.controller and Animation.clip/clips. The library must
// outlive the content built while it is installed; null uninstalls.
void UseAnimationLibraryForContent(const sw::AnimationLibrary* library);

}  // namespace game
