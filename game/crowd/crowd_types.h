// Registers the crowd components by name for the content loader.
#pragma once

namespace game {
void RegisterCrowdTypes();
}
