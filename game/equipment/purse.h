// The player's coins as the shop spends them. The player profile (above this
// folder) implements IPurse and announces itself with Link<IPurse>::Set.
#pragma once

#include "engine/core/core.h"
#include "game/shared/collaborators.h"

namespace game {

class IPurse {
public:
    virtual ~IPurse() = default;
    virtual int PlayerCoins() const = 0;
    virtual void SpendCoins(int amount) = 0;
    // Raised whenever the coin count changed or was loaded.
    virtual sw::Event<>& CoinsChanged() = 0;
    // Where the coins are shown being spent (the gladiator).
    virtual sw::Vector3 PursePosition() const = 0;
};

inline IPurse* ThePurse() { return Link<IPurse>::Get(); }

}  // namespace game
