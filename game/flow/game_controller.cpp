#include "game/flow/game_controller.h"

#include <algorithm>
#include <exception>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/stat_manager.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_level.h"
#include "game/flow/pause_panel.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/player_character.h"
#include "game/progress/score.h"
#include "game/progress/score_manager.h"
#include "game/services/vedizavized.h"
#include "game/shared/collaborators.h"
#include "game/shared/one_shot_sounds.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/shared/progress_checkpoint.h"

namespace game {

sw::Ref<GameController> GameController::INSTANCE;

namespace {

struct ComboEntry {
    const char* name;
    int points;
};
constexpr ComboEntry kCombos[] = {
    {"KILL", 50},       {"DOUBLE KILL", 60}, {"TRIPLE KILL", 70}, {"QUAD KILL", 80}, {"PENTA KILL", 90},
    {"HEXA KILL", 100}, {"SEPTA KILL", 110}, {"OCTA KILL", 120},   {"RAMPAGE", 150},
};

constexpr const char* kNextLabel = "NEXT";
constexpr const char* kRetryLabel = "RETRY";

// Analytics never interrupt the flow: any failure inside a report is swallowed.
template <class F>
void Guarded(F&& report) {
    try {
        report();
    } catch (...) {
    }
}

}  // namespace

const char* GameController::ComboName(int killCombo) {
    // Guards the index below, which would be -1 for a combo of 0. Long combos stay on the last
    // row: for 12 kills, min(12, 9) - 1 is 8, RAMPAGE.
    if (killCombo < 1) return "";
    return kCombos[std::min(killCombo, 9) - 1].name;
}

int GameController::ComboPoints(int killCombo) {
    if (killCombo < 1) return 0;
    return kCombos[std::min(killCombo, 9) - 1].points;
}

// ---------------------------------------------------------------- wiring

GameLevel* GameController::CurrentLevel() const {
    return _currentLevel.Get();
}
FlyingObject* GameController::CurrentFlyingObject() const {
    return _flyingObject.Get();
}

CameraHandler* GameController::CamHandler() const {
    // The handler is cached after the first successful lookup. The result is still null while
    // there is no main camera or it carries no CameraHandler, so callers must test it.
    if (CameraHandler* c = _cameraHandler.Get()) return c;
    // The camera may come alive after the controller; look again when needed.
    if (sw::Camera* cam = sw::Camera::main()) _cameraHandler = cam->GetComponent<CameraHandler>();
    return _cameraHandler.Get();
}

void GameController::SetUiObject(Ui role, sw::GameObject* go) {
    switch (role) {
        case Ui::Score:
            _scoreUIObject = go;
            break;
        case Ui::Title:
            _titleUIObject = go;
            break;
        case Ui::MenuPlayButton:
            UIMenuPlayButton = go;
            break;
        case Ui::MenuNextButton:
            UIMenuNextButton = go;
            break;
        case Ui::LevelPreview:
            _levelPreviewUIObject = go;
            break;
        case Ui::Prepare:
            _prepareUIObject = go;
            break;
        case Ui::PrepareDrag:
            _prepareUIObjectDrag = go;
            break;
        case Ui::Flying:
            _flyingUIObject = go;
            break;
        case Ui::Results:
            _resultsUIObject = go;
            break;
        case Ui::FadeIn:
            _fadeInUIObject = go;
            break;
        case Ui::CancelAndRestart:
            _cancelAndRestartRuntimeUIObject = go;
            break;
        case Ui::Coins:
            _coinsUIObject = go;
            break;
        case Ui::Tutorial:
            _tutorialUIObject = go;
            break;
        case Ui::CampaignComplete:
            _campaignCompleteUIObject = go;
            break;
    }
}

sw::GameObject* GameController::UiObject(Ui role) const {
    switch (role) {
        case Ui::Score:
            return _scoreUIObject.Get();
        case Ui::Title:
            return _titleUIObject.Get();
        case Ui::MenuPlayButton:
            return UIMenuPlayButton.Get();
        case Ui::MenuNextButton:
            return UIMenuNextButton.Get();
        case Ui::LevelPreview:
            return _levelPreviewUIObject.Get();
        case Ui::Prepare:
            return _prepareUIObject.Get();
        case Ui::PrepareDrag:
            return _prepareUIObjectDrag.Get();
        case Ui::Flying:
            return _flyingUIObject.Get();
        case Ui::Results:
            return _resultsUIObject.Get();
        case Ui::FadeIn:
            return _fadeInUIObject.Get();
        case Ui::CancelAndRestart:
            return _cancelAndRestartRuntimeUIObject.Get();
        case Ui::Coins:
            return _coinsUIObject.Get();
        case Ui::Tutorial:
            return _tutorialUIObject.Get();
        case Ui::CampaignComplete:
            return _campaignCompleteUIObject.Get();
    }
    return nullptr;
}

void GameController::Reflect(sw::Reflector& r) {
    r("_startInPlayMode", _startInPlayMode);
    r("SkippableLevelPreview", SkippableLevelPreview);
    r("_levelsToSkipMenu", _levelsToSkipMenu);
    r("_levelsToShowDragInfo", _levelsToShowDragInfo);
    r("_audienceCheers", _audienceCheers);
    r("_audienceBoo", _audienceBoo);
    r("_winStinger", _winStinger);
    r("_launchSFX", _launchSFX);
    r("_launchVoice", _launchVoice);
    r("_targetIndicatorController", _targetIndicatorController);
    r("_scoreUIObject", _scoreUIObject);
    r("_titleUIObject", _titleUIObject);
    r("UIMenuPlayButton", UIMenuPlayButton);
    r("UIMenuNextButton", UIMenuNextButton);
    r("_levelPreviewUIObject", _levelPreviewUIObject);
    r("_prepareUIObject", _prepareUIObject);
    r("_prepareUIObjectDrag", _prepareUIObjectDrag);
    r("_flyingUIObject", _flyingUIObject);
    r("_resultsUIObject", _resultsUIObject);
    r("_fadeInUIObject", _fadeInUIObject);
    r("_cancelAndRestartRuntimeUIObject", _cancelAndRestartRuntimeUIObject);
    r("_coinsUIObject", _coinsUIObject);
    r("_tutorialUIObject", _tutorialUIObject);
    r("_menuNextLabel", _menuNextLabel);
    r("_menuLevelLabel", _menuLevelLabel);
    r("_campaignCompleteUIObject", _campaignCompleteUIObject);
    r("_campaignStarsLabel", _campaignStarsLabel);
    r("_hostageHintUIObject", _hostageHintUIObject);
}

const LevelAsset* GameController::CurrentLevelAsset() const {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->GetCurrentLevelAsset() : nullptr;
}

void GameController::ShowUi(sw::GameObject* go) const {
    if (go) go->SetActive(true);
}

void GameController::SetMenuNextLabel(const char* text) {
    if (sw::Text* label = _menuNextLabel.Get()) label->text = text;
}

void GameController::ShowMenuLevelName() {
    sw::Text* label = _menuLevelLabel.Get();
    LevelManager* lm = LevelManager::Instance();
    if (label && lm) label->text = lm->PlaceName(lm->GetCurrentLevelAsset());
}

void GameController::FadeGraphic(sw::GameObject* go, float alpha, float duration) const {
    IColorGraphic* graphic = FindImplementation<IColorGraphic>(go);
    if (!graphic) return;
    // The interface is not a component, so its pointer cannot tell when the object dies. The
    // component behind it is held by a weak reference instead, and both tween callbacks test that
    // first: after destruction the getter returns clear and the setter does nothing.
    sw::Component* owner = dynamic_cast<sw::Component*>(graphic);
    sw::Ref<sw::Component> alive(owner);
    sw::Tweens::ToAlpha([graphic, alive] { return alive ? graphic->GetColor() : sw::Color::clear(); },
                        [graphic, alive](sw::Color c) {
                            if (alive) graphic->SetColor(c);
                        },
                        alpha, duration)
        .SetTarget(owner);
}

std::string GameController::CountsMessage() const {
    return "Number of targets remaining: " + std::to_string(_targetsRemaining) +
           ", attempts remaining: " + std::to_string(_attempts);
}

// ---------------------------------------------------------------- start-up

void GameController::Awake() {
    sw::Time.targetFrameRate = 60;
    sw::ClaimNewestInstance(INSTANCE, this, "GameController");
    Link<IMatch>::Set(this);
    ActivatePlayButton();
    CamHandler();
    ConsentStartup::OnInitialized().Subscribe(this, &GameController::DelayedStart);
    LevelManager::LevelSceneCreated.Subscribe(this, &GameController::OnLevelSceneCreated);
}

void GameController::OnDestroy() {
    ConsentStartup::OnInitialized().Unsubscribe(this, &GameController::DelayedStart);
    LevelManager::LevelSceneCreated.Unsubscribe(this, &GameController::OnLevelSceneCreated);
    if (FlyingObject* fo = _flyingObject.Get())
        fo->Collided.Unsubscribe(this, &GameController::EvaluateOutcome);
    if (INSTANCE.Get() == this) INSTANCE = nullptr;
    Link<IMatch>::Release(this);
}

void GameController::DelayedStart() {
    if (CameraHandler* cam = CamHandler()) cam->SetSkippableLevelPreview(SkippableLevelPreview);
    // Only these panels are switched off on each state change. The two menu buttons, the fade
    // overlay and the tutorial are left out, because they are switched by their own methods or,
    // for the overlay, faded by alpha. Clearing first keeps a repeated call from adding
    // duplicates.
    _uiObjects.clear();
    for (const sw::Ref<sw::GameObject>* r :
         {&_titleUIObject, &_scoreUIObject, &_levelPreviewUIObject, &_prepareUIObject, &_flyingUIObject,
          &_resultsUIObject, &_coinsUIObject, &_cancelAndRestartRuntimeUIObject, &_prepareUIObjectDrag})
        _uiObjects.push_back(*r);
    // The level is requested before the state is entered, since Start goes straight into the
    // preview, which reads the fields LevelInit fills.
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadCurrent();
    ChangeState(_startInPlayMode ? GameState::Start : GameState::Menu);
}

void GameController::OnLevelSceneCreated(sw::GameObject* levelObject) {
    if (!levelObject) return;
    if (GameLevel* level = levelObject->GetComponent<GameLevel>()) {
        LevelInit(level);
    } else {
        sw::Log::Error("The level object " + levelObject->name() + " has no GameLevel");
    }
}

void GameController::LevelInit(GameLevel* level) {
    if (!level) return;
    _currentLevel = level;
    _targets = level->Targets();
    _targetsRemaining = static_cast<int>(_targets.size());
    _attempts = level->NumberOfAttempts();
    _hostageHintChecked = false;
    // A (re)started level's miss row: one empty box per attempt.
    if (IMissMarkers* fails = Link<IMissMarkers>::Get()) fails->SetAttempts(_attempts);
    _weaponOffset = level->WeaponOffset();
    _playArea = level->PlayArea();
    _behindPlayerCharacter = level->BehindPlayerCharacter();
    _cameraOffset = level->CameraOffset();
    _levelPreviewStart = level->LevelPreviewStart();
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE())
        if (sw::Transform* place = level->PlayerCharacterPosition())
            pc->transform()->SetPositionAndRotation(place->position(), place->rotation());
    sw::Log::Debug("Init " + level->gameObject()->name());
}

