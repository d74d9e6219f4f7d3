// Bonus coins a level grants at every result, shown among the result's coin
// entries under `Reason`.
#pragma once

#include <string>

#include "engine/core/reflect.h"

namespace game {

struct ExtraCoinsAndReason {
    int Coins = 0;
    std::string Reason = "EXTRA";

    void Reflect(sw::Reflector& r) {
        r("Coins", Coins);
        r("Reason", Reason);
    }
};

}  // namespace game
