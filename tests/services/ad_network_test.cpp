// The outside-service stand-ins: rewarded videos, the consent region, links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/ad_network.h"
#include "engine/services/platform_services.h"

namespace sw {
namespace {

// Writes the network's callbacks down in order as short words, so a test can compare a whole
// sequence at once. The handlers capture this, so the recorder must stay in place for as long as
// the network can still report.
struct Reports {
    std::vector<std::string> seen;
    void Attach(AdNetwork& ads) {
        ads.Rewarded().onLoaded = [this](const std::string&) { seen.push_back("loaded"); };
        ads.Rewarded().onLoadFailed = [this](const std::string&, int) { seen.push_back("load failed"); };
        ads.Rewarded().onDisplayFailed = [this](const std::string&, int) { seen.push_back("display failed"); };
        ads.Rewarded().onHidden = [this](const std::string&) { seen.push_back("hidden"); };
        ads.Rewarded().onReceivedReward = [this](const std::string&, const std::string&, int) {
            seen.push_back("reward");
        };
    }
};

// Runs whole ticks of 1/60 s and drops the fraction: 0.4 s becomes 24 ticks. Callers add a margin
// where a moment must surely be passed.
void Advance(AdNetwork& ads, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) ads.Tick(1.0f / 60.0f);
}

TEST(AdNetwork, InitialisesAfterItsLatencyWithTheRegionsConsentState) {
    AdNetwork ads;
    ads.regionState = ConsentDialogState::Applies;
    ads.behaviour.initLatency = 0.5f;
    ConsentDialogState reported = ConsentDialogState::Unknown;
    int calls = 0;
    ads.SetSdkInitializedHandler([&](const AdSdkConfiguration& c) {
        reported = c.consentDialogState;
        ++calls;
    });
    ads.SetSdkKey("k");
    ads.InitializeSdk();
    Advance(ads, 0.4f);
    EXPECT_EQ(calls, 0);
    // 24 + 12 ticks make 0.6 s, past the latency of 0.5 s that the first 0.4 s did not reach.
    Advance(ads, 0.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, ConsentDialogState::Applies);
    ads.InitializeSdk();
    Advance(ads, 1.0f);
    EXPECT_EQ(calls, 1) << "reports once";
}

TEST(AdNetwork, VideoEarnsItsRewardOnlyWhenWatchedToTheEnd) {
    AdNetwork ads;
    Reports r;
    r.Attach(ads);
    ads.ShowRewardedAd("unit");  // nothing loaded yet
    EXPECT_EQ(r.seen, (std::vector<std::string>{"display failed"}));

    ads.LoadRewardedAd("unit");
    Advance(ads, 1.0f);
    ASSERT_TRUE(ads.IsRewardedAdReady("unit"));
    ads.ShowRewardedAd("unit");
    EXPECT_TRUE(ads.Video().showing);
    Advance(ads, 2.0f);
    // Hidden is reported with or without a reward, so a caller must remember whether a reward came
    // first.
    ads.CloseVideo();  // early: no reward
    EXPECT_EQ(r.seen, (std::vector<std::string>{"display failed", "loaded", "hidden"}));
    EXPECT_FALSE(ads.IsRewardedAdReady("unit")) << "a shown video is used up";

    r.seen.clear();
    ads.LoadRewardedAd("unit");
    Advance(ads, 1.0f);
    ads.ShowRewardedAd("unit");
    Advance(ads, ads.behaviour.videoLength + 0.1f);
    EXPECT_TRUE(ads.Video().rewardEarned);
    ads.CloseVideo();
    EXPECT_EQ(r.seen, (std::vector<std::string>{"loaded", "reward", "hidden"}));
}

TEST(AdNetwork, FailuresFillRateAndAutoClose) {
    AdNetwork ads;
    Reports r;
    r.Attach(ads);
    // Each failed load uses up one of these, so of three loads the first two fail and the third
    // succeeds.
    ads.behaviour.failNextLoads = 2;
    for (int i = 0; i < 3; ++i) {
        ads.LoadRewardedAd("u");
        Advance(ads, 1.0f);
    }
    EXPECT_EQ(r.seen, (std::vector<std::string>{"load failed", "load failed", "loaded"}));

    r.seen.clear();
    ads.behaviour.failNextShow = true;
    ads.ShowRewardedAd("u");
    EXPECT_EQ(r.seen, (std::vector<std::string>{"display failed"}));

    r.seen.clear();
    ads.behaviour.autoCloseAfterReward = 0.5f;
    // No load is needed in between: the failed show left the loaded video ready, and the failure
    // setting held for one show only.
    ads.ShowRewardedAd("u");
    // The video closes by itself 0.5 s after the reward, so its length plus 0.6 s covers both
    // without CloseVideo().
    Advance(ads, ads.behaviour.videoLength + 0.6f);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"reward", "hidden"}));

    r.seen.clear();
    ads.behaviour.fillRate = 0.0f;
    ads.LoadRewardedAd("u");
    Advance(ads, 1.0f);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"load failed"}));
}

