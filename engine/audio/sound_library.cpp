#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <malloc.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace sw {

const AudioClip* SoundLibrary::Find(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name() == name) return c.get();
    return nullptr;
}

SoundLibrary ParseSoundLibrary(std::string_view jsonText, std::string_view fileLabel, std::string_view only) {
    SoundLibrary lib;
    synth::SoundFileSpec desc;
    synth::ParseSoundFile(jsonText, fileLabel, only, desc, lib.errors_);
    lib.mixerVolumesDb_ = desc.mixerVolumesDb;

    // Sounds are independent and each is a pure function of its recipe, so they
    // render in parallel without changing a sample.
    std::vector<std::vector<float>> pcm(desc.sounds.size());
    const size_t workers =
        std::min<size_t>(desc.sounds.size(), std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    // Longest first: the long loops set how soon the library is ready.
    std::vector<size_t> order(desc.sounds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return desc.sounds[a].duration * static_cast<float>(desc.sounds[a].channels) >
               desc.sounds[b].duration * static_cast<float>(desc.sounds[b].channels);
    });
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < order.size();)
            pcm[order[k]] = synth::RenderSound(desc, desc.sounds[order[k]]);
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();

    for (size_t i = 0; i < desc.sounds.size(); ++i)
        lib.clips_.push_back(
            std::make_unique<AudioClip>(desc.sounds[i].name, desc.sounds[i].channels, std::move(pcm[i])));
    for (const std::string& e : lib.errors_) Log::Error(e);
    // The renders' scratch buffers were freed on the worker threads' own heaps,
    // which keep the pages; hand them back rather than carry them all run.
    malloc_trim(0);
    return lib;
}

SoundLibrary LoadSoundLibrary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file is reported like any other content error.
        SoundLibrary missing;
        missing.errors_.push_back(path + ": cannot be opened");
        Log::Error(missing.errors_.back());
        return missing;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseSoundLibrary(ss.str(), path);
}

std::vector<std::string> ListSoundNames(std::string_view jsonText) { return synth::SoundNames(jsonText); }

}  // namespace sw
