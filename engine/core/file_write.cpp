#include "engine/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sw {

namespace fs = std::filesystem;

namespace {
ssize_t SystemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
ssize_t SystemPwrite(int fd, const void* data, size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}
int SystemFsync(int fd) { return ::fsync(fd); }

constexpr FileIoCalls kSystem{&SystemWrite, &SystemPwrite, &SystemFsync};

// Makes the rename itself durable; file systems that cannot sync a folder
// (some network and FUSE ones) have nothing better to offer, so a failure
// here is not an error.
void SyncFolder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileIo().fsync(fd);
    ::close(fd);
}

std::string Reason(int err) { return std::strerror(err); }
}  // namespace

FileIoCalls& FileIo() {
    static FileIoCalls calls = kSystem;
    return calls;
}

const FileIoCalls& SystemFileIo() { return kSystem; }

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = FileIo().write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // nothing taken and no reason given: treat as a full device
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplaceFile(const fs::path& path, std::string_view bytes, std::string* error) {
    FileReplacement file;
    if (!file.Begin(path, error)) return false;
    file.Append(bytes.data(), bytes.size());
    return file.Commit(error);
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Begin(const fs::path& path, std::string* error) {
    Abandon();
    failure_.clear();
    target_ = path;
    std::error_code ec;
    // A link is followed: the file it names is the one replaced.
    if (fs::is_symlink(target_, ec)) {
        fs::path resolved = fs::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    const fs::file_status status = fs::status(target_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced; its writes are still checked.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            if (error) *error = target_.string() + ": cannot be opened for writing: " + Reason(errno);
            return false;
        }
        return true;
    }
    static std::atomic<unsigned> counter{0};
    const fs::path dir = target_.parent_path();
    temp_ = dir / ("." + target_.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1)));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        if (error) *error = target_.string() + ": cannot be opened for writing: " + Reason(err);
        return false;
    }
    // The replacement keeps the old file's permissions.
    if (fs::exists(status)) ::fchmod(fd_, static_cast<mode_t>(status.permissions()) & 07777);
    return true;
}

bool FileReplacement::Fail(const std::string& what) {
    if (failure_.empty()) failure_ = target_.string() + ": " + what;
    return false;
}

bool FileReplacement::Append(const void* data, size_t size) {
    if (fd_ < 0) return Fail("not open");
    if (failed()) return false;
    if (!WriteAll(fd_, data, size)) return Fail("cannot be written: " + Reason(errno));
    return true;
}

bool FileReplacement::WriteAt(size_t offset, const void* data, size_t size) {
    if (fd_ < 0) return Fail("not open");
    if (failed()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = FileIo().pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A pipe written in place cannot go back; what streamed through stands.
        if (n < 0 && errno == ESPIPE && temp_.empty()) return true;
        if (n <= 0) return Fail("cannot be written: " + Reason(n < 0 ? errno : ENOSPC));
        p += n;
        offset += static_cast<size_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FileReplacement::Commit(std::string* error) {
    if (fd_ < 0) {
        if (error) *error = failure_.empty() ? target_.string() + ": not open" : failure_;
        return false;
    }
    if (!failed() && FileIo().fsync(fd_) != 0) {
        // Pipes and terminals written in place have nothing to sync.
        if (!(temp_.empty() && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)))
            Fail("cannot be synced: " + Reason(errno));
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && !failed()) Fail("cannot be written: " + Reason(errno));
    if (!failed() && !temp_.empty()) {
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        if (ec) Fail("cannot be replaced: " + ec.message());
    }
    if (failed()) {
        if (error) *error = failure_;
        Abandon();
        return false;
    }
    if (!temp_.empty()) SyncFolder(target_.parent_path());
    temp_.clear();
    return true;
}

void FileReplacement::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
}

std::unique_ptr<AppendLog> AppendLog::Open(const fs::path& file, size_t limitBytes, std::string* error) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = file.string() + ": cannot be opened: " + Reason(errno);
        return nullptr;
    }
    struct stat st{};
    const size_t size = ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    return std::unique_ptr<AppendLog>(new AppendLog(file, fd, size, limitBytes));
}

AppendLog::~AppendLog() {
    if (fd_ >= 0) ::close(fd_);
}

fs::path AppendLog::previousFile() const { return fs::path(file_.string() + ".1"); }

void AppendLog::Rotate() {
    std::error_code ec;
    fs::rename(file_, previousFile(), ec);
    if (ec) return;  // the log goes on growing rather than lose lines
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Nothing to write to any more: bring the old file back.
        fs::rename(previousFile(), file_, ec);
        return;
    }
    ::close(fd_);
    fd_ = fd;
    size_ = 0;
}

bool AppendLog::Append(std::string_view line) {
    if (size_ > 0 && size_ + line.size() > limit_) Rotate();
    if (WriteAll(fd_, line.data(), line.size())) {
        size_ += line.size();
        return true;
    }
    // A full disk may have taken the start of the line; a reader must never see half of one.
    const int err = errno;
    struct stat st{};
    if (::fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) > size_)
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) size_ = static_cast<size_t>(st.st_size);
    errno = err;
    return false;
}

}  // namespace sw
