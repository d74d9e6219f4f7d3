// The match: runs play from start-up to the end of every level. It waits for
// consent start-up, loads the current level, shows the level preview, hands the
// player a fresh weapon for every attempt, launches it, judges each hit and
// miss the weapon reports, awards the kill-combo score, decides win or loss,
// shows the results and moves on to the next level, the menu or an offer.
//
// Everyone reads the phase of play from GameController::CurrentState and
// reaches the controller through GameController::Instance().
//
// Controls: in Prepare, a touch outside the UI launches when it is released
// (so steering starts with the next press); RestartLevel, BackToMenu,
// ConfirmResults, PlayState and NextLevel are public operations for the UI's
// buttons. A restart or a return to the menu cancels the pending start of the
// next attempt, so it can never begin early during the next preview.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/text.h"
#include "game/flight/target_contract.h"
#include "game/shared/game_state.h"
#include "game/shared/match.h"

namespace game {

class CameraHandler;
class FlyingObject;
class GameLevel;
class LevelAsset;

class GameController : public sw::Component, public IMatch {
public:
    static sw::Ref<GameController> INSTANCE;
    static GameController* Instance() { return INSTANCE.Get(); }
    // The phase of play; written first thing by every state change.
    static inline GameState& CurrentState = MatchPhase::Current;

    // Raised for every kill (true, with the kills of this throw so far) and
    // every miss (false, 0) once the counts are updated: the crowd listens.
    sw::Event<bool, int> ThrowOutcome;
    sw::Event<bool, int>& ThrowOutcomeEvent() override { return ThrowOutcome; }

    // Kill-combo score entries: name and points for a combo of n kills.
    static const char* ComboName(int killCombo);
    static constexpr float kPreviewSeconds = 4.0f;
    // A restart's camera move to behind the player, instead of the preview.
    static constexpr float kReplayPreviewSeconds = 0.3f;
    static constexpr float kHostageHintSeconds = 4.0f;
    static int ComboPoints(int killCombo);

    // ---- operations ----
    void ChangeState(GameState state);
    void PlayState();
    void NextLevel();
    void RestartLevel() override;
    void BackToMenu();
    void ConfirmResults();
    // The campaign-complete panel with the whole campaign's stars; false when the scene has none.
    bool ShowCampaignComplete();
    // The campaign-complete panel's button: the campaign starts over.
    void StartOverAfterCampaign();
    void MenuOrSkip();
    void Prepare();
    void Launch();
    void LevelInit(GameLevel* level);
    void SelfKill() override;
    void DisableIndicator(TargetCharacterBase* t) override;
    void DisablePlayArea() override;
    bool IsCurrentFlyingObjectControllable() const override;
    void EnableTutorial() override;
    void ProceedFromTutorial();
    void ActivatePlayButton();
    void ActivateNextButton();
    void FocusCharacter();
    void InitializeObject();
    // Subscribed to the weapon's Collided event.
    void EvaluateOutcome(bool success);
    bool CheckIfCompletedOrFailedLevel();

    // ---- read-outs ----
    int TargetsRemaining() const override { return _targetsRemaining; }
    int Attempts() const { return _attempts; }
    int KillCombo() const { return _killCombo; }
    int CachedLevelIndex() const { return _cachedLevelIndex; }
    bool TutorialEnabled() const override { return _tutorialEnabled; }
    bool DragLine() const override { return _enableDragLineGraphics; }
    void SetDragLine(bool v) { _enableDragLineGraphics = v; }
    GameLevel* CurrentLevel() const;
    FlyingObject* CurrentFlyingObject() const override;
    CameraHandler* CamHandler() const;
    const std::vector<sw::Ref<TargetCharacterBase>>& Targets() const { return _targets; }
    const std::vector<sw::Ref<sw::GameObject>>& UiObjects() const { return _uiObjects; }

    // ---- authored ----
    // Copied at start-up into the camera director: a tap completes a running camera move.
    bool SkippableLevelPreview = false;

