#include "game/aiming/aiming_preview.h"

#include "engine/render/renderers.h"
#include "game/aiming/trajectory_indicator.h"
#include "game/flight/flying_object.h"
#include "game/shared/match.h"

namespace game {

void AimingPreview::Start() {
    if (!_indicator) _indicator = gameObject()->GetComponent<TrajectoryIndicator>();
    Show(false);
}

// After the weapon has been placed for this frame, before the indicator
// draws in the next one.
void AimingPreview::LateUpdate() {
    const IMatch* match = TheMatch();
    FlyingObject* weapon = match ? match->CurrentFlyingObject() : nullptr;
    const bool aiming = MatchPhase::Current == GameState::Prepare && weapon;
    if (aiming) {
        sw::Transform* wt = weapon->transform();
        transform()->set_position(wt->position());
        // The indicator adds the world's forward to what it is given.
        if (TrajectoryIndicator* t = _indicator.Get()) t->UpdateSimulatedDirection(wt->forward() - sw::Vec3::forward);
    }
    if (aiming != _shown) Show(aiming);
}

void AimingPreview::Show(bool shown) {
    _shown = shown;
    if (TrajectoryIndicator* t = _indicator.Get()) t->TrajectoryEnabled(shown);
    for (sw::Renderer* r : gameObject()->GetComponentsInChildren<sw::Renderer>(true)) r->set_enabled(shown);
}

void AimingPreview::Reflect(sw::Reflector& r) { r("_indicator", _indicator); }

}  // namespace game
