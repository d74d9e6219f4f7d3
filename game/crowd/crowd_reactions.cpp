/*
 * Turns match events into changes of the CustomerMood meter. LevelStarted refills it and
 * ThrowOutcome raises or lowers it, while Update freezes it outside play. The GameController is
 * looked up again each frame, so the subscription moves along when the instance changes.
 */
#include "game/crowd/crowd_reactions.h"

#include "game/crowd/customer_mood.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_events.h"

namespace game {
namespace {
bool InPlay(GameState s) {
    return s == GameState::Prepare || s == GameState::Flying || s == GameState::InitializeObject;
}
}  // namespace

void CrowdReactions::Start() {
    LevelEvents::LevelStarted.Subscribe(this, &CrowdReactions::OnLevelStarted);
    Listen();
}

void CrowdReactions::Update() {
    Listen();
    if (!_calmOutsidePlay) return;
    // The tutorial pause holds the weapon in the air while the player reads: the crowd waits too.
    const GameController* gc = listening_.Get();
    const bool reading = gc && gc->TutorialEnabled();
    // Written on each frame while _calmOutsidePlay is on, so a timeFrozen set elsewhere lasts only
    // until the next Update.
    if (CustomerMood* mood = CustomerMood::Instance())
        mood->timeFrozen = reading || !InPlay(GameController::CurrentState);
}

void CrowdReactions::OnDestroy() {
    LevelEvents::LevelStarted.Unsubscribe(this, &CrowdReactions::OnLevelStarted);
    if (GameController* gc = listening_.Get()) gc->ThrowOutcome.Unsubscribe(this, &CrowdReactions::OnThrowOutcome);
}

// The match controller may be replaced (a newer instance wins): follow it.
void CrowdReactions::Listen() {
    GameController* gc = GameController::Instance();
    // Returning when nothing changed prevents a second subscription, since Update calls this every
    // frame.
    if (gc == listening_.Get()) return;
    if (GameController* old = listening_.Get()) old->ThrowOutcome.Unsubscribe(this, &CrowdReactions::OnThrowOutcome);
    listening_ = gc;
    if (gc) gc->ThrowOutcome.Subscribe(this, &CrowdReactions::OnThrowOutcome);
}

void CrowdReactions::OnLevelStarted(const LevelAsset*) {
    if (!_resetOnLevelStart) return;
    // ResetMood works on a frozen meter too, unlike adding or removing mood.
    if (CustomerMood* mood = CustomerMood::Instance()) mood->ResetMood();
}

void CrowdReactions::OnThrowOutcome(bool success, int killCombo) {
    CustomerMood* mood = CustomerMood::Instance();
    if (!mood) return;
    if (!success) {
        mood->RemoveMoodValue(_missMood);
        return;
    }
    // With the default amounts a combo of 3 adds 15 + 10 * 2 = 35, and a single kill adds 15.
    mood->AddMoodValue(_killMood + (killCombo > 1 ? _comboMood * static_cast<float>(killCombo - 1) : 0.0f));
}

void CrowdReactions::Reflect(sw::Reflector& r) {
    r("_killMood", _killMood);
    r("_comboMood", _comboMood);
    r("_missMood", _missMood);
    r("_resetOnLevelStart", _resetOnLevelStart);
    r("_calmOutsidePlay", _calmOutsidePlay);
}

}  // namespace game
