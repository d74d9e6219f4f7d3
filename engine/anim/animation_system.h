// The world system that evaluates every active and enabled Animator and
// Animation once per frame in the frame's Animate phase (after Update, delayed
// calls, routines and tweens; before LateUpdate), by the scaled frame delta.
//
// Install it when the world is set up: `world.AddSystem<sw::AnimationSystem>()`.
// The first player enabled in a world without one installs it itself; do not
// rely on that from inside another system's hook (physics messages), where the
// world is walking its system list.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/world.h"

namespace sw {

class AnimationSystem;

// Base of the two players: registers with the system while active and enabled.
class AnimatedComponent : public Component {
public:
    // Advances by `deltaTime` seconds and writes the pose (the system calls this;
    // tools and tests may call it directly).
    virtual void Evaluate(float deltaTime) = 0;

    void OnEnable() override;
    void OnDisable() override;
    ~AnimatedComponent() override;

private:
    friend class AnimationSystem;
    AnimationSystem* system_ = nullptr;
    int systemIndex_ = -1;
};

class AnimationSystem : public WorldSystem {
public:
    AnimationSystem();
    ~AnimationSystem() override;
    static AnimationSystem& Of(World& world);

    void Animate(float dt) override;

    void Add(AnimatedComponent* c);
    void Remove(AnimatedComponent* c);
    size_t playerCount() const;

private:
    std::vector<AnimatedComponent*> players_;
    bool iterating_ = false;
    bool holes_ = false;
};

// Registers "Animator" and "Animation" with the component registry so content
// can name them. Idempotent; called by LoadAnimationLibrary and the system.
void RegisterAnimationComponents();

}  // namespace sw
