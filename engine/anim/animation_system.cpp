/*
 * Keeps the list of enabled players and evaluates each once per Animate. Players join in OnEnable
 * and leave in OnDisable or on destruction; each stores its own index, so leaving needs no search.
 * Removal during Animate leaves a null entry that is squeezed out after the pass.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"

namespace sw {

// ---------------------------------------------------------------- AnimatedComponent

void AnimatedComponent::OnEnable() {
    AnimationSystem::Of(world()).Add(this);
}

void AnimatedComponent::OnDisable() {
    if (system_) system_->Remove(this);
}

AnimatedComponent::~AnimatedComponent() {
    if (system_) system_->Remove(this);
}

// ---------------------------------------------------------------- AnimationSystem

AnimationSystem::AnimationSystem() {
    RegisterAnimationComponents();
}

// Players may outlive the system, and their destructor calls Remove through system_, so the back
// pointers are cleared here.
AnimationSystem::~AnimationSystem() {
    for (AnimatedComponent* c : players_)
        if (c) {
            c->system_ = nullptr;
            c->systemIndex_ = -1;
        }
}

AnimationSystem& AnimationSystem::Of(World& world) {
    if (AnimationSystem* s = world.GetSystem<AnimationSystem>()) return *s;
    return *world.AddSystem<AnimationSystem>();
}

void AnimationSystem::Add(AnimatedComponent* c) {
    // Adding twice is harmless; a player held by another system leaves that one first.
    if (c->system_ == this) return;
    if (c->system_) c->system_->Remove(c);
    c->system_ = this;
    c->systemIndex_ = static_cast<int>(players_.size());
    players_.push_back(c);
}

void AnimationSystem::Remove(AnimatedComponent* c) {
    if (c->system_ != this || c->systemIndex_ < 0) return;
    const size_t i = static_cast<size_t>(c->systemIndex_);
    c->system_ = nullptr;
    c->systemIndex_ = -1;
    if (iterating_) {  // keep the order stable while Animate walks the list
        players_[i] = nullptr;
        holes_ = true;
        return;
    }
    // The last entry fills the gap, so order is not kept: removing B from A B C D leaves A D C.
    players_[i] = players_.back();
    if (players_[i]) players_[i]->systemIndex_ = static_cast<int>(i);
    players_.pop_back();
}

size_t AnimationSystem::playerCount() const {
    return static_cast<size_t>(
        std::count_if(players_.begin(), players_.end(), [](auto* p) { return p != nullptr; }));
}

void AnimationSystem::Animate(float dt) {
    iterating_ = true;
    // Players enabled during this pass (by clip events) start next frame.
    const size_t n = players_.size();
    for (size_t i = 0; i < n; ++i)
        if (AnimatedComponent* c = players_[i]) c->Evaluate(dt);
    iterating_ = false;
    if (holes_) {
        holes_ = false;
        // Closes the gaps in place and in order. The write index never passes the read position,
        // so no entry is overwritten before it is read.
        size_t w = 0;
        for (AnimatedComponent* c : players_)
            if (c) {
                c->systemIndex_ = static_cast<int>(w);
                players_[w++] = c;
            }
        players_.resize(w);
    }
}

void RegisterAnimationComponents() {
    ComponentTypes::Register<Animator>("Animator");
    ComponentTypes::Register<Animation>("Animation");
}

namespace {
// Whenever this file is linked in, content can name the players from the start.
const bool g_registered = (RegisterAnimationComponents(), true);
}  // namespace

}  // namespace sw
