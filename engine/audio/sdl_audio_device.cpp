#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include "engine/audio/audio.h"
#include "engine/audio/mix_engine.h"

namespace sw {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(MixEngine& engine, int bufferFrames, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(engine));
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames > 64 ? bufferFrames : 64);
    want.callback = &SdlAudioDevice::Callback;
    // The object lives on the heap, so this pointer stays valid when the unique_ptr is returned.
    want.userdata = dev.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts if the hardware wants another format.
    dev->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->id_ == 0) {
        error = SDL_GetError();
        // Balances the init here, because the destructor skips both calls while id_ is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; callbacks start here.
    SDL_PauseAudioDevice(dev->id_, 0);
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (id_ != 0) {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::SetPaused(bool paused) { SDL_PauseAudioDevice(id_, paused ? 1 : 0); }

void SdlAudioDevice::EnableTap(bool enable) {
    if (enable == (tap_.load() != nullptr)) return;
    if (enable) {
        tapStorage_ = std::make_unique<FrameTap>(size_t{1} << 17);
        tap_.store(tapStorage_.get(), std::memory_order_release);
        return;
    }
    // The lock waits for a running callback, so the ring can go afterwards.
    SDL_LockAudioDevice(id_);
    tap_.store(nullptr, std::memory_order_release);
    SDL_UnlockAudioDevice(id_);
    tapStorage_.reset();
}

}  // namespace sw
