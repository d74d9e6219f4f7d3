#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/services/notifications.h"
#include "game/notifications/dovir_notification_manager.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_world.h"

namespace {

namespace fs = std::filesystem;
using game::DovirNotificationManager;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NotificationsTest : public sw::testing::TestWorld {
protected:
    NotificationsTest() {
        // The process id and the test name keep the folders of parallel runs and of different
        // tests apart. The folder must be set and emptied before Relaunch hands it to the service.
        dir = fs::temp_directory_path() / ("sw_notif_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        Relaunch();
    }
    ~NotificationsTest() override {
        // The service is shared by the whole process and outlives the fixture, so it is reset
        // before the folder it works in is removed.
        sw::LocalNotifications::Shared().Reset();
        fs::remove_all(dir);
    }
    // A fresh process: the service forgets everything it had in memory.
    void Relaunch() {
        auto& s = sw::LocalNotifications::Shared();
        s.Reset();
        s.SetDataFolder(dir);
        // The clock reads the member on each call, so a test moves time just by assigning to now.
        s.clock = [this] { return now; };
    }
    DovirNotificationManager* Launch() {
        auto* m = Create("Notifications")->AddComponent<DovirNotificationManager>();
        // The reminders are read after this step, which gives the new component its first frame.
        Step();
        return m;
    }
    sw::LocalNotifications& service() { return sw::LocalNotifications::Shared(); }

    fs::path dir;
    int64_t now = 1'800'000'000;  // a fixed moment
};

TEST_F(NotificationsTest, LaunchSchedulesFourRemindersOnTheDefaultChannel) {
    Launch();
    const auto& ch = service().Channels();
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].id, "DEFAULT_CHANNEL_ID");
    EXPECT_EQ(ch[0].name, "Default Game Channel");
    EXPECT_EQ(ch[0].description, "Generic notifications");

    const auto& s = service().Scheduled();
    ASSERT_EQ(s.size(), 4u);
    // Offsets are whole local days from now, not multiples of 86400 seconds, because a clock
    // change may lie in between.
    const int days[] = {1, 2, 7, 14};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].deliveryTime, sw::AddLocalDays(now, days[i])) << i;
        EXPECT_EQ(s[i].channelId, "DEFAULT_CHANNEL_ID");
        // The text is drawn at random, so only its origin can be checked: title and body must come
        // from the same entry.
        bool known = false;
        for (const auto& m : DovirNotificationManager::kMessages)
            known |= (s[i].title == m.title && s[i].body == m.body);
        EXPECT_TRUE(known) << s[i].title << " / " << s[i].body;
    }
}

// Counts the file syncs made while it lives (each stored write syncs the same number of times).
struct SyncCounter {
    SyncCounter() {
        count = 0;
        sw::FileIo().fsync = [](int fd) {
            ++count;
            return sw::SystemFileIo().fsync(fd);
        };
    }
    ~SyncCounter() { sw::FileIo() = sw::SystemFileIo(); }
    static inline int count = 0;
};

TEST_F(NotificationsTest, TwoLaunchesAMinuteApartLeaveFourCountedFromTheSecond) {
    int syncsPerWrite = 0;
    {
        SyncCounter syncs;
        std::string error;
        ASSERT_TRUE(sw::ReplaceFile(dir.parent_path() / (dir.filename().string() + ".probe"), "{}", &error)) << error;
        syncsPerWrite = SyncCounter::count;
        fs::remove(dir.parent_path() / (dir.filename().string() + ".probe"));
    }
    Launch();
    world_.reset();
    world_ = std::make_unique<sw::World>();
    now += 60;
    Relaunch();  // the second launch reads what the first one stored
    {
        // It cancels the four, and schedules four anew: stored in one write.
        SyncCounter syncs;
        Launch();
        EXPECT_EQ(SyncCounter::count, syncsPerWrite);
    }

    const auto& s = service().Scheduled();
    ASSERT_EQ(s.size(), 4u);
    const int days[] = {1, 2, 7, 14};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i].deliveryTime, sw::AddLocalDays(now, days[i]));

    // And the data folder agrees, for the next process.
    std::vector<sw::LocalNotification> stored, shown;
    int next = 0;
    std::string error;
    ASSERT_TRUE(sw::LocalNotifications::Load(dir, &stored, &shown, &next, &error)) << error;
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].deliveryTime, sw::AddLocalDays(now, 1));
    EXPECT_GT(next, stored.back().id);
}

TEST_F(NotificationsTest, ReturningFromBackgroundDismissesShownWithoutRescheduling) {
    Launch();
    // This is a copy, because the live list shrinks when the first reminder is delivered.
    const auto before = service().Scheduled();
    // Five seconds past the one-day reminder makes just that one due, and those for 2, 7 and 14
    // days stay pending.
    now = sw::AddLocalDays(now, 1) + 5;  // the first reminder is due
    service().OnApplicationFocus(true);  // the platform delivers it
    ASSERT_EQ(service().Shown().size(), 1u);

    world().ApplicationPause(true);
    world().ApplicationPause(false);  // back in the game
    EXPECT_TRUE(service().Shown().empty());
    // Scheduling again would bring the list back to four. Three entries, led by the former second
    // one with its old id, show that the rest were left alone.
    ASSERT_EQ(service().Scheduled().size(), 3u);
    EXPECT_EQ(service().Scheduled()[0].id, before[1].id);
}

