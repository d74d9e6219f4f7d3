// Shows the throw's preview while the player aims: the trajectory line starts
// at the waiting weapon and runs along the way it will be launched, and the
// whole preview (line, markers, launcher pointer) is shown only while the
// weapon waits to be thrown. In flight and between throws it is hidden.
#pragma once

#include "engine/core/core.h"

namespace game {

class TrajectoryIndicator;

class AimingPreview : public sw::Component {
public:
    void Start() override;
    void LateUpdate() override;
    void Reflect(sw::Reflector& r) override;

    // For scenes built in code; content sets the same field by name.
    void SetIndicator(TrajectoryIndicator* indicator) { _indicator = indicator; }
    bool Shown() const { return _shown; }

private:
    void Show(bool shown);

    sw::Ref<TrajectoryIndicator> _indicator;
    bool _shown = true;
};

}  // namespace game
