// Presentation services: impact effects, the render-quality watcher, and the
// turning sky.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "game/shared/collaborators.h"

namespace game {

// Creates the particle effect of an impact type where it is asked for, removes
// it when its particle system's run ends, and plays the impact sound.
class VFXManager : public sw::Component, public IImpactEffects {
public:
    // The first manager created; later ones remove themselves.
    static VFXManager* Instance();

    // One template per ImpactType, indexed by its value (Ground, Stone, Metal, Wood, Flesh).
    std::vector<sw::Ref<sw::GameObject>> _effectTemplates;
    sw::Ref<sw::GameObject> _currentEffectTemplate;  // chosen by the last request
    std::string _audioClip;                          // impact sound (clip name); optional

    void SpawnEffectAt(const sw::Vector3& position, ImpactType type) override;
    // Chooses the current template: entry `type` for 0..4; anything else keeps the last choice.
    void Stuff(ImpactType type);

    void Awake() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    bool isInstance_ = false;
};

// Watches the smoothed real frame rate; when it stays below `fpsThreshold`
// for more than `badFPSTimeLimit` seconds of game time in a row, switches the
// renderer once and for all to the performant render settings.
class QualityManager : public sw::Component {
public:
    static constexpr float kSmoothing = 0.03f;

    float averageframeTime = 0.0f;
    float averageFPS = 0.0f;
    bool isEnabled = true;
    float fpsThreshold = 25.0f;
    float timer = 0.0f;
    float badFPSTimeLimit = 4.0f;
    // The cheaper settings, by name ("Performant", or "FullQuality"); a pointer
    // set in code takes its place.
    std::string performantPipelineName = "Performant";
    const sw::RenderPipelineAsset* performantPipelineAsset = nullptr;
    std::string debugSound;  // clip name, played at the switch

    void ChangePipelineAsset(const sw::RenderPipelineAsset* asset);
    void Awake() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;
};

// Turns its object (the sky) about its own up axis.
class SkyboxAnimator : public sw::Component {
public:
    float _rotateSpeed = 0.0f;  // degrees per second
    void Update() override;
    void Reflect(sw::Reflector& r) override { r("_rotateSpeed", _rotateSpeed); }
};

}  // namespace game
