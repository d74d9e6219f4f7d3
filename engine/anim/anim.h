// Animation: clips of bone poses, the Animator (a controller's state machine
// with triggers, int/float/bool parameters, transitions and cross-fades), the
// legacy Animation clip player, clip events, and loading all of it from JSON.
//
// Setting up a world:
//   world.AddSystem<sw::AnimationSystem>();      // evaluates players in the Animate phase
//   sw::AnimationLibrary lib = sw::LoadAnimationLibrary("content/anim");
//   auto* animator = character->AddComponent<sw::Animator>();
//   animator->set_controller(lib.FindController("enemy"));
//
// Bones are child objects found by path under the player's object
// ("Hips/Spine/Chest"); clips key local rotations, positions and scales. A
// player writes only the channels its clips key; Animator and Animation never
// touch other bones or the object's own transform unless a clip keys the
// empty path.
//
// Pieces:
//   clip.h         AnimationClip, AnimationEvent, SampleClip / ApplyPose
//   controller.h   AnimatorController (parameters, layers, states, transitions; the rules)
//   animator.h     Animator
//   animation.h    Animation and AnimationState (legacy clips)
//   events.h       how clip events reach code
//   animation_system.h  the world system and component registration
//   loader.h       the JSON formats, AnimationLibrary, skeletons
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/anim/events.h"
#include "engine/anim/loader.h"
