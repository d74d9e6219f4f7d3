#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace sw {

namespace {
// A browser page without shared memory has one thread: the sounds are then made
// on it, one per frame after the first (InstallReady), instead of on workers.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif
}  // namespace

// The synthesis of a library loaded in the background. Workers take sounds
// longest first and leave each result, as 16-bit PCM, in `done`; the main
// thread moves them into the clips (InstallReady), so a clip is never written
// while read.
struct SoundLibrary::Loader {
    synth::SoundFileSpec desc;
    std::vector<size_t> order;
    std::atomic<size_t> next{0};
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::vector<std::pair<size_t, std::vector<int16_t>>> done;  // guarded by mutex
    size_t installed = 0;
    std::vector<std::thread> threads;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    void Work() {
        while (WorkOne()) {
        }
    }
    // Renders the next sound; false when none is left.
    bool WorkOne() {
        size_t k = 0;
        if (cancel.load(std::memory_order_relaxed) || (k = next.fetch_add(1)) >= order.size()) return false;
        const std::vector<float> samples = synth::RenderSound(desc, desc.sounds[order[k]]);
        std::vector<int16_t> pcm(samples.size());
        ToPcm16(samples, pcm);
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace_back(order[k], std::move(pcm));
        return true;
    }
    void Join() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
    ~Loader() {
        cancel = true;
        Join();
    }
};

SoundLibrary::SoundLibrary() = default;
SoundLibrary::~SoundLibrary() = default;
SoundLibrary::SoundLibrary(SoundLibrary&&) noexcept = default;
SoundLibrary& SoundLibrary::operator=(SoundLibrary&&) noexcept = default;

const AudioClip* SoundLibrary::Find(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name() == name) return c.get();
    return nullptr;
}

int SoundLibrary::InstallReady() {
    if (!loader_) return 0;
    if (!kWorkerThreads) loader_->WorkOne();
    std::vector<std::pair<size_t, std::vector<int16_t>>> finished;
    {
        const std::lock_guard<std::mutex> lock(loader_->mutex);
        finished.swap(loader_->done);
    }
    for (auto& [index, pcm] : finished) clips_[index]->Fill(std::move(pcm));
    loader_->installed += finished.size();
    if (loader_->installed == clips_.size()) {
        readySeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - loader_->started).count();
        loader_->Join();
        loader_.reset();
        // The renders' scratch was freed on the workers' own heaps, which keep
        // the pages; hand them back rather than carry them all run.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
    return static_cast<int>(finished.size());
}

void SoundLibrary::WaitUntilLoaded() {
    if (!loader_) return;
    if (!kWorkerThreads) loader_->Work();
    loader_->Join();
    InstallReady();
}

SoundLibrary ParseSoundLibrary(std::string_view jsonText, std::string_view fileLabel, std::string_view only,
                               SoundLoading loading) {
    SoundLibrary lib;
    auto loader = std::make_unique<SoundLibrary::Loader>();
    synth::SoundFileSpec& desc = loader->desc;
    synth::ParseSoundFile(jsonText, fileLabel, only, desc, lib.errors_);
    lib.mixerVolumesDb_ = desc.mixerVolumesDb;
    for (const std::string& e : lib.errors_) Log::Error(e);
    if (desc.sounds.empty()) {
        lib.readySeconds_ = 0.0;
        return lib;
    }

    // Every clip exists from the start, named and sized, so content can refer
    // to it while its samples are still being made.
    for (const synth::RecipeSpec& r : desc.sounds)
        lib.clips_.push_back(std::make_unique<AudioClip>(r.name, r.channels, synth::RenderedFrames(r)));

    // Sounds are independent and each is a pure function of its recipe, so they
    // render in parallel without changing a sample. Longest first: the long
    // loops set how soon the library is ready.
    std::vector<size_t>& order = loader->order;
    order.resize(desc.sounds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return desc.sounds[a].duration * static_cast<float>(desc.sounds[a].channels) >
               desc.sounds[b].duration * static_cast<float>(desc.sounds[b].channels);
    });
    const size_t workers =
        std::min<size_t>(desc.sounds.size(), static_cast<size_t>(std::min(8, synth::UsableCores())));
    SoundLibrary::Loader* l = loader.get();
    lib.loader_ = std::move(loader);
    if (loading == SoundLoading::InBackground) {
        if (!kWorkerThreads) return lib;
        for (size_t w = 0; w < workers; ++w)
            l->threads.emplace_back([l] {
                // Behind the game's own threads: the first frames matter more. The
                // threads a render starts inherit it.
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
                l->Work();
            });
        return lib;
    }
    if (kWorkerThreads)
        for (size_t w = 1; w < workers; ++w) l->threads.emplace_back([l] { l->Work(); });
    l->Work();
    lib.WaitUntilLoaded();
    return lib;
}

SoundLibrary LoadSoundLibrary(const std::string& path, SoundLoading loading) {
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
    return ParseSoundLibrary(ss.str(), path, {}, loading);
}

std::vector<std::string> ListSoundNames(std::string_view jsonText) { return synth::SoundNames(jsonText); }

}  // namespace sw
