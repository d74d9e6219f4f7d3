#include "game/ui/audio_manager.h"

#include <algorithm>

#include "engine/tween/tween.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"

namespace game {
namespace {

sw::Ref<AudioManager>& InstanceSlot() {
    static sw::Ref<AudioManager> slot;
    return slot;
}
const sw::SoundLibrary*& Library() {
    static const sw::SoundLibrary* lib = nullptr;
    return lib;
}

// A setting that was never saved counts as on.
bool StoredOn(std::string_view key) { return PlayerPrefs::GetInt(key, 1) != 0; }

}  // namespace

AudioManager* AudioManager::Instance() { return InstanceSlot().Get(); }

void AudioManager::UseLibrary(const sw::SoundLibrary* library) { Library() = library; }

void AudioManager::Awake() {
    // A later manager returns here before it registers anything, so it cannot displace the
    // services of the first.
    if (!sw::ClaimFirstInstance(InstanceSlot(), this)) return;
    isInstance_ = true;
    OneShotSounds::SetPlayer(this);
    Link<IClipLibrary>::Set(this);
    // Reads the stored setting and applies it to the players; the write-back inside ToggleAudio
    // stores the same state again.
    ToggleAudio(AudioType::MusicAndAmbient, IsMusicAndAmbientEnabled());
    ToggleAudio(AudioType::SFX, IsSFXEnabled());
}

void AudioManager::OnDestroy() {
    // A manager that lost the claim never registered, so it has nothing to withdraw.
    if (!isInstance_) return;
    if (OneShotSounds::Player() == this) OneShotSounds::SetPlayer(nullptr);
    Link<IClipLibrary>::Release(this);
}

void AudioManager::Reflect(sw::Reflector& r) {
    r("_musicSource", _musicSource);
    r("_ambientSource", _ambientSource);
    r("_ambient2Source", _ambient2Source);
    r("_sfxSource", _sfxSource);
}

// ---------------------------------------------------------------- one-shots

void AudioManager::PlayOneShotSFX(const sw::AudioClip* clip, float volume, float pitch) {
    sw::AudioSource* src = _sfxSource.Get();
    if (!src || !clip) return;
    src->set_pitch(pitch);
    src->set_volume(volume);
    src->PlayOneShot(clip);
}

void AudioManager::PlayOneShotAmbience(const sw::AudioClip* clip, float volume, float pitch) {
    sw::AudioSource* src = _ambientSource.Get();
    if (!src || !clip) return;
    src->set_pitch(pitch);
    src->set_volume(volume);
    src->PlayOneShot(clip);
}

const sw::AudioClip* AudioManager::FindClip(std::string_view name) const {
    const sw::SoundLibrary* lib = Library();
    const sw::AudioClip* clip = lib ? lib->Find(name) : nullptr;
    // Each missing name is warned about once, however often it is played. Without a library
    // nothing is recorded, so names can still be reported after one is installed.
    if (!clip && lib && std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
        missing_.emplace_back(name);
        sw::Log::Warning("AudioManager: no sound named '" + std::string(name) + "' in the sound library");
    }
    return clip;
}

void AudioManager::PlayOneShotSFX(std::string_view clip, float volume, float pitch) {
    PlayOneShotSFX(FindClip(clip), volume, pitch);
}

void AudioManager::PlayOneShotAmbience(std::string_view clip, float volume, float pitch) {
    PlayOneShotAmbience(FindClip(clip), volume, pitch);
}

// ---------------------------------------------------------------- settings

bool AudioManager::IsSFXEnabled() const { return StoredOn(PrefKeys::kIsSfxEnabled); }
// Saves the preference only; the players keep their mute state until ToggleAudio runs.
void AudioManager::SetIsSFXEnabled(bool on) { PlayerPrefs::SetInt(PrefKeys::kIsSfxEnabled, on ? 1 : 0); }
bool AudioManager::IsMusicAndAmbientEnabled() const { return StoredOn(PrefKeys::kIsMusicAndAmbientEnabled); }
void AudioManager::SetIsMusicAndAmbientEnabled(bool on) {
    PlayerPrefs::SetInt(PrefKeys::kIsMusicAndAmbientEnabled, on ? 1 : 0);
}

// -80 dB is silence; switching back restores the authored volume.
void AudioManager::MuteGroup(const char* volumeParameter, bool mute) {
    sw::AudioSystem* audio = sw::AudioSystem::Current();
    if (!audio) return;
    if (mute)
        audio->mixer().SetFloat(volumeParameter, -80.0f);
    else
        audio->mixer().ClearFloat(volumeParameter);
}

void AudioManager::ToggleAudio(AudioType audioType, bool enable) {
    switch (audioType) {
        case AudioType::SFX:
            if (sw::AudioSource* s = _sfxSource.Get()) s->set_mute(!enable);
            // Every effect source (the weapon's whoosh, the crowd's grunts, clicks)
            // sounds through the effects group: the switch silences the group.
            MuteGroup("SFXVolume", !enable);
            SetIsSFXEnabled(enable);
            break;
        case AudioType::MusicAndAmbient:
            for (const auto& ref : {_musicSource, _ambientSource, _ambient2Source})
                if (sw::AudioSource* s = ref.Get()) s->set_mute(!enable);
            MuteGroup("MusicVolume", !enable);
            MuteGroup("AmbienceVolume", !enable);
            SetIsMusicAndAmbientEnabled(enable);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- slow motion

void AudioManager::Update() {
    if (!isInstance_) return;
    const float scale = sw::Time.timeScale;
    // Acts on the crossing only, with _slowmo remembering the side. A scale of 0.4 starts the
    // muffle once; exactly 0.5 meets neither test and keeps the current state; 0.6 opens the
    // cutoffs again.
    if (scale < kSlowMotionThreshold && !_slowmo) {
        TogglePitchShift(true, scale);
        _slowmo = true;
    } else if (scale > kSlowMotionThreshold && _slowmo) {
        TogglePitchShift(false, scale);
        _slowmo = false;
    }
}

void AudioManager::TweenCutoff(const char* parameter, float hz) {
    sw::AudioSystem* audio = sw::AudioSystem::Current();
    if (!audio) return;
    sw::AudioMixer* mixer = &audio->mixer();
    // One id per mixer parameter, such as "AudioManager.MusicCutoff". Killing by id stops an
    // unfinished tween of the same cutoff, which would otherwise pull against the new one, and
    // leaves the other cutoff's tween running.
    const std::string id = std::string("AudioManager.") + parameter;
    sw::Tweens::Kill(id);
    sw::Tweens::To(
        [mixer, parameter] {
            // The fully open cutoff is the starting value should GetFloat leave v untouched.
            float v = sw::kCutoffOpenHz;
            mixer->GetFloat(parameter, v);
            return v;
        },
        [mixer, parameter](float v) { mixer->SetFloat(parameter, v); }, hz, kCutoffTweenSeconds)
        .SetTarget(this)
        .SetId(id);
}

void AudioManager::TogglePitchShift(bool enable, float /*pitchValue*/) {
    TweenCutoff("AmbienceCutoff", enable ? kAmbienceMuffledHz : kOpenHz);
    TweenCutoff("MusicCutoff", enable ? kMusicMuffledHz : kOpenHz);
}

// ---------------------------------------------------------------- UIAudioToggle

void UIAudioToggle::Start() { ShowStored(); }

void UIAudioToggle::ShowStored() {
    const bool stored = _audioType == AudioType::SFX ? StoredOn(PrefKeys::kIsSfxEnabled)
                                                     : StoredOn(PrefKeys::kIsMusicAndAmbientEnabled);
    UIToggle::SetToggle(stored);
}

void UIAudioToggle::SetToggle(bool setToOn) {
    UIToggle::SetToggle(setToOn);
    if (AudioManager* m = AudioManager::Instance()) m->ToggleAudio(_audioType, setToOn);
}

void UIAudioToggle::Reflect(sw::Reflector& r) {
    UIToggle::Reflect(r);
    r("_audioType", _audioType);
}

// ---------------------------------------------------------------- ButtonClickSound

void ButtonClickSound::Awake() {
    // A source set by content wins; otherwise the one on the same object is used.
    if (!AudioSource) AudioSource = GetComponent<sw::AudioSource>();
}

void ButtonClickSound::PlayClickSound() {
    sw::AudioSource* src = AudioSource.Get();
    const sw::AudioClip* clip = game::FindClip(ClickSound);
    if (src && clip) src->PlayOneShot(clip);
}

void ButtonClickSound::Reflect(sw::Reflector& r) {
    r("AudioSource", AudioSource);
    r("ClickSound", ClickSound);
}

}  // namespace game
