#include "game/services/vedizavized.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "game/services/gdpr_settings.h"

namespace game {

sw::EventParams Vedizavized::LevelParams(int levelId, const ITrackedLevel* level) {
    sw::EventParams params;
    params.Set("levelId", levelId);
    if (level) {
        params.Set("realId", level->TrackedId());
        params.Set("isSpecial", level->TrackedAsSpecial());
    }
    return params;
}

void Vedizavized::Send(std::string_view name, const sw::EventParams& params) {
    sw::SocialEvents* channel = sw::SocialEvents::Shared();
    if (!channel) return;
    // The social service is one of the analytics partners the player may refuse.
    if (!GDPRSettings::AnalyticsConsentToShare()) {
        sw::Log::Debug("analytics: " + std::string(name) + " not sent: no analytics consent");
        return;
    }
    if (!channel->LogAppEvent(name, params)) sw::Log::Debug("analytics: " + std::string(name) + " was not logged");
}

void Vedizavized::TrackLevelEvent(std::string_view name, int levelId, const ITrackedLevel* level) {
    try {
        Send(name, LevelParams(levelId, level));
    } catch (const std::exception& e) {
        sw::Log::Debug("analytics: " + std::string(name) + " failed: " + e.what());
    } catch (...) {
        sw::Log::Debug("analytics: " + std::string(name) + " failed");
    }
}

void Vedizavized::TrackLevelStarted(int levelId, const ITrackedLevel* level) {
    TrackLevelEvent("levelStarted", levelId, level);
}

void Vedizavized::TrackLevelStartedWithTap(int levelId, const ITrackedLevel* level) {
    TrackLevelEvent("levelStartedWithTap", levelId, level);
}

void Vedizavized::TrackPressRestartLevel(int levelId, const ITrackedLevel* level) {
    TrackLevelEvent("levelRestarted", levelId, level);
}

void Vedizavized::TrackLevelCompleted(int levelId, const ITrackedLevel* level) {
    TrackLevelEvent("levelCompleted", levelId, level);
}

void Vedizavized::TrackLevelFailed(int levelId, const ITrackedLevel* level) {
    TrackLevelEvent("levelFailed", levelId, level);
}

void Vedizavized::TrackUpgradeEquipment(const ITrackedItem* equipment) {
    try {
        if (!equipment) {
            sw::Log::Debug("analytics: upgradeWeapon without an item, not sent");
            return;
        }
        Send("upgradeWeapon", sw::EventParams()
                                  .Set("equipmentLevel", equipment->TrackedTier())
                                  .Set("equipmentType", equipment->TrackedType()));
    } catch (...) {
        sw::Log::Debug("analytics: upgradeWeapon failed");
    }
}

void Vedizavized::TrackUpgradeCharacter(int characterLevel) {
    try {
        Send("upgradeCharacter", sw::EventParams().Set("characterLevel", characterLevel));
    } catch (...) {
        sw::Log::Debug("analytics: upgradeCharacter failed");
    }
}

void Vedizavized::TrackSimpleUpgrade(int upgradeLevel) {
    try {
        Send("simpleUpgrade", sw::EventParams().Set("level", upgradeLevel));
    } catch (...) {
        sw::Log::Debug("analytics: simpleUpgrade failed");
    }
}

}  // namespace game
