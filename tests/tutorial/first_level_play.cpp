// The steering tutorial in the real game: a first-time player's first level
// halts the weapon and shows the hint, and the autoplay player gets through
// it like a person (touch, drag) and wins; once shown, the same level plays
// on without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct GameRun {
    std::string out;
    nlohmann::json report;
};

GameRun PlayFirstLevel(const fs::path& dir, int n) {
    const fs::path report = dir / ("report" + std::to_string(n) + ".json");
    const fs::path out = dir / ("out" + std::to_string(n) + ".txt");
    // A level that never ends (a weapon left hanging) stops at 120 s without a result.
    const std::string cmd = std::string(SW_STEELWIND_EXE) +
                            " --headless --autoplay --verbose --levels 1 --seconds 120 --level training_1 --seed 1 --region other"
                            " --data-dir '" + (dir / "data").string() + "' --report '" + report.string() + "' > '" +
                            out.string() + "' 2>&1";
    GameRun run;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(out);
    run.out = ReadFile(out);
    run.report = nlohmann::json::parse(ReadFile(report), nullptr, false);
    return run;
}

TEST(SteeringTutorialInTheGame, ShownOnceOnTheFirstLevelAndTheAutoplayPlayerWinsThrough) {
    const fs::path dir = fs::temp_directory_path() / ("sw_tutorial_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string shown = "Steering tutorial shown at 'TutorialTrigger'";

    const GameRun first = PlayFirstLevel(dir, 1);
    EXPECT_NE(first.out.find(shown), std::string::npos);
    ASSERT_TRUE(first.report.is_object());
    ASSERT_EQ(first.report["levels"].size(), 1u);
    EXPECT_EQ(first.report["levels"][0]["level"], "training_1");
    EXPECT_EQ(first.report["levels"][0]["outcome"], "won");

    const GameRun again = PlayFirstLevel(dir, 2);
    EXPECT_EQ(again.out.find(shown), std::string::npos);
    ASSERT_TRUE(again.report.is_object());
    ASSERT_EQ(again.report["levels"].size(), 1u);
    EXPECT_EQ(again.report["levels"][0]["outcome"], "won");
    fs::remove_all(dir);
}

}  // namespace
