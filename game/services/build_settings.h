// The outside services' account values, fixed when the game is built
// (cmake/BuildSettings.cmake): the ad network's SDK key, the rewarded ad unit
// and the attribution app token.
//
// They go to the services and nowhere else: never into a log line, the
// service log, the preference store or content. Code that has to show that a
// value is present records its length or a flag instead.
#pragma once

#include <string_view>

namespace game::BuildSettings {

// 86 letters, digits, '-' or '_'.
std::string_view AdSdkKey();
// 16 hexadecimal digits.
std::string_view RewardedAdUnitId();
// 12 lower-case letters or digits.
std::string_view AttributionAppToken();

}  // namespace game::BuildSettings
