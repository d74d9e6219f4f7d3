// The main-thread half of the audio system: channels for sources, voice
// bookkeeping (a voice's samples stay alive until the mixer says it ended),
// the headless clock and the WAV output.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/mix_engine.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"

namespace sw {
namespace {
// Most frames rendered in one pass; scratch_ holds twice as many floats because the mix is stereo.
constexpr int kScratchFrames = 1024;
}

AudioSystem::AudioSystem() : AudioSystem(Settings{}) {}

AudioSystem::AudioSystem(Settings settings)
    : engine_(std::make_unique<MixEngine>(mixer_, channelParams_.data())), mix_(settings.mix) {
    scratch_.assign(kScratchFrames * 2, 0.0f);
    if (settings.useDevice) {
        std::string error;
        device_ = SdlAudioDevice::Open(*engine_, settings.deviceBufferFrames, error);
        if (!device_) Log::Warning("Audio: no audio device (" + error + "); mixing without one");
    }
}

AudioSystem::~AudioSystem() {
    device_.reset();  // the callback stops before the engine goes
    if (wav_) wav_->Close();
    // Sources can outlive the system. With their pointer and handles cleared, their destructors
    // and later calls no longer reach into it.
    for (ChannelSlot& c : channels_)
        if (c.used && c.owner) {
            c.owner->system_ = nullptr;
            c.owner->channel_ = -1;
            c.owner->mainVoice_ = -1;
        }
}

AudioSystem* AudioSystem::Current() {
    World* w = World::Current();
    return w ? w->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::ApplyMixerDefaults(const std::array<float, kAudioGroupCount>& volumeDb) {
    for (int g = 0; g < kAudioGroupCount; ++g) mixer_.SetDefaultVolumeDb(static_cast<AudioGroup>(g), volumeDb[g]);
}

// ---------------------------------------------------------------- WAV output

bool AudioSystem::SetWavOutput(const std::string& path) {
    // The tap is switched off before the leftover samples are drained, so the old file gets what
    // was already captured and the loop is not chasing new audio.
    if (device_) device_->EnableTap(false);
    if (wav_) {
        if (device_) {
            int n;
            while ((n = device_->TakeTapped(scratch_.data(), kScratchFrames)) > 0) wav_->Write(scratch_.data(), n);
        }
        wav_->Close();
        wav_.reset();
    }
    // An empty path just ends the recording. A failed open below also leaves none running, since
    // the previous file is closed by now.
    if (path.empty()) return true;
    auto w = std::make_unique<WavStreamWriter>();
    std::string error;
    if (!w->Open(path, 2, error)) {
        Log::Error("Audio: cannot write the mix to " + path + ": " + error);
        return false;
    }
    wav_ = std::move(w);
    if (device_) device_->EnableTap(true);
    return true;
}

bool AudioSystem::wavOutputOpen() const { return wav_ && wav_->isOpen(); }

void AudioSystem::WriteWav(const float* interleaved, int frames) {
    if (wav_) wav_->Write(interleaved, frames);
}

// ---------------------------------------------------------------- mixing

int64_t AudioSystem::mixedFrames() const { return engine_->framesRendered(); }
int AudioSystem::activeVoices() const { return engine_->activeVoices(); }
float AudioSystem::outputPeak() const { return engine_->peak(); }
double AudioSystem::outputMeanSquare() const {
    const int64_t n = engine_->framesRendered();
    // Each frame has two samples, hence the factor 2. Before anything is rendered the result is 0
    // instead of a division by zero.
    return n > 0 ? engine_->sumSquares() / (2.0 * static_cast<double>(n)) : 0.0;
}

void AudioSystem::MixBlock(int frames) {
    if (!mixing()) {
        engine_->Advance(frames);
        return;
    }
    while (frames > 0) {
        const int n = std::min(frames, kScratchFrames);
        engine_->Render(scratch_.data(), n);
        WriteWav(scratch_.data(), n);
        if (capture_) capture_->insert(capture_->end(), scratch_.begin(), scratch_.begin() + 2 * n);
        frames -= n;
    }
}

void AudioSystem::MixNow(int frames) {
    // With a device open, its callback renders from the same engine, so mixing by hand is only for
    // running without one.
    if (device_ || frames <= 0) return;
    MixBlock(frames);
    framesMixedHeadless_ += frames;
    // Brings the clock level with the frames just mixed. Left behind, it would give EndFrame a
    // negative count, and nothing would be mixed until real time caught up.
    realSeconds_ = static_cast<double>(framesMixedHeadless_) / kAudioSampleRate;
    DrainEvents();
}

void AudioSystem::BeginFrame() {
    if (library_ && library_->loading()) library_->InstallReady();
    if (!sourcesWaiting_) return;
    sourcesWaiting_ = false;
    for (ChannelSlot& c : channels_) {
        AudioSource* src = c.used ? c.owner : nullptr;
        if (!src || !src->waitingForClip_) continue;
        if (src->clip_ && CanPlay(*src->clip_)) {
            const bool paused = src->paused_;  // paused while it waited: it starts paused
            src->Play();
            if (paused) src->Pause();
        } else
            sourcesWaiting_ = true;
    }
}

void AudioSystem::EndFrame() {
    if (device_) {
        // The device does the mixing itself; only the tapped copy has to be moved to the file from
        // here.
        if (wav_) {
            int n;
            while ((n = device_->TakeTapped(scratch_.data(), kScratchFrames)) > 0) wav_->Write(scratch_.data(), n);
        }
    } else {
        // Exactly as much audio as real time has passed, rounded on the
        // running total so no fraction of a frame is ever lost.
        realSeconds_ += std::max(0.0f, Time.unscaledDeltaTime);
        // At 100.4 frames of time per update the totals are 100.4, 200.8 and 301.2, which mixes
        // 100, 101 and 100 frames.
        const int64_t due = std::llround(realSeconds_ * kAudioSampleRate);
        const int64_t n = due - framesMixedHeadless_;
        if (n > 0) {
            MixBlock(static_cast<int>(n));
            framesMixedHeadless_ = due;
        }
    }
    DrainEvents();
}

void AudioSystem::ApplicationPause(bool paused) {
    if (device_) device_->SetPaused(paused);
}

void AudioSystem::DrainEvents() {
    VoiceEnded e;
    while (engine_->PopEnded(e)) {
        if (e.voice >= voices_.size()) continue;
        VoiceSlot& v = voices_[e.voice];
        // The serial must match as well as the slot, so a late report about an old voice cannot
        // free a slot that a newer one has taken.
        if (!v.busy || v.serial != e.serial) continue;
        v.busy = false;
        // Only now may the samples go: the mixer reads them through a raw pointer until it reports
        // the end.
        v.hold.reset();
        v.channel = -1;
    }
}

// ---------------------------------------------------------------- channels and voices

int AudioSystem::AcquireChannel(AudioSource* owner) {
    for (int i = 0; i < kMaxChannels; ++i) {
        if (channels_[i].used) continue;
        channels_[i] = ChannelSlot{owner, true};
        return i;
    }
    Log::Warning("Audio: more than " + std::to_string(kMaxChannels) + " audio sources; this one stays silent");
    return -1;
}

void AudioSystem::ReleaseChannel(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    // Stop first, then free the slot, so the old owner's sounds are told to end before another
    // source can take this index.
    StopChannel(channel);
    channels_[channel] = ChannelSlot{};
}

AudioSystem::ChannelParams& AudioSystem::channelParams(int channel) { return channelParams_[channel]; }

int AudioSystem::StartVoice(int channel, const AudioClip& clip, bool isMainClip, float volumeScale,
                            double startFrame) {
    if (!CanPlay(clip)) return -1;  // a one-shot of a clip still being made is not heard
    DrainEvents();
    int slot = -1;
    for (int i = 0; i < kMaxVoices; ++i)
        if (!voices_[i].busy) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (!warnedVoices_) Log::Warning("Audio: all voices busy; a sound was dropped");
        warnedVoices_ = true;
        return -1;
    }
    VoiceSlot& v = voices_[slot];
    uint32_t serial = nextSerial_++;
    if (serial == 0) serial = nextSerial_++;
    VoiceCommand c;
    c.kind = VoiceCommand::Start;
    c.isMain = isMainClip;
    c.clipChannels = static_cast<uint8_t>(clip.channels());
    c.voice = static_cast<uint16_t>(slot);
    c.channel = static_cast<uint16_t>(channel);
    c.serial = serial;
    c.data = clip.ready() ? clip.storage()->data() : nullptr;
    c.frames = clip.samples();
    c.volumeScale = volumeScale;
    c.position = startFrame;
    engine_->playingSerial(slot).store(serial, std::memory_order_release);
    engine_->position(slot).store(startFrame, std::memory_order_relaxed);
    if (!engine_->Push(c)) {
        engine_->playingSerial(slot).store(0, std::memory_order_release);
        if (!warnedQueue_) Log::Warning("Audio: the mixer is not keeping up; a sound was dropped");
        warnedQueue_ = true;
        return -1;
    }
    v.hold = clip.storage();
    v.serial = serial;
    v.channel = channel;
    v.busy = true;
    v.isMain = isMainClip;
    return slot;
}

void AudioSystem::StopVoice(int voice) {
    if (voice < 0 || voice >= kMaxVoices || !voices_[voice].busy) return;
    VoiceSlot& v = voices_[voice];
    uint32_t expected = v.serial;
    // Reads as stopped at once; the mixer fades it out and then reports the end.
    if (!engine_->playingSerial(voice).compare_exchange_strong(expected, 0u)) return;
    VoiceCommand c;
    c.kind = VoiceCommand::Stop;
    c.voice = static_cast<uint16_t>(voice);
    c.serial = v.serial;
    if (!engine_->Push(c)) {
        if (!warnedQueue_) Log::Warning("Audio: the mixer is not keeping up; a stop was dropped");
        warnedQueue_ = true;
    }
}

void AudioSystem::StopChannel(int channel) {
    for (int i = 0; i < kMaxVoices; ++i)
        if (voices_[i].busy && voices_[i].channel == channel) StopVoice(i);
}

void AudioSystem::SeekVoice(int voice, double frame) {
    // Covers the range check too, so voices_ can be indexed below.
    if (!VoiceActive(voice)) return;
    VoiceCommand c;
    c.kind = VoiceCommand::Seek;
    c.voice = static_cast<uint16_t>(voice);
    c.serial = voices_[voice].serial;
    c.position = frame;
    // Stored here as well, so VoicePosition does not have to wait for the mixer to handle the
    // seek.
    engine_->position(voice).store(frame, std::memory_order_relaxed);
    engine_->Push(c);
}

bool AudioSystem::VoiceActive(int voice) const {
    if (voice < 0 || voice >= kMaxVoices || !voices_[voice].busy) return false;
    // Busy alone is not enough: a stopped voice stays busy while it fades, but its playing serial
    // is already 0.
    return engine_->playingSerial(voice).load(std::memory_order_acquire) == voices_[voice].serial;
}

double AudioSystem::VoicePosition(int voice) const {
    return VoiceActive(voice) ? engine_->position(voice).load(std::memory_order_relaxed) : 0.0;
}

}  // namespace sw
