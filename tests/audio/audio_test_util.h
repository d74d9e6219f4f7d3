// Helpers for the audio tests: a headless world with the audio system that
// records its own mix, test tones, and a tone-amplitude probe.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio.h"
#include "tests/support/test_world.h"

namespace sw::testing {

inline std::unique_ptr<AudioClip> SineClip(const std::string& name, float hz, float seconds, float amp) {
    const int n = static_cast<int>(seconds * kAudioSampleRate);
    std::vector<float> pcm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pcm[static_cast<size_t>(i)] =
            amp * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / kAudioSampleRate);
    return std::make_unique<AudioClip>(name, 1, std::move(pcm));
}

// Deterministic white noise, uniform in [-amp, amp].
inline std::unique_ptr<AudioClip> NoiseClip(const std::string& name, float seconds, float amp) {
    const int n = static_cast<int>(seconds * kAudioSampleRate);
    std::vector<float> pcm(static_cast<size_t>(n));
    uint32_t s = 12345;
    for (float& x : pcm) {
        s = s * 1664525u + 1013904223u;
        x = amp * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return std::make_unique<AudioClip>(name, 1, std::move(pcm));
}

// Amplitude of the `hz` component of channel `ch` of a stereo mix over [t0, t0 + len) seconds (Hann window).
inline double ToneAmplitude(const std::vector<float>& stereo, double hz, double t0, double len, int ch = 0) {
    const size_t a = static_cast<size_t>(t0 * kAudioSampleRate), n = static_cast<size_t>(len * kAudioSampleRate);
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double x = stereo[2 * (a + i) + static_cast<size_t>(ch)] * w;
        const double ph = 2 * std::numbers::pi * hz * static_cast<double>(i) / kAudioSampleRate;
        re += x * std::cos(ph);
        im -= x * std::sin(ph);
        wsum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

// One channel of a stereo mix between two times.
inline std::vector<float> Channel(const std::vector<float>& stereo, int ch, double t0, double t1) {
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(t0 * kAudioSampleRate); i < static_cast<size_t>(t1 * kAudioSampleRate); ++i)
        out.push_back(stereo[2 * i + static_cast<size_t>(ch)]);
    return out;
}

inline std::string TempPath(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("sw_audio_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline std::string ContentPath(const std::string& file) {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    return std::string(dir ? dir : "content") + "/" + file;
}

// A headless world with an audio system whose whole mix is kept in `mix`.
class AudioWorld : public TestWorld {
protected:
    AudioWorld() {
        audio = world().AddSystem<AudioSystem>();
        mix.reserve(2 * kAudioSampleRate * 12);
        audio->SetCaptureBuffer(&mix);
    }
    AudioSource* Source(const std::string& name, AudioGroup group = AudioGroup::SFX) {
        auto* s = Create(name)->AddComponent<AudioSource>();
        s->set_output(group);
        return s;
    }
    AudioSystem* audio = nullptr;
    std::vector<float> mix;
};

}  // namespace sw::testing
