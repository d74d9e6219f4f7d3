/*
 * Tests a channel that appends game events to a file as one JSON object per line, and the reader
 * that turns such a file back into events. Events are written and read back, then the raw text is
 * checked on its own. The reader keeps good lines and names each bad one by its line number. Every
 * test gets its own folder path under the system's temporary directory, removed before and after
 * it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/services/services.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class SocialEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs apart. The folder itself is not
        // created here, so a test that writes into it directly must create it first.
        dir_ = fs::temp_directory_path() /
               ("sw_social_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SocialEventsTest, EventsAreAppendedAsTypedOrderedJsonLines) {
    std::string error;
    {
        // The inner scope destroys the first writer before a second one is opened on the same
        // folder.
        auto events = SocialEvents::Open(dir_ / "nested", &error);
        ASSERT_TRUE(events) << error;
        EXPECT_TRUE(events->LogAppEvent("levelStarted", EventParams()
                                                            .Set("levelId", 4)
                                                            .Set("realId", "arena \"1\"\n/l5")
                                                            .Set("isSpecial", false)));
        EXPECT_TRUE(events->LogAppEvent("simpleUpgrade", EventParams().Set("level", 2)));
        EXPECT_EQ(events->Written(), 2);
    }
    // A second run appends to the same file.
    auto again = SocialEvents::Open(dir_ / "nested", &error);
    ASSERT_TRUE(again);
    again->LogAppEvent("upgradeCharacter", EventParams().Set("characterLevel", 3));

    SocialEventLog log = ReadSocialEventLog(again->File());
    EXPECT_TRUE(log.errors.empty());
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].name, "levelStarted");
    EXPECT_EQ(log.events[0].params, EventParams()
                                        .Set("levelId", 4)
                                        .Set("realId", "arena \"1\"\n/l5")
                                        .Set("isSpecial", false));
    EXPECT_GT(log.events[0].time, 1.6e9);
    EXPECT_EQ(log.events[2].params, EventParams().Set("characterLevel", 3));

    std::ifstream in(again->File());
    std::string first;
    std::getline(in, first);
    // The raw line shows the parameters in the order they were set, and the line break inside the
    // text written as an escape, which keeps the event on one line.
    EXPECT_NE(first.find(R"("params":{"levelId":4,"realId":"arena \"1\"\n/l5","isSpecial":false})"),
              std::string::npos)
        << first;
}

TEST_F(SocialEventsTest, ReadingSkipsBrokenLinesAndNamesThem) {
    fs::create_directories(dir_);
    fs::path file = dir_ / SocialEvents::kFileName;
    {
        std::ofstream out(file);
        out << SocialEventLine(1.0, "levelFailed", EventParams().Set("levelId", 1)) << "\n";
        // This line has no time either, yet it yields just one error, for the array.
        out << R"({"name":"x","params":{"a":[1]}})" << "\n";
        out << R"({"time":2,"params":{}})" << "\n";
        out << R"({"time":3,"name":"levelComp)";  // a killed writer's last line
    }
    SocialEventLog log = ReadSocialEventLog(file);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].name, "levelFailed");
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0], file.string() + ":2: /params/a: expected an integer, a boolean or a text");
    EXPECT_EQ(log.errors[1], file.string() + ":3: /name: expected a text");
    EXPECT_EQ(log.errors[2], file.string() + ":4: not a JSON object");

    SocialEventLog missing = ReadSocialEventLog(dir_ / "none.jsonl");
    EXPECT_TRUE(missing.events.empty());
    EXPECT_EQ(missing.errors.size(), 1u);
}

TEST_F(SocialEventsTest, AnUnusableFolderIsRefusedWithAReason) {
    fs::create_directories(dir_);
    // A plain file cannot hold a subfolder, so creating one fails whatever rights the user has.
    std::ofstream(dir_ / "file") << "x";
    std::string error;
    EXPECT_EQ(SocialEvents::Open(dir_ / "file" / "sub", &error), nullptr);
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(SocialEvents::Open("", &error), nullptr);
}

TEST_F(SocialEventsTest, SharedChannelIsInstalledAndRemoved) {
    EXPECT_EQ(SocialEvents::Shared(), nullptr);
    std::string error;
    auto events = SocialEvents::Open(dir_, &error);
    // Taken before the move, which leaves events empty.
    SocialEvents* raw = events.get();
    SocialEvents::InstallShared(std::move(events));
    EXPECT_EQ(SocialEvents::Shared(), raw);
    // Clears the shared channel again; the first check of this test relies on that when tests are
    // repeated in one process.
    SocialEvents::InstallShared(nullptr);
    EXPECT_EQ(SocialEvents::Shared(), nullptr);
}

}  // namespace
}  // namespace sw
