// The SDL audio device: SDL's audio thread calls back into the mix engine.
// The only file that talks to SDL audio. Private to engine/audio.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/dsp.h"
#include "engine/audio/mix_engine.h"

namespace sw {

struct StereoFrame {
    float l, r;
};

// Copies of the mixed frames for the main thread (the WAV output of a device
// run): the device's thread keeps each block, the main thread takes them.
struct FrameTap {
    explicit FrameTap(size_t capacity) : ring(capacity) {}
    // On the device's thread: a block of stereo-interleaved frames; those that
    // find the ring full are counted in `dropped`.
    void Keep(const float* interleaved, int frames, std::atomic<int64_t>& dropped) {
        for (int i = 0; i < frames; ++i)
            if (!ring.Push(StereoFrame{interleaved[2 * i], interleaved[2 * i + 1]})) {
                dropped.fetch_add(frames - i, std::memory_order_relaxed);
                return;
            }
    }
    // On the main thread: up to `maxFrames` frames into `out` (stereo interleaved); the count.
    int Take(float* out, int maxFrames) {
        int n = 0;
        StereoFrame f;
        while (n < maxFrames && ring.Pop(f)) {
            out[2 * n] = f.l;
            out[2 * n + 1] = f.r;
            ++n;
        }
        return n;
    }
    dsp::SpscQueue<StereoFrame> ring;
};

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
    int TakeTapped(float* out, int maxFrames) { return tapStorage_ ? tapStorage_->Take(out, maxFrames) : 0; }
    int64_t droppedTapFrames() const { return dropped_.load(std::memory_order_relaxed); }

private:
    explicit SdlAudioDevice(MixEngine& engine) : engine_(engine) {}
    // The device's thread asks for a block of stereo float frames (both platforms' devices).
    static void Callback(void* user, uint8_t* stream, int len) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = len / static_cast<int>(2 * sizeof(float));
        self->engine_.Render(out, frames);
        if (FrameTap* tap = self->tap_.load(std::memory_order_acquire)) tap->Keep(out, frames, self->dropped_);
    }

    MixEngine& engine_;
    uint32_t id_ = 0;
    std::unique_ptr<FrameTap> tapStorage_;
    std::atomic<FrameTap*> tap_{nullptr};
    std::atomic<int64_t> dropped_{0};
};

}  // namespace sw
