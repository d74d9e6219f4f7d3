// The only file that sees the generated values, so a changed key rebuilds
// this one file and the values live in one place of the binary.
#include "game/services/build_settings.h"

#include "steelwind/build_settings_values.h"

namespace game::BuildSettings {

std::string_view AdSdkKey() { return SW_BUILD_AD_SDK_KEY; }
std::string_view RewardedAdUnitId() { return SW_BUILD_REWARDED_AD_UNIT_ID; }
std::string_view AttributionAppToken() { return SW_BUILD_ATTRIBUTION_APP_TOKEN; }

}  // namespace game::BuildSettings
