// A headless world for the targets subsystem: input, physics, tweens,
// animation and visibility, the project's physics layers, and the authored
// characters, props, indicator templates and weapons loaded from content.
// Probes record what the match, the effects and the sounds were told.
//
//   Spawn("characters/enemy", {0, 0, 6});
//   FlyingObject* axe = Throw({0, 1.3f, 0}, {0, 0, 1});   // a real weapon, launched
//   StepUntil([&] { return !enemy->IsAlive(); });
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/loader.h"
#include "engine/content/content_db.h"
#include "engine/core/core.h"
#include "game/shared/collaborators.h"
#include "game/shared/one_shot_sounds.h"
#include "tests/support/test_world.h"

namespace sw {
class InputSystem;
}

namespace game {
class FlyingObject;
class GameController;
class GameLevel;
class TargetCharacter;
class TargetCharacterBase;
class TargetIndicatorController;
}  // namespace game

namespace targets_testing {

std::string ContentDir();

// Every one-shot (name, volume, pitch) instead of playing it.
class RecordingSounds : public game::IOneShotSoundPlayer {
public:
    struct Shot {
        std::string clip;
        float volume;
        float pitch;
    };
    std::vector<Shot> shots;
    void PlayOneShotSFX(std::string_view clip, float volume, float pitch) override {
        shots.push_back({std::string(clip), volume, pitch});
    }
    void PlayOneShotAmbience(std::string_view, float, float) override {}
    int Count(std::string_view clip) const;
};

// Records every impact effect asked for.
class RecordingEffects : public sw::Component, public game::IImpactEffects {
public:
    struct Spawn {
        sw::Vector3 at;
        game::ImpactType type;
    };
    std::vector<Spawn> spawns;
    void Awake() override { game::Link<game::IImpactEffects>::Set(this); }
    void OnDestroy() override { game::Link<game::IImpactEffects>::Release(this); }
    void SpawnEffectAt(const sw::Vector3& position, game::ImpactType type) override {
        spawns.push_back({position, type});
    }
    int Count(game::ImpactType type) const;
};

class TargetsWorld : public sw::testing::TestWorld {
protected:
    TargetsWorld();
    ~TargetsWorld() override;

    // A copy of a content template, placed in the world.
    sw::GameObject* Spawn(const std::string& templateId, const sw::Vector3& position = sw::Vec3::zero,
                          const sw::Quaternion& rotation = sw::Quaternion::identity());
    game::TargetCharacter* SpawnCharacter(const std::string& templateId, const sw::Vector3& position,
                                          float yawDegrees = 180.0f);
    // A real weapon of weapons/<name>, launched from `from` along `direction`
    // the way the match launches it; its outcomes land in `outcomes`.
    game::FlyingObject* Throw(const sw::Vector3& from, const sw::Vector3& direction,
                              const std::string& weapon = "axe");
    // A match controller with an indicator controller, counting `targets`
    // (its outcome handling is subscribed to every weapon thrown afterwards).
    game::GameController* StartMatch(const std::vector<game::TargetCharacterBase*>& targets,
                                     int attempts = 3);

    const sw::GameObject* Template(const std::string& id) const;
    sw::InputSystem* input = nullptr;
    std::unique_ptr<sw::ContentDb> content;
    RecordingSounds sounds;
    RecordingEffects* effects = nullptr;
    std::vector<bool> outcomes;
    game::GameController* match = nullptr;
    game::GameLevel* level = nullptr;
    game::TargetIndicatorController* indicators = nullptr;
    sw::GameObject* ground = nullptr;
};

}  // namespace targets_testing
