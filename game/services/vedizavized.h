// The game's analytics events. Each operation builds its event (a name and a
// parameter map) and hands it to the social service's app-event channel
// (engine/services, a JSON-lines log in the data folder). Every operation
// swallows its own failures, so analytics can never interrupt play; with no
// channel installed the events go nowhere. The social service is one of the
// analytics partners of the consent dialog: an event goes out only with the
// analytics consent to share (GDPRSettings::AnalyticsConsentToShare), so
// where the consent rules apply, or may apply, it needs the player's grant.
//
//   "levelStarted", "levelStartedWithTap", "levelRestarted", "levelCompleted",
//   "levelFailed": {"levelId": index, "realId": asset id, "isSpecial": bool}
//       (only "levelId" when the level asset is missing)
//   "upgradeWeapon": {"equipmentLevel": tier, "equipmentType": "Weapon"|"Armor"|"Helmet"}
//   "upgradeCharacter": {"characterLevel": new level}
//   "simpleUpgrade": {"level": new step count}
#pragma once

#include <string_view>

#include "engine/services/social_events.h"
#include "game/services/tracked_assets.h"

namespace game {

class Vedizavized {
public:
    static void TrackLevelStarted(int levelId, const ITrackedLevel* level);
    static void TrackLevelStartedWithTap(int levelId, const ITrackedLevel* level);
    static void TrackPressRestartLevel(int levelId, const ITrackedLevel* level);
    static void TrackLevelCompleted(int levelId, const ITrackedLevel* level);
    static void TrackLevelFailed(int levelId, const ITrackedLevel* level);
    static void TrackUpgradeEquipment(const ITrackedItem* equipment);
    static void TrackUpgradeCharacter(int characterLevel);
    static void TrackSimpleUpgrade(int upgradeLevel);

    // The level parameter set.
    static sw::EventParams LevelParams(int levelId, const ITrackedLevel* level);

private:
    static void TrackLevelEvent(std::string_view name, int levelId, const ITrackedLevel* level);
    static void Send(std::string_view name, const sw::EventParams& params);
};

}  // namespace game
