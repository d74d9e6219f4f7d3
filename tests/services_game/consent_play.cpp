// Consent in the real game, as a player meets it: the shipped scene run
// headless, answered through the pointer like a person, audited afterwards
// from the data folder's services.jsonl and social_events.jsonl.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Lines(const std::string& text) {
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
}

// The consent question's buttons in viewport units at the default frame size.
constexpr const char* kTapRefuseAll =
    R"({"pointer": [{"t": 2.5, "down": true, "x": 0.68, "y": 0.25}, {"t": 2.55, "down": false, "x": 0.68, "y": 0.25}]})";
// Manage options, the ads switch on, save, keep: analytics alone is refused.
constexpr const char* kTapsRefuseAnalytics = R"({"pointer": [
    {"t": 2.5, "down": true, "x": 0.5, "y": 0.1667}, {"t": 2.55, "down": false, "x": 0.5, "y": 0.1667},
    {"t": 3.2, "down": true, "x": 0.8056, "y": 0.5583}, {"t": 3.25, "down": false, "x": 0.8056, "y": 0.5583},
    {"t": 3.6, "down": true, "x": 0.5, "y": 0.3125}, {"t": 3.65, "down": false, "x": 0.5, "y": 0.3125},
    {"t": 4.2, "down": true, "x": 0.5, "y": 0.25}, {"t": 4.25, "down": false, "x": 0.5, "y": 0.25}]})";

class ConsentInTheGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sw::testing::FreshTestDir("sw_consent_play");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    // One launch on the same data folder; returns its output.
    std::string Run(const std::string& options, const std::string& env = "") {
        const fs::path out = dir / ("out" + std::to_string(++runs) + ".txt");
        const std::string cmd = env + " " + SW_STEELWIND_EXE + " --headless --verbose --seed 1 --data-dir '" +
                                (dir / "data").string() + "' " + options + " > '" + out.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(out);
        return ReadFile(out);
    }
    std::string Script(const char* json) {
        const fs::path file = dir / ("script" + std::to_string(runs + 1) + ".json");
        std::ofstream(file) << json;
        return "--script '" + file.string() + "'";
    }
    // Plays one level with the autoplay player, which accepts the consent dialog if it opens.
    void PlayALevel(const std::string& extra, const std::string& env = "") {
        const fs::path report = dir / "report.json";
        Run("--autoplay --levels 1 --report '" + report.string() + "' " + extra, env);
        const nlohmann::json r = nlohmann::json::parse(ReadFile(report), nullptr, false);
        ASSERT_TRUE(r.is_object());
        ASSERT_EQ(r["levels"].size(), 1u);
        EXPECT_EQ(r["levels"][0]["outcome"], "won");
    }
    std::string Services() { return ReadFile(dir / "data/services.jsonl"); }
    size_t SocialEvents() { return Lines(ReadFile(dir / "data/social_events.jsonl")); }

    fs::path dir;
    int runs = 0;
};

TEST_F(ConsentInTheGame, RefusingIsOneTapLeadsToTheMenuAndIsNotAskedAgain) {
    const std::string first = Run("--region gdpr --seconds 5 " + Script(kTapRefuseAll));
    EXPECT_NE(first.find("Switching to state: Menu"), std::string::npos) << first;
    const size_t startLog = Services().size();

    PlayALevel("--region gdpr");
    const std::string second = Services().substr(startLog);
    EXPECT_NE(second.find(R"("consentDialogState":"applies")"), std::string::npos);
    EXPECT_EQ(second.find(R"("consent":true)"), std::string::npos) << "the dialog opened again and was accepted";
    EXPECT_EQ(second.find(R"("enabled":true)"), std::string::npos);
    EXPECT_EQ(SocialEvents(), 0u);
}

TEST_F(ConsentInTheGame, WithAnalyticsRefusedAWholeLevelSendsNoEventAndAdsKeepTheirGrant) {
    Run("--region gdpr --seconds 5 " + Script(kTapsRefuseAnalytics));
    PlayALevel("--region gdpr");
    EXPECT_EQ(SocialEvents(), 0u);
    const std::string log = Services();
    EXPECT_NE(log.find(R"("call":"LoadRewardedAd","args":{"consent":true})"), std::string::npos);
    EXPECT_EQ(log.find(R"("enabled":true)"), std::string::npos);

    PlayALevel("--region other");  // the same save outside the rules keeps the refusal
    EXPECT_EQ(SocialEvents(), 0u);
}

TEST_F(ConsentInTheGame, ALocaleWithoutATerritorySharesNothingUngranted) {
    for (const char* lang : {"C.UTF-8", "fr"}) {
        SCOPED_TRACE(lang);
        fs::remove_all(dir / "data");
        PlayALevel("", std::string("env -u LC_ALL -u LC_MESSAGES LANG=") + lang);
        const std::string log = Services();
        EXPECT_NE(log.find(R"("consentDialogState":"unknown")"), std::string::npos);
        EXPECT_EQ(log.find(R"("consent":true)"), std::string::npos);
        EXPECT_EQ(log.find(R"("enabled":true)"), std::string::npos);
        EXPECT_EQ(SocialEvents(), 0u);
    }
    // Outside the rules the game plays as it always did.
    fs::remove_all(dir / "data");
    PlayALevel("--region other");
    EXPECT_NE(Services().find(R"("consent":true)"), std::string::npos);
    EXPECT_GT(SocialEvents(), 0u);
}

}  // namespace
