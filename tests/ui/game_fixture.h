// The UI world plus the game's preference store seam and component registry.
#pragma once

#include "engine/prefs/prefs.h"
#include "game/shared/player_prefs.h"
#include "game/ui/ui_types.h"
#include "tests/ui/ui_fixture.h"

namespace game::testing {

class UiGameWorld : public sw::testing::UiWorld {
protected:
    UiGameWorld() {
        RegisterUiTypes();
        PlayerPrefs::SetStore(&store);
    }
    ~UiGameWorld() override { PlayerPrefs::SetStore(nullptr); }

    // Steps frames until `seconds` of real time have passed (at 1/60 s a frame).
    void StepReal(double seconds) { Step(static_cast<int>(seconds * 60.0 + 0.5)); }

    sw::MemoryPrefStore store;
};

}  // namespace game::testing
