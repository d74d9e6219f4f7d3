// Small adapters between the engine's UI and the match's needs.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/shared/collaborators.h"

namespace game {

// Tells the match whether the pointer is over the UI (or the current press
// belongs to the UI), so a tap on a button does not launch the weapon.
// Place one in the scene.
class UIPointerGate : public sw::Component, public IPointerOverUi {
public:
    bool IsPointerOverUi() const override;
    void Awake() override { Link<IPointerOverUi>::Set(this); }
    void OnDestroy() override { Link<IPointerOverUi>::Release(this); }
};

// Exposes the colour of the graphic on its object (the fade-in overlay, the
// drag hint) to the match.
class UIGraphicColor : public sw::Component, public IColorGraphic {
public:
    sw::Color GetColor() const override;
    void SetColor(const sw::Color& c) override;
};

}  // namespace game
