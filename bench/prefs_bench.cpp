// Cost of preference writes and reads. Each SQLite write outside a batch is
// its own committed transaction; a batch of 100 shows what grouping saves.
// The store lives in a scratch folder under $TMPDIR (or /tmp): point TMPDIR
// at the disk you want to measure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace {

// Times integer writes and reads on a SQLite-backed store, and writes on an in-memory one for
// comparison. Each SQLite benchmark makes its own scratch directory, opens a store inside it and
// returns early if that gives null. The folder is declared before the store, so the store is
// destroyed first and the directory is removed only afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sw-prefs-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the buffer must be writable and holds the real
        // directory name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error_code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::unique_ptr<sw::PrefStore> OpenStore(const ScratchFolder& folder, benchmark::State& state) {
    std::string error;
    auto store = sw::OpenDataFolderStore(folder.path(), &error);
    // SkipWithError does not leave the benchmark function, so callers must still test the returned
    // pointer.
    if (!store) state.SkipWithError(error.c_str());
    return store;
}

void BM_SqliteSetInt(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    ScratchFolder folder;
    auto store = OpenStore(folder, state);
    if (!store) return;
    int value = 0;
    for (auto _ : state) store->SetInt("playerCoins", ++value);
}
BENCHMARK(BM_SqliteSetInt)->Unit(benchmark::kMicrosecond);

void BM_SqliteSetIntBatchOf100(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    ScratchFolder folder;
    auto store = OpenStore(folder, state);
    if (!store) return;
    const std::string keys[4] = {"playerCoins", "playerExp", "playerLevel", "levelsCompleted"};
    int value = 0;
    for (auto _ : state) {
        // Scoped to one iteration, so ending the batch is timed along with its 100 writes.
        sw::PrefBatch batch(*store);
        for (int i = 0; i < 100; ++i) store->SetInt(keys[i % 4], ++value);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SqliteSetIntBatchOf100)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetInt(benchmark::State& state) {
    sw::Log::SetQuiet(true);
    ScratchFolder folder;
    auto store = OpenStore(folder, state);
    if (!store) return;
    store->SetInt("IsSFXEnabled", 1);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("IsSFXEnabled", 1));
}
BENCHMARK(BM_SqliteGetInt);

void BM_MemorySetInt(benchmark::State& state) {
    sw::MemoryPrefStore store;
    int value = 0;
    for (auto _ : state) store.SetInt("playerCoins", ++value);
}
BENCHMARK(BM_MemorySetInt);

}  // namespace
