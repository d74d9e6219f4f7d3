#include "game/shared/player_prefs.h"

#include "engine/core/log.h"

namespace game {
namespace {
sw::PrefStore* g_store = nullptr;
// Never cleared, so the warning appears once per process.
bool g_warned = false;

sw::PrefStore& Fallback() {
    static sw::MemoryPrefStore store;
    return store;
}
}  // namespace

void PlayerPrefs::SetStore(sw::PrefStore* store) {
    g_store = store;
}

sw::PrefStore& PlayerPrefs::Store() {
    if (g_store) return *g_store;
    if (!g_warned) {
        g_warned = true;
        sw::Log::Warning(
            "PlayerPrefs: no preference store is set; progress is kept in memory for this run only");
    }
    return Fallback();
}

int PlayerPrefs::GetIntInRange(std::string_view key, int defaultValue, int min, int max) {
    const int stored = GetInt(key, defaultValue);
    if (stored >= min && stored <= max) return stored;
    const int used = stored < min ? min : max;
    sw::Log::Error("PlayerPrefs: \"" + std::string(key) + "\" holds " + std::to_string(stored) +
                   ", outside " + std::to_string(min) + ".." + std::to_string(max) + "; using " +
                   std::to_string(used));
    return used;
}

}  // namespace game