TEST(ConsentRegion, FromLocaleTerritoryOrOverride) {
    struct Case {
        const char* locale;
        const char* territory;
        bool gdpr;
    };
    // The territory is what stands between the underscore and a following dot or at sign. C and en
    // have none, so they give an empty text and no GDPR. NO counts although Norway is not in the
    // EU.
    for (Case c : {Case{"de_DE.UTF-8", "DE", true}, Case{"fr_FR@euro", "FR", true}, Case{"en_US.UTF-8", "US", false},
                   Case{"nb_NO", "NO", true}, Case{"C", "", false}, Case{"en", "", false}}) {
        EXPECT_EQ(LocaleTerritory(c.locale), c.territory) << c.locale;
        EXPECT_EQ(TerritoryFollowsGdpr(LocaleTerritory(c.locale)), c.gdpr) << c.locale;
    }
    EXPECT_EQ(DetectConsentRegion("gdpr"), ConsentDialogState::Applies);
    EXPECT_EQ(DetectConsentRegion("other"), ConsentDialogState::DoesNotApply);
    EXPECT_EQ(DetectConsentRegion("unknown"), ConsentDialogState::Unknown);
    // An override that is not recognised gives no value at all, which differs from the valid
    // answer Unknown.
    EXPECT_EQ(DetectConsentRegion("mars"), std::nullopt);
}

TEST(UrlOpener, OpensHttpsLinksOnly) {
    LogCapture cap;
    // Quiet mode does not keep the refusals from the capture. It is a static setting that outlives
    // this test's objects, so it is switched off again at the end.
    Log::SetQuiet(true);
    UrlOpener opener;
    std::vector<std::string> opened;
    opener.open = [&](const std::string& u) {
        // Records the link instead of opening it, so the single entry checked below also proves
        // that refused links never get this far.
        opened.push_back(u);
        return true;
    };
    EXPECT_TRUE(opener.Open("https://example.org/privacy"));
    for (const char* bad : {"http://example.org", "file:///etc/passwd", "javascript:alert(1)", "https://a b",
                            "https://x\n", "https://"})
        EXPECT_FALSE(opener.Open(bad)) << bad;
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy"}));
    EXPECT_TRUE(cap.Contains("refused to open a link that is not https: http://example.org"));
    Log::SetQuiet(false);
}

TEST(UrlOpener, WithoutLeaveToStartProgramsALinkIsOnlyLogged) {
    LogCapture cap;
    Log::SetQuiet(true);
    UrlOpener opener;  // as in a headless or offscreen run, a test or a tool
    EXPECT_FALSE(opener.launchesPrograms);
    EXPECT_FALSE(opener.Open("https://example.org/privacy"));
    EXPECT_EQ(opener.Opened(), 1);
    EXPECT_EQ(opener.LastUrl(), "https://example.org/privacy");
    EXPECT_EQ(cap.Texts(LogLevel::Warning),
              std::vector<std::string>{"no browser in a run without a window; the link: https://example.org/privacy"});
    Log::SetQuiet(false);
}

}  // namespace
}  // namespace sw
