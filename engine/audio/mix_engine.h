// The real-time half of the audio system. It owns the voices and renders the
// master mix; it runs on SDL's audio thread (or on the main thread headless)
// and only reads what the main thread hands it: voice commands through a
// lock-free queue, channel and group settings through atomics. It never
// allocates, locks or touches game objects. Private to engine/audio.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/audio/audio.h"
#include "engine/audio/dsp.h"

namespace sw {

struct VoiceCommand {
    enum Kind : uint8_t { Start, Stop, Seek };
    Kind kind = Start;
    bool isMain = false;
    uint8_t clipChannels = 1;
    uint16_t voice = 0;
    uint16_t channel = 0;
    uint32_t serial = 0;
    const int16_t* data = nullptr;
    int32_t frames = 0;
    float volumeScale = 1.0f;
    double position = 0.0;
};

struct VoiceEnded {
    uint16_t voice;
    uint32_t serial;
};

class MixEngine {
public:
    static constexpr int kBlock = 128;
    static constexpr float kLimiterThreshold = 0.97f;

    MixEngine(const AudioMixer& mixer, const AudioSystem::ChannelParams* channels);

    // ---- main thread ----
    bool Push(const VoiceCommand& c) { return commands_.Push(c); }
    bool PopEnded(VoiceEnded& e) { return ended_.Pop(e); }
    // The serial a voice slot is sounding, 0 when none (written by both sides).
    std::atomic<uint32_t>& playingSerial(int voice) { return playingSerial_[static_cast<size_t>(voice)]; }
    std::atomic<double>& position(int voice) { return positions_[static_cast<size_t>(voice)]; }

    // ---- mixing thread ----
    // Renders `frames` stereo frames (interleaved) into `out`.
    void Render(float* out, int frames);
    // Runs `frames` frames of every voice's course (positions, loops, ends,
    // stop fades) exactly as Render does, without reading or summing a sample.
    void Advance(int frames);

    // ---- either (published after each Render) ----
    int64_t framesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
    int activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
    float peak() const { return peak_.load(std::memory_order_relaxed); }
    double sumSquares() const { return sumSquares_.load(std::memory_order_relaxed); }

private:
    struct Voice {
        const int16_t* data = nullptr;
        int32_t frames = 0;
        uint8_t clipChannels = 1;
        bool active = false;
        bool isMain = false;
        bool stopping = false;
        uint16_t channel = 0;
        uint32_t serial = 0;
        double pos = 0.0;
        float volumeScale = 1.0f;
        float gain = 0.0f;      // smoothed gain reached at the end of the last block
        float fade = 1.0f;      // stop fade, 1 -> 0
    };
    struct GroupState {
        float gain = 1.0f;       // smoothed linear volume
        float cutoff = kCutoffOpenHz;
        float wet = 0.0f;        // 0 = bypassed, 1 = filtered; crossfaded over a block
        dsp::Svf stage[2][2];    // [channel][stage]
    };

    void ApplyCommands();
    void End(Voice& v, uint16_t index);
    template <bool kSound>
    void RenderVoice(Voice& v, uint16_t index, int n);
    void Publish(int frames);
    void ProcessGroup(int g, float* bus, int n);

    const AudioMixer& mixer_;
    const AudioSystem::ChannelParams* channels_;
    dsp::SpscQueue<VoiceCommand> commands_{4096};
    dsp::SpscQueue<VoiceEnded> ended_{1024};
    std::array<Voice, AudioSystem::kMaxVoices> voices_{};
    std::array<std::atomic<uint32_t>, AudioSystem::kMaxVoices> playingSerial_{};
    std::array<std::atomic<double>, AudioSystem::kMaxVoices> positions_{};
    std::array<GroupState, kAudioGroupCount> groups_{};
    alignas(16) float bus_[kAudioGroupCount][kBlock * 2] = {};
    float limiterEnv_ = 0.0f;
    std::atomic<int64_t> framesRendered_{0};
    std::atomic<int> activeVoices_{0};
    std::atomic<float> peak_{0.0f};
    std::atomic<double> sumSquares_{0.0};
};

}  // namespace sw
