// Everything the content loader must know before it reads the game: every
// engine and game component and asset type by name, and every authoring rule
// the validator checks. Call once at start-up (the app, the tools and tests
// that load real content); calling again is harmless.
#pragma once

namespace game {

void RegisterGameTypes();

}  // namespace game
