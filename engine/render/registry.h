// Live (active and enabled) render components, in the order they were
// enabled. Components add themselves in OnEnable and leave in OnDisable, so a
// list never holds a disabled or destroyed component.
#pragma once

#include <algorithm>
#include <vector>

namespace sw::render_detail {

template <class T>
struct Registry {
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
    static void Add(T* c) {
        auto& l = List();
        if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
    }
    static void Remove(T* c) {
        auto& l = List();
        auto it = std::find(l.begin(), l.end(), c);
        if (it != l.end()) l.erase(it);  // keeps the order: the first camera enabled stays first
    }
};

}  // namespace sw::render_detail
