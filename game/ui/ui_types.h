// Registers the UI shell's components with the engine's registry (the content
// loader finds types by these names) and the click actions buttons may bind
// ("DialogManager.TryCloseTop", "BaseDialogBehaviour.Open", ...). Call once at
// start-up, before content loads; calling again is harmless.
#pragma once

namespace game {

void RegisterUiTypes();

}  // namespace game
