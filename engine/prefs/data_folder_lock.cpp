/*
 * Takes and drops an exclusive flock, with the open descriptor in fd_ as the only record of
 * holding it. fd_ is set once the lock is won, so a refused Acquire leaves the object unlocked.
 */
#include "engine/prefs/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sw {

DataFolderLock::~DataFolderLock() { Release(); }

DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& file, std::string* error) {
    // A second open of the same file would conflict with our own flock and report HeldElsewhere.
    Release();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open lock file " + file.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because close() may change errno.
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::HeldElsewhere;
        if (error) *error = "cannot lock " + file.string() + ": " + std::strerror(err);
        return Result::Failed;
    }
    // The holder's pid, for whoever looks at the folder; the lock itself is the flock.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Done only under the lock, so a refused process can't wipe the holder's pid.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;
    }
    fd_ = fd;
    return Result::Locked;
}

void DataFolderLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the last descriptor drops the flock
    fd_ = -1;
}

}  // namespace sw
