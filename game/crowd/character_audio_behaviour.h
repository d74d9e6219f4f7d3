// A random grunt, at a slightly random pitch, every time its spectator is hit.
// Plays on an audio player of its own (not through the audio manager).
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace game {

class CustomerCharacter;

class CharacterAudioBehaviour : public sw::Component {
public:
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

    sw::AudioSource* Source() const { return _audioSource.Get(); }
    void SetGrunts(std::vector<std::string> names) { _grunts = std::move(names); }
    // The clip of the last grunt (null when none could be played).
    const sw::AudioClip* LastGrunt() const { return _lastGrunt; }
    int Grunts() const { return _gruntCount; }

private:
    void OnHitByObject(sw::GameObject* byObject);

    std::vector<std::string> _grunts;  // clip names in the sound library
    sw::Ref<sw::AudioSource> _audioSource;
    sw::Ref<CustomerCharacter> _customerCharacter;
    const sw::AudioClip* _lastGrunt = nullptr;
    int _gruntCount = 0;
};

}  // namespace game
