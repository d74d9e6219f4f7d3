/*
 * Keeps booleans as integers on top of PlayerPrefs and logs the error line for records that
 * GetObject could not read.
 */
#include "game/shared/extended_player_prefs.h"

namespace game {

bool ExtendedPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
    // The default goes through the same comparison as a stored value; a stored 2 gives false even
    // when the default is true.
    return PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void ExtendedPlayerPrefs::SetBool(std::string_view key, bool val) {
    PlayerPrefs::SetInt(key, val ? 1 : 0);
}

void ExtendedPlayerPrefs::ReportBadRecord(std::string_view key, const std::string& typeName,
                                          const std::string& why) {
    sw::Log::Error("ExtendedPlayerPrefs: the text stored under \"" + std::string(key) + "\" is not a valid " +
                   typeName + " (" + why + "); using the default");
}

}  // namespace game
