#include "game/crowd/customer_character.h"

#include "game/crowd/customer_mood.h"
#include "game/shared/match.h"
#include "game/targets/ragdoll_controller.h"

namespace game {

sw::Ref<CustomerCharacter> CustomerCharacter::Main;

void CustomerCharacter::Awake() {
    if (_isMainCharacter) Main = this;
}

void CustomerCharacter::Start() {
    // Subscribing waits for Start because the meter publishes its instance in Awake.
    if (CustomerMood* meter = CustomerMood::Instance()) {
        meter->OnMoodReachedZero.Subscribe(this, &CustomerCharacter::OnMoodReachedZero);
        _subscribed = true;
    }
}

void CustomerCharacter::OnDestroy() {
    if (_subscribed)
        if (CustomerMood* meter = CustomerMood::Instance())
            meter->OnMoodReachedZero.Unsubscribe(this, &CustomerCharacter::OnMoodReachedZero);
    if (Main.Get() == this) Main = nullptr;
}

void CustomerCharacter::OnMoodReachedZero() {
    if (Main.Get() == this) SmashTable();
}

void CustomerCharacter::SmashTable() {
    _isSmashingTable = true;
    if (sw::Animator* a = animator.Get()) a->Play("Smash table");
}

void CustomerCharacter::SitAndClapHands() {
    _isClappingHands = true;
    if (sw::Animator* a = animator.Get()) a->Play("Sitting Clap");
}

Mood CustomerCharacter::GetCurrentMood() const {
    const FaceMaterailBehaviour* f = Face();
    return f ? f->CurrentMood : Mood::none;
}

void CustomerCharacter::UpdateMood(Mood newMood) {
    if (_temporaryMoods > 0) return;
    FaceMaterailBehaviour* face = Face();
    if (!face) return;
    if (Main.Get() == this)
        face->SetMood(newMood);
    else
        face->ResetToNormal();
}

bool CustomerCharacter::AcceptsHits() {
    const GameState s = MatchPhase::Current;
    return s == GameState::Prepare || s == GameState::Flying;
}

void CustomerCharacter::OnHit(sw::GameObject* byObject) {
    if (!AcceptsHits()) return;
    if (Main.Get() == this)
        if (CustomerMood* meter = CustomerMood::Instance()) meter->RemoveMoodValue(_onHitBonusLoss);
    sw::Log::Debug(std::string("Hit character by object: ") + (byObject ? byObject->name() : std::string("null")));
    OnHitByObject(byObject);
    StartCoroutine(TemporaryMood(Mood::furious, kTemporaryMoodSeconds));
    // Neither flag is cleared again in this class, so once the spectator has smashed or clapped,
    // later hits no longer knock it down.
    if (!_isSmashingTable && !_isClappingHands)
        if (RagdollController* ragdoll = gameObject()->GetComponent<RagdollController>()) ragdoll->SetToRagdollTemporary();
}

sw::Routine CustomerCharacter::TemporaryMood(Mood newMood, float time) {
    // Counts overlapping hits. With hits at 0 s and 1 s, the first wait ends at 2 s, finds one
    // mood still showing and leaves; the second ends at 3 s and restores the face.
    ++_temporaryMoods;
    if (FaceMaterailBehaviour* face = Face()) face->SetMood(newMood);
    sw::Log::Debug(std::string("setting character mood to ") + MoodName(newMood));
    co_await sw::WaitSeconds(time);
    --_temporaryMoods;
    // A later hit's furious face is still showing: that one restores the face.
    if (_temporaryMoods > 0) co_return;
    // A spectator other than Main shows the normal face for a frame before taking the crowd's
    // mood.
    if (Main.Get() != this) {
        if (FaceMaterailBehaviour* face = Face()) face->ResetToNormal();
        co_await sw::NextFrame();
    }
    // The crowd's mood of this moment (no meter: the face stays as it is).
    FaceMaterailBehaviour* face = Face();
    if (const CustomerMood* meter = CustomerMood::Instance(); face && meter) face->SetMood(meter->_currentMood());
    co_await sw::NextFrame();
}

void CustomerCharacter::Reflect(sw::Reflector& r) {
    r("_isMainCharacter", _isMainCharacter);
    r("_onHitBonusLoss", _onHitBonusLoss);
    r("animator", animator);
    r("faceMaterialBehaviour", faceMaterialBehaviour);
}

}  // namespace game
