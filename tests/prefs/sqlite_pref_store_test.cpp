// The SQLite store: durability against a killed process, unreadable files,
// the one-game-per-folder lock and recovery from failed writes.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "tests/prefs/prefs_test_support.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using prefs_test::ChildExit;
using prefs_test::ReadFile;
using prefs_test::RunInChild;
using prefs_test::TempDir;
using prefs_test::WriteFile;

// Reports a failed open without ending the test and returns null, so a caller must check the
// result before using it.
std::unique_ptr<PrefStore> OpenOrFail(const fs::path& dir) {
    std::string error;
    auto store = OpenDataFolderStore(dir, &error);
    if (!store) ADD_FAILURE() << "cannot open " << dir << ": " << error;
    return store;
}

std::string KeyName(int i) { return "key_" + std::to_string(i); }

TEST(SqlitePrefStore, ProcessKilledRightAfterWritesLosesNothing) {
    TempDir dir;
    constexpr int kKeys = 200;
    // The store is opened inside the child, so no SQLite connection is carried across the fork.
    // The exit codes tell the failures apart: 10 when the store did not open, 11 when the kill did
    // not take effect.
    ChildExit exit = RunInChild([&] {
        Log::SetQuiet(true);
        auto store = OpenDataFolderStore(dir.path(), nullptr);
        if (!store) return 10;
        for (int i = 0; i < kKeys; ++i) {
            // Even keys hold numbers and odd keys hold text: key_4 is 28 and key_3 is "value 3".
            // Both kinds of write are thus checked for durability.
            if (i % 2 == 0)
                store->SetInt(KeyName(i), i * 7);
            else
                store->SetString(KeyName(i), "value " + std::to_string(i));
        }
        // SIGKILL cannot be caught, so no destructor runs and nothing is flushed late; what the
        // parent finds was handed to the kernel by the writes themselves. This covers the death of
        // a process, not a loss of power.
        raise(SIGKILL);
        return 11;
    });
    ASSERT_TRUE(exit.signaled) << "child exited with " << exit.code;
    ASSERT_EQ(exit.code, SIGKILL);

    auto store = OpenOrFail(dir.path());
    ASSERT_TRUE(store);
    for (int i = 0; i < kKeys; ++i) {
        if (i % 2 == 0)
            EXPECT_EQ(store->GetInt(KeyName(i), -1), i * 7) << i;
        else
            EXPECT_EQ(store->GetString(KeyName(i)), "value " + std::to_string(i)) << i;
    }
}

