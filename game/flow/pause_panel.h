// The pause panel: the back key (Escape on a desktop) during a level, or the
// window losing focus, stops the game's clock and shows the panel with resume,
// restart, menu and the sound switches. The back key again, or RESUME, goes on
// where the level stopped. The back key is left to the dialogs while one is
// open, and outside a level (menu, results) it does nothing here.
//
// It sits on an always-active object; `_panel` is the panel it shows.
#pragma once

#include "engine/core/core.h"
#include "game/shared/match.h"

namespace game {

class PausePanel : public sw::Component {
public:
    sw::Ref<sw::GameObject> _panel;

    void Pause();
    void Resume();
    void RestartFromPause();
    void MenuFromPause();
    bool IsPaused() const { return _paused; }
    // While the game is paused the level takes no pointer input: presses go
    // to the panel alone.
    static bool GamePaused() { return MatchPhase::Paused(); }
    // Whether a level is being played (what a pause can interrupt).
    static bool InPlay();

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    bool _paused = false;
    int _pausedFrame = -1;
    float _timeScale = 1.0f;
    float _fixedDeltaTime = 0.02f;
};

}  // namespace game
