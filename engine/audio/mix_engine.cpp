#include "engine/audio/mix_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sw {
namespace {
// Counted in output frames, so it spans blocks: with blocks of 128 the fade goes from 1 to 0.5 in
// the first and reaches 0 at the end of the second.
constexpr float kStopFadeFrames = 256.0f;  // ~6 ms: a stop never clicks
constexpr float kOpenAbove = 21000.0f;     // cutoffs at or above this bypass the filter
// Cutoff glide (log domain) per kFilterStep samples: about 20 ms to settle, so
// a jump from open to 2000 Hz does not click while a 0.2 s tween is followed closely.
constexpr int kFilterStep = 16;
constexpr float kCutoffGlide = 0.04f;
}  // namespace

// Starts each group at its current settings, so the first block neither ramps the volume nor
// glides the cutoff. The mixer and the channel array are not copied and must outlive the engine.
MixEngine::MixEngine(const AudioMixer& mixer, const AudioSystem::ChannelParams* channels)
    : mixer_(mixer), channels_(channels) {
    for (int g = 0; g < kAudioGroupCount; ++g) {
        const AudioGroupParams& p = mixer_.params(static_cast<AudioGroup>(g));
        groups_[g].gain = dsp::DbToGain(p.volumeDb.load(std::memory_order_relaxed));
        groups_[g].cutoff = std::clamp(p.cutoffHz.load(std::memory_order_relaxed), 10.0f, kCutoffOpenHz);
        groups_[g].wet = groups_[g].cutoff < kOpenAbove ? 1.0f : 0.0f;
    }
}

void MixEngine::ApplyCommands() {
    VoiceCommand c;
    while (commands_.Pop(c)) {
        if (c.voice >= voices_.size()) continue;
        Voice& v = voices_[c.voice];
        switch (c.kind) {
            case VoiceCommand::Start:
                if (v.active) End(v, c.voice);  // never happens: slots are reused only after their end
                v = Voice{};
                v.data = c.data;
                v.frames = c.frames;
                v.clipChannels = c.clipChannels;
                v.isMain = c.isMain;
                v.channel = c.channel;
                v.serial = c.serial;
                v.pos = std::clamp(c.position, 0.0, static_cast<double>(std::max(0, c.frames - 1)));
                v.volumeScale = c.volumeScale;
                // Without samples (a run that mixes nothing) a voice still runs its course.
                v.active = c.frames > 0;
                if (v.active) {
                    const AudioSystem::ChannelParams& ch = channels_[v.channel];
                    const bool mute = ch.flags.load(std::memory_order_relaxed) & AudioSystem::kChannelMute;
                    v.gain = mute ? 0.0f : ch.volume.load(std::memory_order_relaxed) * v.volumeScale;
                } else {
                    End(v, c.voice);
                }
                break;
            case VoiceCommand::Stop:
                if (v.active && v.serial == c.serial) v.stopping = true;
                break;
            case VoiceCommand::Seek:
                if (v.active && v.serial == c.serial)
                    v.pos = std::clamp(c.position, 0.0, static_cast<double>(std::max(0, v.frames - 1)));
                break;
        }
    }
}

// The exchange clears the slot only while it still holds this voice's serial; a newer serial
// written there stays. The event carries the serial too, so its reader can tell which voice of the
// slot ended.
void MixEngine::End(Voice& v, uint16_t index) {
    uint32_t expected = v.serial;
    playingSerial_[index].compare_exchange_strong(expected, 0u, std::memory_order_acq_rel);
    ended_.Push(VoiceEnded{index, v.serial});
    v.active = false;
}

