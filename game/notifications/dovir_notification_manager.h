// Re-engagement reminders: every launch replaces the scheduled notifications
// with four reminders due 1, 2, 7 and 14 days later, each with a message drawn
// at random; coming back to the running game clears the shown ones.
#pragma once

#include <filesystem>

#include "game/notifications/game_notifications_manager.h"

namespace game {

class DovirNotificationManager : public GameNotificationsManager {
public:
    static constexpr const char* kChannelId = "DEFAULT_CHANNEL_ID";
    static constexpr const char* kChannelName = "Default Game Channel";
    static constexpr const char* kChannelDescription = "Generic notifications";
    struct Message {
        const char* title;
        const char* body;
    };
    static constexpr Message kMessages[4] = {
        {"Fight time!", "You need to rescue the hostages!"},
        {"Spend your gold!", "Upgrade your Zizizodaz now!"},
        {"A Legendary Hammer has been found!", "Complete some levels to unlock it!"},
        {"The Arena awaits...", "Fight and claim your prize!"},
    };
    static constexpr int kReminderDays[4] = {1, 2, 7, 14};

    sw::LocalNotification GetRandomNotification(int afterDay) const;

    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
};

// `steelwind --notifications`: prints the scheduled reminders kept in dataDir.
// Returns 0, or 1 when the stored file is broken.
int ListNotifications(const std::filesystem::path& dataDir);

void RegisterNotificationTypes();

}  // namespace game
