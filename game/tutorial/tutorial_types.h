// Registers the tutorial components by name for the content loader.
#pragma once

namespace game {
void RegisterTutorialTypes();
}
