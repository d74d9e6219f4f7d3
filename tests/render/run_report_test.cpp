#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/platform/run_report.h"

namespace sw {
namespace {

TEST(RunReport, PercentilesAreNearestRank) {
    struct Case {
        std::vector<double> values;
        double median, p95, p99;
    };
    // 1..200 shuffled by a stride: rank 190 and rank 198 tell p95 and p99 apart.
    std::vector<double> twoHundred;
    // 37 shares no factor with 200, so each value from 1 to 200 appears exactly once.
    for (int i = 0; i < 200; ++i) twoHundred.push_back((i * 37) % 200 + 1);
    // Nearest rank takes the value at position ceil(p * n) of the sorted list and never
    // interpolates. With four values the median is the 2nd and p95 is ceil(3.8), the 4th; with
    // twenty, p95 is the 19th and p99 the 20th. An empty list yields zeros.
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{5}, 5, 5, 5},
        {{4, 1, 3, 2}, 2, 4, 4},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100}, 10, 19, 100},
        {twoHundred, 100, 190, 198},
    };
    for (const Case& c : cases) {
        const RunReport::Summary s = RunReport::Summarise(c.values);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.p95, c.p95);
        EXPECT_EQ(s.p99, c.p99);
    }
}

TEST(RunReport, WritesTimingsThenAddedSections) {
    RunReport r;
    r.SetRunInfo("mode", "offscreen");
    r.AddFrame(0.004, 0.010, 80, 1000);
    r.AddFrame(0.006, 0.020, 90, 1200);
    r.section("levels")["completed"] = 3;
    const auto j = r.ToJson();
    EXPECT_EQ(j["run"]["mode"], "offscreen");
    EXPECT_EQ(j["timings"]["frames"], 2);
    EXPECT_DOUBLE_EQ(j["timings"]["simulationMs"]["median"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(j["timings"]["renderMs"]["p95"].get<double>(), 20.0);
    for (const char* series : {"frameMs", "simulationMs", "renderMs", "drawCallsPerFrame", "trianglesPerFrame"})
        EXPECT_TRUE(j["timings"][series].contains("p99")) << series;
    EXPECT_DOUBLE_EQ(j["timings"]["frameMs"]["p99"].get<double>(), 26.0);
    EXPECT_DOUBLE_EQ(j["timings"]["drawCallsPerFrame"]["max"].get<double>(), 90.0);
    EXPECT_EQ(j["levels"]["completed"], 3);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"run", "timings", "levels"}));

    std::string error;
    EXPECT_FALSE(r.Write("/nonexistent-dir/report.json", error));
    EXPECT_EQ(error, "/nonexistent-dir/report.json: cannot be opened for writing: No such file or directory");
    const std::string path = ::testing::TempDir() + "report.json";
    ASSERT_TRUE(r.Write(path, error)) << error;
    std::ifstream in(path);
    EXPECT_EQ(nlohmann::json::parse(in)["timings"]["frames"], 2);
    std::remove(path.c_str());
}

// The whole-frame CPU figure is simulation + our drawing; the GPU wait and the
// time inside the driver's draw calls stay out of it. A range of frames (one level) summarises only its own frames, and
// a range past the end is clamped.
TEST(RunReport, GpuWaitIsApartAndRangesSummariseTheirFrames) {
    RunReport r;
    r.AddFrame(0.001, 0.002, 10, 100, 0.030, 0.011);
    r.AddFrame(0.001, 0.004, 20, 200, 0.050, 0.012);
    r.AddFrame(0.003, 0.006, 30, 300, 0.070, 0.013);
    const auto all = r.ToJson()["timings"];
    // The last frame gives 3 + 6 = 9 ms; its 70 ms wait is left out.
    EXPECT_DOUBLE_EQ(all["frameMs"]["max"].get<double>(), 9.0);
    EXPECT_DOUBLE_EQ(all["gpuWaitMs"]["median"].get<double>(), 50.0);
    EXPECT_DOUBLE_EQ(all["driverDrawMs"]["max"].get<double>(), 13.0);
    // Ranges count from zero and exclude their end, so this one holds just the third frame.
    const auto last = r.Timings(2, 3);
    EXPECT_EQ(last["frames"], 1);
    EXPECT_DOUBLE_EQ(last["simulationMs"]["median"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(last["drawCallsPerFrame"]["median"].get<double>(), 30.0);
    const auto firstTwo = r.Timings(0, 2);
    EXPECT_DOUBLE_EQ(firstTwo["renderMs"]["max"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(firstTwo["gpuWaitMs"]["max"].get<double>(), 50.0);
    EXPECT_EQ(r.Timings(1, 99)["frames"], 2);
    // A range that starts past the end is empty and summarises to zeros.
    EXPECT_EQ(r.Timings(5, 9)["frames"], 0);
    EXPECT_DOUBLE_EQ(r.Timings(5, 9)["frameMs"]["p99"].get<double>(), 0.0);
}

// However long a run lasts, the report keeps a bounded, even sample of its
// frames; frame counts stay exact and ranges still find their own frames.
TEST(RunReport, ALongRunKeepsABoundedEvenSample) {
    RunReport r;
    const size_t frames = 3 * RunReport::kMaxKeptFrames + 5;
    // Simulation time is the frame number in microseconds.
    for (size_t f = 0; f < frames; ++f) r.AddFrame(static_cast<double>(f) * 1e-6, 0.0, 1, 1);
    EXPECT_EQ(r.frameCount(), frames);
    EXPECT_LE(r.keptFrames(), RunReport::kMaxKeptFrames);
    EXPECT_GE(r.keptFrames(), RunReport::kMaxKeptFrames / 2);
    const auto all = r.ToJson()["timings"];
    EXPECT_EQ(all["frames"], frames);
    EXPECT_NEAR(all["simulationMs"]["median"].get<double>(), static_cast<double>(frames) / 2e3, 0.01 * frames / 1e3);
    // One late "level" of 10 000 frames: its figures come from its own frames.
    const size_t begin = 2 * RunReport::kMaxKeptFrames, end = begin + 10000;
    const auto level = r.Timings(begin, end);
    EXPECT_EQ(level["frames"], 10000);
    EXPECT_GE(level["simulationMs"]["max"].get<double>() * 1e3, static_cast<double>(begin));
    EXPECT_LT(level["simulationMs"]["max"].get<double>() * 1e3, static_cast<double>(end));
}

}  // namespace
}  // namespace sw
