// The SDL audio device: SDL's audio thread calls back into the mix engine.
// The only file that talks to SDL audio. Private to engine/audio.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/dsp.h"

namespace sw {

class MixEngine;

struct StereoFrame {
    float l, r;
};
using FrameTap = dsp::SpscQueue<StereoFrame>;

class SdlAudioDevice {
public:
    // Null (and `error` set) when no device can be opened.
    static std::unique_ptr<SdlAudioDevice> Open(MixEngine& engine, int bufferFrames, std::string& error);
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void SetPaused(bool paused);
    // While enabled, copies of the mixed frames are kept (up to ~3 s) for the
    // main thread to collect with TakeTapped (the WAV output of a device run).
    void EnableTap(bool enable);
    // Moves up to `maxFrames` tapped frames into `out` (stereo interleaved); returns the count.
    int TakeTapped(float* out, int maxFrames);
    int64_t droppedTapFrames() const { return dropped_.load(std::memory_order_relaxed); }

private:
    explicit SdlAudioDevice(MixEngine& engine) : engine_(engine) {}
    static void Callback(void* user, uint8_t* stream, int len);

    MixEngine& engine_;
    uint32_t id_ = 0;
    std::unique_ptr<FrameTap> tapStorage_;
    std::atomic<FrameTap*> tap_{nullptr};
    std::atomic<int64_t> dropped_{0};
};

}  // namespace sw
