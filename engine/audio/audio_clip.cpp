#include "engine/audio/audio.h"

#include <algorithm>
#include <utility>

namespace sw {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> interleaved)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1) {
    if (interleaved.size() % static_cast<size_t>(channels_) != 0) interleaved.resize(interleaved.size() - 1);
    frames_ = static_cast<int>(interleaved.size() / static_cast<size_t>(channels_));
    pcm_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
}

AudioClip::AudioClip(std::string name, int channels, int frames)
    : name_(std::move(name)), channels_(channels == 2 ? 2 : 1), frames_(std::max(0, frames)) {}

void AudioClip::Fill(std::vector<float> interleaved) {
    // Exactly the promised length, so lengths read while it was pending stay true.
    interleaved.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_), 0.0f);
    pcm_ = std::make_shared<const std::vector<float>>(std::move(interleaved));
}

}  // namespace sw