template <bool kSound>
void MixEngine::RenderVoice(Voice& v, uint16_t index, int n) {
    const AudioSystem::ChannelParams& ch = channels_[v.channel];
    const uint8_t flags = ch.flags.load(std::memory_order_relaxed);
    if (flags & AudioSystem::kChannelPaused) {
        if (v.stopping) End(v, index);
        return;
    }
    const float pitch = std::clamp(ch.pitch.load(std::memory_order_relaxed), 0.0f, 3.0f);
    if (pitch < 1e-4f) {
        if (v.stopping) End(v, index);
        return;  // a source at pitch 0 holds still and sounds nothing
    }
    const int group = std::min<int>(ch.group.load(std::memory_order_relaxed), kAudioGroupCount - 1);
    const bool loop = v.isMain && (flags & AudioSystem::kChannelLoop);
    const float target =
        (flags & AudioSystem::kChannelMute) ? 0.0f : ch.volume.load(std::memory_order_relaxed) * v.volumeScale;

    float* bus = bus_[group];
    const int16_t* d = v.data;
    const int32_t frames = v.frames;
    const int c = v.clipChannels;
    double pos = v.pos;
    float gain = v.gain;
    const float dGain = (target - gain) / static_cast<float>(n);
    float fade = v.fade;
    const float dFade = v.stopping ? 1.0f / kStopFadeFrames : 0.0f;
    bool ended = false;

    for (int i = 0; i < n; ++i) {
        gain += dGain;
        fade -= dFade;
        if (fade <= 0.0f) {
            ended = true;
            break;
        }
        if constexpr (kSound) {
            const int32_t i0 = static_cast<int32_t>(pos);
            const float frac = static_cast<float>(pos - i0);
            int32_t i1 = i0 + 1;
            bool hasNext = true;
            if (i1 >= frames) {
                if (loop) i1 = 0;
                else hasNext = false;
            }
            const float g = gain * fade * (1.0f / AudioClip::kFullScale);
            if (c == 1) {
                const float s0 = d[i0];
                const float s1 = hasNext ? d[i1] : 0.0f;
                const float s = (s0 + (s1 - s0) * frac) * g;
                bus[2 * i] += s;
                bus[2 * i + 1] += s;
            } else {
                const float l0 = d[2 * i0], r0 = d[2 * i0 + 1];
                const float l1 = hasNext ? d[2 * i1] : 0.0f, r1 = hasNext ? d[2 * i1 + 1] : 0.0f;
                bus[2 * i] += (l0 + (l1 - l0) * frac) * g;
                bus[2 * i + 1] += (r0 + (r1 - r0) * frac) * g;
            }
        }
        pos += pitch;
        if (pos >= frames) {
            if (loop) {
                pos = std::fmod(pos, static_cast<double>(frames));
            } else {
                ended = true;
                break;
            }
        }
    }
    v.pos = pos;
    v.gain = target;
    v.fade = fade;
    if (ended) End(v, index);
}

void MixEngine::ProcessGroup(int g, float* bus, int n) {
    GroupState& s = groups_[g];
    const AudioGroupParams& p = mixer_.params(static_cast<AudioGroup>(g));
    const float targetGain = dsp::DbToGain(p.volumeDb.load(std::memory_order_relaxed));
    const float targetCutoff = std::clamp(p.cutoffHz.load(std::memory_order_relaxed), 10.0f, kCutoffOpenHz);

    float gain = s.gain;
    const float dGain = (targetGain - gain) / static_cast<float>(n);
    const bool idle = s.wet == 0.0f && targetCutoff >= kOpenAbove && s.cutoff >= kOpenAbove;
    if (idle) {
        // Open and settled: no filtering; the idle filters stay at rest so they start clean.
        s.cutoff = targetCutoff;
        for (auto& st : s.stage)
            for (auto& f : st) f.Reset();
        for (int i = 0; i < n; ++i) {
            gain += dGain;
            bus[2 * i] *= gain;
            bus[2 * i + 1] *= gain;
        }
        s.gain = targetGain;
        return;
    }
    const float lt = std::log(targetCutoff);
    for (int start = 0; start < n; start += kFilterStep) {
        const int end = std::min(n, start + kFilterStep);
        // The cutoff glides in the log domain, a small step per few samples.
        const float lc = std::log(s.cutoff);
        // Moves 4 % of the remaining log distance: from 1000 towards 2000 Hz the first step gives
        // about 1028 Hz. Such steps never quite arrive, so within about 0.1 % the target itself is
        // taken.
        s.cutoff = std::abs(lt - lc) < 1e-3f ? targetCutoff : std::exp(lc + (lt - lc) * kCutoffGlide);
        for (int c = 0; c < 2; ++c) {
            // Set replaces the coefficients and leaves the integrator states alone, so the signal
            // runs on through a cutoff change.
            s.stage[c][0].Set(s.cutoff, dsp::kButterQ1, kAudioSampleRate);
            s.stage[c][1].Set(s.cutoff, dsp::kButterQ2, kAudioSampleRate);
        }
        // Crossfade between the dry and the filtered signal when the filter opens or closes fully.
        const float targetWet = s.cutoff < kOpenAbove ? 1.0f : 0.0f;
        const float dWet = (targetWet - s.wet) / static_cast<float>(end - start);
        for (int i = start; i < end; ++i) {
            gain += dGain;
            s.wet += dWet;
            for (int c = 0; c < 2; ++c) {
                const float x = bus[2 * i + c];
                // The filter runs even while wet is 0, so its state already follows the signal
                // when the crossfade begins.
                const float y = s.stage[c][1].Process(s.stage[c][0].Process(x, dsp::Svf::Mode::Low),
                                                      dsp::Svf::Mode::Low);
                bus[2 * i + c] = (x + (y - x) * s.wet) * gain;
            }
        }
        // Assigned exactly, not left at the sum of the steps, because the idle test compares wet
        // with 0.
        s.wet = targetWet;
    }
    s.gain = targetGain;
}

