// Drives the stand-ins from the frame: the ad network's latencies and video
// countdown and the analytics check advance in real time, so they behave the
// same under slow motion. Install with world.AddSystem<ServicesSystem>().
#pragma once

#include "engine/core/world.h"

namespace sw {

class ServicesSystem final : public WorldSystem {
public:
    void AfterUpdate(float dt, float unscaledDt) override;
};

}  // namespace sw