// A batch reaches the file whole or not at all.
TEST(SqlitePrefStore, ProcessKilledInsideABatchKeepsAllOrNothing) {
    struct Case {
        const char* name;
        int commits;  // CommitBatch calls before the kill (the batch is two deep)
        bool kept;
    };
    for (const Case& c : {Case{"inside both", 0, false}, Case{"after the inner commit", 1, false},
                          Case{"after the outer commit", 2, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChildExit exit = RunInChild([&] {
            Log::SetQuiet(true);
            auto store = OpenDataFolderStore(dir.path(), nullptr);
            if (!store) return 10;
            // These two writes come before the batch and are committed on their own. They are the
            // state the file must fall back to when the batch is lost.
            store->SetInt("playerLevel", 3);
            store->SetInt("tutorial", 1);
            store->BeginBatch();
            store->SetInt("playerLevel", 4);
            store->BeginBatch();
            store->SetString("arena1_2", R"({"Stars":3,"Score":2000})");
            store->DeleteKey("tutorial");
            // With one commit the depth goes from 2 to 1 and nothing of the batch may be in the
            // file yet; the second commit closes the outer batch and saves the whole of it.
            for (int i = 0; i < c.commits; ++i) store->CommitBatch();
            raise(SIGKILL);
            return 11;
        });
        ASSERT_TRUE(exit.signaled);

        auto store = OpenOrFail(dir.path());
        ASSERT_TRUE(store);
        // The batch changes a value, adds a key and deletes a key. Kept, it gives level 4,
        // arena1_2 present and tutorial gone; lost, it gives 3, absent and present. A mixture
        // would mean that a part of the batch was saved.
        EXPECT_EQ(store->GetInt("playerLevel"), c.kept ? 4 : 3);
        EXPECT_EQ(store->HasKey("arena1_2"), c.kept);
        EXPECT_EQ(store->HasKey("tutorial"), !c.kept);
    }
}

// --- Unreadable files ---------------------------------------------------------

void MakeValidStore(const fs::path& dir) {
    // The store closes when this function returns. Closing the last connection makes SQLite fold
    // its journal into the main file, which the damage done afterwards relies on.
    auto store = OpenOrFail(dir);
    if (!store) return;
    store->SetInt("playerCoins", 250);
    for (int i = 0; i < 20; ++i) store->SetString("arena1_" + std::to_string(i), R"({"Stars":1,"Score":10})");
}

// Fills the half-open range from..to and leaves the file's size as it was. The file must hold at
// least to bytes; otherwise the assertion ends this helper, though not its caller.
void Overwrite(const fs::path& file, size_t from, size_t to, char fill) {
    std::string bytes = ReadFile(file);
    ASSERT_GE(bytes.size(), to) << file;
    for (size_t i = from; i < to; ++i) bytes[i] = fill;
    WriteFile(file, bytes);
}

// Runs sql on a plain SQLite connection, past the preference store, and creates the file if there
// is none. A failed statement is reported without returning, so the connection is still closed.
void ExecSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// prefs.sqlite3.broken-YYYYMMDD-HHMMSS, optionally followed by -N.
bool IsBrokenName(const std::string& name) {
    const std::string prefix = "prefs.sqlite3.broken-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string rest = name.substr(prefix.size());
    // True when count characters starting at from are all digits; a range that runs past the end
    // gives false instead of reading beyond the string.
    auto digits = [&](size_t from, size_t count) {
        if (rest.size() < from + count) return false;
        for (size_t i = from; i < from + count; ++i)
            if (rest[i] < '0' || rest[i] > '9') return false;
        return true;
    };
    // The stamp takes 15 characters: digits at 0 to 7, a dash at 8 and digits at 9 to 14. The
    // length is tested before rest[8] is looked at.
    if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
    if (rest.size() == 15) return true;
    // A suffix of "-2" makes 17 characters and checks one digit at 16. The size test turns down a
    // lone dash, for which digits(16, 0) would be true.
    return rest[15] == '-' && rest.size() > 16 && digits(16, rest.size() - 16);
}

// The -wal and -shm companions of a moved file are not counted, because their suffix is not made
// of digits.
std::vector<fs::path> BrokenFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (IsBrokenName(entry.path().filename().string())) out.push_back(entry.path());
    return out;
}

TEST(SqlitePrefStore, UnreadableFileIsMovedAsideAndDefaultsLoad) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> make;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [](const fs::path& dir) {
             std::string junk;
             for (int i = 0; i < 300; ++i) junk += "not a preferences file \x01\x02\xff ";
             WriteFile(dir / "prefs.sqlite3", junk);
         }},
        {"damaged schema page",
         [](const fs::path& dir) {
             MakeValidStore(dir);
             Overwrite(dir / "prefs.sqlite3", 100, 4096, '\x5a');
         }},
        {"damaged table page",
         [](const fs::path& dir) {
             MakeValidStore(dir);
             Overwrite(dir / "prefs.sqlite3", 4096, 8192, '\xa5');
         }},
        {"one byte", [](const fs::path& dir) { WriteFile(dir / "prefs.sqlite3", "x"); }},
        {"header only", [](const fs::path& dir) { WriteFile(dir / "prefs.sqlite3", std::string("SQLite format", 13)); }},
        {"table with other columns",
         [](const fs::path& dir) {
             ExecSql(dir / "prefs.sqlite3",
                     "CREATE TABLE prefs(name TEXT, value BLOB); INSERT INTO prefs VALUES('playerCoins', 5)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "prefs.sqlite3";
        c.make(dir.path());
        ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "fixture must leave a closed file";
        const std::string original = ReadFile(file);

        LogCapture cap;
        auto store = OpenOrFail(dir.path());
        ASSERT_TRUE(store);

        std::vector<fs::path> broken = BrokenFiles(dir.path());
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_TRUE(ReadFile(broken[0]) == original) << "moved file differs from the original";
        std::vector<std::string> errors = cap.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        const std::string& line = errors[0];
        const std::string head = "preferences file " + file.string() + " cannot be read (";
        const std::string tail = "); moved it to " + broken[0].string() + " and starting from defaults";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << line;

        EXPECT_FALSE(store->HasKey("playerCoins"));
        EXPECT_EQ(store->GetInt("playerCoins", 1), 1);
        store->SetInt("tutorial", 1);
        store.reset();

        cap.Clear();
        store = OpenOrFail(dir.path());
        ASSERT_TRUE(store);
        EXPECT_TRUE(cap.Texts(LogLevel::Error).empty());
        EXPECT_EQ(store->GetInt("tutorial"), 1);
        EXPECT_EQ(BrokenFiles(dir.path()).size(), 1u);
        EXPECT_TRUE(ReadFile(broken[0]) == original) << "moved file differs from the original";
    }
}

// A good file that cannot be used now (the disk is full, another program
// holds SQLite's lock on it) is never moved aside: it stays byte for byte,
// the open says why, and the session gets a store in memory instead (with
// what could be read, when the refusal came after reading).
TEST(SqlitePrefStore, AGoodFileThatCannotBeUsedNowIsKeptWhereItIs) {
    struct Case {
        const char* name;
        // Runs the open in a child so a file-size limit ends with it; the
        // child's exit code is 0 when the open behaved.
        std::function<int(const fs::path& dir)> open;
    };
    auto checkRefused = [](const fs::path& dir) {
        std::string error;
        std::unique_ptr<PrefStore> unsaved;
        LogCapture cap;
        auto store = OpenDataFolderStore(dir, &error, &unsaved);
        if (store) return 1;
        if (error.find("cannot open preferences file " + (dir / "prefs.sqlite3").string()) != 0) return 2;
        if (!unsaved) return 3;
        if (!cap.Texts(LogLevel::Error).empty()) return 5;  // the caller says it, once
        return 0;
    };
    const std::vector<Case> cases = {
        {"full disk",
         [&](const fs::path& dir) {
             signal(SIGXFSZ, SIG_IGN);
             // Nothing new fits: not the journal, not the shared-memory index.
             rlimit tight{};
             getrlimit(RLIMIT_FSIZE, &tight);
             tight.rlim_cur = 1;
             setrlimit(RLIMIT_FSIZE, &tight);
             return checkRefused(dir);
         }},
        {"locked by another program",
         [&](const fs::path& dir) {
             sqlite3* other = nullptr;
             sqlite3_open((dir / "prefs.sqlite3").c_str(), &other);
             if (sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) !=
                 SQLITE_OK)
                 return 9;
             const int rc = checkRefused(dir);
             sqlite3_close(other);
             return rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeValidStore(dir.path());
        const fs::path file = dir.path() / "prefs.sqlite3";
        ASSERT_FALSE(fs::exists(file.string() + "-wal"));
        const std::string original = ReadFile(file);
        ChildExit exit = RunInChild([&] { return c.open(dir.path()); });
        EXPECT_FALSE(exit.signaled);
        EXPECT_EQ(exit.code, 0);
        EXPECT_TRUE(ReadFile(file) == original) << "the file changed";
        EXPECT_TRUE(BrokenFiles(dir.path()).empty());
        auto store = OpenOrFail(dir.path());  // and it opens as it was once the disk is back
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("playerCoins"), 250);
    }
}

TEST(SqlitePrefStore, JournalOfABrokenFileMovesWithIt) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    WriteFile(file, std::string(4096, '\x7f'));
    WriteFile(file.string() + "-wal", "journal of the broken file");
    WriteFile(file.string() + "-shm", std::string(64, '\0'));

    Log::SetQuiet(true);
    auto store = OpenOrFail(dir.path());
    // Switched back before the assertions, since a fatal one returns at once and would leave the
    // log quiet for later tests.
    Log::SetQuiet(false);
    ASSERT_TRUE(store);
    std::vector<fs::path> broken = BrokenFiles(dir.path());
    ASSERT_EQ(broken.size(), 1u);
    // Named so the pair still opens together.
    EXPECT_EQ(ReadFile(broken[0].string() + "-wal"), "journal of the broken file");
    store->SetInt("tutorial", 1);
    store.reset();
    store = OpenOrFail(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("tutorial"), 1);
}

