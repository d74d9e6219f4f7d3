// Registers the aiming-preview components by name for the content loader.
#pragma once

namespace game {
void RegisterAimingTypes();
}
