// The local-notification service, as a local stand-in: channels registered at
// start-up, notifications scheduled for a delivery time, cancelled, delivered
// ("shown") once their time has come, and dismissed.
//
// Scheduled and shown notifications persist in notifications.json in the data
// folder, so a later launch (or `steelwind --notifications`) sees what the last
// one left:
//
//   {"version":1,"nextId":5,
//    "scheduled":[{"id":1,"channel":"DEFAULT_CHANNEL_ID","title":"...","body":"...",
//                  "deliveryTime":1717000000,"deliveryLocal":"2024-05-29 17:26:40"}],
//    "shown":[]}
//
// Delivery times are Unix seconds; "deliveryLocal" is only for reading. A
// broken file is reported with its name and the place and the service starts
// empty (the broken file is kept aside as notifications.json.broken). The file
// is replaced whole or not at all: when it cannot be written (a full disk)
// the old one stays and one warning says so.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
    bool canShowBadge = true;
    bool enableVibration = true;
};

struct LocalNotification {
    int id = 0;  // given by Schedule
    std::string channelId;
    std::string title;
    std::string body;
    int64_t deliveryTime = 0;  // Unix seconds
};

class LocalNotifications {
public:
    static constexpr const char* kFileName = "notifications.json";

    // The process's service; tests call Reset() for a clean one.
    static LocalNotifications& Shared();
    void Reset();

    // Where scheduled notifications are kept; empty keeps them in memory only.
    void SetDataFolder(const std::filesystem::path& dataDir);
    const std::filesystem::path& DataFolder() const { return dataDir_; }
    // The clock, Unix seconds; settable for tests.
    std::function<int64_t()> clock;
    int64_t Now() const;

    // Registers the channels and loads the stored notifications. Delivers the
    // ones whose time has passed. Returns false (with a log line) when the
    // stored file is broken; the service is initialised all the same.
    bool Initialize(std::vector<NotificationChannel> channels);
    bool IsInitialized() const { return initialized_; }
    const std::vector<NotificationChannel>& Channels() const { return channels_; }

    // A fresh notification on the first channel; fill it in, then Schedule it.
    LocalNotification CreateNotification() const;
    // Returns the id given to it, or 0 when refused (not initialised, unknown
    // channel, empty title).
    int Schedule(LocalNotification notification);
    void CancelAll();
    void DismissAllShown();

    const std::vector<LocalNotification>& Scheduled() const { return scheduled_; }
    const std::vector<LocalNotification>& Shown() const { return shown_; }

    // The changes made while a Batch lives (a launch's cancel, dismiss and new
    // reminders) are written once, when the outermost one ends.
    class Batch {
    public:
        explicit Batch(LocalNotifications& service) : service_(service) { ++service_.batchDepth_; }
        ~Batch() {
            if (--service_.batchDepth_ == 0 && service_.savePending_) service_.Save();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LocalNotifications& service_;
    };

    // The platform's own focus handling: on gaining focus, due notifications
    // move from scheduled to shown.
    void OnApplicationFocus(bool hasFocus);
    // Moves every scheduled notification whose time has come to shown.
    int DeliverDue();

    // Reads a data folder's stored notifications without touching the shared
    // service. A missing file is an empty list.
    static bool Load(const std::filesystem::path& dataDir, std::vector<LocalNotification>* scheduled,
                     std::vector<LocalNotification>* shown, int* nextId, std::string* error);

private:
    bool Save();

    std::filesystem::path dataDir_;
    std::vector<NotificationChannel> channels_;
    std::vector<LocalNotification> scheduled_;
    std::vector<LocalNotification> shown_;
    int nextId_ = 1;
    bool initialized_ = false;
    bool saveWarned_ = false;
    int batchDepth_ = 0;
    bool savePending_ = false;  // a change inside a batch waits for its end
};

// "2024-05-29 17:26:40" in the device's local time.
std::string FormatLocalTime(int64_t unixSeconds);
// The same local wall-clock time `days` calendar days later (daylight-saving
// changes keep the hour).
int64_t AddLocalDays(int64_t unixSeconds, int days);

}  // namespace sw
