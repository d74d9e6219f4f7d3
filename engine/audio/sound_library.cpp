#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#ifdef __EMSCRIPTEN__
#include "engine/audio/synth_worker.h"
#endif

namespace sw {

namespace {
// A browser page without shared memory has one thread: the sounds are then made
// on it, between frames (InstallReady), instead of on workers.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif
}  // namespace

// The synthesis of a library loaded in the background. Workers (or the main
// thread between frames, where there are none) take sounds in `order` and
// leave each result, as 16-bit PCM, in `done`; the main thread moves them into
// the clips (InstallReady), so a clip is never written while read.
struct SoundLibrary::Loader {
    synth::SoundFileSpec desc;
    std::vector<size_t> order;
    std::atomic<size_t> next{0};
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::vector<std::pair<size_t, std::vector<int16_t>>> done;  // guarded by mutex
    size_t installed = 0;
    std::vector<std::thread> threads;
    bool onMainThread = false;
    int pageWorker = 0;  // the browser page's synthesis worker makes the sounds (its handle)
    std::vector<bool> made;  // by sound index: its samples are in `done` or installed (page worker)
    int fromPageWorker = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Whatever the page worker has not made yet is made here, between frames.
    void TakeOverFromPageWorker() {
#ifdef __EMSCRIPTEN__
        if (pageWorker) synth_worker::Stop(pageWorker);
#endif
        pageWorker = 0;
        std::vector<size_t> rest;
        for (size_t k : order)
            if (!made[k]) rest.push_back(k);
        order = std::move(rest);
        next = 0;
        onMainThread = true;
    }

    // Makes the next sound in the order; false when none is left.
    bool RenderNext() {
        const size_t k = next.fetch_add(1);
        if (k >= order.size()) return false;
        const std::vector<float> samples = synth::RenderSound(desc, desc.sounds[order[k]]);
        std::vector<int16_t> pcm(samples.size());
        ToPcm16(samples, pcm);
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace_back(order[k], std::move(pcm));
        return true;
    }
    void Work() {
        while (!cancel.load(std::memory_order_relaxed) && RenderNext()) {
        }
    }
    void Join() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
    ~Loader() {
        cancel = true;
        Join();
#ifdef __EMSCRIPTEN__
        if (pageWorker) synth_worker::Stop(pageWorker);
#endif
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

int SoundLibrary::InstallReady(double budgetSeconds) {
    if (!loader_) return 0;
    if (loader_->onMainThread) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(budgetSeconds));
        while (loader_->RenderNext() && Clock::now() < until) {
        }
    }
    std::vector<std::pair<size_t, std::vector<int16_t>>> finished;
    {
        const std::lock_guard<std::mutex> lock(loader_->mutex);
        finished.swap(loader_->done);
    }
    for (auto& [index, pcm] : finished) clips_[index]->Fill(std::move(pcm));
    loader_->installed += finished.size();
    if (loader_->installed == clips_.size()) {
        fromPageWorker_ = loader_->fromPageWorker;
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
    if (loader_->pageWorker) {
        // The worker's answers come between frames, and this call is one frame.
        InstallReady(0.0);
        if (!loader_) return;
        loader_->TakeOverFromPageWorker();
    }
    if (loader_->onMainThread) loader_->Work();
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

    if (loading == SoundLoading::LengthsOnly) return lib;

    // Sounds are independent and each is a pure function of its recipe, so they
    // render in any order and in parallel without changing a sample.
    std::vector<size_t>& order = loader->order;
    order.resize(desc.sounds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto work = [&](size_t i) { return desc.sounds[i].duration * static_cast<float>(desc.sounds[i].channels); };
    if (loading == SoundLoading::Now) {
        // Longest first: the long loops set how soon the library is ready.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work(a) > work(b); });
    } else {
        // A one-shot played before its samples are in is not heard, while a loop told to
        // play starts when they arrive: one-shots first, each group shortest first, so
        // what the first seconds need comes soonest.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const bool la = desc.sounds[a].loop, lb = desc.sounds[b].loop;
            return la != lb ? lb : work(a) < work(b);
        });
    }
    SoundLibrary::Loader* l = loader.get();
    lib.loader_ = std::move(loader);
    const size_t workers =
        std::min<size_t>(desc.sounds.size(), static_cast<size_t>(std::min(8, synth::UsableCores())));
    if (loading == SoundLoading::OnMainThread || (!kWorkerThreads && loading == SoundLoading::InBackground)) {
#ifdef __EMSCRIPTEN__
        // A page without threads has a worker of its own for the sounds: a long one made
        // between frames would hold a frame back for all of its time.
        if (loading == SoundLoading::InBackground) {
            l->made.assign(desc.sounds.size(), false);
            synth_worker::Delivery delivery;
            delivery.sound = [l](size_t index, std::vector<int16_t> pcm) {
                if (index >= l->made.size() || l->made[index]) return;
                l->made[index] = true;
                ++l->fromPageWorker;
                const std::lock_guard<std::mutex> lock(l->mutex);
                l->done.emplace_back(index, std::move(pcm));
            };
            delivery.failed = [l] { l->TakeOverFromPageWorker(); };
            l->pageWorker = synth_worker::Start(jsonText, fileLabel, only, l->order, std::move(delivery));
            if (l->pageWorker) return lib;
        }
#endif
        l->onMainThread = true;
        return lib;
    }
    if (loading == SoundLoading::InBackground) {
        try {
            for (size_t w = 0; w < workers; ++w)
                l->threads.emplace_back([l] {
                    // Behind the game's own threads: the first frames matter more. The
                    // threads a render starts inherit it.
                    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
                    l->Work();
                });
        } catch (const std::system_error&) {
            // No threads here (or none left): whoever started keeps working, the main
            // thread does the rest between frames.
            if (l->threads.empty()) l->onMainThread = true;
        }
        return lib;
    }
    try {
        for (size_t w = 1; kWorkerThreads && w < workers; ++w) l->threads.emplace_back([l] { l->Work(); });
    } catch (const std::system_error&) {
    }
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