    // UI objects by role, for scenes built in code.
    enum class Ui {
        Score,
        Title,
        MenuPlayButton,
        MenuNextButton,
        LevelPreview,
        Prepare,
        PrepareDrag,
        Flying,
        Results,
        FadeIn,
        CancelAndRestart,
        Coins,
        Tutorial,
        CampaignComplete
    };
    void SetUiObject(Ui role, sw::GameObject* go);
    sw::GameObject* UiObject(Ui role) const;
    void SetTargetIndicatorController(sw::Component* c) { _targetIndicatorController = c; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void DelayedStart();
    void OnLevelSceneCreated(sw::GameObject* levelObject);
    void RunLevelPreview();
    void NewFlyingObject();
    void CheckComboKill();
    // After the results: the next level, then an offer, the menu or play.
    void LeadOn();
    void MaybeShowHostageHint();
    void HideHostageHint();
    void ShowResults(bool win);
    void ShowUi(sw::GameObject* go) const;
    void SetMenuNextLabel(const char* text);
    void ShowMenuLevelName();
    void FadeGraphic(sw::GameObject* go, float alpha, float duration) const;
    const LevelAsset* CurrentLevelAsset() const;
    void LaunchControl();
    std::string CountsMessage() const;

    bool _startInPlayMode = true;
    int _levelsToSkipMenu = 1;
    std::vector<int> _levelsToShowDragInfo;
    std::vector<std::string> _audienceCheers;  // clip names
    std::string _audienceBoo;
    std::string _winStinger;
    std::string _launchSFX;
    std::string _launchVoice;
    // Authored as {"path": "...", "component": "TargetIndicatorController"}; any ITargetIndicators.
    sw::Ref<sw::Component> _targetIndicatorController;
    sw::Ref<sw::GameObject> _scoreUIObject;
    sw::Ref<sw::GameObject> _titleUIObject;
    sw::Ref<sw::GameObject> UIMenuPlayButton;
    sw::Ref<sw::GameObject> UIMenuNextButton;
    sw::Ref<sw::GameObject> _levelPreviewUIObject;
    sw::Ref<sw::GameObject> _prepareUIObject;
    sw::Ref<sw::GameObject> _prepareUIObjectDrag;
    sw::Ref<sw::GameObject> _flyingUIObject;
    sw::Ref<sw::GameObject> _resultsUIObject;
    sw::Ref<sw::GameObject> _fadeInUIObject;
    sw::Ref<sw::GameObject> _cancelAndRestartRuntimeUIObject;
    sw::Ref<sw::GameObject> _coinsUIObject;
    sw::Ref<sw::GameObject> _tutorialUIObject;
    // The menu's next button caption ("NEXT", or "RETRY" after a loss) and the
    // line naming the level PLAY starts ("Training Pit 3/5").
    sw::Ref<sw::Text> _menuNextLabel;
    sw::Ref<sw::Text> _menuLevelLabel;
    // Shown when the campaign's last level is won, with the stars of the whole campaign.
    sw::Ref<sw::GameObject> _campaignCompleteUIObject;
    sw::Ref<sw::Text> _campaignStarsLabel;
    // Shown for a few seconds at the first aim of the first level with a hostage.
    sw::Ref<sw::GameObject> _hostageHintUIObject;

    // ---- run time ----
    mutable sw::Ref<CameraHandler> _cameraHandler;
    std::vector<sw::Ref<sw::GameObject>> _uiObjects;
    sw::Ref<GameLevel> _currentLevel;
    std::vector<sw::Ref<TargetCharacterBase>> _targets;
    int _targetsRemaining = 0;
    int _attempts = 0;
    int _killCombo = 0;
    int _cachedLevelIndex = 0;
    sw::Ref<FlyingObject> _flyingObject;
    sw::Ref<sw::Transform> _weaponOffset;
    sw::Ref<sw::Transform> _cameraOffset;
    sw::Ref<sw::Transform> _behindPlayerCharacter;
    sw::Ref<sw::Transform> _levelPreviewStart;
    sw::Ref<sw::GameObject> _playArea;
    bool _tutorialEnabled = false;
    bool _lastResultWon = false;
    bool _hostageHintChecked = false;
    // The level whose preview ran last: starting it again skips the preview.
    const LevelAsset* _previewedLevel = nullptr;
    bool _enableDragLineGraphics = true;
    // The launch control: a press that began in Prepare, released there.
    int _prepareEnteredFrame = -1;
    bool _launchArmed = false;
};

}  // namespace game