// ---------------------------------------------------------------- states

void GameController::ChangeState(GameState state) {
    CurrentState = state;
    sw::Log::Debug(std::string("Switching to state: ") + GameStateName(state));
    // The lesson belongs to the flight it paused; it never stays over the next aim.
    if (_tutorialEnabled && state != GameState::Flying) ProceedFromTutorial();
    for (const auto& ui : _uiObjects)
        if (sw::GameObject* go = ui.Get()) go->SetActive(false);
    // The miss row stays up while the player aims and the weapon flies.
    if (IMissMarkers* fails = Link<IMissMarkers>::Get()) {
        if (state == GameState::Prepare || state == GameState::Flying)
            fails->ShowFails();
        else
            fails->HideFails();
    }
    // Leaving the results: whatever of the reward the panel had not shown yet
    // (or a scene without the panel) shows now.
    if (state != GameState::Results)
        if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->ShowResultArrived();

    switch (state) {
        case GameState::Menu:
            HideHostageHint();
            ShowMenuLevelName();
            ShowUi(_titleUIObject.Get());
            ShowUi(_coinsUIObject.Get());
            // The arrows of a level left unfinished (a loss, the menu button) go with it.
            if (auto* indicators = dynamic_cast<ITargetIndicators*>(_targetIndicatorController.Get()))
                indicators->Clear();
            break;
        case GameState::Start:
            ChangeState(GameState::LevelPreview);
            if (StatManager* stats = StatManager::Instance()) stats->RefreshEquippedStats();
            if (LevelManager* lm = LevelManager::Instance())
                _cachedLevelIndex = lm->GetArtificialIndexForCurrentLevel();
            break;
        case GameState::LevelPreview:
            RunLevelPreview();
            if (ScoreManager* score = ScoreManager::INSTANCE()) score->ClearScore();
            break;
        case GameState::Prepare:
            _prepareEnteredFrame = sw::Time.frameCount;
            _launchArmed = false;
            ShowUi(_prepareUIObject.Get());
            ShowUi(_scoreUIObject.Get());
            ShowUi(_cancelAndRestartRuntimeUIObject.Get());
            if (CameraHandler* cam = CamHandler()) cam->TweenToPosition(_cameraOffset.Get(), 1.0f, true);
            MaybeShowHostageHint();
            break;
        case GameState::Flying:
            if (std::find(_levelsToShowDragInfo.begin(), _levelsToShowDragInfo.end(), _cachedLevelIndex) !=
                _levelsToShowDragInfo.end())
                ShowUi(_prepareUIObjectDrag.Get());
            ShowUi(_flyingUIObject.Get());
            ShowUi(_scoreUIObject.Get());
            ShowUi(_cancelAndRestartRuntimeUIObject.Get());
            break;
        case GameState::Results: {
            HideHostageHint();
            // One star count for the whole result: the meter's marks passed
            // (none after a loss) are what the panel shows and the save keeps.
            int stars = 0;
            if (ScoreManager* score = ScoreManager::INSTANCE()) {
                // The record and a win's reward reach the store in one
                // checkpoint, before the panel opens: quitting or being killed
                // on the panel loses nothing the player won.
                ProgressCheckpoint::Scope checkpoint;
                score->ToResult(_lastResultWon);
                stars = score->ResultStars(_lastResultWon);
                if (_lastResultWon)
                    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE())
                        pc->ReceiveResult(score->CoinAwards(), score->ExpQueue());
                ProgressCheckpoint::Request();
            }
            if (IResultScreen* screen = FindImplementation<IResultScreen>(_resultsUIObject.Get()))
                screen->State(_lastResultWon, stars);
            ShowUi(_scoreUIObject.Get());
            ShowUi(_coinsUIObject.Get());
            ShowUi(_resultsUIObject.Get());
            FocusCharacter();
            // After a loss the menu offers the same level again, as a retry.
            ActivateNextButton();
            SetMenuNextLabel(_lastResultWon ? kNextLabel : kRetryLabel);
            break;
        }
        case GameState::PostResults:
            if (ScoreManager* score = ScoreManager::INSTANCE()) score->ClearScore();
            break;
        case GameState::InitializeObject:
            if (!CheckIfCompletedOrFailedLevel()) NewFlyingObject();
            break;
        case GameState::RewardOffer:
        case GameState::PreGameCharacter:
        case GameState::PostGameCharacter:
            break;
    }
}

