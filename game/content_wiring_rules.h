// Authoring rules for what the game's components need from the content around
// them, one per kind of wiring (`steelwind --validate` reports each with the
// file and JSON pointer of the object or component to fix):
//
//   - a level's play area carries the out-of-bounds handler and a trigger
//     volume, and is authored awake (the handler switches it off when built);
//   - of several force fields in one level none acts only one at a time;
//   - a scene with the match carries the presentation services once: the
//     audio manager, the impact effects, the render-quality watcher, the UI
//     gate and a turning sky;
//   - a UI element the match fades (the drag hint, the fade-in overlay) has a
//     graphic and the colour component, and the fade-in overlay is authored;
//   - a breakable prop starts whole: its pieces carry no body and no switched-on
//     clean-up, and a prop swapped for its broken version has a body;
//   - a weapon tells a spectator it was hit;
//   - every sound source plays through a mixer group the sound switches reach;
//   - every button plays a click.
#pragma once

#include "engine/content/content_rules.h"

namespace game {

void RegisterContentWiringRules(sw::ContentRules& rules = sw::ContentRules::Global());

}  // namespace game