TEST_F(NotificationsTest, DrawsAreIndependentAndCoverEveryMessage) {
    std::set<std::string> titles;
    auto* m = Create("N")->AddComponent<DovirNotificationManager>();
    Step();
    // If the draws are even, the chance that 200 of them miss a given one of four messages is
    // 0.75^200, about 1e-25, so the test does not fail by bad luck.
    for (int i = 0; i < 200; ++i) titles.insert(m->GetRandomNotification(1).title);
    EXPECT_EQ(titles.size(), 4u);
}

TEST_F(NotificationsTest, BrokenFileIsReportedWithItsNameAndTheLaunchStillSchedules) {
    fs::create_directories(dir);
    // The title is a number where text is expected. The file is written after the fixture has set
    // the data folder, so the test relies on it being read during the launch.
    std::ofstream(dir / "notifications.json") << R"({"scheduled":[{"id":1,"channel":"x","title":5}]})";
    Launch();
    auto errors = log.Texts(sw::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("notifications.json: scheduled[0].title"), std::string::npos) << errors[0];
    EXPECT_EQ(service().Scheduled().size(), 4u);
    // The unreadable file is kept under a new name, so its contents survive when the new schedule
    // is stored.
    EXPECT_TRUE(fs::exists(dir / "notifications.json.broken"));
}

TEST_F(NotificationsTest, AFullDiskKeepsTheStoredRemindersByteForByteWithOneWarning) {
    Launch();
    const std::string stored = ReadFile(dir / "notifications.json");
    ASSERT_NE(stored.find("\"scheduled\""), std::string::npos);

    // The next launch cancels and schedules again: five saves, each refused
    // at some point of the write.
    world_ = std::make_unique<sw::World>();
    now += 60;
    Relaunch();
    log.Clear();
    for (size_t freeBytes : {size_t(0), size_t(20)}) {
        SCOPED_TRACE(freeBytes);
        {
            sw::testing::FullDisk disk(freeBytes);
            Launch();
            EXPECT_GT(disk.FailedWrites(), 0);
        }
        EXPECT_EQ(ReadFile(dir / "notifications.json"), stored);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "a temporary file is left behind";
        const auto warnings = log.Texts(sw::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0],
                  "Notifications: " + (dir / "notifications.json").string() +
                      ": cannot be written: No space left on device; the stored notifications stay "
                      "as they were");
        EXPECT_EQ(service().Scheduled().size(), 4u);  // the running game still has them
        log.Clear();
        world_ = std::make_unique<sw::World>();
        Relaunch();
    }

    // With room again the next launch stores its reminders.
    Launch();
    EXPECT_NE(ReadFile(dir / "notifications.json"), stored);
    std::vector<sw::LocalNotification> scheduled, shown;
    int next = 0;
    std::string error;
    ASSERT_TRUE(sw::LocalNotifications::Load(dir, &scheduled, &shown, &next, &error)) << error;
    EXPECT_EQ(scheduled.size(), 4u);
    EXPECT_TRUE(log.Texts(sw::LogLevel::Warning).empty());
}

TEST_F(NotificationsTest, ScheduleRefusesUnknownChannelsAndUninitialisedService) {
    sw::LocalNotification n;
    n.channelId = "DEFAULT_CHANNEL_ID";
    n.title = "t";
    // The channel id is a usable one, but the service has not been initialised yet. A result of 0
    // means refused.
    EXPECT_EQ(service().Schedule(n), 0);
    service().Initialize({{"DEFAULT_CHANNEL_ID", "a", "b"}});
    n.channelId = "other";
    EXPECT_EQ(service().Schedule(n), 0);
    EXPECT_TRUE(service().Scheduled().empty());
}

TEST_F(NotificationsTest, ListingPrintsTheScheduledRemindersOfADataFolder) {
    ::testing::internal::CaptureStdout();
    // A folder without stored reminders counts as an empty list, not as a failure, so the result
    // is still 0.
    EXPECT_EQ(game::ListNotifications(dir), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("No scheduled notifications"), std::string::npos);

    Launch();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(game::ListNotifications(dir), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("4 scheduled notifications"), std::string::npos) << out;
    EXPECT_NE(out.find(sw::FormatLocalTime(sw::AddLocalDays(now, 14))), std::string::npos) << out;
    EXPECT_NE(out.find("[DEFAULT_CHANNEL_ID]"), std::string::npos) << out;

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // listing reads it. The failure goes to stderr and returns 1.
    std::ofstream(dir / "notifications.json") << "{broken";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(game::ListNotifications(dir), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("notifications.json: not valid JSON"), std::string::npos);
}

TEST(LocalDays, KeepsTheWallClockHourAcrossDaylightSaving) {
    setenv("TZ", "Europe/Berlin", 1);
    // The C library takes over a changed TZ when tzset is called.
    tzset();
    // 2026-03-28 12:00 CET; the clocks go forward that night.
    const int64_t t = 1774695600;
    EXPECT_EQ(sw::FormatLocalTime(t), "2026-03-28 12:00:00");
    // Only 23 hours lie between these two noons. Adding 86400 seconds would give 13:00.
    EXPECT_EQ(sw::FormatLocalTime(sw::AddLocalDays(t, 1)), "2026-03-29 12:00:00");
    unsetenv("TZ");
    tzset();
}

}  // namespace
