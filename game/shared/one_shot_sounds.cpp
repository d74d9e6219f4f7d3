#include "game/shared/one_shot_sounds.h"

namespace game {
namespace {
IOneShotSoundPlayer* g_player = nullptr;
}

void OneShotSounds::SetPlayer(IOneShotSoundPlayer* player) { g_player = player; }
IOneShotSoundPlayer* OneShotSounds::Player() { return g_player; }

void OneShotSounds::PlaySFX(std::string_view clip, float volume, float pitch) {
    if (g_player && !clip.empty()) g_player->PlayOneShotSFX(clip, volume, pitch);
}

void OneShotSounds::PlayAmbience(std::string_view clip, float volume, float pitch) {
    if (g_player && !clip.empty()) g_player->PlayOneShotAmbience(clip, volume, pitch);
}

}  // namespace game
