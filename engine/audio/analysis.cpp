// Level and spectrum measures for clips and mixes: the tool prints them, the
// tests assert on them.
#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/audio/audio.h"
#include "engine/audio/dsp.h"

namespace sw {
namespace {
// Must stay a power of two for Fft. At 44100 Hz the bins lie about 10.8 Hz apart.
constexpr int kFft = 4096;

// In-place forward transform without scaling; the length must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the input in bit-reversed order: j counts up from the top bit down. For n = 8, i = 1
    // gives j = 4 and swaps; i = 4 gives j = 1, and the i < j test stops it swapping back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * dsp::kPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<float> Mono(std::span<const float> x, int channels) {
    const size_t frames = x.size() / static_cast<size_t>(channels);
    std::vector<float> m(frames);
    for (size_t i = 0; i < frames; ++i) {
        float s = 0;
        for (int c = 0; c < channels; ++c) s += x[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        m[i] = s / static_cast<float>(channels);
    }
    return m;
}

// Calls f(binHz, power) for every bin of every Hann-windowed, half-overlapping frame.
template <class F>
void Spectrum(const std::vector<float>& mono, F&& f) {
    std::vector<std::complex<double>> buf(kFft);
    std::vector<double> window(kFft);
    for (int i = 0; i < kFft; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * dsp::kPi * i / (kFft - 1));
    const size_t n = mono.size();
    // The max lets an empty signal still run one frame of zeros.
    for (size_t start = 0; start < std::max<size_t>(n, 1); start += kFft / 2) {
        for (int i = 0; i < kFft; ++i) {
            const size_t k = start + static_cast<size_t>(i);
            buf[i] = k < n ? mono[k] * window[i] : 0.0;
        }
        Fft(buf);
        // Real input makes the upper half a mirror image, so bins up to the middle suffice.
        for (int b = 0; b <= kFft / 2; ++b)
            f(static_cast<double>(b) * kAudioSampleRate / kFft, std::norm(buf[b]));
        // Stops once a frame reaches the end: 6000 samples need only the frames at 0 and 2048.
        if (start + kFft >= n) break;
    }
}
}  // namespace

AudioLevels MeasureLevels(std::span<const float> interleaved, int channels) {
    AudioLevels l;
    channels = std::max(1, channels);
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    l.seconds = static_cast<float>(frames) / kAudioSampleRate;
    if (frames == 0) return l;
    double sum = 0;
    std::vector<double> sq(frames, 0.0);  // weighted, for the loudness
    for (int c = 0; c < channels; ++c) {
        // Created per channel, so one channel's filtering does not carry over into the next.
        dsp::LoudnessWeighting w(kAudioSampleRate);
        for (size_t i = 0; i < frames; ++i) {
            const double x = interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            l.peak = std::max(l.peak, static_cast<float>(std::abs(x)));
            sum += x * x / channels;
            const double y = w.Process(static_cast<float>(x));
            sq[i] += y * y / channels;
        }
    }
    l.rmsDb = dsp::GainToDb(std::sqrt(sum / static_cast<double>(frames)));
    // A clip shorter than 0.3 s is measured as a single window of its own length, not diluted by
    // padding.
    const size_t win = std::min(frames, static_cast<size_t>(0.3 * kAudioSampleRate));
    double run = 0, best = 0;
    for (size_t i = 0; i < frames; ++i) {
        run += sq[i];
        if (i >= win) run -= sq[i - win];
        // Only complete windows count; with a window of 3, the first comparison is at i = 2.
        if (i + 1 >= win) best = std::max(best, run);
    }
    l.loudestDb = dsp::GainToDb(std::sqrt(std::max(0.0, best) / static_cast<double>(win)));
    double num = 0, den = 0;
    Spectrum(Mono(interleaved, channels), [&](double hz, double p) {
        num += hz * p;
        den += p;
    });
    // Power-weighted mean frequency: equal power at 100 and 300 Hz gives 200. Silence has no power
    // to divide by and gives 0.
    l.centroidHz = den > 0 ? static_cast<float>(num / den) : 0.0f;
    return l;
}

// Sums over all frames without normalising, so longer signals give larger values. Both band edges
// are inclusive, so a bin on a shared edge counts in both bands.
double BandEnergy(std::span<const float> interleaved, int channels, double loHz, double hiHz) {
    double e = 0;
    Spectrum(Mono(interleaved, std::max(1, channels)), [&](double hz, double p) {
        if (hz >= loHz && hz <= hiHz) e += p;
    });
    return e;
}

float LoopSeamRatio(std::span<const float> interleaved, int channels) {
    channels = std::max(1, channels);
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    if (frames < 4) return 0.0f;
    auto at = [&](size_t i, int c) { return interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(c)]; };
    std::vector<float> steps;
    steps.reserve((frames - 1) * static_cast<size_t>(channels));
    float seam = 0;
    for (int c = 0; c < channels; ++c) {
        for (size_t i = 1; i < frames; ++i) steps.push_back(std::abs(at(i, c) - at(i - 1, c)));
        // Keeps the worst channel, so a click on one side is not averaged away.
        seam = std::max(seam, std::abs(at(0, c) - at(frames - 1, c)));
    }
    // Stays a valid index because it is below the size: 1000 steps give 990. nth_element reorders
    // the steps, and only the value at k is used afterwards.
    const size_t k = steps.size() * 99 / 100;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
    const float p99 = steps[k];
    // When the ordinary steps are flat there is nothing to divide by: any seam step then reports
    // 1e9, and none reports 0.
    return p99 > 0 ? seam / p99 : (seam > 0 ? 1e9f : 0.0f);
}

}  // namespace sw