void GameController::RunLevelPreview() {
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->PlayAnimation(3, 0.0f);
    if (auto* indicators = dynamic_cast<ITargetIndicators*>(_targetIndicatorController.Get())) {
        indicators->Clear();
        indicators->PrepareIndicators(_targets);
    }
    if (IColorGraphic* fade = FindImplementation<IColorGraphic>(_fadeInUIObject.Get())) {
        fade->SetColor(sw::Color::black());
        FadeGraphic(_fadeInUIObject.Get(), 0.0f, 0.4f);
    }
    for (const auto& t : _targets)
        if (TargetCharacterBase* target = t.Get())
            if (IAnimationTriggers* anim = FindImplementation<IAnimationTriggers>(target->gameObject()))
                anim->TriggerAnimation("Taunt");
    // The preview shows a level the first time it is played in a row; a
    // restart or retry of it goes from wherever the camera is straight to
    // behind the player, so the next throw is in hand at once.
    const LevelAsset* level = CurrentLevelAsset();
    const bool replay = level && level == _previewedLevel;
    _previewedLevel = level;
    CameraHandler* cam = CamHandler();
    if (!cam) return;
    if (replay) {
        cam->TweenLevelPreview(_behindPlayerCharacter.Get(), kReplayPreviewSeconds);
        return;
    }
    sw::Transform* start = _levelPreviewStart.Get();
    if (start) cam->transform()->SetPositionAndRotation(start->position(), start->rotation());
    cam->TweenLevelPreview(_behindPlayerCharacter.Get(), kPreviewSeconds);
}

