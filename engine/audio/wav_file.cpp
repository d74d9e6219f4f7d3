// WAV files: the streaming writer behind AudioSystem::SetWavOutput, and the
// whole-file writer and reader used by the tool and the tests.
#include <cstring>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/audio/wav_writer.h"
#include "engine/core/log.h"

namespace sw {
namespace {
// Writes the low byte first with shifts, so the result is little-endian on any host and p needs no
// alignment: 0x01020304 is stored as 04 03 02 01.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Each byte is widened to uint32_t before shifting; as an int, a top byte of 0x80 or more shifted
// by 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The canonical 44-byte header of a 16-bit PCM file.
void MakeHeader(uint8_t* h, int channels, int64_t frames) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples.
    // ReadWavFile adds the 8 back for its check.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // Size of the fmt body that follows, from the format tag to the bits per sample.
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, static_cast<uint16_t>(channels));
    Put32(h + 24, kAudioSampleRate);
    Put32(h + 28, static_cast<uint32_t>(kAudioSampleRate * channels * 2));
    Put16(h + 32, static_cast<uint16_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}
}  // namespace

WavStreamWriter::~WavStreamWriter() { Close(); }

bool WavStreamWriter::Open(const std::string& path, int channels, std::string& error) {
    Close();
    if (!file_.Begin(path, &error)) return false;
    path_ = path;
    channels_ = channels;
    frames_ = 0;
    warned_ = false;
    buffer_.assign(4096 * 2, 0);
    uint8_t h[44];
    MakeHeader(h, channels_, 0);
    if (!file_.Append(h, sizeof h)) Warn(file_.failure());
    return true;
}

void WavStreamWriter::Warn(const std::string& error) {
    if (warned_) return;
    warned_ = true;
    Log::Warning("Audio: the mix is not recorded (" + error + "); " + path_ + " stays as it was");
}

void WavStreamWriter::Write(const float* interleaved, int frames) {
    if (!file_.isOpen() || file_.failed()) return;
    const int perChunk = static_cast<int>(buffer_.size()) / channels_;
    while (frames > 0) {
        const int n = frames < perChunk ? frames : perChunk;
        for (int i = 0; i < n * channels_; ++i) buffer_[static_cast<size_t>(i)] = ToPcm16(interleaved[i]);
        if (!file_.Append(buffer_.data(), sizeof(int16_t) * static_cast<size_t>(n * channels_))) {
            std::string error;
            file_.Commit(&error);  // fails and removes the temporary file; it gives the reason
            Warn(error);
            return;
        }
        interleaved += n * channels_;
        frames -= n;
        frames_ += n;
    }
}

bool WavStreamWriter::Close() {
    if (!file_.isOpen()) return !warned_;
    uint8_t h[44];
    MakeHeader(h, channels_, frames_);
    file_.WriteAt(0, h, sizeof h);
    std::string error;
    if (!file_.Commit(&error)) {
        Warn(error);
        return false;
    }
    return !warned_;
}

bool WriteWavFile(const std::string& path, std::span<const float> interleaved, int channels) {
    WavStreamWriter w;
    std::string error;
    if (!w.Open(path, channels, error)) {
        Log::Error("Cannot write " + path + ": " + error);
        return false;
    }
    w.Write(interleaved.data(), static_cast<int>(interleaved.size() / static_cast<size_t>(channels)));
    return w.Close();
}

bool ReadWavFile(const std::string& path, WavInfo& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    // An exact match is required, so both a truncated file and one with trailing bytes are
    // refused.
    if (Get32(bytes.data() + 4) + 8 != bytes.size()) return fail("RIFF size does not match the file size");
    // Failures above leave `out` untouched; from here on a failure can leave it partly filled.
    out = WavInfo{};
    bool haveFmt = false;
    size_t p = 12;
    while (p + 8 <= bytes.size()) {
        const uint32_t size = Get32(bytes.data() + p + 4);
        const uint8_t* body = bytes.data() + p + 8;
        // Checked before the body is read, so the fmt and data branches stay inside `bytes`.
        if (p + 8 + size > bytes.size()) return fail("chunk runs past the end of the file");
        if (std::memcmp(bytes.data() + p, "fmt ", 4) == 0 && size >= 16) {
            if (Get16(body) != 1) return fail("not integer PCM");
            out.channels = Get16(body + 2);
            out.sampleRate = static_cast<int>(Get32(body + 4));
            out.bitsPerSample = Get16(body + 14);
            if (out.bitsPerSample != 16 || out.channels < 1 || out.channels > 2) return fail("not 16-bit mono/stereo");
            haveFmt = true;
        } else if (std::memcmp(bytes.data() + p, "data", 4) == 0) {
            // The channel count from fmt is needed to turn samples into frames.
            if (!haveFmt) return fail("data chunk before fmt chunk");
            const size_t count = size / 2;
            out.samples.resize(count);
            for (size_t i = 0; i < count; ++i)
                out.samples[i] = static_cast<float>(static_cast<int16_t>(Get16(body + 2 * i))) / 32768.0f;
            // The first data chunk ends the read; chunks after it are ignored. Dividing by 32768
            // maps -32768 to exactly -1.0 and 16384 to 0.5.
            out.frames = static_cast<int64_t>(count) / out.channels;
            return true;
        }
        // Chunks are padded to an even length and the pad byte is not in `size`: a 5-byte body
        // advances p by 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return fail("no data chunk");
}

}  // namespace sw
