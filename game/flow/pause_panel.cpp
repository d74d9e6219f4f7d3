#include "game/flow/pause_panel.h"

#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "game/flow/game_controller.h"
#include "game/ui/audio_manager.h"
#include "game/ui/dialogs.h"

namespace game {

void PausePanel::Reflect(sw::Reflector& r) {
    r("_panel", _panel);
}

void PausePanel::Awake() {
    if (sw::GameObject* panel = _panel.Get()) panel->SetActive(false);
}

void PausePanel::OnDestroy() {
    if (_paused) Resume();
}

bool PausePanel::InPlay() {
    switch (GameController::CurrentState) {
        case GameState::LevelPreview:
        case GameState::InitializeObject:
        case GameState::Prepare:
        case GameState::Flying:
            return GameController::Instance() != nullptr;
        default:
            return false;
    }
}

void PausePanel::Pause() {
    if (_paused || !InPlay()) return;
    _paused = true;
    ++MatchPhase::pausedCount;
    _pausedFrame = sw::Time.frameCount;
    // Slow motion may be on: the clock goes back to exactly what it was.
    _timeScale = sw::Time.timeScale;
    _fixedDeltaTime = sw::Time.fixedDeltaTime;
    sw::Time.timeScale = 0.0f;
    if (sw::GameObject* panel = _panel.Get()) panel->SetActive(true);
    // The switches show the stored settings, which the menu's may have changed.
    if (sw::GameObject* panel = _panel.Get())
        for (UIAudioToggle* toggle : panel->GetComponentsInChildren<UIAudioToggle>()) toggle->ShowStored();
    sw::Log::Debug("Game paused");
}

void PausePanel::Resume() {
    if (!_paused) return;
    _paused = false;
    --MatchPhase::pausedCount;
    sw::Time.timeScale = _timeScale;
    sw::Time.fixedDeltaTime = _fixedDeltaTime;
    if (sw::GameObject* panel = _panel.Get()) panel->SetActive(false);
    // The menu's switches show what the panel's may have changed.
    for (UIAudioToggle* toggle : world().FindObjectsOfType<UIAudioToggle>(true)) toggle->ShowStored();
    sw::Log::Debug("Game resumed");
}

void PausePanel::RestartFromPause() {
    Resume();
    if (GameController* gc = GameController::Instance()) gc->RestartLevel();
}

void PausePanel::MenuFromPause() {
    Resume();
    if (GameController* gc = GameController::Instance()) gc->BackToMenu();
}

void PausePanel::Update() {
    if (!sw::Input::GetKeyDown(sw::Key::Escape)) return;
    if (_paused) {
        // The key press that opened the panel is not also the one that closes it.
        if (sw::Time.frameCount != _pausedFrame) Resume();
        return;
    }
    const DialogManager* dialogs = DialogManager::Instance();
    if (dialogs && !dialogs->OpenDialogs().empty()) return;
    Pause();
}

void PausePanel::OnApplicationPause(bool paused) {
    // Leaving the game pauses it; coming back finds the panel waiting.
    if (paused) Pause();
}

}  // namespace game
