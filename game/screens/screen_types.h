// Registers the level select and equipment screen components by name and
// their button actions.
#pragma once

namespace game {

void RegisterScreenTypes();

}  // namespace game
