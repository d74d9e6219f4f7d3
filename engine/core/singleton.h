// The game's two shared-instance rules.
//   Newest wins: a second instance destroys the older one's object and logs
//     "Destroyed previous <Name> reference, overwritten with current. This shouldn't happen with Singletons!"
//   First wins: a later instance destroys its own object and the first stays.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace sw {

template <class T>
void ClaimNewestInstance(Ref<T>& slot, T* self, std::string_view logName) {
    T* old = slot.Get();
    if (old && old != self) {
        Log::Error("Destroyed previous " + std::string(logName) +
                   " reference, overwritten with current. This shouldn't happen with Singletons!");
        Destroy(old->gameObject());
    }
    slot = self;
}

// Returns false when another instance already holds the slot; `self`'s object is then destroyed.
template <class T>
bool ClaimFirstInstance(Ref<T>& slot, T* self) {
    T* first = slot.Get();
    if (first && first != self) {
        Destroy(self->gameObject());
        return false;
    }
    slot = self;
    return true;
}

}  // namespace sw
