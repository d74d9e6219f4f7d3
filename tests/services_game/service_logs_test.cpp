// The service logs over a long time of play: each level's analytics events and
// a rewarded video, a thousand times, through the game's own calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/progress/level_asset.h"
#include "game/services/gdpr_settings.h"
#include "game/services/vedizavized.h"
#include "tests/services_game/services_fixture.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;

class ServiceLogsTest : public ServicesWorld {};

TEST_F(ServiceLogsTest, OverAThousandLevelsBothLogsStayUnderTheirLimitAndKeepWholeLines) {
    // Outside the consent rules the game's events go out without asking.
    GDPRSettings::SetGDPRState(sw::ConsentDialogState::DoesNotApply);
    content = std::make_unique<sw::ContentDb>(world());
    LevelAsset* level = content->CreateAsset<LevelAsset>("emperor_5");
    const std::string unit = "rewarded";
    const fs::path services = sw::ServiceLog::Shared()->File();
    const fs::path social = sw::SocialEvents::Shared()->File();
    const auto size = [](const fs::path& p) {
        std::error_code ec;
        const auto n = fs::file_size(p, ec);
        return ec ? 0u : static_cast<size_t>(n);
    };
    size_t largest = 0;
    for (int i = 0; i < 1000; ++i) {
        Vedizavized::TrackLevelStarted(i, level);
        Vedizavized::TrackLevelStartedWithTap(i, level);
        Vedizavized::TrackLevelCompleted(i, level);
        if (i % 5 == 0) Vedizavized::TrackUpgradeCharacter(i / 5 + 2);
        // The offer's video: loaded, shown, watched to the reward, closed.
        network.LoadRewardedAd(unit);
        network.Tick(10.0f);
        network.ShowRewardedAd(unit);
        network.Tick(60.0f);
        network.CloseVideo();
        for (const fs::path& p :
             {services, social, fs::path(services.string() + ".1"), fs::path(social.string() + ".1")})
            largest = std::max(largest, size(p));
    }
    EXPECT_LE(largest, sw::ServiceLog::kLimitBytes);
    EXPECT_EQ(sw::ServiceLog::kLimitBytes, sw::SocialEvents::kLimitBytes);

    // Both rotated, and what is kept reads back whole, newest last.
    for (const fs::path& p : {services, social}) {
        SCOPED_TRACE(p.string());
        const fs::path previous = p.string() + ".1";
        ASSERT_TRUE(fs::exists(previous));
        EXPECT_GT(size(p) + size(previous), sw::ServiceLog::kLimitBytes / 2);
        for (const fs::path& f : {previous, p}) {
            std::istringstream lines(ReadText(f));
            int count = 0;
            for (std::string line; std::getline(lines, line); ++count)
                ASSERT_TRUE(nlohmann::json::accept(line)) << f << ": " << line;
            EXPECT_GT(count, 0);
        }
    }
    const sw::SocialEventLog last = sw::ReadSocialEventLog(social);
    ASSERT_FALSE(last.events.empty());
    EXPECT_EQ(last.events.back().name, "levelCompleted");
    EXPECT_EQ(std::get<int>(*last.events.back().params.Find("levelId")), 999);
}

}  // namespace
}  // namespace game::testing
