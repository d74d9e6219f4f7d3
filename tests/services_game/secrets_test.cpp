// The SDK key and the attribution token are secrets of the build: no log
// line, service record or event of a run may carry them. A whole start-up
// with the consent dialog, a watched video, a forget-me request and level
// events is checked here, and every line and file of the test process is
// checked again when the run ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "game/services/build_settings.h"
#include "game/services/vedizavized.h"
#include "tests/services_game/services_fixture.h"

namespace fs = std::filesystem;

namespace game {
namespace {

std::vector<std::string> Leaks(const std::vector<std::string>& lines, const std::string& where) {
    std::vector<std::string> out;
    const std::string key(BuildSettings::AdSdkKey());
    const std::string token(BuildSettings::AttributionAppToken());
    for (const std::string& line : lines) {
        if (line.find(key) != std::string::npos) out.push_back(where + ": the SDK key");
        if (line.find(token) != std::string::npos) out.push_back(where + ": the attribution token");
    }
    return out;
}

std::vector<std::string> LeaksInFiles(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (!e.is_regular_file()) continue;
        for (const std::string& leak : Leaks({testing::ReadText(e.path())}, e.path().string())) out.push_back(leak);
    }
    return out;
}

// Watches every log line of the process and reads every data folder at the end.
class SecretAudit : public ::testing::Environment {
public:
    void SetUp() override { capture_ = std::make_unique<sw::LogCapture>(); }
    void TearDown() override {
        for (const std::string& leak : Leaks(capture_->AllTexts(), "a log line")) ADD_FAILURE() << leak;
        for (const std::string& leak : LeaksInFiles(testing::RunDataRoot())) ADD_FAILURE() << leak;
        capture_.reset();
        std::error_code ec;
        fs::remove_all(testing::RunDataRoot(), ec);
    }

private:
    std::unique_ptr<sw::LogCapture> capture_;
};

[[maybe_unused]] const ::testing::Environment* const kAudit = ::testing::AddGlobalTestEnvironment(new SecretAudit);

class SecretsTest : public testing::ServicesWorld {};

TEST_F(SecretsTest, TheSettingsHaveTheirShapes) {
    const std::string key(BuildSettings::AdSdkKey());
    const std::string token(BuildSettings::AttributionAppToken());
    EXPECT_EQ(key.size(), 86u);
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(token.size(), 12u);
    EXPECT_EQ(token.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}

TEST_F(SecretsTest, AFullStartUpAndPlayLeavesNeitherTheKeyNorTheTokenInAnyLogOrRecord) {
    sw::Log::SetVerbose(true);  // debug lines too
    network.regionState = sw::ConsentDialogState::Applies;
    BuildStartupScene();
    ASSERT_TRUE(StepUntil([&] { return consent->IsOpen(); }, 2.0));
    consent->GoToPage(4);
    Press(consent->gameObject(), "Page4/Send");
    consent->GoToPage(0);
    Press(consent->gameObject(), "Page0/AcceptAll");
    ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 3.0));
    bool earned = false;
    ads->ShowRewarded([&](bool e) { earned = e; });
    ASSERT_TRUE(StepUntil([&] { return network.Video().rewardEarned; }, 10.0));
    network.CloseVideo();
    Vedizavized::TrackLevelStarted(0, nullptr);
    Step();
    sw::Log::SetVerbose(false);
    EXPECT_TRUE(earned);

    EXPECT_TRUE(sw::Attribution::Shared().IsStarted());
    EXPECT_TRUE(network.IsKeySet());
    ASSERT_FALSE(ServiceCalls("attribution", "Start").empty());
    ASSERT_FALSE(log.AllTexts().empty());
    for (const std::string& leak : Leaks(log.AllTexts(), "a log line")) ADD_FAILURE() << leak;
    for (const std::string& leak : LeaksInFiles(dataDir)) ADD_FAILURE() << leak;
    EXPECT_TRUE(fs::exists(dataDir / sw::ServiceLog::kFileName));
    EXPECT_TRUE(fs::exists(dataDir / sw::SocialEvents::kFileName));
}

}  // namespace
}  // namespace game
