// The game executable meeting faults a player or an author can cause: broken
// files of every content family under --validate, a save with every number
// at the integer limit, a privacy link tapped in a headless run, and
// service logs that have reached their size limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/prefs.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path ContentDir() {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    return dir && *dir ? fs::path(dir) : fs::path("content");
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

struct GameRun {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// Runs the game with `args`; `env` goes before the command ("SW_CONTENT_DIR=... ").
GameRun RunGame(const fs::path& dir, const std::string& args, const std::string& env = "") {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string cmd = env + " '" + std::string(SW_STEELWIND_EXE) + "' " + args + " > '" + out.string() +
                            "' 2> '" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    GameRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

int CountLines(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

class GameFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sw::testing::FreshTestDir("sw_faults");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(GameFaults, EveryErrorOfEveryContentFamilyIsCountedAndValidationExitsThree) {
    const fs::path content = dir / "content";
    fs::copy(ContentDir(), content, fs::copy_options::recursive);
    const auto cut = [](std::string text) { return text.substr(0, text.size() / 2); };
    const auto replace = [](const std::string& from, const std::string& to) {
        return [from, to](std::string text) {
            const size_t at = text.find(from);
            return at == std::string::npos ? "no \"" + from + "\" to replace"
                                           : text.replace(at, from.size(), to);
        };
    };
    struct Case {
        const char* file;
        std::function<std::string(std::string)> mutate;
    } cases[] = {
        {"anim/clips/angry.json", cut}, {"physics.json", replace("\"index\": 8", "\"index\": \"eight\"")},
        {"ui/sprites.json", cut},       {"sounds.json", cut},
        {"props/palette.json", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = content / c.file;
        const std::string original = ReadFile(file);
        ASSERT_FALSE(original.empty());
        WriteFile(file, c.mutate(original));
        const GameRun r = RunGame(dir, "--validate", "SW_CONTENT_DIR='" + content.string() + "'");
        WriteFile(file, original);

        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        const int errorLines = CountLines(r.err, "error: ");
        EXPECT_GE(errorLines, 1);
        EXPECT_NE(r.err.find(file.generic_string()), std::string::npos) << r.err;
        EXPECT_NE(
            r.out.find(", " + std::to_string(errorLines) + (errorLines == 1 ? " error\n" : " errors\n")),
            std::string::npos)
            << r.out << r.err;
    }
    // The copy as shipped is clean again.
    const GameRun clean = RunGame(dir, "--validate", "SW_CONTENT_DIR='" + content.string() + "'");
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_NE(clean.out.find(", 0 errors\n"), std::string::npos) << clean.out;
}

TEST_F(GameFaults, ASaveAtTheIntegerLimitPlaysThreeWonLevelsWithoutANegativeNumber) {
    const fs::path data = dir / "data";
    // Every integer the game stores: counters, the purse, and its switches and flags.
    std::vector<std::string> counters = {"playerLevel",
                                         "playerExp",
                                         "playerCoins",
                                         "levelsCompleted",
                                         "scoreGainUpgradeLevel",
                                         "currentBossLevelIndex",
                                         "currentEquipmentIndex",
                                         "tutorial",
                                         "HAS_ACCEPTED_ADS",
                                         "HAS_ACCEPTED_ANALYTICS",
                                         "SHOULD_SHOW_GDPR_ON_STARTUP",
                                         "IsSFXEnabled",
                                         "IsMusicAndAmbientEnabled"};
    for (const auto& f : fs::directory_iterator(ContentDir() / "equipment")) {
        const nlohmann::json j = nlohmann::json::parse(ReadFile(f.path()), nullptr, false);
        if (!j.is_object() || !j.contains("id")) continue;
        counters.push_back("unlocked_" + j.value("id", ""));
        counters.push_back("equipped_" + j.value("id", ""));
    }
    std::vector<std::string> levels;
    for (const auto& f : fs::directory_iterator(ContentDir() / "campaign")) {
        const nlohmann::json j = nlohmann::json::parse(ReadFile(f.path()), nullptr, false);
        if (j.is_object() && j.value("type", "") == "LevelAsset") levels.push_back(j.value("id", ""));
    }
    ASSERT_GE(levels.size(), 20u);
    {
        std::string error;
        std::unique_ptr<sw::PrefStore> store = sw::OpenDataFolderStore(data, &error);
        ASSERT_TRUE(store) << error;
        for (const std::string& key : counters) store->SetInt(key, INT_MAX);
        for (const std::string& id : levels)
            store->SetString(id, R"({"Stars":2147483647,"Score":2147483647})");
    }

    const fs::path report = dir / "report.json";
    const GameRun r =
        RunGame(dir, "--headless --autoplay --verbose --levels 3 --seed 1 --region other --data-dir '" +
                         data.string() + "' --report '" + report.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(R"(error: PlayerPrefs: "playerLevel" holds 2147483647, outside 1..)"),
              std::string::npos)
        << r.err;
    // Nothing the game reports (experience, coins, scores, stars) went below zero.
    const std::regex negative(R"((^|[^0-9A-Za-z.])-[0-9])");
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(std::regex_search(line, negative)) << line;

    const nlohmann::json j = nlohmann::json::parse(ReadFile(report), nullptr, false);
    ASSERT_TRUE(j.is_object());
    ASSERT_EQ(j["levels"].size(), 3u);
    for (const auto& level : j["levels"]) EXPECT_EQ(level["outcome"], "won") << level.dump();
    EXPECT_EQ(j["totals"]["coins"], INT_MAX);
    EXPECT_GE(j["totals"]["experience"].get<int>(), 0);
    EXPECT_GE(j["totals"]["playerLevel"].get<int>(), 1);

    // And what the game saved is in range too.
    std::string error;
    std::unique_ptr<sw::PrefStore> store = sw::OpenDataFolderStore(data, &error);
    ASSERT_TRUE(store) << error;
    for (const std::string& key : counters) EXPECT_GE(store->GetInt(key, 0), 0) << key;
    EXPECT_EQ(store->GetInt("playerCoins", 0), INT_MAX);
    EXPECT_EQ(store->GetInt("levelsCompleted", 0), INT_MAX);
    const nlohmann::json first = nlohmann::json::parse(store->GetString("training_1", ""), nullptr, false);
    EXPECT_EQ(first.value("Stars", -1), 3);
    EXPECT_EQ(first.value("Score", -1), INT_MAX);
}

TEST_F(GameFaults, APrivacyLinkTappedInAHeadlessRunStartsNoProgram) {
    // A browser that leaves a mark when anything starts it.
    const fs::path bin = dir / "bin", mark = dir / "browser_started.txt";
    fs::create_directories(bin);
    WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$@\" >> '" + mark.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // "Manage options" on the consent dialog, then the ad network's policy link.
    const fs::path script = dir / "taps.json";
    WriteFile(script, R"({"pointer": [{"t": 1.0, "down": true, "x": 0.5, "y": 0.167},
                                      {"t": 1.1, "down": false, "x": 0.5, "y": 0.167},
                                      {"t": 2.0, "down": true, "x": 0.43, "y": 0.495},
                                      {"t": 2.1, "down": false, "x": 0.43, "y": 0.495}]})");
    const fs::path data = dir / "data";
    const GameRun r = RunGame(dir,
                              "--headless --region gdpr --seconds 2.3 --script '" + script.string() +
                                  "' --data-dir '" + data.string() + "'",
                              "PATH='" + bin.string() + "':\"$PATH\"");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("no browser in a run without a window; the link: "
                         "https://steelwind-arena.example/privacy/ads"),
              std::string::npos)
        << r.err;
    EXPECT_NE(ReadFile(data / "services.jsonl").find(R"("call":"OpenUrl")"), std::string::npos);
    // A started browser would write its mark a moment after the game ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(mark)) << ReadFile(mark);
}

TEST_F(GameFaults, FullServiceLogsMoveAsideWholeAndANewOneStarts) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // Each log a line short of its 256 KiB limit, as after a long time of play.
    const std::string line = R"({"time":1.0,"name":"levelStarted","params":{"levelId":0}})"
                             "\n";
    std::string full;
    while (full.size() + line.size() < 256 * 1024 - 40) full += line;
    for (const char* name : {"services.jsonl", "social_events.jsonl"}) WriteFile(data / name, full);

    const GameRun r = RunGame(
        dir, "--headless --autoplay --levels 1 --seed 1 --region other --data-dir '" + data.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"services.jsonl", "social_events.jsonl"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(data / (std::string(name) + ".1")), full);
        const std::string fresh = ReadFile(data / name);
        EXPECT_GT(fresh.size(), 0u);
        EXPECT_LT(fresh.size(), 256u * 1024u);
        std::istringstream in(fresh);
        for (std::string l; std::getline(in, l);) EXPECT_TRUE(nlohmann::json::accept(l)) << l;
    }
}

}  // namespace
