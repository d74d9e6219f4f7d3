// Small signal-processing pieces shared by the mixer and the synthesiser:
// a lock-free single-producer/single-consumer queue, the state-variable
// filter, noise colours and level conversions. Private to engine/audio.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw::dsp {

inline constexpr double kPi = 3.14159265358979323846;

inline float DbToGain(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }
inline float GainToDb(double g) { return g <= 1e-6 ? -120.0f : static_cast<float>(20.0 * std::log10(g)); }

// Fixed-capacity ring for trivially copyable items; one thread pushes, one pops.
// Capacity must be a power of two; storage is allocated once, up front.
template <class T>
class SpscQueue {
public:
    explicit SpscQueue(size_t capacity) : items_(capacity), mask_(capacity - 1) {}
    bool Push(const T& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head - tail >= items_.size()) return false;
        items_[head & mask_] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        if (tail == head) return false;
        out = items_[tail & mask_];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    size_t Size() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire); }
    size_t Capacity() const { return items_.size(); }

private:
    std::vector<T> items_;
    size_t mask_;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

// Topology-preserving state-variable filter (trapezoidal integration). Stable
// under fast cutoff changes, which the mixer's tweened cutoffs and the
// recipes' sweeps need. Outputs: low, band (unity peak gain), high, notch.
struct Svf {
    enum class Mode : uint8_t { Low, High, Band, Notch };
    float a1 = 1, a2 = 0, a3 = 0, k = 1.41421356f;
    float ic1 = 0, ic2 = 0;

    void Set(double cutoffHz, double q, double sampleRate) {
        const double fc = std::fmin(std::fmax(cutoffHz, 5.0), sampleRate * 0.49);
        const double g = std::tan(kPi * fc / sampleRate);
        k = static_cast<float>(1.0 / std::fmax(q, 0.05));
        a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
        a2 = static_cast<float>(g) * a1;
        a3 = static_cast<float>(g) * a2;
    }
    void Reset() { ic1 = ic2 = 0; }
    float Process(float x, Mode m) {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        switch (m) {
            case Mode::Low: return v2;
            case Mode::High: return x - k * v1 - v2;
            case Mode::Band: return k * v1;
            case Mode::Notch: return x - k * v1;
        }
        return v2;
    }
};

// Butterworth quality factors of the two stages of a 4-pole filter.
inline constexpr double kButterQ1 = 0.54119610;
inline constexpr double kButterQ2 = 1.30656296;

// Loudness weighting, after the K-weighting of broadcast loudness meters but
// tuned for phone speakers: a 2-pole high-pass at 100 Hz (rumble barely counts)
// and a +4 dB shelf above 1.6 kHz (where the ear is most sensitive).
struct LoudnessWeighting {
    Svf hp, shelf;
    LoudnessWeighting(double sampleRate = 44100.0) {
        hp.Set(100.0, 0.7071, sampleRate);
        shelf.Set(1600.0, 0.7071, sampleRate);
    }
    float Process(float x) {
        const float h = hp.Process(x, Svf::Mode::High);
        return h + 0.585f * shelf.Process(h, Svf::Mode::High);
    }
};

// Pink noise from white (Paul Kellet's economy filter), about unit RMS for unit-RMS input.
struct PinkFilter {
    float b0 = 0, b1 = 0, b2 = 0;
    float Process(float white) {
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return (b0 + b1 + b2 + white * 0.1848f) * 0.33f;
    }
};

// Brown (red) noise: leaky integral of white, scaled to about unit RMS.
struct BrownFilter {
    float y = 0;
    float Process(float white) {
        y = 0.998f * y + white * 0.0632f;
        return y;
    }
};

// Fast deterministic white noise in [-1, 1] (xorshift32).
struct WhiteNoise {
    uint32_t state = 0x9E3779B9u;
    explicit WhiteNoise(uint32_t seed = 0x9E3779B9u) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};

}  // namespace sw::dsp
