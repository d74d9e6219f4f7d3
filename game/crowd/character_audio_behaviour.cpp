#include "game/crowd/character_audio_behaviour.h"

#include "game/crowd/customer_character.h"
#include "game/shared/collaborators.h"

namespace game {

void CharacterAudioBehaviour::Start() {
    sw::AudioSource* src = gameObject()->AddComponent<sw::AudioSource>();
    src->set_playOnAwake(false);
    src->set_output(sw::AudioGroup::SFX);  // a grunt is an effect: the effects switch silences it
    _audioSource = src;
    _customerCharacter = gameObject()->GetComponent<CustomerCharacter>();
    if (CustomerCharacter* c = _customerCharacter.Get())
        c->OnHitByObject.Subscribe(this, &CharacterAudioBehaviour::OnHitByObject);
    else
        sw::Log::Error("CharacterAudioBehaviour '" + gameObject()->name() + "': no CustomerCharacter on the object");
}

void CharacterAudioBehaviour::OnDestroy() {
    if (CustomerCharacter* c = _customerCharacter.Get())
        c->OnHitByObject.Unsubscribe(this, &CharacterAudioBehaviour::OnHitByObject);
}

void CharacterAudioBehaviour::OnHitByObject(sw::GameObject* /*byObject*/) {
    // Counts the hit before the early returns, so the count can exceed the number of sounds heard.
    ++_gruntCount;
    if (_grunts.empty()) return;
    // The index relies on the integer Range leaving out its upper bound: three names give 0, 1 or
    // 2.
    const std::string& name = _grunts[static_cast<size_t>(sw::Random::Range(0, static_cast<int>(_grunts.size())))];
    _lastGrunt = FindClip(name);
    sw::AudioSource* src = _audioSource.Get();
    if (!src) return;
    src->set_pitch(sw::Random::Range(0.9f, 1.1f));
    if (_lastGrunt) src->PlayOneShot(_lastGrunt);
}

void CharacterAudioBehaviour::Reflect(sw::Reflector& r) { r("_grunts", _grunts); }

}  // namespace game
