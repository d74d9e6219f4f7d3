// The game's audio service: four players (music, ambience, a second ambience
// and effects) routed through the mixer, one-shot effects and ambience for
// every other part of the game, the two saved on/off settings, and the
// slow-motion muffle (low-pass cutoffs on music and ambience).
//
// One-shots all share one player per channel: the volume and pitch of a call
// also apply to earlier one-shots of that player that are still sounding.
// Components that name their clips (strings) play them through
// OneShotSounds, which this manager serves once it is the shared instance; the
// clips come from the sound library the application installs (UseLibrary).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/shared/audio_type.h"
#include "game/shared/collaborators.h"
#include "game/shared/one_shot_sounds.h"
#include "game/ui/widgets.h"

namespace game {

class AudioManager : public sw::Component, public IOneShotSoundPlayer, public IClipLibrary {
public:
    static constexpr float kSlowMotionThreshold = 0.5f;
    static constexpr float kAmbienceMuffledHz = 4000.0f;
    static constexpr float kMusicMuffledHz = 2000.0f;
    static constexpr float kOpenHz = 22000.0f;
    static constexpr float kCutoffTweenSeconds = 0.2f;

    // The first manager created; later ones remove themselves.
    static AudioManager* Instance();
    // The clips that clip names resolve to (not owned; null: none).
    static void UseLibrary(const sw::SoundLibrary* library);

    sw::Ref<sw::AudioSource> _musicSource;
    sw::Ref<sw::AudioSource> _ambientSource;
    sw::Ref<sw::AudioSource> _ambient2Source;
    sw::Ref<sw::AudioSource> _sfxSource;
    bool _slowmo = false;

    void PlayOneShotSFX(const sw::AudioClip* audioclip, float volume, float pitch);
    void PlayOneShotAmbience(const sw::AudioClip* audioclip, float volume, float pitch);
    // By clip name, through the installed library (OneShotSounds' player).
    void PlayOneShotSFX(std::string_view clip, float volume, float pitch) override;
    void PlayOneShotAmbience(std::string_view clip, float volume, float pitch) override;
    const sw::AudioClip* FindClip(std::string_view name) const override;

    void ToggleAudio(AudioType audioType, bool enable);
    bool IsSFXEnabled() const;
    void SetIsSFXEnabled(bool enabled);
    bool IsMusicAndAmbientEnabled() const;
    void SetIsMusicAndAmbientEnabled(bool enabled);
    // Tweens the cutoffs to the muffled values or back open; `pitchValue` is unused.
    void TogglePitchShift(bool enable, float pitchValue);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void TweenCutoff(const char* parameter, float hz);
    static void MuteGroup(const char* volumeParameter, bool mute);
    bool isInstance_ = false;
    mutable std::vector<std::string> missing_;  // clip names already reported
};

// The settings switch for one channel.
class UIAudioToggle : public UIToggle {
public:
    AudioType _audioType = AudioType::SFX;

    // Shows the new state and switches the channel.
    void SetToggle(bool setToOn) override;
    // Shows the stored setting (the channel itself is left alone).
    void Start() override;
    void ShowStored();
    void Reflect(sw::Reflector& r) override;
};

// Plays a click on its own player when the pointer clicks its UI element.
class ButtonClickSound : public sw::Component, public sw::IPointerClickHandler {
public:
    sw::Ref<sw::AudioSource> AudioSource;
    std::string ClickSound;  // clip name

    void PlayClickSound();
    void OnPointerClick(const sw::PointerEventData&) override { PlayClickSound(); }
    void Awake() override;
    void Reflect(sw::Reflector& r) override;
};

}  // namespace game
