// Writing files so that a full disk or a crash never leaves a half-written one.
//
// A file is replaced whole: the new bytes go to a temporary file in the same
// folder, every write is checked, the data is synced, and only then is the
// temporary renamed over the old file (and the folder synced). On any error
// the temporary is removed, the old file stays byte for byte and the caller
// gets one message naming the file.
//
//   std::string error;
//   if (!sw::ReplaceFile(dir / "notifications.json", text, &error)) sw::Log::Warning(error);
//
// A file made piece by piece (a recorded mix) uses FileReplacement: Begin,
// Append/WriteAt as often as needed, then Commit; destroying it uncommitted
// keeps the old file. Targets that are not regular files (/dev/stdout, a
// pipe) are written in place, every write still checked.
//
// Logs that only grow by lines (AppendLog) take each line whole or not at all,
// and rotate: past their size limit the file moves to "<name>.1", replacing
// the one before, and a new file starts.
//
// Every write, positioned write and sync goes through FileIo(), so tests can
// play a full disk or a failing device (see tests/support/file_faults.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sw {

// The system calls behind every file the game writes.
struct FileIoCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    int (*fsync)(int fd);
};
FileIoCalls& FileIo();
// The real calls, for tests that restore them or pass some through.
const FileIoCalls& SystemFileIo();

// Writes all of `size` bytes, retrying short writes and interrupts; false
// with errno set when the system refuses the rest.
bool WriteAll(int fd, const void* data, size_t size);

// Replaces `path` with `bytes` as described above. False (and *error set to
// "<path>: <reason>") when anything failed; the old file is then untouched.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens the temporary file next to `path`. False with *error set when it
    // cannot be created (a missing or read-only folder).
    bool Begin(const std::filesystem::path& path, std::string* error);
    // Each false keeps the first failure; later writes are skipped and Commit
    // fails. WriteAt on a pipe written in place does nothing.
    bool Append(const void* data, size_t size);
    bool WriteAt(size_t offset, const void* data, size_t size);
    // Syncs and renames over the target. False with *error set, the old file kept.
    bool Commit(std::string* error);
    // Removes the temporary file; the old file stays.
    void Abandon();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return !failure_.empty(); }
    // "<path>: <reason>" of the first failure; empty while all went well.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& target() const { return target_; }

private:
    bool Fail(const std::string& what);
    std::filesystem::path target_;
    std::filesystem::path temp_;  // empty when writing the target in place
    std::string failure_;
    int fd_ = -1;
};

class AppendLog {
public:
    // Opens `file` for appending, creating it when missing. Null (and *error
    // set) when that fails.
    static std::unique_ptr<AppendLog> Open(const std::filesystem::path& file, size_t limitBytes,
                                           std::string* error);
    ~AppendLog();
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;

    // Appends `line` (with its newline) in one write. When the disk refuses
    // part of it, what was written is cut off again so the file ends with a
    // whole line; false (errno set) in that case.
    bool Append(std::string_view line);

    const std::filesystem::path& file() const { return file_; }
    // "<file>.1": the previous file, once the log has rotated.
    std::filesystem::path previousFile() const;
    size_t size() const { return size_; }
    size_t limitBytes() const { return limit_; }

private:
    AppendLog(std::filesystem::path file, int fd, size_t size, size_t limit)
        : file_(std::move(file)), fd_(fd), size_(size), limit_(limit) {}
    void Rotate();
    std::filesystem::path file_;
    int fd_ = -1;
    size_t size_ = 0;
    size_t limit_ = 0;
};

}  // namespace sw
