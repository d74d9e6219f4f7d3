/*
 * Keeps a volume in decibels and a cutoff in hertz for each audio group, reachable by AudioGroup
 * or by a string such as "MusicVolume". The string calls split the name into group and kind with
 * ParseParam and then use the same typed setters and getters, so both routes share the same
 * clamping. Values sit in atomics with relaxed ordering, since each stands alone and none guards
 * other data.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"

namespace sw {
namespace {
constexpr const char* kGroupNames[kAudioGroupCount] = {"Master", "Music", "Ambience", "SFX"};

enum class ParamKind { Volume, Cutoff };

// "MusicCutoff" -> (Music, Cutoff); "SFXVolume" -> (SFX, Volume).
bool ParseParam(std::string_view name, AudioGroup& group, ParamKind& kind) {
    // A name needs text before the suffix, so plain "Volume" fails. Once a suffix fits, an unknown
    // group ends the search, since no name can end in both.
    for (std::string_view suffix : {std::string_view("Volume"), std::string_view("Cutoff")}) {
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
        if (!AudioMixer::FindGroup(name.substr(0, name.size() - suffix.size()), group)) return false;
        kind = suffix == "Volume" ? ParamKind::Volume : ParamKind::Cutoff;
        return true;
    }
    return false;
}

// Too loud is capped but non-finite input falls to the floor: 30 becomes 20, while infinity
// becomes -80.
float ClampVolumeDb(float db) { return std::isfinite(db) ? std::clamp(db, -80.0f, 20.0f) : -80.0f; }
// Here non-finite input goes to the upper limit, the same value ClearFloat restores.
float ClampCutoff(float hz) { return std::isfinite(hz) ? std::clamp(hz, 10.0f, kCutoffOpenHz) : kCutoffOpenHz; }
}  // namespace

AudioMixer::AudioMixer() = default;

const char* AudioMixer::GroupName(AudioGroup g) { return kGroupNames[static_cast<int>(g)]; }

// Spelling and case must match exactly; out is left alone when nothing does.
bool AudioMixer::FindGroup(std::string_view name, AudioGroup& out) {
    for (int i = 0; i < kAudioGroupCount; ++i)
        if (name == kGroupNames[i]) {
            out = static_cast<AudioGroup>(i);
            return true;
        }
    return false;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    AudioGroup g;
    ParamKind k;
    if (!ParseParam(name, g, k)) return false;
    if (k == ParamKind::Volume) SetVolumeDb(g, value);
    else SetCutoff(g, value);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    AudioGroup g;
    ParamKind k;
    if (!ParseParam(name, g, k)) return false;
    value = k == ParamKind::Volume ? VolumeDb(g) : Cutoff(g);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    AudioGroup g;
    ParamKind k;
    if (!ParseParam(name, g, k)) return false;
    if (k == ParamKind::Volume) SetVolumeDb(g, defaultVolumeDb_[static_cast<int>(g)]);
    else SetCutoff(g, kCutoffOpenHz);
    return true;
}

void AudioMixer::SetVolumeDb(AudioGroup g, float db) {
    params_[static_cast<int>(g)].volumeDb.store(ClampVolumeDb(db), std::memory_order_relaxed);
}
float AudioMixer::VolumeDb(AudioGroup g) const {
    return params_[static_cast<int>(g)].volumeDb.load(std::memory_order_relaxed);
}
void AudioMixer::SetCutoff(AudioGroup g, float hz) {
    params_[static_cast<int>(g)].cutoffHz.store(ClampCutoff(hz), std::memory_order_relaxed);
}
float AudioMixer::Cutoff(AudioGroup g) const {
    return params_[static_cast<int>(g)].cutoffHz.load(std::memory_order_relaxed);
}

// Also takes effect at once, overwriting a volume set earlier, besides becoming the value
// ClearFloat returns to.
void AudioMixer::SetDefaultVolumeDb(AudioGroup g, float db) {
    defaultVolumeDb_[static_cast<int>(g)] = ClampVolumeDb(db);
    SetVolumeDb(g, db);
}

}  // namespace sw
