// The browser page's synthesis worker: the game's synthesiser compiled on its
// own and run in a Web Worker (web/site/synth_worker.js), so a page without
// shared memory makes its sounds off the thread that draws the frames. A long
// sound (the arena music, the crowd's ambience) takes a third of a second or
// more on a desktop: made between frames it would freeze the game that long.
//
// The worker parses the same sound file with the same filter as the game, so
// a sound's index is the same on both sides, and hands back 16-bit PCM, the
// bits the page would have made itself.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace {
sw::synth::SoundFileSpec g_file;
}  // namespace

extern "C" {

// Reads the sound file; the number of sounds (its errors are printed, as the game reports them).
EMSCRIPTEN_KEEPALIVE int sw_synth_load(const char* json, const char* label, const char* only) {
    g_file = sw::synth::SoundFileSpec();
    std::vector<std::string> errors;
    sw::synth::ParseSoundFile(json, label, only, g_file, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "synthesis worker: %s\n", e.c_str());
    return static_cast<int>(g_file.sounds.size());
}

// Makes sound `index` as 16-bit PCM in a buffer the caller frees; its sample count (-1: no such sound).
EMSCRIPTEN_KEEPALIVE int sw_synth_render(int index, int16_t** out) {
    *out = nullptr;
    if (index < 0 || index >= static_cast<int>(g_file.sounds.size())) return -1;
    const std::vector<float> samples = sw::synth::RenderSound(g_file, g_file.sounds[static_cast<size_t>(index)]);
    auto* pcm = static_cast<int16_t*>(std::malloc(std::max<size_t>(1, samples.size()) * sizeof(int16_t)));
    if (!pcm) return -1;
    sw::ToPcm16(samples, std::span<int16_t>(pcm, samples.size()));
    *out = pcm;
    return static_cast<int>(samples.size());
}

}  // extern "C"

int main() { return 0; }