void GameController::NewFlyingObject() {
    if (FlyingObject* old = _flyingObject.Get()) {
        sw::Log::Debug("Destroying Previous _flyingObject script");
        // Only the component: the spent weapon's model stays where it lies.
        sw::Destroy(old);
    }
    // Cleared before the checks below, so an early return leaves no current weapon and Launch then
    // does nothing.
    _flyingObject = nullptr;

    const sw::GameObject* weaponTemplate = nullptr;
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE())
        if (const EquipmentAsset* weapon = pc->GetCurrentWeaponAsset())
            if (EquipmentModelRef* model = weapon->ModelRef()) weaponTemplate = model->gameObject();
    sw::Transform* offset = _weaponOffset.Get();
    if (!weaponTemplate || !offset) {
        sw::Log::Error(!weaponTemplate ? "No weapon to throw: the worn weapon has no template"
                                       : "No weapon to throw: the level has no weapon offset");
        return;
    }
    sw::GameObject* copy = world().Instantiate(weaponTemplate, offset);
    if (!copy) return;
    // Kept kinematic so that the waiting weapon is not moved by gravity or contacts; Launch makes
    // it dynamic again.
    if (auto* rb = copy->GetComponent<sw::Rigidbody>()) rb->set_isKinematic(true);
    FlyingObject* fo = copy->GetComponent<FlyingObject>();
    if (!fo) {
        sw::Log::Error("The weapon template " + copy->name() + " has no FlyingObject");
        return;
    }
    _flyingObject = fo;
    // The subscription lasts for one throw: EvaluateOutcome drops it when the throw is decided,
    // and OnDestroy drops it if the controller goes first.
    fo->Collided.Subscribe(this, &GameController::EvaluateOutcome);
    if (StatManager* stats = StatManager::Instance()) fo->SetFlyingSpeedBonus(stats->FlyingSpeedBonus());
    // The weapon stays invisible while the player aims; Launch shows it.
    fo->MeshRendererEnabled(false);
    if (CameraHandler* cam = CamHandler()) {
        // The camera needs the new weapon before Prepare starts its move. Look-only mode is still
        // on from the previous outcome and is switched off here.
        cam->SetFlyingObject(fo);
        cam->SetLookOnly(false);
    }
    ChangeState(GameState::Prepare);
}

