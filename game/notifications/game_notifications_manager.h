// The generic notifications manager on top of the local-notification service:
// initialises it with the game's channels, creates, schedules, cancels and
// dismisses notifications, and handles the app gaining and losing focus (due
// notifications are delivered when the app comes back).
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/services/notifications.h"

namespace game {

class GameNotificationsManager : public sw::Component {
public:
    void Initialize(std::vector<sw::NotificationChannel> channels);
    bool Initialized() const;
    sw::LocalNotification CreateNotification() const;
    int ScheduleNotification(const sw::LocalNotification& n);
    void CancelAllNotifications();
    void DismissAllNotifications();

    // Focus is the opposite of the engine's pause.
    void OnApplicationPause(bool paused) override { OnApplicationFocus(!paused); }
    virtual void OnApplicationFocus(bool hasFocus);

protected:
    sw::LocalNotifications& Service() const { return sw::LocalNotifications::Shared(); }
};

}  // namespace game
