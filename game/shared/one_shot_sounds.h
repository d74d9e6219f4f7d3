// Where the game's one-shot sounds go. Components name their clips (the sound
// library's names, authored as strings) and play them through here; the
// game's audio manager installs itself as the player. With no player
// installed the sounds are dropped, so headless tests and tools run silently.
//
//   game::OneShotSounds::PlaySFX(_levelUpSfx, 1.0f, 1.0f);
//
// An empty clip name is an unauthored sound: nothing is played.
#pragma once

#include <string_view>

namespace game {

class IOneShotSoundPlayer {
public:
    virtual ~IOneShotSoundPlayer() = default;
    virtual void PlayOneShotSFX(std::string_view clip, float volume, float pitch) = 0;
    virtual void PlayOneShotAmbience(std::string_view clip, float volume, float pitch) = 0;
};

class OneShotSounds {
public:
    // Not owned; null removes the player.
    static void SetPlayer(IOneShotSoundPlayer* player);
    static IOneShotSoundPlayer* Player();

    static void PlaySFX(std::string_view clip, float volume, float pitch);
    static void PlayAmbience(std::string_view clip, float volume, float pitch);
};

}  // namespace game
