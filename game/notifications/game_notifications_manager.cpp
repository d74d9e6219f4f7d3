/*
 * Forwards each call to the shared local-notification service and keeps no state of its own, so
 * managers derived from this class all work on the same schedule.
 */
#include "game/notifications/game_notifications_manager.h"

namespace game {

void GameNotificationsManager::Initialize(std::vector<sw::NotificationChannel> channels) {
    Service().Initialize(std::move(channels));
}

bool GameNotificationsManager::Initialized() const { return Service().IsInitialized(); }

sw::LocalNotification GameNotificationsManager::CreateNotification() const { return Service().CreateNotification(); }

// The service's return value is passed through unchanged.
int GameNotificationsManager::ScheduleNotification(const sw::LocalNotification& n) { return Service().Schedule(n); }

void GameNotificationsManager::CancelAllNotifications() { Service().CancelAll(); }

void GameNotificationsManager::DismissAllNotifications() { Service().DismissAllShown(); }

void GameNotificationsManager::OnApplicationFocus(bool hasFocus) { Service().OnApplicationFocus(hasFocus); }

}  // namespace game
