// The game's way to the preference store. Game code reads and writes through
// these statics; the application (or a test) says which store they use.
//
//   sw::MemoryPrefStore store;
//   game::PlayerPrefs::SetStore(&store);
//   game::PlayerPrefs::SetInt("playerCoins", 120);
#pragma once

#include <string>
#include <string_view>

#include "engine/prefs/prefs.h"

namespace game {

class PlayerPrefs {
public:
    // The store to use from now on; null goes back to a store in memory that
    // keeps values for this run only (with a warning when first used).
    static void SetStore(sw::PrefStore* store);
    static sw::PrefStore& Store();

    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    // A stored number the game can use: a value outside min..max (a save
    // edited by hand, or written by a build that let it overflow) is brought
    // to the nearest bound, with an error line naming the key.
    static int GetIntInRange(std::string_view key, int defaultValue, int min, int max);
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

}  // namespace game
