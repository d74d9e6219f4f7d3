// The real game, headless, ended in the ways a session ends: quit on the
// result panel of a first clear, killed in the next level, started on a
// content folder with a file missing, or given a bad argument. What a player
// earned must be in the saves afterwards, and a start that cannot work must
// end with its exit code instead of hanging.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "sw-session-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string ContentDir() {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    return dir && *dir ? dir : "content";
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string Game(const fs::path& data) {
    return std::string(SW_STEELWIND_EXE) + " --headless --autoplay --seed 1 --region other --data-dir " + Quote(data);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command; its exit code (-1 when it did not exit).
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Progress {
    int coins = 0, exp = 0, level = 0, levelsCompleted = 0;
    std::string firstLevel;
    bool operator==(const Progress&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Progress& p) {
    return os << "{coins " << p.coins << ", exp " << p.exp << ", level " << p.level << ", completed "
              << p.levelsCompleted << ", training_1 " << p.firstLevel << "}";
}

// What the saves of a data folder hold, read as the next launch reads them.
Progress Saved(const fs::path& data) {
    std::string error;
    std::unique_ptr<sw::PrefStore> store = sw::OpenDataFolderStore(data, &error);
    EXPECT_TRUE(store) << error;
    if (!store) return {};
    return {store->GetInt("playerCoins"), store->GetInt("playerExp"), store->GetInt("playerLevel"),
            store->GetInt("levelsCompleted"), store->GetString("training_1")};
}

// Frames of a run that stops when the first result shows.
int FramesToFirstResult(const fs::path& data) {
    const fs::path out = data.parent_path() / "first.txt";
    EXPECT_EQ(Shell(Game(data) + " --levels 1 > " + Quote(out) + " 2>&1"), 0) << ReadFile(out);
    int frames = 0;
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);)
        if (std::sscanf(line.c_str(), "steelwind: ran %d frames headless", &frames) == 1) break;
    return frames;
}

TEST(Session, AFirstClearsRewardIsSavedWhereverTheResultPanelIsQuit) {
    Scratch dir;
    const int frames = FramesToFirstResult(dir.path() / "first");
    ASSERT_GT(frames, 0);
    const double panelOpens = frames / 60.0;

    // The whole pay-out shown (it ends within 4 s), no second result yet.
    Shell(Game(dir.path() / "full") + " --seconds " + std::to_string(panelOpens + 4.5) + " > /dev/null 2>&1");
    const Progress full = Saved(dir.path() / "full");
    ASSERT_EQ(full.levelsCompleted, 1);
    ASSERT_GT(full.coins, 0);
    ASSERT_GT(full.exp + full.level, 1);
    EXPECT_EQ(Saved(dir.path() / "first"), full);  // stopped as the panel opened

    // A quit (the application-quit path) at every 0.1 s of the panel, four games at a time.
    constexpr int kSteps = 40;
    for (int batch = 0; batch < kSteps; batch += 4) {
        std::string command;
        for (int k = batch; k < batch + 4 && k < kSteps; ++k)
            command += Game(dir.path() / std::to_string(k)) + " --seconds " + std::to_string(panelOpens + 0.1 * k) +
                       " > /dev/null 2>&1 & ";
        Shell(command + "wait");
    }
    for (int k = 0; k < kSteps; ++k) EXPECT_EQ(Saved(dir.path() / std::to_string(k)), full) << "quit at +" << 0.1 * k << " s";
}

// Starts the game with its log on a pipe; the pid, and the read end.
pid_t StartGame(const std::string& args, FILE** log) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", ("exec " + args).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    *log = fdopen(fds[0], "r");
    return pid;
}

TEST(Session, AFirstClearsRewardSurvivesAKillInTheNextLevel) {
    Scratch dir;
    Shell(Game(dir.path() / "full") + " --seconds " + std::to_string(FramesToFirstResult(dir.path() / "first") / 60.0 + 4.5) +
        " > /dev/null 2>&1");
    const Progress full = Saved(dir.path() / "full");
    ASSERT_GT(full.coins, 0);

    // Killed once the next level has started and its preview runs.
    FILE* log = nullptr;
    const pid_t game = StartGame(Game(dir.path() / "killed") + " --verbose --seconds 120", &log);
    ASSERT_GT(game, 0);
    int previews = 0;
    char line[4096];
    while (previews < 2 && std::fgets(line, sizeof line, log))
        if (std::string(line).find("Switching to state: LevelPreview") != std::string::npos) ++previews;
    ASSERT_EQ(previews, 2);
    usleep(50 * 1000);
    kill(game, SIGKILL);
    int status = 0;
    waitpid(game, &status, 0);
    std::fclose(log);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Saved(dir.path() / "killed"), full);
}

// A save that cannot be used this session (here another program holds
// SQLite's lock on it) stays as it is; the game plays without saving and says so.
TEST(Session, ASaveThatCannotBeUsedNowIsKeptAndTheGameSaysSo) {
    Scratch dir;
    const fs::path data = dir.path() / "data";
    Shell(Game(data) + " --levels 1 > /dev/null 2>&1");
    const fs::path file = data / "prefs.sqlite3";
    const std::string original = ReadFile(file);
    ASSERT_FALSE(original.empty());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const fs::path out = dir.path() / "out.txt";
    EXPECT_EQ(Shell(Game(data) + " --seconds 2 > " + Quote(out) + " 2>&1"), 0) << ReadFile(out);
    sqlite3_close(other);
    const std::string log = ReadFile(out);
    EXPECT_NE(log.find("progress of this run will not be saved"), std::string::npos) << log;
    EXPECT_EQ(log.find("moved it to"), std::string::npos) << log;
    EXPECT_TRUE(ReadFile(file) == original);
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
    EXPECT_EQ(Saved(data).levelsCompleted, 1);
}

TEST(Session, AContentFolderWithoutAnArenaEndsWithTheContentError) {
    Scratch dir;
    const fs::path content = dir.path() / "content";
    fs::copy(ContentDir(), content, fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(content / "campaign" / "arena_sand.json"));
    const fs::path out = dir.path() / "out.txt";
    // A game that waited for a result that never comes would be ended by the
    // timeout (exit 124); the start-up itself takes well under a second.
    const int rc = Shell("SW_CONTENT_DIR=" + Quote(content) + " timeout 120 " + Game(dir.path() / "data") +
                         " --levels 1 > " + Quote(out) + " 2>&1");
    EXPECT_EQ(rc, 3) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("scenes/game.json: /objects/6/components/0/_arenas/1: no asset \"arena_sand\""),
              std::string::npos)
        << ReadFile(out);
}

TEST(Session, BadArgumentsAreRefusedWithExitTwo) {
    Scratch dir;
    const std::vector<std::string> cases = {"--size 4294967360x100", "--size 100x4294967360", "--size 540x960x",
                                            "--size -540x960",        "--levels 99999999999999999999",
                                            "--seed -1",              "--script /dev/zero"};
    for (const std::string& args : cases) {
        const fs::path out = dir.path() / "out.txt";
        EXPECT_EQ(Shell(Game(dir.path() / "data") + " " + args + " --seconds 0.1 > " + Quote(out) + " 2>&1"), 2)
            << args << ": " << ReadFile(out);
    }
    EXPECT_NE(ReadFile(dir.path() / "out.txt").find("/dev/zero: larger than 64 MiB"), std::string::npos);
}

}  // namespace