void MixEngine::Advance(int frames) {
    ApplyCommands();
    for (int offset = 0; offset < frames; offset += kBlock) {
        const int n = std::min(kBlock, frames - offset);
        for (uint16_t i = 0; i < voices_.size(); ++i)
            if (voices_[i].active) RenderVoice<false>(voices_[i], i, n);
    }
    Publish(frames);
}

void MixEngine::Publish(int frames) {
    int active = 0;
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].active) continue;
        ++active;
        if (voices_[i].isMain) positions_[i].store(voices_[i].pos, std::memory_order_relaxed);
    }
    activeVoices_.store(active, std::memory_order_relaxed);
    framesRendered_.fetch_add(frames, std::memory_order_acq_rel);
}

void MixEngine::Render(float* out, int frames) {
    ApplyCommands();
    float peak = peak_.load(std::memory_order_relaxed);
    double sum = sumSquares_.load(std::memory_order_relaxed);
    for (int offset = 0; offset < frames; offset += kBlock) {
        const int n = std::min(kBlock, frames - offset);
        std::memset(bus_, 0, sizeof(bus_));
        for (uint16_t i = 0; i < voices_.size(); ++i)
            if (voices_[i].active) {
                if (voices_[i].data)
                    RenderVoice<true>(voices_[i], i, n);
                else
                    RenderVoice<false>(voices_[i], i, n);  // started while nothing was mixed
            }

        float* master = bus_[static_cast<int>(AudioGroup::Master)];
        for (int g = 1; g < kAudioGroupCount; ++g) {
            ProcessGroup(g, bus_[g], n);
            for (int i = 0; i < 2 * n; ++i) master[i] += bus_[g][i];
        }
        ProcessGroup(0, master, n);

        // Peak limiter: instant attack, ~60 ms release. The envelope is never
        // below the current sample, so the output never exceeds the threshold.
        constexpr float kRelease = 0.99962f;
        float* o = out + 2 * offset;
        for (int i = 0; i < n; ++i) {
            const float l = master[2 * i], r = master[2 * i + 1];
            const float a = std::max(std::abs(l), std::abs(r));
            limiterEnv_ = std::max(a, limiterEnv_ * kRelease);
            const float gain = limiterEnv_ > kLimiterThreshold ? kLimiterThreshold / limiterEnv_ : 1.0f;
            o[2 * i] = l * gain;
            o[2 * i + 1] = r * gain;
            peak = std::max(peak, a * gain);
            sum += static_cast<double>(l * gain) * (l * gain) + static_cast<double>(r * gain) * (r * gain);
        }
    }
    peak_.store(peak, std::memory_order_relaxed);
    sumSquares_.store(sum, std::memory_order_relaxed);
    Publish(frames);
}

}  // namespace sw
