// One game per data folder: an exclusive flock on a lock file in the folder.
// The kernel drops the lock when the holder closes it or dies, so a crashed
// game never leaves a stale lock behind. The descriptor is close-on-exec, so
// programs the game starts (a browser) do not keep the lock alive.
#pragma once

#include <filesystem>
#include <string>

namespace sw {

class DataFolderLock {
public:
    enum class Result { Locked, HeldElsewhere, Failed };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Creates the lock file when missing. On Failed, *error says why.
    Result Acquire(const std::filesystem::path& file, std::string* error);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace sw
