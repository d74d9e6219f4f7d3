// Streams 16-bit stereo PCM to a WAV file; the header's sizes are kept
// current every second so a killed run still leaves a readable file.
// Private to engine/audio.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sw {

class WavStreamWriter {
public:
    ~WavStreamWriter();
    // False when the file cannot be created; `error` then says why.
    bool Open(const std::string& path, int channels, std::string& error);
    void Write(const float* interleaved, int frames);
    void Close();
    bool isOpen() const { return file_ != nullptr; }
    int64_t frames() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    void PatchHeader();
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 2;
    int64_t frames_ = 0;
    int64_t framesAtPatch_ = 0;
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
