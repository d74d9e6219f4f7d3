/*
 * Spawns impact effects, lowers render quality when the frame rate stays poor, and turns the sky.
 * An impact request picks a template, creates a copy that is removed after its particle duration,
 * and plays a sound through AudioManager. The quality watcher smooths the real frame time every
 * frame, even once disabled, and switches the pipeline after a long enough bad stretch.
 */
#include "game/ui/effects.h"

#include "game/ui/audio_manager.h"

namespace game {
namespace {
sw::Ref<VFXManager>& VfxSlot() {
    static sw::Ref<VFXManager> slot;
    return slot;
}
}  // namespace

// ---------------------------------------------------------------- VFXManager

VFXManager* VFXManager::Instance() { return VfxSlot().Get(); }

void VFXManager::Awake() {
    if (!sw::ClaimFirstInstance(VfxSlot(), this)) return;
    isInstance_ = true;
    Link<IImpactEffects>::Set(this);
}

void VFXManager::OnDestroy() {
    if (isInstance_) Link<IImpactEffects>::Release(this);
}

void VFXManager::Stuff(ImpactType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index > 4) return;
    // A valid type beyond the end of the list clears the choice, so nothing is spawned for it
    // instead of a repeat of the previous effect.
    _currentEffectTemplate = static_cast<size_t>(index) < _effectTemplates.size()
                                 ? _effectTemplates[static_cast<size_t>(index)]
                                 : sw::Ref<sw::GameObject>();
}

void VFXManager::SpawnEffectAt(const sw::Vector3& position, ImpactType type) {
    Stuff(type);
    if (const sw::GameObject* effect = _currentEffectTemplate.Get()) {
        sw::GameObject* instance = sw::Instantiate(effect, position, sw::Quaternion::identity());
        if (instance) {
            if (const sw::ParticleSystem* ps = instance->GetComponentInChildren<sw::ParticleSystem>(true)) {
                sw::Destroy(instance, ps->duration);
            } else {
                sw::Log::Error("VFXManager: effect '" + effect->name() + "' has no ParticleSystem; removed at once");
                sw::Destroy(instance);
            }
        }
    }
    // The sound does not depend on the effect: it plays even when no template was found. Random
    // volume and pitch keep repeated impacts from sounding identical.
    if (!_audioClip.empty()) {
        if (AudioManager* audio = AudioManager::Instance()) {
            const float volume = sw::Random::Range(1.1f, 1.3f);
            const float pitch = sw::Random::Range(0.8f, 1.2f);
            audio->PlayOneShotSFX(audio->FindClip(_audioClip), volume, pitch);
        }
    }
}

void VFXManager::Reflect(sw::Reflector& r) {
    r("_effectTemplates", _effectTemplates);
    r("_audioClip", _audioClip);
}

// ---------------------------------------------------------------- QualityManager

void QualityManager::Awake() {
    if (performantPipelineAsset) return;
    if (performantPipelineName == sw::RenderPipelineAsset::Full()->name)
        performantPipelineAsset = sw::RenderPipelineAsset::Full();
    else if (performantPipelineName == sw::RenderPipelineAsset::Performant()->name)
        performantPipelineAsset = sw::RenderPipelineAsset::Performant();
    else
        sw::Log::Error("QualityManager '" + gameObject()->name() + "': no render settings named '" +
                       performantPipelineName + "'");
}

void QualityManager::Update() {
    const float dt = sw::Time.deltaTime;
    // Paused time has no scaled frame time to divide: the real delta stands in.
    const float realFrameTime = sw::Time.timeScale > 0.0f ? dt / sw::Time.timeScale : sw::Time.unscaledDeltaTime;
    // Moves the average 3% of the way to the new value each frame. It starts at 0, so the rate
    // reads high at first: with steady 0.05 s frames it takes 53 frames to fall below 25 FPS.
    averageframeTime += (realFrameTime - averageframeTime) * kSmoothing;
    averageFPS = averageframeTime > 0.0f ? 1.0f / averageframeTime : 0.0f;
    if (!isEnabled) return;
    if (averageFPS < fpsThreshold) {
        // Counts scaled time, so a 4 s limit takes 8 real seconds at half speed and the count
        // stands still while paused.
        timer += dt;
        if (timer > badFPSTimeLimit) {
            // Cleared before the switch so that later frames return early and the pipeline is
            // changed once.
            isEnabled = false;
            ChangePipelineAsset(performantPipelineAsset);
        }
    } else {
        // A single frame with the average at or above the threshold restarts the count.
        timer = 0.0f;
    }
}

void QualityManager::ChangePipelineAsset(const sw::RenderPipelineAsset* asset) {
    sw::RenderSettings.set_renderPipeline(asset);
    if (AudioManager* audio = AudioManager::Instance())
        if (!debugSound.empty()) audio->PlayOneShotSFX(audio->FindClip(debugSound), 1.0f, 1.0f);
    sw::Log::Warning("Changing pipeline asset to" + (asset ? asset->name : std::string()));
}

void QualityManager::Reflect(sw::Reflector& r) {
    r("isEnabled", isEnabled);
    r("fpsThreshold", fpsThreshold);
    r("badFPSTimeLimit", badFPSTimeLimit);
    // The content key is named after the asset but fills the name string, which Awake resolves to
    // a pointer.
    r("performantPipelineAsset", performantPipelineName);
    r("debugSound", debugSound);
}

// ---------------------------------------------------------------- SkyboxAnimator

void SkyboxAnimator::Update() {
    transform()->Rotate(sw::Vec3::up, _rotateSpeed * sw::Time.deltaTime, sw::Transform::Space::Self);
}

}  // namespace game
