/*
 * Switches a tab bar by walking its whole list on each selection, so tab heights and content
 * visibility are set together from one index.
 */
#include "game/ui/tabs.h"

namespace game {

void DefaultTabBehaviour::Toggle(bool enable) {
    if (sw::RectTransform* rt = GetComponent<sw::RectTransform>())
        rt->SetSizeWithCurrentAnchors(sw::RectTransform::Axis::Vertical, enable ? _activeHeight : _inactiveHeight);
}

void DefaultTabBehaviour::Reflect(sw::Reflector& r) {
    r("_activeHeight", _activeHeight);
    r("_inactiveHeight", _inactiveHeight);
}

void TabBarBehaviour::SelectTab(int index) {
    for (size_t i = 0; i < _tabsAndContents.size(); ++i) {
        const bool selected = static_cast<int>(i) == index;
        const TabAndContent& record = _tabsAndContents[i];
        if (DefaultTabBehaviour* tab = record.Tab.Get()) tab->Toggle(selected);
        // An object listed under two tabs ends in the state the later record gives it.
        for (const auto& content : record.Contents)
            if (sw::GameObject* go = content.Get()) go->SetActive(selected);
    }
}

}  // namespace game
