// Opens one of the between-level screens by itself once the menu shows, so a
// run can be looked at (screenshots, manual checks) without playing up to it:
//
//   steelwind --offscreen --open-dialog offer_equipment --screenshot a.png --at 3
//
// Names: "offer_equipment" (the next weapon tier on the panel beside the
// gladiator), "offer_boss" (the first boss level of the offer list),
// "levels" (the level select dialog), "equipment" (the equipment dialog) and
// "pause" (the pause panel, once the first throw of a level is in hand) and
// "campaign_complete" (the panel after the campaign's last level).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/core.h"

namespace game {

class DialogOpener final : public sw::WorldSystem {
public:
    // Frames the menu is shown (the camera settles on the gladiator) first.
    static constexpr int kMenuFrames = 45;

    DialogOpener(sw::World& world, std::string name) : world_(world), name_(std::move(name)) {}

    static bool Known(std::string_view name);
    // "offer_equipment, offer_boss, levels, equipment".
    static const char* Names();

    void AfterUpdate(float dt, float unscaledDt) override;
    bool opened() const { return opened_; }

    // Opens it now; false (with an error naming what is missing) when the
    // scene lacks the screen.
    static bool Open(sw::World& world, std::string_view name);

private:
    sw::World& world_;
    std::string name_;
    int menuFrames_ = 0;
    bool done_ = false;
    bool opened_ = false;
};

}  // namespace game
