// Levels and items as the analytics events describe them; the level and
// equipment assets (in the folders above) implement these.
#pragma once

#include <string>

namespace game {

class ITrackedLevel {
public:
    virtual ~ITrackedLevel() = default;
    virtual const std::string& TrackedId() const = 0;
    virtual bool TrackedAsSpecial() const = 0;
};

class ITrackedItem {
public:
    virtual ~ITrackedItem() = default;
    virtual int TrackedTier() const = 0;
    // "Weapon", "Armor" or "Helmet".
    virtual const char* TrackedType() const = 0;
};

}  // namespace game
