#include "game/shared/progress_checkpoint.h"

#include <array>

#include "game/shared/player_prefs.h"

namespace game {
namespace {
int g_depth = 0;
bool g_requested = false;
sw::PrefStore* g_store = nullptr;  // the store the outermost scope opened its transaction on
int g_runs = 0;
std::array<void (*)(), static_cast<int>(ProgressCheckpoint::Saver::Count)> g_savers{};
}  // namespace

void ProgressCheckpoint::SetSaver(Saver which, void (*save)()) { g_savers[static_cast<int>(which)] = save; }

ProgressCheckpoint::Scope::Scope() {
    if (g_depth++ == 0) {
        g_store = &PlayerPrefs::Store();
        g_store->BeginBatch();
    }
}

ProgressCheckpoint::Scope::~Scope() {
    if (--g_depth > 0) return;
    if (g_requested) {
        g_requested = false;
        Run();
    }
    g_store->CommitBatch();
    g_store = nullptr;
}

void ProgressCheckpoint::Request() {
    if (g_depth > 0)
        g_requested = true;
    else
        Run();
}

void ProgressCheckpoint::Run() {
    ++g_runs;
    sw::PrefBatch batch(PlayerPrefs::Store());
    for (void (*save)() : g_savers)
        if (save) save();
}

int ProgressCheckpoint::RunCount() { return g_runs; }

}  // namespace game
