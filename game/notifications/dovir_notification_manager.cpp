#include "game/notifications/dovir_notification_manager.h"

#include <cstdio>

namespace game {

sw::LocalNotification DovirNotificationManager::GetRandomNotification(int afterDay) const {
    // The 4 is the number of entries in kMessages and has to change with it, since draw indexes
    // that array.
    const int draw = sw::Random::Range(0, 4);
    sw::LocalNotification n = CreateNotification();
    n.deliveryTime = sw::AddLocalDays(Service().Now(), afterDay);
    n.title = kMessages[draw].title;
    n.body = kMessages[draw].body;
    return n;
}

void DovirNotificationManager::Start() {
    sw::NotificationChannel channel;
    channel.id = kChannelId;
    channel.name = kChannelName;
    channel.description = kChannelDescription;
    sw::LocalNotifications::Batch oneWrite(Service());  // the launch's changes, stored together
    Initialize({channel});
    CancelAllNotifications();
    DismissAllNotifications();
    for (int day : kReminderDays) ScheduleNotification(GetRandomNotification(day));
}

void DovirNotificationManager::OnApplicationFocus(bool hasFocus) {
    // The base call goes first because due notifications are delivered on return; the dismissal
    // then clears those as well.
    GameNotificationsManager::OnApplicationFocus(hasFocus);
    if (hasFocus && Initialized()) DismissAllNotifications();
}

int ListNotifications(const std::filesystem::path& dataDir) {
    std::vector<sw::LocalNotification> scheduled, shown;
    int nextId = 0;
    std::string error;
    // Reads the stored data directly instead of going through the shared service, so no manager
    // has to be running.
    if (!sw::LocalNotifications::Load(dataDir, &scheduled, &shown, &nextId, &error)) {
        std::fprintf(stderr, "steelwind: %s\n", error.c_str());
        return 1;
    }
    // An empty schedule counts as success, unlike a failed load.
    if (scheduled.empty()) {
        std::printf("No scheduled notifications in %s\n", dataDir.string().c_str());
        return 0;
    }
    std::printf("%zu scheduled notification%s in %s\n", scheduled.size(), scheduled.size() == 1 ? "" : "s",
                dataDir.string().c_str());
    for (const auto& n : scheduled) {
        std::printf("  #%d  %s  [%s]  %s — %s\n", n.id, sw::FormatLocalTime(n.deliveryTime).c_str(),
                    n.channelId.c_str(), n.title.c_str(), n.body.c_str());
    }
    return 0;
}

void RegisterNotificationTypes() {
    sw::ComponentTypes::Register<DovirNotificationManager>("DovirNotificationManager");
}

}  // namespace game
