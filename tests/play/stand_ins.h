// Local stand-ins for the pieces of a test level that other subsystems provide
// (target characters and their zones, an explosive barrel) plus probes that record what the match shows (result
// screen, miss markers, indicators, sounds). They follow the behaviour the
// match and the weapon rely on, and nothing more:
//
//   - StandInZone: on a collision with a lethal flying weapon it calls the
//     weapon's HitTargetZone and kills its character. A killed character's
//     zones move to the "IgnoreWeapon" layer so later throws pass through.
//   - StandInCharacter: a target character; a player-flagged one calls
//     SelfKill when it dies; an enemy hides its indicator.
//   - StandInBarrel: a trigger; a flying weapon entering it gets JuiceKill(1),
//     then every living character within the radius dies, enemies reporting
//     ExplodedTargetZone to that weapon.
// The play area's out-of-bounds handler is the game's own, authored in
// content/templates/test_level.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/flight/target_contract.h"
#include "game/shared/collaborators.h"
#include "game/shared/one_shot_sounds.h"

namespace game {
class FlyingObject;
}

namespace play {

class StandInCharacter : public game::TargetCharacterBase {
public:
    bool IsFriendly() const override { return _isFriendly; }
    bool IsAlive() const override { return _isAlive; }
    void SetFriendly(bool v) { _isFriendly = v; }
    bool IsPlayer() const { return _isPlayer; }
    void Die();
    void Reflect(sw::Reflector& r) override {
        r("_isFriendly", _isFriendly);
        r("_isPlayer", _isPlayer);
    }

private:
    bool _isFriendly = false;
    bool _isPlayer = false;
    bool _isAlive = true;
};

class StandInZone : public game::TargetZoneBase {
public:
    bool IsFriendly() const override { return _isFriendly; }
    game::TargetCharacterBase* Character() const override { return _targetCharacter.Get(); }
    void Awake() override;
    void OnCollisionEnter(const sw::Collision& c) override;
    void Reflect(sw::Reflector& r) override {
        r("_isFriendly", _isFriendly);
        r("_targetCharacter", _targetCharacter);
    }

private:
    bool _isFriendly = false;
    sw::Ref<StandInCharacter> _targetCharacter;
};

class StandInBarrel : public sw::Component {
public:
    void OnTriggerEnter(sw::Collider* other) override;
    void Reflect(sw::Reflector& r) override { r("_radius", _radius); }

private:
    float _radius = 4.0f;
    bool _exploded = false;
};

// ---- probes ----

class RecordingResultScreen : public sw::Component, public game::IResultScreen {
public:
    struct Call {
        bool win;
        int stars;
    };
    std::vector<Call> calls;
    void State(bool win, int stars) override { calls.push_back({win, stars}); }
};

class RecordingMissMarkers : public sw::Component, public game::IMissMarkers {
public:
    std::vector<int> fails;
    int hides = 0;
    int resets = 0;
    void Awake() override { game::Link<game::IMissMarkers>::Set(this); }
    void OnDestroy() override { game::Link<game::IMissMarkers>::Release(this); }
    void HideFails() override { ++hides; }
    void ResetFails() override { ++resets; }
    void SetFail(int f) override { fails.push_back(f); }
    void SetAttempts(int a) override { attempts.push_back(a); }
    void ShowFails() override { ++shows; }
    std::vector<int> attempts;
    int shows = 0;
};

class RecordingIndicators : public sw::Component, public game::ITargetIndicators {
public:
    int prepared = 0;
    std::vector<const game::TargetCharacterBase*> disabled;
    void Clear() override {}
    void PrepareIndicators(std::vector<sw::Ref<game::TargetCharacterBase>>& targets) override {
        prepared = static_cast<int>(targets.size());
    }
    void DisableIndicator(game::TargetCharacterBase* t) override { disabled.push_back(t); }
};

class RecordingEffects : public sw::Component, public game::IImpactEffects {
public:
    struct Spawn {
        sw::Vector3 at;
        game::ImpactType type;
    };
    std::vector<Spawn> spawns;
    void Awake() override { game::Link<game::IImpactEffects>::Set(this); }
    void OnDestroy() override { game::Link<game::IImpactEffects>::Release(this); }
    void SpawnEffectAt(const sw::Vector3& at, game::ImpactType type) override {
        spawns.push_back({at, type});
    }
};

// Records every one-shot (name, volume, pitch) instead of playing it.
class RecordingSounds : public game::IOneShotSoundPlayer {
public:
    struct Shot {
        std::string clip;
        float volume;
        float pitch;
        bool ambience;
    };
    std::vector<Shot> shots;
    void PlayOneShotSFX(std::string_view clip, float volume, float pitch) override {
        shots.push_back({std::string(clip), volume, pitch, false});
    }
    void PlayOneShotAmbience(std::string_view clip, float volume, float pitch) override {
        shots.push_back({std::string(clip), volume, pitch, true});
    }
    int Count(std::string_view clip) const;
};

void RegisterStandIns();

}  // namespace play
