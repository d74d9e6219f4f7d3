// A simple tab bar inside dialogs: one tab selected, its contents shown.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class DefaultTabBehaviour : public sw::Component {
public:
    float _activeHeight = 0.0f;    // UI units
    float _inactiveHeight = 0.0f;

    // The tab's own rectangle gets the active or inactive height, anchors kept.
    virtual void Toggle(bool enable);
    void Reflect(sw::Reflector& r) override;
};

struct TabAndContent {
    sw::Ref<DefaultTabBehaviour> Tab;
    std::vector<sw::Ref<sw::GameObject>> Contents;
    void Reflect(sw::Reflector& r) {
        r("Tab", Tab);
        r("Contents", Contents);
    }
};

class TabBarBehaviour : public sw::Component {
public:
    std::vector<TabAndContent> _tabsAndContents;

    // Selects the tab at `index` and shows its contents; every other tab is
    // deselected and its contents hidden. An index outside the list deselects all.
    void SelectTab(int index);
    void Reflect(sw::Reflector& r) override { r("_tabsAndContents", _tabsAndContents); }
};

}  // namespace game
