// A full disk for the file writes made while it lives: the first `freeBytes`
// bytes are taken (the write that crosses the line is cut short, as the
// kernel does), every later write fails with ENOSPC. Optionally every sync
// fails with `syncError` (EIO: a device that lost the data late).
//
//   sw::testing::FullDisk disk(100);
//   EXPECT_FALSE(sw::ReplaceFile(path, bigText, &error));
#pragma once

#include <cerrno>
#include <cstddef>

#include "engine/core/file_write.h"

namespace sw::testing {

class FullDisk {
public:
    explicit FullDisk(size_t freeBytes = 0, int syncError = 0) {
        free_ = freeBytes;
        syncError_ = syncError;
        writes_ = 0;
        FileIo().write = &Write;
        FileIo().fsync = &Sync;
    }
    ~FullDisk() { FileIo() = SystemFileIo(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Writes refused or cut short so far.
    static int FailedWrites() { return writes_; }

private:
    static ssize_t Write(int fd, const void* data, size_t size) {
        if (free_ == 0) {
            ++writes_;
            errno = ENOSPC;
            return -1;
        }
        const size_t n = size < free_ ? size : free_;
        if (n < size) ++writes_;
        const ssize_t written = SystemFileIo().write(fd, data, n);
        if (written > 0) free_ -= static_cast<size_t>(written);
        return written;
    }
    static int Sync(int fd) {
        if (syncError_ != 0) {
            errno = syncError_;
            return -1;
        }
        return SystemFileIo().fsync(fd);
    }
    static inline size_t free_ = 0;
    static inline int syncError_ = 0;
    static inline int writes_ = 0;
};

}  // namespace sw::testing
