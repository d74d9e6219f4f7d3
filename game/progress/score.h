// A labelled number: a kill entry ("DOUBLE KILL" 60), an experience entry or a
// coin entry, according to the list it is in. A value, copied, never shared.
#pragma once

#include <string>
#include <utility>

#include "engine/core/reflect.h"

namespace game {

struct Score {
    std::string name;
    int value = 0;

    Score() = default;
    Score(std::string _name, int _value) : name(std::move(_name)), value(_value) {}
    bool operator==(const Score&) const = default;

    void Reflect(sw::Reflector& r) {
        r("name", name);
        r("value", value);
    }
};

}  // namespace game
