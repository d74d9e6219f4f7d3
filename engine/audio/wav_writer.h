// Streams 16-bit stereo PCM to a WAV file. The mix goes to a temporary file
// beside it and replaces the file at Close, header and all, so a full disk or
// a killed run never leaves a truncated WAV in its place (the old file stays,
// with one warning). Private to engine/audio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/file_write.h"

namespace sw {

class WavStreamWriter {
public:
    ~WavStreamWriter();
    // False when the file cannot be created; `error` then says why.
    bool Open(const std::string& path, int channels, std::string& error);
    void Write(const float* interleaved, int frames);
    // False (after one warning) when the mix could not be written whole.
    bool Close();
    bool isOpen() const { return file_.isOpen(); }
    int64_t frames() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    void Warn(const std::string& error);
    FileReplacement file_;
    std::string path_;
    int channels_ = 2;
    int64_t frames_ = 0;
    bool warned_ = false;
    std::vector<int16_t> buffer_;
};

// Converts one sample to 16-bit with rounding and clamping.
inline int16_t ToPcm16(float x) {
    const float s = x * 32767.0f;
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    return static_cast<int16_t>(s >= 0 ? s + 0.5f : s - 0.5f);
}

}  // namespace sw
