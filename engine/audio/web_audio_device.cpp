// The audio device in a browser page: a Web Audio context whose script
// processor asks the mix engine for each block, on the page's main thread
// between frames. Built instead of sdl_audio_device.cpp for the web; the class
// keeps its name so the audio system is the same on every platform.
//
// Browsers start an audio context suspended until the page is touched (their
// autoplay rule): the context resumes on the first touch, click or key, and
// the mix runs from then on.
#include <emscripten.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/mix_engine.h"
#include "engine/audio/sdl_audio_device.h"

namespace {

constexpr int kBlockFrames = 2048;  // the script processor's block: ~46 ms at 44.1 kHz

// Creates the context and the processor; returns 0 when the page has no Web Audio.
EM_JS(int, sw_web_audio_open, (void* device, int sampleRate, int blockFrames, float* buffer), {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    let ctx;
    try {
        ctx = new AC({sampleRate : sampleRate, latencyHint : "interactive"});
    } catch (e) {
        ctx = new AC();
    }
    const node = ctx.createScriptProcessor(blockFrames, 0, 2);
    node.onaudioprocess = (ev) => {
        const out = ev.outputBuffer;
        const frames = out.length;
        const l = out.getChannelData(0), r = out.getChannelData(1);
        if (Module._sw_web_audio_render(device, frames) === 0) {
            l.fill(0);
            r.fill(0);
            return;
        }
        const mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + 2 * frames);
        for (let i = 0; i < frames; ++i) {
            l[i] = mixed[2 * i];
            r[i] = mixed[2 * i + 1];
        }
    };
    node.connect(ctx.destination);
    Module.swAudio = {ctx : ctx, node : node, paused : false};
    const resume = () => {
        if (!Module.swAudio.paused && ctx.state !== "running") ctx.resume();
    };
    for (const type of["touchend", "pointerup", "mousedown", "keydown"])
        window.addEventListener(type, resume, {capture : true});
    return 1;
});

EM_JS(void, sw_web_audio_pause, (int paused), {
    if (!Module.swAudio) return;
    Module.swAudio.paused = !!paused;
    if (paused)
        Module.swAudio.ctx.suspend();
    else
        Module.swAudio.ctx.resume();
});

EM_JS(void, sw_web_audio_close, (), {
    if (!Module.swAudio) return;
    Module.swAudio.node.disconnect();
    Module.swAudio.ctx.close();
    Module.swAudio = null;
});

}  // namespace

namespace sw {

namespace {
float* g_buffer = nullptr;  // stereo interleaved, kBlockFrames long
void (*g_render)(void*, uint8_t*, int) = nullptr;  // the device's callback, as SDL would call it
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(MixEngine& engine, int, std::string& error) {
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(engine));
    if (!g_buffer) g_buffer = static_cast<float*>(std::calloc(2 * kBlockFrames, sizeof(float)));
    if (!sw_web_audio_open(dev.get(), kAudioSampleRate, kBlockFrames, g_buffer)) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    dev->id_ = 1;
    g_render = &SdlAudioDevice::Callback;
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (id_ != 0) sw_web_audio_close();
}

void SdlAudioDevice::SetPaused(bool paused) { sw_web_audio_pause(paused ? 1 : 0); }

void SdlAudioDevice::EnableTap(bool enable) {
    if (enable == (tap_.load() != nullptr)) return;
    if (enable) {
        tapStorage_ = std::make_unique<FrameTap>(size_t{1} << 17);
        tap_.store(tapStorage_.get());
        return;
    }
    tap_.store(nullptr);  // one thread: no callback can be running now
    tapStorage_.reset();
}


}  // namespace sw

// The script processor's request for `frames` mixed frames; 0 when it asks for more than a block.
extern "C" EMSCRIPTEN_KEEPALIVE int sw_web_audio_render(void* device, int frames) {
    if (frames <= 0 || frames > kBlockFrames || !sw::g_buffer || !sw::g_render) return 0;
    sw::g_render(device, reinterpret_cast<uint8_t*>(sw::g_buffer),
                                 frames * static_cast<int>(2 * sizeof(float)));
    return 1;
}
