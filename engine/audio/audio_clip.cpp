/*
 * Holds a sound as interleaved 16-bit PCM in a shared, read-only buffer. A clip is either
 * converted from float samples at once, or created with only its length and given its samples
 * later through Fill. Whoever copies the shared pointer keeps the samples alive even after the
 * clip is gone.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sw {
void ToPcm16(std::span<const float> samples, std::span<int16_t> out) {
    const size_t n = std::min(samples.size(), out.size());
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * AudioClip::kFullScale));
}

AudioClip::AudioClip(std::string name, int channels, const std::vector<float>& interleaved)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1) {
    // Whole frames only: 5 stereo samples give 2 frames, and ToPcm16 stops after the 4 samples
    // that fit.
    frames_ = static_cast<int>(interleaved.size() / static_cast<size_t>(channels_));
    const size_t count = static_cast<size_t>(frames_) * static_cast<size_t>(channels_);
    std::vector<int16_t> pcm(count);
    ToPcm16(interleaved, pcm);
    pcm_ = std::make_shared<const std::vector<int16_t>>(std::move(pcm));
}

// pcm_ stays null until Fill runs; meanwhile FloatSamples returns an empty vector.
AudioClip::AudioClip(std::string name, int channels, int frames)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), frames_(std::max(0, frames)) {}

void AudioClip::Fill(std::vector<int16_t> interleaved) {
    // Exactly the promised length, so lengths read while it was pending stay true.
    interleaved.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_), 0);
    pcm_ = std::make_shared<const std::vector<int16_t>>(std::move(interleaved));
}

std::vector<float> AudioClip::FloatSamples() const {
    std::vector<float> out;
    if (!pcm_) return out;
    out.reserve(pcm_->size());
    for (int16_t v : *pcm_) out.push_back(static_cast<float>(v) / kFullScale);
    return out;
}

}  // namespace sw