// ---------------------------------------------------------------- play

void GameController::Prepare() {
    ChangeState(GameState::Prepare);
}

void GameController::Launch() {
    FlyingObject* fo = _flyingObject.Get();
    // Only the prepared weapon is thrown; a second call mid-flight is ignored.
    if (!fo || CurrentState != GameState::Prepare) return;
    // A combo counts the kills of a single throw, so it starts from zero each time.
    _killCombo = 0;
    sw::Log::Debug("Launching Object!");
    fo->MeshRendererEnabled(true);
    ChangeState(GameState::Flying);

    if (sw::Transform* offset = _weaponOffset.Get()) {
        fo->transform()->set_position(offset->position());
        if (sw::Rigidbody* rb = fo->Body()) {
            // The body must be dynamic before it gets a velocity, because a kinematic body is not
            // driven by one. The throw goes along the offset's forward axis at the weapon's own
            // speed.
            rb->set_isKinematic(false);
            rb->set_velocity(offset->forward() * fo->FlyingSpeed());
        }
    }
    if (sw::GameObject* area = _playArea.Get()) area->SetActive(true);
    fo->Launch();
    if (CameraHandler* cam = CamHandler()) cam->Launch();

    OneShotSounds::PlaySFX(_launchSFX, 1.0f, sw::Random::Range(0.75f, 1.25f));
    OneShotSounds::PlaySFX(_launchVoice, 1.0f, sw::Random::Range(0.75f, 1.25f));

    GameLevel* level = _currentLevel.Get();
    // True only before the first miss, since each miss lowers _attempts: with 3 attempts the start
    // is reported for the throw made at 3, not for those at 2 or 1.
    if (level && _attempts == level->NumberOfAttempts())
        Guarded([&] { Vedizavized::TrackLevelStartedWithTap(_cachedLevelIndex, CurrentLevelAsset()); });
}

