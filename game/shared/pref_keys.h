// The fixed keys of the preference store, and the prefixes of the keys built
// from equipment ids. Asset ids must differ from all of them, since a level's
// id is itself a key (the validator checks it).
#pragma once

#include <array>
#include <string_view>

namespace game::PrefKeys {

inline constexpr std::string_view kPlayerLevel = "playerLevel";
inline constexpr std::string_view kPlayerExp = "playerExp";
inline constexpr std::string_view kPlayerCoins = "playerCoins";
inline constexpr std::string_view kLevelsCompleted = "levelsCompleted";
inline constexpr std::string_view kLastNormalLevelId = "lastNormalLevelId";
inline constexpr std::string_view kScoreGainUpgradeLevel = "scoreGainUpgradeLevel";
inline constexpr std::string_view kCurrentBossLevelIndex = "currentBossLevelIndex";
inline constexpr std::string_view kCurrentEquipmentIndex = "currentEquipmentIndex";
inline constexpr std::string_view kHasAcceptedAds = "HAS_ACCEPTED_ADS";
inline constexpr std::string_view kHasAcceptedAnalytics = "HAS_ACCEPTED_ANALYTICS";
inline constexpr std::string_view kShouldShowGdprOnStartup = "SHOULD_SHOW_GDPR_ON_STARTUP";
inline constexpr std::string_view kIsSfxEnabled = "IsSFXEnabled";
inline constexpr std::string_view kIsMusicAndAmbientEnabled = "IsMusicAndAmbientEnabled";
inline constexpr std::string_view kTutorial = "tutorial";
// 1 once the hostage hint has been shown.
inline constexpr std::string_view kHostageHint = "hostageHint";

inline constexpr std::array<std::string_view, 15> kFixed = {
    kPlayerLevel,
    kPlayerExp,
    kPlayerCoins,
    kLevelsCompleted,
    kLastNormalLevelId,
    kScoreGainUpgradeLevel,
    kCurrentBossLevelIndex,
    kCurrentEquipmentIndex,
    kHasAcceptedAds,
    kHasAcceptedAnalytics,
    kShouldShowGdprOnStartup,
    kIsSfxEnabled,
    kIsMusicAndAmbientEnabled,
    kTutorial,
    kHostageHint,
};

// "unlocked_" + item id, "equipped_" + item id.
inline constexpr std::string_view kUnlockedPrefix = "unlocked_";
inline constexpr std::string_view kEquippedPrefix = "equipped_";

}  // namespace game::PrefKeys
