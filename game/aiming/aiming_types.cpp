/*
 * Ties component types to the strings content files name them by, so it must run before such files
 * load, and renaming a string breaks them.
 */
#include "game/aiming/aiming_types.h"

#include "game/aiming/aiming_preview.h"
#include "game/aiming/force_meter.h"
#include "game/aiming/launcher.h"
#include "game/aiming/trajectory_indicator.h"

namespace game {

void RegisterAimingTypes() {
    sw::ComponentTypes::Register<TrajectoryIndicator>("TrajectoryIndicator");
    sw::ComponentTypes::Register<ForceMeter>("ForceMeter");
    sw::ComponentTypes::Register<Launcher>("Launcher");
    sw::ComponentTypes::Register<AimingPreview>("AimingPreview");
}

}  // namespace game
