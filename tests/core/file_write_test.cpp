// Files replaced whole or not at all, and logs that take whole lines and rotate.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/file_write.h"
#include "tests/support/file_faults.h"
#include "tests/support/scratch_dir.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sw::testing::FreshTestDir("sw_file_write");
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t FilesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

TEST_F(FileWriteTest, AFailedReplacementKeepsTheOldFileByteForByte) {
    const fs::path file = dir / "notes.json";
    ASSERT_TRUE(ReplaceFile(file, "old content\n", nullptr));
    ::chmod(file.c_str(), 0600);
    const std::string big(10000, 'x');
    struct Case {
        const char* what;
        size_t freeBytes;
        int syncError;
        const char* reason;
    } cases[] = {
        {"no space at all", 0, 0, "cannot be written: No space left on device"},
        {"space for part of it", 4096, 0, "cannot be written: No space left on device"},
        {"the data lost at the sync", 1 << 20, EIO, "cannot be synced: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        {
            testing::FullDisk disk(c.freeBytes, c.syncError);
            EXPECT_FALSE(ReplaceFile(file, big, &error));
        }
        EXPECT_EQ(error, file.string() + ": " + c.reason);
        EXPECT_EQ(Read(file), "old content\n");
        EXPECT_EQ(FilesInDir(), 1u) << "the temporary file is left behind";
    }

    // With room again the file is replaced and keeps its permissions.
    ASSERT_TRUE(ReplaceFile(file, big, nullptr));
    EXPECT_EQ(Read(file), big);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(FileWriteTest, DevicesAreWrittenInPlaceWithEveryWriteChecked) {
    std::string error;
    EXPECT_TRUE(ReplaceFile("/dev/null", "anything", &error)) << error;
    // The kernel's own full device, no injection.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(ReplaceFile("/dev/full", "anything", &error));
        EXPECT_EQ(error, "/dev/full: cannot be written: No space left on device");
    }
    // A pipe takes the stream; going back to patch its start is skipped.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        FileReplacement w;
        ASSERT_TRUE(w.Begin("/dev/fd/" + std::to_string(fds[1]), &error)) << error;
        EXPECT_TRUE(w.Append("body", 4));
        EXPECT_TRUE(w.WriteAt(0, "HEAD", 4));
        EXPECT_TRUE(w.Commit(&error)) << error;
    }
    ::close(fds[1]);
    char got[8] = {};
    EXPECT_EQ(::read(fds[0], got, sizeof got), 4);
    EXPECT_EQ(std::string(got), "body");
    ::close(fds[0]);
    EXPECT_FALSE(ReplaceFile(dir / "missing" / "x.json", "x", &error));
    EXPECT_EQ(error, (dir / "missing" / "x.json").string() +
                         ": cannot be opened for writing: No such file or directory");
}

TEST_F(FileWriteTest, APieceByPieceFileAppearsOnlyWhenCommitted) {
    const fs::path file = dir / "mix.wav";
    ASSERT_TRUE(ReplaceFile(file, "previous", nullptr));
    {
        FileReplacement w;
        ASSERT_TRUE(w.Begin(file, nullptr));
        EXPECT_TRUE(w.Append("....body", 8));
        EXPECT_EQ(Read(file), "previous");
        // Destroyed without a commit (a run that stopped early): nothing changes.
    }
    EXPECT_EQ(Read(file), "previous");
    EXPECT_EQ(FilesInDir(), 1u);

    FileReplacement w;
    ASSERT_TRUE(w.Begin(file, nullptr));
    EXPECT_TRUE(w.Append("....body", 8));
    EXPECT_TRUE(w.WriteAt(0, "HEAD", 4));
    std::string error;
    ASSERT_TRUE(w.Commit(&error)) << error;
    EXPECT_EQ(Read(file), "HEADbody");
}

TEST_F(FileWriteTest, ALogKeepsWholeLinesOnAFullDiskAndRotatesAtItsLimit) {
    const fs::path file = dir / "events.jsonl";
    std::unique_ptr<AppendLog> log = AppendLog::Open(file, 95, nullptr);
    ASSERT_TRUE(log);
    const std::string line = std::string(29, 'a') + "\n";  // 30 bytes
    EXPECT_TRUE(log->Append(line));
    {
        testing::FullDisk disk(10);
        EXPECT_FALSE(log->Append(line));
        EXPECT_EQ(errno, ENOSPC);
    }
    EXPECT_EQ(Read(file), line) << "the part the disk took is cut off again";

    // Three lines fit in 95 bytes; the fourth starts a new file and the
    // full one becomes the previous file.
    EXPECT_TRUE(log->Append(line));
    EXPECT_TRUE(log->Append(line));
    EXPECT_TRUE(log->Append("fourth\n"));
    EXPECT_EQ(Read(file), "fourth\n");
    EXPECT_EQ(Read(log->previousFile()), line + line + line);

    // A later run goes on from the size on disk; the next rotation drops the oldest file.
    log = AppendLog::Open(file, 95, nullptr);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->size(), 7u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(log->Append(line));
    EXPECT_EQ(Read(file), line + line);
    EXPECT_EQ(Read(log->previousFile()), "fourth\n" + line + line);
    EXPECT_EQ(FilesInDir(), 2u);
}

}  // namespace
}  // namespace sw
