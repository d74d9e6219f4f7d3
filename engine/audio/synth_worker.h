// The page's synthesis worker, as the sound library sees it (browser builds
// only; see app/web_synth_worker.cpp for the worker's side). Private to
// engine/audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace sw::synth_worker {

// A made sound (its index in the file) and its PCM; or, with `failed`, the
// worker is gone and the sounds not yet made must be made elsewhere.
struct Delivery {
    std::function<void(size_t index, std::vector<int16_t> pcm)> sound;
    std::function<void()> failed;
};

// Asks the page's worker for the sounds of `jsonText` (parsed with the same
// label and filter) in `order`. Deliveries come between frames, on this
// thread. Returns 0 where there is no worker; else a handle for Stop.
int Start(std::string_view jsonText, std::string_view fileLabel, std::string_view only,
          const std::vector<size_t>& order, Delivery delivery);
// Nothing more is delivered for `handle` (its sounds are no longer wanted).
void Stop(int handle);

}  // namespace sw::synth_worker
