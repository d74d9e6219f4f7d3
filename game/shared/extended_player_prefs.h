// Whole records and booleans in the preference store.
//
//   Records are stored as one line of JSON text: members named like the
//   record's fields, in declaration order, no blanks ({"Stars":3,"Score":180}).
//   Booleans are stored as integers, 1 for true and 0 for false.
//
// A record type is a plain struct with default member values and
//   void Reflect(sw::Reflector& r) { r("Stars", Stars); r("Score", Score); }
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/content/record_json.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "game/shared/player_prefs.h"

namespace game {

class ExtendedPlayerPrefs {
public:
    // The store these operations use (shared with PlayerPrefs).
    static void SetStore(sw::PrefStore* store) { PlayerPrefs::SetStore(store); }

    // No text at `key`, or an empty one: `defaultValue` itself, untouched.
    // Otherwise a new record read from the text: fields the text lacks keep
    // the record type's own defaults, members the type lacks are ignored.
    // Text that is not a valid record for T gives `defaultValue` and an error
    // line naming the key; loading never stops the game.
    template <class T>
    static T GetObject(std::string_view key, T defaultValue);

    // Writes `obj` as JSON text under `key`, replacing what was there.
    template <class T>
    static void SetObject(std::string_view key, const T& obj) {
        PlayerPrefs::SetString(key, sw::ToJson(obj));
    }

    // True only when the integer at `key` is exactly 1; a missing key reads
    // as 1 or 0 by `defaultValue`.
    static bool GetBool(std::string_view key, bool defaultValue);
    static void SetBool(std::string_view key, bool val);

private:
    static void ReportBadRecord(std::string_view key, const std::string& typeName, const std::string& why);
};

template <class T>
T ExtendedPlayerPrefs::GetObject(std::string_view key, T defaultValue) {
    std::string text = PlayerPrefs::GetString(key, "");
    if (text.empty()) return defaultValue;
    T record{};
    std::string why;
    if (!sw::FromJson(text, record, &why)) {
        ReportBadRecord(key, sw::ShortTypeName(typeid(T)), why);
        return defaultValue;
    }
    return record;
}

}  // namespace game