// --- One game per data folder ----------------------------------------------------

TEST(SqlitePrefStore, SecondOpenOfAFolderIsRefusedUntilTheFirstCloses) {
    TempDir dir;
    auto first = OpenOrFail(dir.path());
    ASSERT_TRUE(first);
    first->SetInt("playerLevel", 2);

    // Both opens happen in one process, so the lock has to work between two stores and not just
    // between two processes.
    std::string error;
    auto second = OpenDataFolderStore(dir.path(), &error);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(error, "another Steelwind Arena is already running with data folder " + dir.path().string());

    first->SetInt("playerLevel", 3);  // the refused open did not disturb the first
    first.reset();
    auto third = OpenOrFail(dir.path());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetInt("playerLevel"), 3);
}

TEST(SqlitePrefStore, LockOfAnotherProcessIsHeldUntilItDies) {
    TempDir dir;
    // The pipe makes the parent wait until the child has tried its open; otherwise the parent
    // could get to the folder first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves this branch only through _exit or a signal. If it fell through, it would
    // carry on as a second copy of the test run.
    if (pid == 0) {
        close(ready[0]);
        auto store = OpenDataFolderStore(dir.path(), nullptr);
        char ok = store ? '1' : '0';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, read() returns 0 if the child dies without
    // writing, instead of blocking forever.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, '1');

    std::string error;
    EXPECT_EQ(OpenDataFolderStore(dir.path(), &error), nullptr);
    EXPECT_EQ(error, "another Steelwind Arena is already running with data folder " + dir.path().string());

    kill(pid, SIGKILL);
    int status = 0;
    // kill() only sends the signal. Waiting for the child makes sure that it has ended, and its
    // lock with it, before the folder is opened again.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(OpenOrFail(dir.path()));
}

TEST(SqlitePrefStore, DataFolderIsCreatedOrRefusedWithItsName) {
    TempDir dir;
    // Neither "a" nor "b" exists yet, so missing parent folders have to be created as well.
    const fs::path nested = dir.path() / "a" / "b";
    EXPECT_TRUE(OpenOrFail(nested));
    EXPECT_TRUE(fs::exists(nested / "prefs.sqlite3"));

    const fs::path notAFolder = dir.path() / "file";
    WriteFile(notAFolder, "x");
    std::string error;
    EXPECT_EQ(OpenDataFolderStore(notAFolder, &error), nullptr);
    EXPECT_NE(error.find(notAFolder.string()), std::string::npos) << error;
}

// --- Failed writes -------------------------------------------------------------

// A write the disk refuses stays in memory and reaches the file with the next
// write the disk accepts. The file-size limit stands in for a full disk.
TEST(SqlitePrefStore, RefusedWritesAreSavedOnceTheDiskAcceptsThemAgain) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.sqlite3";
    const std::string big(20000, 'y');
    ChildExit exit = RunInChild([&] {
        Log::SetQuiet(true);
        // Going over the file-size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error, as it would on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        auto store = OpenDataFolderStore(dir.path(), nullptr);
        if (!store) return 10;
        store->SetInt("playerCoins", 100);
        store->SetString("lastNormalLevelId", "arena1_1");

        rlimit normal{};
        getrlimit(RLIMIT_FSIZE, &normal);
        rlimit tight = normal;
        // The limit is the journal's present size, so the journal cannot grow. Only the soft limit
        // is lowered, which lets the process raise it again without privileges.
        tight.rlim_cur = static_cast<rlim_t>(fs::file_size(file.string() + "-wal"));
        setrlimit(RLIMIT_FSIZE, &tight);

        LogCapture cap;
        store->SetString("arena1_1", big);
        store->SetInt("playerCoins", 150);
        {
            // A batch closed while the disk refuses writes must be remembered too, not just the
            // single writes before it.
            PrefBatch batch(*store);
            store->SetInt("levelsCompleted", 1);
        }
        if (cap.Texts(LogLevel::Error).size() != 1) return 20;  // one line, not one per write
        // Reads must show the new values although none of them could be saved. The codes 20, 21
        // and 22 tell the parent which check failed.
        if (store->GetString("arena1_1") != big || store->GetInt("playerCoins") != 150) return 21;

        setrlimit(RLIMIT_FSIZE, &normal);
        // A single accepted write has to carry the earlier refused ones into the file with it.
        store->SetInt("tutorial", 1);
        if (!cap.Contains("preferences: saved again to " + file.string() + " after an earlier failure")) return 22;
        // Killed before the store is closed, so the values found below were saved by the last
        // write and not by a destructor.
        raise(SIGKILL);
        return 11;
    });
    ASSERT_TRUE(exit.signaled) << "child exited with " << exit.code;

    auto store = OpenOrFail(dir.path());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("playerCoins"), 150);
    // Saved before the limit was lowered; the failed writes must not have damaged it.
    EXPECT_EQ(store->GetString("lastNormalLevelId"), "arena1_1");
    EXPECT_EQ(store->GetString("arena1_1"), big);
    EXPECT_EQ(store->GetInt("levelsCompleted"), 1);
    EXPECT_EQ(store->GetInt("tutorial"), 1);
}

}  // namespace
}  // namespace sw