void GameController::EvaluateOutcome(bool success) {
    // Called once per kill or miss, so one throw can lead to several calls. With 3 targets and 3
    // attempts, a throw that kills two and then misses scores 50 and 60 points, leaves 1 target
    // and 2 attempts, and resets the combo. A throw that kills the last target costs no attempt.
    const float pitch = sw::Random::Range(0.9f, 1.15f);
    if (success) {
        sw::Log::Debug("Successful hit!");
        if (!_audienceCheers.empty()) {
            const int pick = sw::Random::Range(0, static_cast<int>(_audienceCheers.size()));
            OneShotSounds::PlayAmbience(_audienceCheers[static_cast<size_t>(pick)], 0.6f, pitch);
        }
        --_targetsRemaining;
        sw::Log::Debug(CountsMessage());
        ++_killCombo;
        CheckComboKill();
        ThrowOutcome(true, _killCombo);
        // Targets remain: the weapon flies on and may kill again in this throw.
        if (_targetsRemaining != 0) return;
    } else {
        sw::Log::Debug("A miss!");
        OneShotSounds::PlaySFX(_audienceBoo, 0.5f, pitch);
        if (IMissMarkers* fails = Link<IMissMarkers>::Get()) {
            GameLevel* level = _currentLevel.Get();
            // Gives the zero-based number of the miss, which is why it is computed before
            // _attempts is lowered: with 3 attempts the first miss is 3 - 3 = 0 and the second 3 -
            // 2 = 1.
            fails->SetFail((level ? level->NumberOfAttempts() : _attempts) - _attempts);
        }
        _killCombo = 0;
        --_attempts;
        sw::Log::Debug(CountsMessage());
        ThrowOutcome(false, 0);
    }

    // The throw is decided; without this, further collisions of the spent weapon would change the
    // counters and schedule another attempt.
    if (FlyingObject* fo = _flyingObject.Get())
        fo->Collided.Unsubscribe(this, &GameController::EvaluateOutcome);
    if (CameraHandler* cam = CamHandler()) {
        cam->SetLookOnly(true);
        cam->SetLookAndFollow(false);
    }
    // The camera watches the weapon for two seconds before the next step. RestartLevel and
    // BackToMenu cancel this call by its name, so the string must stay the same in all three
    // places.
    Invoke(
        "InitializeObject", [this] { InitializeObject(); }, 2.0f);
}

void GameController::CheckComboKill() {
    if (_killCombo < 1) return;
    // Each kill adds its own entry, so a throw with three kills scores 50, 60 and 70 points.
    // EvaluateOutcome must raise _killCombo before calling this.
    if (ScoreManager* score = ScoreManager::INSTANCE())
        score->AddScore(Score(ComboName(_killCombo), ComboPoints(_killCombo)));
}

bool GameController::CheckIfCompletedOrFailedLevel() {
    // The target test comes first: a throw that killed the last target and the
    // player's own character wins.
    if (_targetsRemaining <= 0) {
        CurrentState = GameState::Results;
        Guarded([&] { Vedizavized::TrackLevelCompleted(_cachedLevelIndex, CurrentLevelAsset()); });
        sw::Log::Debug("LEVEL COMPLETE");
        ShowResults(true);
        return true;
    }
    // Zero or less, because SelfKill sets the count to 0 and a miss reported after it brings it to
    // -1.
    if (_attempts <= 0) {
        CurrentState = GameState::Results;
        Guarded([&] { Vedizavized::TrackLevelFailed(_cachedLevelIndex, CurrentLevelAsset()); });
        sw::Log::Debug("LEVEL FAILURE");
        ShowResults(false);
        return true;
    }
    return false;
}

void GameController::ShowResults(bool win) {
    if (win) OneShotSounds::PlaySFX(_winStinger, 1.0f, 1.0f);
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->PlayAnimation(win ? 1 : 2, 0.0f);
    if (IMissMarkers* fails = Link<IMissMarkers>::Get()) fails->ResetFails();
    _lastResultWon = win;
    ChangeState(GameState::Results);
}

void GameController::InitializeObject() {
    ChangeState(GameState::InitializeObject);
}

// ---------------------------------------------------------------- after the level

void GameController::ConfirmResults() {
    ChangeState(GameState::PostResults);
    LevelManager* lm = LevelManager::Instance();
    // The campaign's last level won: the player is told so before it starts over.
    const LevelAsset* current = lm ? lm->GetCurrentLevelAsset() : nullptr;
    if (_lastResultWon && current && !current->IsSpecialLevel() && lm->ThereAreNoMoreLevels() &&
        ShowCampaignComplete())
        return;
    LeadOn();
}

