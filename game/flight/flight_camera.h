// What the flying weapon asks of the camera that follows it: the camera
// director (above this folder) implements it on the main camera's object.
#pragma once

namespace game {

class IFlightCamera {
public:
    virtual ~IFlightCamera() = default;
    // The speed-line particles around the view while the weapon flies.
    virtual void ParticleSystemEnabled(bool enable) = 0;
};

}  // namespace game
