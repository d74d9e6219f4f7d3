#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace sw {

AudioSource::~AudioSource() {
    // OnDestroy sets channel_ to -1, so the channel is given back here only if that did not run.
    if (system_ && channel_ >= 0) system_->ReleaseChannel(channel_);
}

void AudioSource::Reflect(Reflector& r) {
    r("clip", clip_);
    r("volume", volume_);
    r("pitch", pitch_);
    r("loop", loop_);
    r("mute", mute_);
    r("playOnAwake", playOnAwake_);
    r("output", output_);
}

AudioSystem* AudioSource::System() {
    // Objects that are templates get no system and so take no channel. The lookup repeats until it
    // succeeds, then the pointer is kept.
    if (!system_ && gameObject() && !gameObject()->isTemplate()) system_ = world().GetSystem<AudioSystem>();
    return system_;
}

bool AudioSource::EnsureChannel() {
    if (channel_ >= 0) return true;
    AudioSystem* sys = System();
    if (!sys) return false;
    channel_ = sys->AcquireChannel(this);
    return channel_ >= 0;
}

// The mixer reads these atomics every block, so a change reaches the clip
// and every one-shot still sounding on this source.
void AudioSource::PushParams() {
    if (channel_ < 0 || !system_) return;
    AudioSystem::ChannelParams& p = system_->channelParams(channel_);
    // Authored values arrive through reflection unchecked; keep them in range here too.
    volume_ = std::isfinite(volume_) ? std::clamp(volume_, 0.0f, 1.0f) : 0.0f;
    pitch_ = std::isfinite(pitch_) ? std::clamp(pitch_, 0.0f, 3.0f) : 1.0f;
    p.volume.store(volume_, std::memory_order_relaxed);
    p.pitch.store(pitch_, std::memory_order_relaxed);
    uint8_t flags = 0;
    if (mute_) flags |= AudioSystem::kChannelMute;
    if (paused_) flags |= AudioSystem::kChannelPaused;
    if (loop_) flags |= AudioSystem::kChannelLoop;
    p.flags.store(flags, std::memory_order_relaxed);
    p.group.store(static_cast<uint8_t>(output_), std::memory_order_relaxed);
}

void AudioSource::set_clip(const AudioClip* c) {
    clip_ = c;
    waitingForClip_ = false;
}

void AudioSource::set_volume(float v) {
    volume_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    PushParams();
}
void AudioSource::set_pitch(float p) {
    pitch_ = std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : 1.0f;
    PushParams();
}
void AudioSource::set_loop(bool l) {
    loop_ = l;
    PushParams();
}
void AudioSource::set_mute(bool m) {
    mute_ = m;
    PushParams();
}
void AudioSource::set_output(AudioGroup g) {
    output_ = g;
    PushParams();
}

void AudioSource::Play() {
    if (!clip_ || !EnsureChannel()) return;
    if (mainVoice_ >= 0) system_->StopVoice(mainVoice_);
    mainVoice_ = -1;
    paused_ = false;
    PushParams();
    // Still being made: the system starts it on the frame its samples arrive.
    waitingForClip_ = !system_->CanPlay(*clip_);
    if (waitingForClip_) {
        system_->NoteSourceWaiting();
        return;
    }
    const double start = std::clamp(static_cast<double>(pendingSeek_) * kAudioSampleRate, 0.0,
                                    static_cast<double>(std::max(0, clip_->samples() - 1)));
    pendingSeek_ = 0.0f;
    mainVoice_ = system_->StartVoice(channel_, *clip_, true, 1.0f, start);
}

void AudioSource::Stop() {
    pendingSeek_ = 0.0f;
    waitingForClip_ = false;
    paused_ = false;
    if (channel_ < 0 || !system_) return;
    // Ends the one-shots too, unlike a restart through Play.
    system_->StopChannel(channel_);
    mainVoice_ = -1;
    PushParams();
}

void AudioSource::Pause() {
    paused_ = true;
    PushParams();
}

void AudioSource::UnPause() {
    paused_ = false;
    PushParams();
}

bool AudioSource::isPlaying() const {
    if (paused_ || !system_) return false;
    // Waiting for samples counts as playing, so a caller polling for the end does not take the
    // sound as finished before it began.
    return waitingForClip_ || (mainVoice_ >= 0 && system_->VoiceActive(mainVoice_));
}

float AudioSource::time() const {
    if (system_ && mainVoice_ >= 0 && system_->VoiceActive(mainVoice_))
        return static_cast<float>(system_->VoicePosition(mainVoice_) / kAudioSampleRate);
    // With no active main voice, this is the position the next Play will start from.
    return pendingSeek_;
}

void AudioSource::set_time(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    // An active voice is moved directly. Otherwise the time is kept for Play, which applies the
    // upper limit once the clip length matters.
    if (system_ && mainVoice_ >= 0 && system_->VoiceActive(mainVoice_)) {
        system_->SeekVoice(mainVoice_, static_cast<double>(seconds) * kAudioSampleRate);
        return;
    }
    pendingSeek_ = seconds;
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
    if (!c) {
        Log::Error("PlayOneShot was called with a null AudioClip.");
        return;
    }
    if (!EnsureChannel()) return;
    PushParams();
    // No upper limit here, so a scale above 1 passes through; negative and non-finite scales
    // become 0.
    const float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
    system_->StartVoice(channel_, *c, false, scale, 0.0);
}

void AudioSource::Awake() { EnsureChannel(); }

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (system_ && channel_ >= 0) system_->ReleaseChannel(channel_);
    // Both handles are dropped because the channel index may soon belong to another source.
    channel_ = -1;
    mainVoice_ = -1;
}

}  // namespace sw
