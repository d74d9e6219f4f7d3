// Google Benchmark timings of the audio hot paths: one device callback's worth
// of mixing (512 frames) with many voices and the slow-motion filters on, and
// synthesising the whole sound library at load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace {

// Times the audio mixer under load and the building of the sound library. Tone makes one quiet
// mono sine clip that all sources of a mixing run share, so the number of voices changes the load
// but not the sample data. Sources, pitches and filters are set up outside the timed loop, while
// the library benchmark loads everything anew in each iteration.
std::unique_ptr<sw::AudioClip> Tone(float hz, float seconds) {
    std::vector<float> pcm(static_cast<size_t>(seconds * sw::kAudioSampleRate));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = 0.05f * std::sin(6.2831853f * hz * static_cast<float>(i) / sw::kAudioSampleRate);
    return std::make_unique<sw::AudioClip>("tone", 1, std::move(pcm));
}

void BM_Mix512Frames(benchmark::State& state) {
    sw::World world;
    auto* audio = world.AddSystem<sw::AudioSystem>();
    auto clip = Tone(330.0f, 30.0f);
    const int voices = static_cast<int>(state.range(0));
    const bool filtered = state.range(1) != 0;
    for (int i = 0; i < voices; ++i) {
        auto* src = world.CreateGameObject("s")->AddComponent<sw::AudioSource>();
        // Spreads the voices evenly over the groups with values 1, 2 and 3: voice 0 gets 1, voice
        // 2 gets 3, voice 3 gets 1 again.
        src->set_output(static_cast<sw::AudioGroup>(1 + i % 3));
        src->set_clip(clip.get());
        src->set_loop(true);
        src->set_pitch(0.8f + 0.01f * static_cast<float>(i));  // resampled, the general case
        src->Play();
    }
    if (filtered) {
        audio->mixer().SetFloat("MusicCutoff", 2000.0f);
        audio->mixer().SetFloat("AmbienceCutoff", 4000.0f);
    }
    // Eight blocks are mixed untimed, so work done only at the start stays out of the result.
    audio->MixNow(4096);
    for (auto _ : state) audio->MixNow(512);
    state.SetItemsProcessed(state.iterations() * 512);
    // Seconds of audio mixed per second of measured time: 50 means fifty times faster than real
    // time.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * 512 / sw::kAudioSampleRate,
                                                      benchmark::Counter::kIsRate);
}
// The pairs are voices and filter flag; the two runs with 32 voices differ only in the filters.
BENCHMARK(BM_Mix512Frames)->Args({8, 0})->Args({32, 0})->Args({32, 1})->Args({128, 1});

void BM_SynthesiseContentLibrary(benchmark::State& state) {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    const std::string path = std::string(dir ? dir : "content") + "/sounds.json";
    for (auto _ : state) {
        sw::SoundLibrary lib = sw::LoadSoundLibrary(path);
        benchmark::DoNotOptimize(lib.clips().size());
    }
}
BENCHMARK(BM_SynthesiseContentLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
