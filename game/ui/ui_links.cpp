/*
 * Answers the match's pointer question from two UI event checks, and reads or writes a graphic's
 * colour, giving clear where no graphic exists.
 */
#include "game/ui/ui_links.h"

namespace game {

bool UIPointerGate::IsPointerOverUi() const {
    return sw::UiEventSystem::IsPointerOverUi() || sw::UiEventSystem::IsPointerConsumed();
}

sw::Color UIGraphicColor::GetColor() const {
    const sw::Graphic* g = GetComponent<sw::Graphic>();
    return g ? g->color : sw::Color::clear();
}

void UIGraphicColor::SetColor(const sw::Color& c) {
    if (sw::Graphic* g = GetComponent<sw::Graphic>()) g->color = c;
}

}  // namespace game
