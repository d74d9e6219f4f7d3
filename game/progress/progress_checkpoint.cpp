/*
 * Counts nested scopes in file-level state, so that one store transaction and at most one
 * requested checkpoint cover a whole operation, however many scopes and requests it contains. The
 * state has no locking, so scopes and requests belong on one thread.
 */
#include "game/progress/progress_checkpoint.h"

#include "game/equipment/equipment_manager.h"
#include "game/equipment/upgrade_manager.h"
#include "game/progress/level_manager.h"
#include "game/progress/player_character.h"
#include "game/shared/player_prefs.h"

namespace game {
namespace {
int g_depth = 0;
bool g_requested = false;
sw::PrefStore* g_store = nullptr;  // the store the outermost scope opened its transaction on
int g_runs = 0;
}  // namespace

ProgressCheckpoint::Scope::Scope() {
    if (g_depth++ == 0) {
        g_store = &PlayerPrefs::Store();
        g_store->BeginBatch();
    }
}

ProgressCheckpoint::Scope::~Scope() {
    if (--g_depth > 0) return;
    // Runs before the commit so the managers' saves join the operation's own writes. The commit
    // uses the remembered store, which keeps it paired with the BeginBatch of the outermost scope.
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
    if (LevelManager* levels = LevelManager::Instance()) levels->Save();
    if (PlayerCharacter* profile = PlayerCharacter::INSTANCE()) profile->Save();
    if (EquipmentManager* equipment = EquipmentManager::Instance()) equipment->Save();
    if (UpgradeManager* upgrade = UpgradeManager::Instance()) upgrade->Save();
}

int ProgressCheckpoint::RunCount() { return g_runs; }

}  // namespace game