bool GameController::ShowCampaignComplete() {
    sw::GameObject* complete = _campaignCompleteUIObject.Get();
    LevelManager* lm = LevelManager::Instance();
    if (!complete || !lm) return false;
    if (sw::Text* label = _campaignStarsLabel.Get()) {
        int stars = 0, available = 0;
        for (const ArenaAsset* arena : lm->Arenas()) {
            if (!arena) continue;
            stars += arena->TotalCollectedStars();
            available += arena->TotalAvailableStars();
        }
        label->text = std::to_string(stars) + "/" + std::to_string(available);
    }
    sw::Log::Debug("Campaign complete");
    complete->SetActive(true);
    return true;
}

void GameController::StartOverAfterCampaign() {
    sw::GameObject* complete = _campaignCompleteUIObject.Get();
    if (!complete || !complete->activeSelf()) return;
    complete->SetActive(false);
    LeadOn();
}

void GameController::LeadOn() {
    LevelManager* lm = LevelManager::Instance();
    if (lm) {
        const LevelAsset* current = lm->GetCurrentLevelAsset();
        const LevelAsset* next = current && current->IsSpecialLevel()
                                     ? lm->GetLevelAssetById(lm->LastNormalLevelId())
                                     : lm->GetNextLevelAsset();
        lm->StartLevel(next);
    }
    FocusCharacter();
    IOfferGate* offers = Link<IOfferGate>::Get();
    if (!(offers && offers->TryShowOffer())) MenuOrSkip();
}

void GameController::MenuOrSkip() {
    LevelManager* lm = LevelManager::Instance();
    const int index = lm ? lm->GetArtificialIndexForCurrentLevel() : -1;
    // The limit itself still skips the menu: with _levelsToSkipMenu at 3, level index 3 starts at
    // once and index 4 shows the menu. Without a level manager the index is -1.
    if (_levelsToSkipMenu < index)
        ChangeState(GameState::Menu);
    else
        PlayState();
}

void GameController::PlayState() {
    // Entering Start refreshes _cachedLevelIndex, so the report after it carries the index of the
    // level now starting.
    ChangeState(GameState::Start);
    Guarded([&] { Vedizavized::TrackLevelStarted(_cachedLevelIndex, CurrentLevelAsset()); });
}

void GameController::NextLevel() {
    _killCombo = 0;
    PlayState();
}

void GameController::RestartLevel() {
    // An outcome less than 2 s old still has the next attempt pending; it must
    // not fire during the rebuilt level's preview.
    CancelInvoke("InitializeObject");
    _killCombo = 0;
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->PlayerCharacterUpdate();
    // Reported before the level is rebuilt, while the cached index and the level asset still
    // describe the level the player gave up.
    Guarded([&] { Vedizavized::TrackPressRestartLevel(_cachedLevelIndex, CurrentLevelAsset()); });
    if (LevelManager* lm = LevelManager::Instance()) lm->StartLevel(lm->GetCurrentLevelAsset());
    ChangeState(GameState::Start);
}

void GameController::BackToMenu() {
    CancelInvoke("InitializeObject");
    _killCombo = 0;
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->PlayerCharacterUpdate();
    // Stops a running preview move as well; its completion would otherwise enter InitializeObject
    // and pull the game out of the menu.
    sw::Tweens::KillAll(false);
    if (LevelManager* lm = LevelManager::Instance()) lm->StartLevel(lm->GetCurrentLevelAsset());
    ChangeState(GameState::Menu);
}

// ---------------------------------------------------------------- small operations

void GameController::SelfKill() {
    // Only empties the count. The loss is decided at the next InitializeObject, so kills from the
    // same throw still count.
    _attempts = 0;
    sw::Log::Debug("SUICIDE");
}

void GameController::DisableIndicator(TargetCharacterBase* t) {
    if (auto* indicators = dynamic_cast<ITargetIndicators*>(_targetIndicatorController.Get()))
        indicators->DisableIndicator(t);
}

void GameController::DisablePlayArea() {
    if (sw::GameObject* area = _playArea.Get()) area->SetActive(false);
}

bool GameController::IsCurrentFlyingObjectControllable() const {
    FlyingObject* fo = _flyingObject.Get();
    if (!fo) {
        sw::Log::Error("_flyingObject is null");
        return false;
    }
    return fo->IsControllable();
}

