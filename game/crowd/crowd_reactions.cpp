#include "game/crowd/crowd_reactions.h"

#include "game/crowd/customer_mood.h"
#include "game/progress/level_events.h"
#include "game/shared/match.h"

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
    const IMatch* match = Listening();
    const bool reading = match && match->TutorialEnabled();
    if (CustomerMood* mood = CustomerMood::Instance())
        mood->timeFrozen = reading || !InPlay(MatchPhase::Current);
}

void CrowdReactions::OnDestroy() {
    LevelEvents::LevelStarted.Unsubscribe(this, &CrowdReactions::OnLevelStarted);
    if (IMatch* match = Listening()) match->ThrowOutcomeEvent().Unsubscribe(this, &CrowdReactions::OnThrowOutcome);
}

IMatch* CrowdReactions::Listening() const { return dynamic_cast<IMatch*>(listening_.Get()); }

// The match controller may be replaced (a newer instance wins): follow it.
void CrowdReactions::Listen() {
    sw::Component* current = Link<IMatch>::Provider();
    if (current == listening_.Get()) return;
    if (IMatch* old = Listening()) old->ThrowOutcomeEvent().Unsubscribe(this, &CrowdReactions::OnThrowOutcome);
    listening_ = current;
    if (IMatch* match = Listening()) match->ThrowOutcomeEvent().Subscribe(this, &CrowdReactions::OnThrowOutcome);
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
