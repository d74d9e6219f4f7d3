// engine/ui: canvases, rect transforms, images, text, buttons, canvas groups,
// the input receivers and the UI event system, procedural sprites, and the
// UI's tween shortcuts.
//
// A minimal screen with a button:
//   world.AddSystem<sw::UiSystem>(world);
//   auto* root = world.CreateGameObject("HUD");
//   root->AddComponent<sw::Canvas>();
//   root->AddComponent<sw::GraphicRaycaster>();
//   auto* b = world.CreateGameObject("Play", root->transform());
//   auto* rt = b->AddComponent<sw::RectTransform>();
//   rt->sizeDelta = {400, 140};
//   b->AddComponent<sw::Image>()->spriteName = "roundedRect";
//   b->AddComponent<sw::Button>()->onClick.Subscribe([] { ... });
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/sprites.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