void GameController::EnableTutorial() {
    // The flag makes the next press in Update close the tutorial, which happens only while Flying
    // and on levels that show the drag hint. ChangeState does not hide this panel, so
    // ProceedFromTutorial has to.
    _tutorialEnabled = true;
    ShowUi(_tutorialUIObject.Get());
    if (FlyingObject* fo = _flyingObject.Get()) fo->HaltVelocity();
}

void GameController::ProceedFromTutorial() {
    _tutorialEnabled = false;
    if (sw::GameObject* go = _tutorialUIObject.Get()) go->SetActive(false);
    if (FlyingObject* fo = _flyingObject.Get()) fo->ResumeFlight();
}

void GameController::MaybeShowHostageHint() {
    if (_hostageHintChecked) return;
    _hostageHintChecked = true;
    sw::GameObject* hint = _hostageHintUIObject.Get();
    GameLevel* level = _currentLevel.Get();
    if (!hint || !level || PlayerPrefs::GetInt(PrefKeys::kHostageHint, 0) != 0) return;
    bool hostage = false;
    for (const TargetCharacterBase* c : level->gameObject()->GetComponentsInChildren<TargetCharacterBase>())
        hostage = hostage || (c->IsFriendly() && !c->IsPlayersOwn() && c->IsAlive());
    if (!hostage) return;
    // The first level with a hostage says what a hostage is, once.
    hint->SetActive(true);
    PlayerPrefs::SetInt(PrefKeys::kHostageHint, 1);
    Invoke(
        "HideHostageHint", [this] { HideHostageHint(); }, kHostageHintSeconds);
}

void GameController::HideHostageHint() {
    if (sw::GameObject* hint = _hostageHintUIObject.Get()) hint->SetActive(false);
}

void GameController::ActivatePlayButton() {
    if (sw::GameObject* play = UIMenuPlayButton.Get()) play->SetActive(true);
    if (sw::GameObject* next = UIMenuNextButton.Get()) next->SetActive(false);
}

void GameController::ActivateNextButton() {
    if (sw::GameObject* play = UIMenuPlayButton.Get()) play->SetActive(false);
    if (sw::GameObject* next = UIMenuNextButton.Get()) next->SetActive(true);
}

void GameController::FocusCharacter() {
    PlayerCharacter* pc = PlayerCharacter::INSTANCE();
    CameraHandler* cam = CamHandler();
    // Passing false leaves following off when the half-second move ends, so the camera stays on
    // the character.
    if (pc && cam) cam->TweenToPosition(pc->CameraHolderTransform(), 0.5f, false);
}

// ---------------------------------------------------------------- frame step

void GameController::Update() {
    if (CurrentState != GameState::Flying || PausePanel::GamePaused()) return;
    const sw::PointerState& pointer = sw::Input::pointer();
    // The weapon waits under the tutorial panel until a new press, whatever
    // the finger did before the pause (one held since the launch counts not).
    if (_tutorialEnabled && pointer.wentDown) ProceedFromTutorial();
    if (std::find(_levelsToShowDragInfo.begin(), _levelsToShowDragInfo.end(), _cachedLevelIndex) ==
        _levelsToShowDragInfo.end())
        return;
    const sw::PointerState& p = pointer;
    if (p.wentDown) {
        FadeGraphic(_prepareUIObjectDrag.Get(), 0.0f, 0.15f);
    } else if (p.wentUp) {
        ShowUi(_prepareUIObjectDrag.Get());
        FadeGraphic(_prepareUIObjectDrag.Get(), 1.0f, 0.15f);
    }
}

// After every Update, so the input events of the releasing frame have gone
// out before the weapon subscribes to them.
void GameController::LateUpdate() {
    LaunchControl();
}

void GameController::LaunchControl() {
    if (CurrentState != GameState::Prepare || PausePanel::GamePaused()) {
        _launchArmed = false;
        return;
    }
    const sw::PointerState& p = sw::Input::pointer();
    // A press that began before Prepare (the tap that skipped the preview) does not count.
    if (p.wentDown && sw::Time.frameCount > _prepareEnteredFrame) {
        IPointerOverUi* ui = Link<IPointerOverUi>::Get();
        _launchArmed = !(ui && ui->IsPointerOverUi());
    }
    if (p.wentUp && _launchArmed) {
        _launchArmed = false;
        Launch();
    }
}

}  // namespace game
