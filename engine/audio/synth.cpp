// The synthesiser: renders a recipe (layers of oscillators, noise, sequenced
// instruments and scattered events, through envelopes, filters and formants,
// then effects, loop folding and loudness matching) to PCM.
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include <sched.h>

namespace sw::synth {
namespace {

// Renders a recipe in two stages. RenderSound sets the buffer length and Context, Renderer::Render
// sums the layers and runs the effects, then RenderSound folds the loop overrun, fades and applies
// one final gain. Sequence and scatter layers reach back into Render through Note and RenderNote,
// since an instrument is itself a recipe, and finished notes are cached per Renderer. Random
// choices come from seeds combined with layer, voice and purpose numbers rather than from a shared
// generator, so the number of threads does not change the samples.
constexpr float kSr = static_cast<float>(kAudioSampleRate);
// Also paces pitch, pulse width, pan and the level ramp in RenderVoice. RenderVoice counts it from
// the voice's first frame, FinishLayer and ApplyFilter from buffer frame 0.
constexpr int kControl = 16;  // samples between filter/formant coefficient updates

// ---------------------------------------------------------------- randomness

uint64_t SplitMix(uint64_t x) {
    // Each step is invertible, so distinct inputs keep distinct outputs. The addition matters for
    // input 0, which the shifts and multiplications alone would leave at 0.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
// Hashing b before the xor makes the order of the arguments count. A plain a ^ b would give (1, 2)
// and (2, 1) the same seed.
uint64_t Combine(uint64_t a, uint64_t b) { return SplitMix(a ^ SplitMix(b + 0x632BE59BD9B4E019ull)); }

// A sequential generator: the order and number of draws are part of the sound. Adding or removing
// a draw changes every later value from the same instance.
struct Rand {
    uint64_t s;
    explicit Rand(uint64_t seed) : s(seed) {}
    uint64_t Next() {
        s = SplitMix(s);
        return s;
    }
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is
    // 16777215/16777216 and never rounds up to 1. RenderScatter relies on that when it takes log(1
    // - u).
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Uniform(); }
    float Signed() { return Uniform() * 2.0f - 1.0f; }
};

// Random access by index: value i needs no earlier draws, so a curve can be read from any point in
// time and still give the same knots.
float HashUnit(uint64_t seed, int64_t i) {
    return static_cast<float>(Combine(seed, static_cast<uint64_t>(i)) >> 40) * (1.0f / 16777216.0f);
}

// ---------------------------------------------------------------- curves

class CurveReader {
public:
    CurveReader() = default;
    // Keeps a pointer, not a copy, so the curve must outlive the reader. A default-constructed
    // reader must be assigned a curve before At is called.
    CurveReader(const Curve* c, uint64_t seed) : c_(c), seed_(seed) {}

    // Not const, because Points and RandomAt remember their last segment or knots. Each voice or
    // channel therefore builds its own reader instead of sharing one.
    float At(float t) {
        switch (c_->kind) {
            case Curve::Kind::Constant: return c_->value;
            case Curve::Kind::Points: return Points(t);
            case Curve::Kind::Random: return RandomAt(t);
        }
        return c_->value;
    }

private:
    // Logarithmic curves move by equal ratios: halfway from 100 to 400 is 200, where the linear
    // path gives 250. An end at or below zero has no usable ratio, so the blend falls back to
    // linear.
    float Lerp(float a, float b, float f) const {
        if (c_->logarithmic && a > 0 && b > 0) return a * std::pow(b / a, f);
        return a + (b - a) * f;
    }
    float Points(float t) {
        // Needs at least one point, in time order. Before the first and after the last point the
        // end value holds.
        const auto& p = c_->points;
        if (t <= p.front().first) return p.front().second;
        if (t >= p.back().first) return p.back().second;
        // The last segment is the starting guess, so steadily rising times cost almost nothing; a
        // step back in time restarts the search. Points that share a time form a step, since the
        // loop moves past the earlier one and the later value wins.
        if (seg_ >= p.size() - 1 || t < p[seg_].first) seg_ = 0;
        while (seg_ + 1 < p.size() - 1 && t >= p[seg_ + 1].first) ++seg_;
        const float t0 = p[seg_].first, t1 = p[seg_ + 1].first;
        const float f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
        return Lerp(p[seg_].second, p[seg_ + 1].second, f);
    }
    float Knot(int64_t i) {
        // The value depends only on seed and index. On a logarithmic curve the spread is even in
        // ratio: u = 0.5 between 100 and 400 gives 200.
        const float u = HashUnit(seed_, i);
        if (c_->logarithmic && c_->lo > 0 && c_->hi > 0) return c_->lo * std::pow(c_->hi / c_->lo, u);
        return c_->lo + (c_->hi - c_->lo) * u;
    }
    float RandomAt(float t) {
        // Knots sit 1/rate seconds apart. With rate 2 and t = 0.75, x is 1.5, so the result lies
        // halfway between knots 1 and 2. Negative times read as 0.
        const float x = std::max(0.0f, t) * c_->rate;
        const auto i = static_cast<int64_t>(x);
        if (i != knotIndex_) {
            knotIndex_ = i;
            k0_ = Knot(i);
            k1_ = Knot(i + 1);
        }
        float f = x - static_cast<float>(i);
        f = f * f * (3.0f - 2.0f * f);  // smoothstep: no corners
        return k0_ + (k1_ - k0_) * f;
    }

    const Curve* c_ = nullptr;
    uint64_t seed_ = 0;
    size_t seg_ = 0;
    // RandomAt's indices are never negative, so -1 cannot match and the first call always draws
    // both knots.
    int64_t knotIndex_ = -1;
    float k0_ = 0, k1_ = 0;
};

// ---------------------------------------------------------------- envelopes

float EnvelopeEnd(const Envelope& e, float gate) {
    // Gives the time, from the voice's start, at which the voice may stop. A point envelope ends
    // at its last point whatever the gate, and any other curve lasts exactly as long as the gate.
    if (e.points) return e.curve.kind == Curve::Kind::Points ? e.curve.points.back().first : gate;
    return gate + e.release;
}

float AdsrDuringGate(const Envelope& e, float t) {
    // With zero attack this test fails for every t >= 0, so the division by zero is never reached.
    if (t < e.attack) return t / e.attack;
    const float td = t - e.attack;
    if (e.decay > 0.0f && td < e.decay) {
        // The decay is cubic, fast at first and then flattening. With sustain 0.5, halfway through
        // the decay u is 0.5 and the level is 0.5 + 0.5 * 0.125 = 0.5625.
        const float u = 1.0f - td / e.decay;
        return e.sustain + (1.0f - e.sustain) * u * u * u;
    }
    return e.sustain;
}

float EnvelopeAt(const Envelope& e, CurveReader& points, float t, float gate) {
    if (t < 0.0f) return 0.0f;
    // Clamped because a curve that dips below zero would flip the signal's polarity instead of
    // silencing it.
    if (e.points) return std::max(0.0f, points.At(t));
    if (t < gate) return AdsrDuringGate(e, t);
    if (e.release <= 0.0f) return 0.0f;
    const float u = (t - gate) / e.release;
    if (u >= 1.0f) return 0.0f;
    const float v = 1.0f - u;
    // The release starts from the level actually reached at the gate's end, so a note cut during
    // its attack does not jump. With attack 0.1 and gate 0.05 it falls from 0.5, and is at 0.0625
    // halfway through the release.
    return AdsrDuringGate(e, gate) * v * v * v;
}

// ---------------------------------------------------------------- oscillators

float PolyBlep(float t, float dt) {
    // Rounds off the jump at the phase wrap over one sample either side, which reduces aliasing.
    // The correction is -1 at t = 0 and nears +1 just before the wrap, so a saw passes through 0
    // there. With dt = 0 neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float Oscillate(Wave w, float phase, float dt, float pw) {
    switch (w) {
        case Wave::Sine: return std::sin(6.2831853f * phase);
        case Wave::Saw: return 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        case Wave::Square: {
            float v = phase < pw ? 1.0f : -1.0f;
            v += PolyBlep(phase, dt);
            // Shifts the phase so that the falling edge at pw lands on 0, where PolyBlep expects
            // its jump. With pw = 0.25, phase 0.25 gives 1.0, which wraps to 0.
            float p2 = phase + 1.0f - pw;
            if (p2 >= 1.0f) p2 -= 1.0f;
            v -= PolyBlep(p2, dt);
            return v;
        }
        // Runs from 1 at phase 0 down to -1 at 0.5 and back. The wave has corners but no jump, so
        // it gets no PolyBlep.
        case Wave::Triangle: return 4.0f * std::abs(phase - 0.5f) - 1.0f;
    }
    return 0.0f;
}

// Noise sources scaled to about the RMS of a full-scale sine (0.7).
struct NoiseSource {
    dsp::WhiteNoise white;
    dsp::PinkFilter pink;
    dsp::BrownFilter brown;
    explicit NoiseSource(uint32_t seed) : white(seed) {}
    // Only the filter of the requested colour advances, so a source should keep to one colour for
    // its whole life. RenderVoice does so by giving breath its own source.
    float Next(NoiseColor c) {
        const float w = white.Next() * 1.2f;
        switch (c) {
            case NoiseColor::White: return w;
            case NoiseColor::Pink: return pink.Process(w) * 1.13f;
            case NoiseColor::Brown: return brown.Process(w) * 1.3f;
        }
        return w;
    }
};

// ---------------------------------------------------------------- formants

struct Vowel {
    // The arrays run in parallel: entry k is the centre in Hz, bandwidth in Hz and level in dB of
    // formant k. FormantBank blends entry k of one vowel with entry k of another, so the order
    // must agree between rows.
    char name;
    float f[4];
    float bw[4];
    float db[4];
};
// Voice formants (an adult male voice; `shift` moves them for other voices).
constexpr Vowel kVowels[] = {
    {'a', {650, 1080, 2650, 2900}, {80, 90, 120, 130}, {0, -6, -7, -8}},
    {'e', {400, 1700, 2600, 3200}, {70, 80, 100, 120}, {0, -14, -12, -14}},
    {'i', {290, 1870, 2800, 3250}, {40, 90, 100, 120}, {0, -15, -18, -20}},
    {'o', {400, 800, 2600, 2800}, {40, 80, 100, 120}, {0, -10, -12, -12}},
    {'u', {350, 600, 2700, 2900}, {40, 60, 100, 120}, {0, -20, -17, -14}},
    {'@', {500, 1500, 2500, 3500}, {80, 90, 120, 130}, {0, -8, -14, -20}},
};
// A linear factor on every band, not decibels: 6.0 is about +15.6 dB.
constexpr float kFormantMakeup = 6.0f;

struct FormantBank {
    dsp::Svf band[4];
    float gain[4] = {};
    void Set(const FormantSpec& s, float pos) {  // pos: fractional index into s.vowels
        // Needs at least one vowel, and each entry must be a valid index into kVowels. The
        // VowelIndex result -1 must not get in.
        const int n = static_cast<int>(s.vowels.size());
        pos = std::clamp(pos, 0.0f, static_cast<float>(n - 1));
        const int i0 = static_cast<int>(pos);
        // The last vowel pairs with itself, so a position at the end stays in range. Halfway from
        // 'a' to 'i' the first formant is at (650 + 290) / 2 = 470 Hz.
        const int i1 = std::min(i0 + 1, n - 1);
        const float fr = pos - static_cast<float>(i0);
        const Vowel& a = kVowels[s.vowels[static_cast<size_t>(i0)]];
        const Vowel& b = kVowels[s.vowels[static_cast<size_t>(i1)]];
        for (int k = 0; k < 4; ++k) {
            const float f = (a.f[k] + (b.f[k] - a.f[k]) * fr) * s.shift;
            const float bw = (a.bw[k] + (b.bw[k] - a.bw[k]) * fr) * s.shift;
            // The shift scales centre and bandwidth alike, so it moves the formant without
            // changing its Q: 650 / 80 = 8.125 for the first formant of 'a' at any shift.
            band[k].Set(f, f / bw, kSr);
            gain[k] = dsp::DbToGain(a.db[k] + (b.db[k] - a.db[k]) * fr) * kFormantMakeup;
        }
    }
    float Process(float x) {
        float y = 0;
        // The bands run side by side on the same input and are summed. In series, each would
        // remove what the others pass.
        for (int k = 0; k < 4; ++k) y += gain[k] * band[k].Process(x, dsp::Svf::Mode::Band);
        return y;
    }
};

// ---------------------------------------------------------------- filters

dsp::Svf::Mode SvfMode(FilterMode m) {
    switch (m) {
        case FilterMode::Lowpass: return dsp::Svf::Mode::Low;
        case FilterMode::Highpass: return dsp::Svf::Mode::High;
        case FilterMode::Bandpass: return dsp::Svf::Mode::Band;
        case FilterMode::Notch: return dsp::Svf::Mode::Notch;
    }
    return dsp::Svf::Mode::Low;
}

// Set desc and cutoff together, then call Update before the first Process. Neither the spec nor
// its curve is owned, so both must outlive this state.
struct FilterState {
    const FilterSpec* desc = nullptr;
    CurveReader cutoff;
    dsp::Svf s[2];
    void Update(float t, float track) {
        // Tracking scales the cutoff with the note relative to 440 Hz: for a note at 880 a cutoff
        // of 1000 becomes 2000. Callers with no single note pass 1.
        const float fc = cutoff.At(t) * (desc->track ? track : 1.0f);
        // Four poles are two sections in series with the two Butterworth Q values. Dividing by
        // 0.7071 makes q = 0.7071 the neutral setting that leaves those values as they are.
        // Bandpass uses q directly in both sections.
        if (desc->poles == 4 && desc->mode != FilterMode::Bandpass) {
            s[0].Set(fc, dsp::kButterQ1 * desc->q / 0.7071f, kSr);
            s[1].Set(fc, dsp::kButterQ2 * desc->q / 0.7071f, kSr);
        } else {
            s[0].Set(fc, desc->q, kSr);
            s[1].Set(fc, desc->q, kSr);
        }
    }
    float Process(float x) {
        const dsp::Svf::Mode m = SvfMode(desc->mode);
        x = s[0].Process(x, m);
        if (desc->poles == 4) x = s[1].Process(x, m);
        return x;
    }
};

float Drive(float x, float amount) {
    if (amount <= 0.0f) return x;
    // The divisor maps an input of 1 back to 1 at any amount, while quieter samples are lifted:
    // with amount 1, 0.5 becomes tanh(1) / tanh(2), about 0.79.
    return std::tanh(x * (1.0f + amount)) / std::tanh(1.0f + amount);
}

void PanGains(float pan, float& l, float& r) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    // A balance law: the centre leaves both sides at 1 and panning only lowers the far side. Pan
    // 0.5 gives left 0.5 and right 1.
    l = std::min(1.0f, 1.0f - pan);
    r = std::min(1.0f, 1.0f + pan);
}

void Add(Buffer& out, int at, float s, float l, float r) {
    // Frames outside the buffer are dropped, so callers need not clip. Mono output ignores the pan
    // gains.
    if (at < 0 || at >= out.frames) return;
    if (out.channels == 1) {
        out.data[0][static_cast<size_t>(at)] += s;
    } else {
        out.data[0][static_cast<size_t>(at)] += s * l;
        out.data[1][static_cast<size_t>(at)] += s * r;
    }
}

// ---------------------------------------------------------------- rendering

struct Context {
    float noteFreq = 440.0f;
    float length = 1.0f;  // seconds the layers' gates default to
    uint64_t seed = 0;
};

class Renderer {
public:
    // Keeps a reference, so the file spec must outlive the renderer.
    explicit Renderer(const SoundFileSpec& file) : file_(file) {}
    Buffer Render(const RecipeSpec& r, const Context& ctx, int frames);

private:
    void RenderVoices(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out);
    void RenderSequence(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out);
    void RenderScatter(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out);
    void FinishLayer(const LayerSpec& L, uint64_t seed, Buffer& layer, Buffer& out);
    const Buffer& Note(int instrument, float freq, float gate, uint64_t variant);
    Buffer RenderNote(int instrument, float freq, float gate, uint64_t variant);
    // Renders the notes not yet cached on several threads, so Note() finds them.
    void PrepareNotes(const LayerSpec& L, const Context& ctx);

    const SoundFileSpec& file_;
    struct NoteKey {
        int instrument;
        // Exact bit patterns keep equality and hash in agreement. Two gates that differ by one
        // rounding step count as different notes.
        uint32_t freqBits, gateBits;
        uint64_t variant;
        bool operator==(const NoteKey& o) const {
            return instrument == o.instrument && freqBits == o.freqBits && gateBits == o.gateBits &&
                   variant == o.variant;
        }
    };
    struct NoteHash {
        size_t operator()(const NoteKey& k) const {
            return static_cast<size_t>(Combine(Combine(static_cast<uint64_t>(k.instrument), k.freqBits),
                                               Combine(k.gateBits, k.variant)));
        }
    };
    // Has no lock. PrepareNotes gives each job its own Renderer and fills this map only after the
    // threads have joined.
    std::unordered_map<NoteKey, Buffer, NoteHash> notes_;
};

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Synthesis threads started by the renderer itself do their work serially.
thread_local bool tInSynthWorker = false;
std::atomic<int> gThreadLimit{0};  // 0: by the machine

int SynthWorkers() {
    // Tested before the limit, so even an explicit limit starts no further threads from inside a
    // worker. The cap of 8 applies only to the automatic choice.
    if (tInSynthWorker) return 1;
    const int limit = gThreadLimit.load();
    if (limit > 0) return limit;
    return std::min(8, UsableCores());
}

// Runs job(0..count-1) on up to `workers` threads (the caller's among them).
template <typename Job>
void ParallelFor(int count, int workers, Job&& job) {
    // Threads take the next free index, so uneven jobs balance themselves. The counter runs past
    // count by up to one per thread, and those values are discarded.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) job(i);
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < std::min(workers, count); ++w)
        threads.emplace_back([&] {
            tInSynthWorker = true;
            work();
        });
    // The caller takes jobs too, so one thread fewer than the worker count is started. The worker
    // flag is set only in the started threads; the caller keeps its own setting.
    work();
    // The threads hold references to locals of this call and to the job, so they must end before
    // it returns. Joining also makes their results visible to the caller.
    for (std::thread& t : threads) t.join();
}

const Buffer& Renderer::Note(int instrument, float freq, float gate, uint64_t variant) {
    NoteKey key{instrument, Bits(freq), Bits(gate), variant};
    auto it = notes_.find(key);
    if (it != notes_.end()) return it->second;
    // RenderNote can call Note again for an instrument with its own sequence, changing the map, so
    // the insertion goes by key and not through `it`. References to map elements survive later
    // insertions, which keeps returned notes valid.
    return notes_.emplace(key, RenderNote(instrument, freq, gate, variant)).first->second;
}

Buffer Renderer::RenderNote(int instrument, float freq, float gate, uint64_t variant) {
    const RecipeSpec& inst = file_.instruments[static_cast<size_t>(instrument)];
    Context c;
    c.noteFreq = freq;
    // Seeded by instrument and variant, not by the layer that plays it, so a cached note fits
    // every layer that asks for the same key.
    c.seed = Combine(inst.seed, variant);
    float seconds;
    // An instrument with its own duration ignores the note's gate. Otherwise the buffer is gate
    // plus tail, leaving room for the release: gate 0.5 and tail 0.3 give 0.8 seconds.
    if (inst.duration > 0.0f) {
        c.length = inst.duration;
        seconds = inst.duration;
    } else {
        c.length = gate;
        seconds = gate + inst.tail;
    }
    const int frames = std::max(1, static_cast<int>(std::lround(seconds * kSr)));
    return Render(inst, c, frames);
}

// Walks a sequence layer's events in play order: `fn(event, start time,
// note gate, index of the played event)` for every event that starts inside
// the layer's gate, over every repeat of the pattern, swing applied.
template <typename Fn>
void ForEachSequenceEvent(const LayerSpec& L, const Context& ctx, Fn&& fn) {
    // A negative length means "until the context ends", measured from the layer's start.
    const float gate = L.length >= 0.0f ? L.length : std::max(0.0f, ctx.length - L.start);
    // At 120 bpm with 4 steps per beat, a step lasts 60 / 120 / 4 = 0.125 seconds.
    const float stepDur = 60.0f / L.bpm / static_cast<float>(L.stepsPerBeat);
    const float patternDur = L.patternSteps * stepDur;
    // The small subtraction stops rounding from adding a repeat: a 4 second gate over a 2 second
    // pattern stays at 2 even if the quotient comes out just above it. An empty pattern plays once
    // instead of dividing by zero.
    const int reps = L.repeat && patternDur > 0 ? static_cast<int>(std::ceil(gate / patternDur - 1e-4f)) : 1;
    uint64_t eventIndex = 0;
    for (int rep = 0; rep < reps; ++rep) {
        for (const SeqEvent& e : L.events) {
            float t0 = L.start + static_cast<float>(rep) * patternDur + e.step * stepDur;
            const int stepInt = static_cast<int>(std::lround(e.step));
            // Swing delays only events on odd whole steps. Step 2.5 rounds to 3, but lies 0.5 away
            // from it and stays on time.
            if (L.swing > 0.0f && (stepInt % 2) == 1 && std::abs(e.step - static_cast<float>(stepInt)) < 1e-3f)
                t0 += L.swing * stepDur;
            // Skips instead of stopping, because later events in the list may start earlier. A
            // skipped event does not advance eventIndex, which numbers only the events played.
            if (t0 >= L.start + gate - 1e-4f) continue;
            fn(e, t0, e.length * stepDur * L.legato, eventIndex);
            ++eventIndex;
        }
    }
}

void Renderer::PrepareNotes(const LayerSpec& L, const Context& ctx) {
    const int workers = SynthWorkers();
    if (workers <= 1) return;
    // The same notes RenderSequence will ask for (the walk draws nothing random).
    std::vector<NoteKey> missing;
    std::vector<float> freqs, gates;
    ForEachSequenceEvent(L, ctx, [&](const SeqEvent& e, float, float noteGate, uint64_t eventIndex) {
        for (float f : e.freqs) {
            // The key must match the one RenderSequence passes to Note, including the % 4, or the
            // prepared notes would never be found and would be rendered twice.
            const NoteKey key{L.instrument, Bits(f), Bits(noteGate), eventIndex % 4};
            if (notes_.count(key) || std::find(missing.begin(), missing.end(), key) != missing.end()) continue;
            missing.push_back(key);
            freqs.push_back(f);
            gates.push_back(noteGate);
        }
    });
    // A single missing note is left to Note(), where it renders on the calling thread and can
    // still spread its own voices over several threads.
    if (missing.size() < 2) return;
    std::vector<Buffer> rendered(missing.size());
    ParallelFor(static_cast<int>(missing.size()), workers, [&](int i) {
        const size_t k = static_cast<size_t>(i);
        // A private Renderer per job keeps threads away from the shared cache. Each job writes
        // only its own slot in `rendered`.
        Renderer own(file_);
        rendered[k] = own.RenderNote(missing[k].instrument, freqs[k], gates[k], missing[k].variant);
    });
    for (size_t k = 0; k < missing.size(); ++k) notes_.emplace(missing[k], std::move(rendered[k]));
}

// One voice of an oscillator or noise layer. Every sample goes to
// `emit(i, s, panLeft, panRight)`; the pan gains change only at control points.
template <typename Emit>
void RenderVoice(const LayerSpec& L, const Context& ctx, uint64_t seed, int v, int frames, Emit&& emit) {
    const float gate = L.length >= 0.0f ? L.length : std::max(0.0f, ctx.length - L.start);
    const float end = EnvelopeEnd(L.env, gate);
    const int count = std::max(1, L.unison.count);
    // Independent voices add in power, not amplitude. Four voices at 1/2 each carry about the
    // power of one voice at full level.
    const float voiceGain = 1.0f / std::sqrt(static_cast<float>(count));
    const float noteRatio = L.freqIsNote ? ctx.noteFreq / 440.0f : 1.0f;
    const float baseFreq = L.freqIsNote ? ctx.noteFreq : 1.0f;
    const float trackRatio = ctx.noteFreq / 440.0f;
    {
        const uint64_t vs = Combine(seed, static_cast<uint64_t>(v));
        Rand rnd(vs);
        // The draws below happen in a fixed order and some only when their setting is on, so
        // turning on detune, for example, also changes the later random values of the voice.
        float pitch = rnd.Range(L.unison.pitchLo, L.unison.pitchHi);
        // Detune is in semitones: an offset of 0.1 gives a factor of 2^(0.1/12), about 1.0058.
        if (L.unison.detune > 0.0f) pitch *= std::exp2(rnd.Range(-L.unison.detune, L.unison.detune) / 12.0f);
        const float delay = L.unison.delay > 0.0f ? rnd.Range(0.0f, L.unison.delay) : 0.0f;
        const float panOffset = L.unison.spread > 0.0f ? rnd.Range(-L.unison.spread, L.unison.spread) : 0.0f;
        const float g = voiceGain * L.gain * (1.0f - L.unison.gainJitter * rnd.Uniform());
        // A lone oscillator starts at phase 0 and so repeats exactly. Unison voices start at
        // random phases, so they do not line up into one loud peak.
        float phase = count > 1 || L.type == LayerSpec::Type::Noise ? rnd.Uniform() : 0.0f;
        const float vibPhase = rnd.Uniform();

        // Each use has its own number in Combine: 1 to 9 here and 100 upwards for filters. Reusing
        // one would make two curves move together.
        CurveReader freq(&L.freq, Combine(vs, 1)), ratio(&L.ratio, Combine(vs, 2)), pw(&L.pw, Combine(vs, 3));
        CurveReader amp(&L.amp, Combine(vs, 4)), pan(&L.pan, Combine(vs, 5)), envPoints(&L.env.curve, 0);
        Curve jitterCurve;
        // The reader below points at this local curve, so the curve must stay in scope for the
        // whole voice.
        jitterCurve.kind = Curve::Kind::Random;
        jitterCurve.lo = -L.jitterDepth;
        jitterCurve.hi = L.jitterDepth;
        jitterCurve.rate = std::max(0.01f, L.jitterRate);
        CurveReader jitter(&jitterCurve, Combine(vs, 6));
        Curve babbleCurve;
        babbleCurve.kind = Curve::Kind::Random;
        babbleCurve.lo = 0.0f;
        // The range covers one unit per vowel. With three vowels it runs to 2.999, and
        // FormantBank::Set clamps anything above 2, so the last vowel is held there.
        babbleCurve.hi = static_cast<float>(L.formants.vowels.size()) - 0.001f;
        babbleCurve.rate = std::max(0.01f, L.formants.rate);
        CurveReader babble(&babbleCurve, Combine(vs, 7));

        std::vector<FilterState> filters(L.filters.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            filters[i].desc = &L.filters[i];
            filters[i].cutoff = CurveReader(&L.filters[i].cutoff, Combine(vs, 100 + i));
        }
        FormantBank formants;
        NoiseSource noise(static_cast<uint32_t>(Combine(vs, 8)));
        NoiseSource breath(static_cast<uint32_t>(Combine(vs, 9)));

        const int first = static_cast<int>(std::lround((L.start + delay) * kSr));
        const int last = std::min(frames, static_cast<int>(std::lround((L.start + delay + end) * kSr)));
        float pl = 1, pr = 1;
        // Pitch, pulse width and pan change at the control rate; the level is
        // interpolated between control points, so it never steps.
        float dt = 0.0f, width = 0.5f, level = 0.0f, dLevel = 0.0f;
        for (int i = std::max(0, first); i < last; ++i) {
            const float t = static_cast<float>(i - first) / kSr;
            // Counted from the voice's own start, so a voice that begins at or after frame 0 sets
            // up filters, formants and pitch on its first sample, before they are used.
            if (((i - first) % kControl) == 0) {
                for (auto& f : filters) f.Update(t, trackRatio * pitch);
                if (L.hasFormants) {
                    const float n = static_cast<float>(L.formants.vowels.size() - 1);
                    // Without babble the vowels are spread evenly over the gate: with three vowels
                    // and a gate of 2 seconds, t = 1 sits on the second. During the release the
                    // position passes the end and is clamped to the last vowel.
                    const float pos = L.formants.babble ? babble.At(t) : (gate > 0 ? t / gate * n : 0.0f);
                    formants.Set(L.formants, pos);
                }
                PanGains(pan.At(t) + panOffset, pl, pr);
                if (L.type == LayerSpec::Type::Osc) {
                    float f = (L.freqIsNote ? baseFreq * ratio.At(t) : freq.At(t) * ratio.At(t) * noteRatio) * pitch;
                    // Depth is in semitones either way: a depth of 1 swings the frequency between
                    // factors of about 0.944 and 1.059.
                    if (L.vibratoDepth > 0.0f)
                        f *= std::exp2(L.vibratoDepth / 12.0f *
                                       std::sin(6.2831853f * (L.vibratoRate * t + vibPhase)));
                    if (L.jitterDepth > 0.0f) f *= std::exp2(jitter.At(t) / 12.0f);
                    // Held below half a cycle per sample, the limit of what the sample rate can
                    // represent. It also means one subtraction is enough to wrap the phase.
                    dt = std::clamp(f / kSr, 0.0f, 0.49f);
                    width = std::clamp(pw.At(t), 0.02f, 0.98f);
                }
                if (i == std::max(0, first)) level = amp.At(t);
                // The slope starts from the level actually reached, so rounding errors do not
                // build up. From 0.2 to a target of 0.36 it adds 0.01 for each of the 16 samples.
                dLevel = (amp.At(t + static_cast<float>(kControl) / kSr) - level) / static_cast<float>(kControl);
            }
            float s;
            if (L.type == LayerSpec::Type::Noise) {
                s = noise.Next(L.color);
            } else {
                s = Oscillate(L.wave, phase, dt, width);
                phase += dt;
                if (phase >= 1.0f) phase -= 1.0f;
                if (L.breath > 0.0f) s += L.breath * breath.Next(NoiseColor::White);
            }
            if (L.hasFormants) s = formants.Process(s);
            for (auto& f : filters) s = f.Process(s);
            // Drive comes before envelope and gain, so a fading note keeps its tone instead of
            // becoming less distorted as it gets quieter.
            s = Drive(s, L.drive);
            s *= g * EnvelopeAt(L.env, envPoints, t, gate) * level;
            level += dLevel;
            emit(i, s, pl, pr);
        }
    }
}

// A voice rendered apart: its samples from `begin`, and its pan gains as runs
// (each holds from its first sample to the next run's).
struct VoiceTake {
    struct Pan {
        size_t from;
        float l, r;
    };
    // Stays -1 when the voice emits no samples, in which case there are no pan runs either and
    // nothing is mixed.
    int begin = -1;
    std::vector<float> samples;
    std::vector<Pan> pans;
};

// Many long voices (a crowd's unison) render on several threads. Each voice is
// rendered on its own and the voices are then added in voice order, so every
// sample is the same sum, in the same order, as rendering them one by one.
void Renderer::RenderVoices(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out) {
    const int count = std::max(1, L.unison.count);
    const int workers = SynthWorkers();
    // Threads are used from about four seconds of audio summed over the voices, such as 4 voices
    // of 1 second. The product is widened first because frames times voices could overflow an int.
    const bool parallel = count >= 4 && workers > 1 && static_cast<int64_t>(out.frames) * count >= 4 * kAudioSampleRate;
    if (!parallel) {
        for (int v = 0; v < count; ++v)
            RenderVoice(L, ctx, seed, v, out.frames, [&](int i, float s, float l, float r) { Add(out, i, s, l, r); });
        return;
    }
    // Voices in batches, so no more than `workers` voice buffers exist at once.
    std::vector<VoiceTake> takes(static_cast<size_t>(workers));
    // With 10 voices and 4 workers the batches are 4, 4 and 2.
    for (int batch = 0; batch < count; batch += workers) {
        const int n = std::min(workers, count - batch);
        auto renderOne = [&](int k) {
            // Filled in a local (the takes share cache lines), keeping its storage from batch to batch.
            VoiceTake take;
            std::swap(take, takes[static_cast<size_t>(k)]);
            take.samples.clear();
            take.samples.reserve(static_cast<size_t>(out.frames));
            take.pans.clear();
            take.begin = -1;
            RenderVoice(L, ctx, seed, batch + k, out.frames, [&](int i, float s, float l, float r) {
                if (take.begin < 0) take.begin = i;
                // A new run starts only when a gain changes, so a fixed pan costs a single entry
                // however long the voice is.
                if (take.pans.empty() || take.pans.back().l != l || take.pans.back().r != r)
                    take.pans.push_back({take.samples.size(), l, r});
                take.samples.push_back(s);
            });
            std::swap(take, takes[static_cast<size_t>(k)]);
        };
        ParallelFor(n, n, renderOne);
        for (int k = 0; k < n; ++k) {
            const VoiceTake& take = takes[static_cast<size_t>(k)];
            // RenderVoice emits consecutive frames, so `begin` plus the sample's index gives back
            // its frame. The last run ends with the samples.
            for (size_t p = 0; p < take.pans.size(); ++p) {
                const size_t to = p + 1 < take.pans.size() ? take.pans[p + 1].from : take.samples.size();
                for (size_t j = take.pans[p].from; j < to; ++j)
                    Add(out, take.begin + static_cast<int>(j), take.samples[j], take.pans[p].l, take.pans[p].r);
            }
        }
    }
}

// Per-layer processing of sequence and scatter layers (already summed): filters, amp, drive.
void Renderer::FinishLayer(const LayerSpec& L, uint64_t seed, Buffer& layer, Buffer& out) {
    for (int c = 0; c < layer.channels; ++c) {
        std::vector<FilterState> filters(L.filters.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            filters[i].desc = &L.filters[i];
            // Every channel uses the same seeds, so cutoff and level move together on both sides
            // and the stereo image holds still. The filter memory is separate for each channel.
            filters[i].cutoff = CurveReader(&L.filters[i].cutoff, Combine(seed, 100 + i));
        }
        CurveReader amp(&L.amp, Combine(seed, 4));
        const int first = static_cast<int>(std::lround(L.start * kSr));
        auto& d = layer.data[c];
        for (int i = 0; i < layer.frames; ++i) {
            // Negative before the layer's start. The curves below are clamped to 0, so that
            // stretch reads their opening value.
            const float t = static_cast<float>(i - first) / kSr;
            if ((i % kControl) == 0)
                for (auto& f : filters) f.Update(std::max(0.0f, t), 1.0f);
            float s = d[static_cast<size_t>(i)];
            for (auto& f : filters) s = f.Process(s);
            s = Drive(s, L.drive) * amp.At(std::max(0.0f, t)) * L.gain;
            out.data[c][static_cast<size_t>(i)] += s;
        }
    }
}

// Adds a rendered note (mono or stereo) at frame `at` with gain, pan and playback rate.
void MixNote(const Buffer& note, Buffer& out, int at, float gain, float pan, float rate) {
    float l, r;
    PanGains(pan, l, r);
    // The playback rate sets the length: 1000 frames last 500 at rate 2 and 2000 at rate 0.5. The
    // rate must be above zero.
    const int n = static_cast<int>(static_cast<float>(note.frames) / rate);
    for (int i = 0; i < n; ++i) {
        const int o = at + i;
        // Frames before the buffer are skipped but the walk goes on, so a note that starts early
        // still sounds from frame 0.
        if (o < 0) continue;
        if (o >= out.frames) break;
        const float pos = static_cast<float>(i) * rate;
        const int i0 = static_cast<int>(pos);
        const float fr = pos - static_cast<float>(i0);
        for (int c = 0; c < out.channels; ++c) {
            const auto& src = note.data[note.channels == 2 ? c : 0];
            const float s0 = src[static_cast<size_t>(i0)];
            // Past the end the note counts as silence, so its last sample blends towards 0 without
            // reading beyond the buffer.
            const float s1 = i0 + 1 < note.frames ? src[static_cast<size_t>(i0 + 1)] : 0.0f;
            const float s = (s0 + (s1 - s0) * fr) * gain;
            // Pan applies only to a mono note in a stereo mix. A stereo note keeps its own image.
            out.data[c][static_cast<size_t>(o)] += out.channels == 2 && note.channels == 1 ? s * (c ? r : l) : s;
        }
    }
}

void Renderer::RenderSequence(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out) {
    PrepareNotes(L, ctx);
    Rand rnd(seed);
    CurveReader pan(&L.pan, Combine(seed, 5));
    Buffer layer;
    layer.Resize(out.channels, out.frames);
    ForEachSequenceEvent(L, ctx, [&](const SeqEvent& e, float t0, float noteGate, uint64_t eventIndex) {
        // One draw per event, not per pitch, so a chord keeps its balance. A jitter of 0.2 scales
        // the velocity by between 0.8 and 1.
        const float vel = e.velocity * (1.0f - L.velocityJitter * rnd.Uniform());
        const int at = static_cast<int>(std::lround(t0 * kSr));
        for (float f : e.freqs) {
            // Repeated notes cycle through four renderings, so immediate repeats differ while the
            // cache stays small; the fifth event uses the first variant again.
            const Buffer& note = Note(L.instrument, f, noteGate, eventIndex % 4);
            // Pan is read once at the note's start and holds while it rings.
            MixNote(note, layer, at, vel, pan.At(t0 - L.start), 1.0f);
        }
    });
    FinishLayer(L, seed, layer, out);
}

void Renderer::RenderScatter(const LayerSpec& L, const Context& ctx, uint64_t seed, Buffer& out) {
    const float gate = L.length >= 0.0f ? L.length : std::max(0.0f, ctx.length - L.start);
    Rand rnd(seed);
    CurveReader rate(&L.rate, Combine(seed, 11));
    const RecipeSpec& inst = file_.instruments[static_cast<size_t>(L.instrument)];
    const float eventGate = inst.duration > 0.0f ? inst.duration : 0.1f;
    Buffer layer;
    layer.Resize(out.channels, out.frames);
    float t = 0.0f;
    while (t < gate) {
        const float r = rate.At(t);
        // Near zero the gap below would become huge and could jump over a later rise of the rate,
        // so time advances by 20 ms and looks again.
        if (r <= 1e-3f) {
            t += 0.02f;
            continue;
        }
        // Exponentially distributed gaps scatter the events independently at the current rate. At
        // rate 10 the mean gap is 0.1 seconds, and u = 0.5 gives 0.069.
        t += -std::log(1.0f - rnd.Uniform()) / r;
        if (t >= gate) break;
        // Eight variants bound the number of renderings, however many events fall in the layer.
        const uint64_t variant = rnd.Next() % 8;
        const float pitch = rnd.Range(L.pitchLo, L.pitchHi);
        const float gain = rnd.Range(L.gainLo, L.gainHi);
        const float pan = rnd.Range(L.panLo, L.panHi);
        const Buffer& note = Note(L.instrument, ctx.noteFreq, eventGate, variant);
        // Pitch is applied as playback rate, so one cached note serves every pitch. Pitch 2 sounds
        // an octave higher and lasts half as long.
        MixNote(note, layer, static_cast<int>(std::lround((L.start + t) * kSr)), gain, pan, pitch);
    }
    FinishLayer(L, seed, layer, out);
}

// ---------------------------------------------------------------- effects

void Echo(const EffectSpec& e, Buffer& b) {
    // At least one frame, so the delay line is never empty.
    const int d = std::max(1, static_cast<int>(std::lround(e.delay * kSr)));
    std::vector<float> line[2];
    for (int c = 0; c < b.channels; ++c) line[c].assign(static_cast<size_t>(d), 0.0f);
    float lp[2] = {0, 0};
    const float damp = std::clamp(e.damp, 0.0f, 0.95f);
    size_t w = 0;
    for (int i = 0; i < b.frames; ++i) {
        float delayed[2] = {0, 0};
        // Both channels are read and damped before either is written, because ping-pong feeds each
        // line from the other channel's value.
        for (int c = 0; c < b.channels; ++c) {
            delayed[c] = line[c][w];
            lp[c] = lp[c] * damp + delayed[c] * (1.0f - damp);
        }
        for (int c = 0; c < b.channels; ++c) {
            float& x = b.data[c][static_cast<size_t>(i)];
            const float fb = (e.pingPong && b.channels == 2) ? lp[1 - c] : lp[c];
            line[c][w] = x + fb * e.feedback;
            // The line must store the dry sample before the echo is added to x. Damping affects
            // only the feedback, so the first echo comes back unfiltered and later ones grow
            // duller.
            x += delayed[c] * e.mix;
        }
        if (++w == static_cast<size_t>(d)) w = 0;
    }
}

// Schroeder-Moorer reverb (eight damped combs, four all-passes per channel).
void Reverb(const EffectSpec& e, Buffer& b) {
    static constexpr int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpass[4] = {556, 441, 341, 225};
    // Maps size 0 to 1 onto 0.7 to 0.98. Staying below 1 makes the tail die away.
    const float feedback = 0.7f + 0.28f * std::clamp(e.size, 0.0f, 1.0f);
    const float damp = 0.4f * std::clamp(e.damp, 0.0f, 1.0f);
    const int pre = static_cast<int>(e.predelay * kSr);
    // The wet signal is kept apart until both channels are done, because the second channel's pass
    // still reads the dry samples of the first.
    std::vector<float> wet[2];
    for (int c = 0; c < b.channels; ++c) {
        const int spread = c * 23;
        std::vector<float> comb[8], ap[4];
        size_t ci[8] = {}, ai[4] = {};
        float store[8] = {};
        for (int k = 0; k < 8; ++k) comb[k].assign(static_cast<size_t>(kComb[k] + spread), 0.0f);
        for (int k = 0; k < 4; ++k) ap[k].assign(static_cast<size_t>(kAllpass[k] + spread), 0.0f);
        wet[c].assign(static_cast<size_t>(b.frames), 0.0f);
        for (int i = 0; i < b.frames; ++i) {
            const int src = i - pre;
            float in = 0.0f;
            if (src >= 0) {
                // Mono input to both sides keeps stereo images centred; the tunings decorrelate the tails.
                for (int cc = 0; cc < b.channels; ++cc) in += b.data[cc][static_cast<size_t>(src)];
                in *= 0.015f / static_cast<float>(b.channels);
            }
            float acc = 0.0f;
            for (int k = 0; k < 8; ++k) {
                float& cell = comb[k][ci[k]];
                const float y = cell;
                // The low-pass sits inside the comb's loop, so high frequencies fade faster with
                // every pass.
                store[k] = y * (1.0f - damp) + store[k] * damp;
                cell = in + store[k] * feedback;
                if (++ci[k] == comb[k].size()) ci[k] = 0;
                acc += y;
            }
            for (int k = 0; k < 4; ++k) {
                float& cell = ap[k][ai[k]];
                const float bo = cell;
                cell = acc + bo * 0.5f;
                acc = bo - acc;
                if (++ai[k] == ap[k].size()) ai[k] = 0;
            }
            wet[c][static_cast<size_t>(i)] = acc * 3.0f;
        }
    }
    const float w = std::clamp(e.width, 0.0f, 1.0f);
    for (int i = 0; i < b.frames; ++i) {
        if (b.channels == 2) {
            const float l = wet[0][static_cast<size_t>(i)], r = wet[1][static_cast<size_t>(i)];
            // Width 1 leaves each side its own tail (a = 1, o = 0). Width 0 gives both sides the
            // same average, a mono tail.
            const float a = (1.0f + w) * 0.5f, o = (1.0f - w) * 0.5f;
            b.data[0][static_cast<size_t>(i)] += e.mix * (l * a + r * o);
            b.data[1][static_cast<size_t>(i)] += e.mix * (r * a + l * o);
        } else {
            b.data[0][static_cast<size_t>(i)] += e.mix * wet[0][static_cast<size_t>(i)];
        }
    }
}

void ApplyFilter(const FilterSpec& desc, uint64_t seed, Buffer& b) {
    for (int c = 0; c < b.channels; ++c) {
        FilterState f;
        f.desc = &desc;
        f.cutoff = CurveReader(&desc.cutoff, seed);
        auto& d = b.data[c];
        for (int i = 0; i < b.frames; ++i) {
            if ((i % kControl) == 0) f.Update(static_cast<float>(i) / kSr, 1.0f);
            d[static_cast<size_t>(i)] = f.Process(d[static_cast<size_t>(i)]);
        }
    }
}

void DcBlock(Buffer& b) {
    for (int c = 0; c < b.channels; ++c) {
        float x1 = 0, y1 = 0;
        for (float& x : b.data[c]) {
            // Passes changes and lets a constant offset decay: a steady input of 1 yields 1, then
            // 0.9986, and on towards 0.
            const float y = x - x1 + 0.9986f * y1;
            x1 = x;
            y1 = y;
            x = y;
        }
    }
}

Buffer Renderer::Render(const RecipeSpec& r, const Context& ctx, int frames) {
    Buffer out;
    out.Resize(r.channels, frames);
    for (size_t li = 0; li < r.layers.size(); ++li) {
        const LayerSpec& L = r.layers[li];
        // The seed depends on the layer's position, so reordering layers changes their random
        // details.
        const uint64_t seed = Combine(ctx.seed, li);
        switch (L.type) {
            case LayerSpec::Type::Osc:
            case LayerSpec::Type::Noise: RenderVoices(L, ctx, seed, out); break;
            case LayerSpec::Type::Sequence: RenderSequence(L, ctx, seed, out); break;
            case LayerSpec::Type::Scatter: RenderScatter(L, ctx, seed, out); break;
        }
    }
    // Uneven pulse waves carry a constant offset. It is removed before the effects, where a drive
    // would otherwise clip one side more than the other.
    DcBlock(out);
    // Effects run in list order and keep the buffer's length, so an echo or reverb tail past the
    // end is cut off.
    for (size_t ei = 0; ei < r.effects.size(); ++ei) {
        const EffectSpec& e = r.effects[ei];
        switch (e.type) {
            case EffectSpec::Type::Echo: Echo(e, out); break;
            case EffectSpec::Type::Reverb: Reverb(e, out); break;
            // The offset of 1000 keeps effect seeds apart from the layer seeds, which are the
            // plain indices from 0.
            case EffectSpec::Type::Filter: ApplyFilter(e.filter, Combine(ctx.seed, 1000 + ei), out); break;
            case EffectSpec::Type::Drive:
                for (int c = 0; c < out.channels; ++c)
                    for (float& x : out.data[c]) x = Drive(x, e.amount);
                break;
        }
    }
    return out;
}

// Loudest 300 ms window of the weighted signal (mean over channels), or the whole clip's when shorter.
double LoudestRms(const Buffer& b) {
    const int win = std::min(b.frames, static_cast<int>(0.3f * kSr));
    if (win <= 0) return 0.0;
    std::vector<double> sq(static_cast<size_t>(b.frames), 0.0);
    for (int c = 0; c < b.channels; ++c) {
        dsp::LoudnessWeighting w(kSr);
        for (int i = 0; i < b.frames; ++i) {
            const double x = w.Process(b.data[c][static_cast<size_t>(i)]);
            sq[static_cast<size_t>(i)] += x * x / b.channels;
        }
    }
    double sum = 0.0, best = 0.0;
    for (int i = 0; i < b.frames; ++i) {
        sum += sq[static_cast<size_t>(i)];
        // A running sum makes the search linear in the clip's length. Only full windows compete,
        // so the quiet start is not mistaken for a result.
        if (i >= win) sum -= sq[static_cast<size_t>(i - win)];
        if (i >= win - 1) best = std::max(best, sum);
    }
    return std::sqrt(std::max(0.0, best) / win);
}

}  // namespace

int VowelIndex(char c) {
    // The result is an index for FormantBank. The match is exact, including case, and -1 means the
    // character is unknown.
    for (size_t i = 0; i < std::size(kVowels); ++i)
        if (kVowels[i].name == c) return static_cast<int>(i);
    return -1;
}

// Returns the previous limit so that a caller can restore it. Negative values become 0, the
// automatic choice.
int SetSynthThreadLimit(int threads) { return gThreadLimit.exchange(std::max(0, threads)); }

int UsableCores() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;  // a browser page without shared memory: one thread
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

int RenderedFrames(const RecipeSpec& recipe) {
    return std::max(1, static_cast<int>(std::lround(recipe.duration * kSr)));
}

std::vector<float> RenderSound(const SoundFileSpec& file, const RecipeSpec& recipe) {
    const int length = RenderedFrames(recipe);
    int extra = 0;
    if (recipe.loop) {
        extra = static_cast<int>(std::lround((recipe.wrap ? recipe.tail : recipe.crossfade) * kSr));
        // The overrun is folded onto the loop's first frames, so it cannot be longer than the loop
        // itself.
        extra = std::min(extra, length);
    }
    Context ctx;
    ctx.noteFreq = recipe.noteFreq;
    ctx.seed = recipe.seed;
    // A crossfading loop keeps its layers sounding through the overrun, as the fade needs live
    // signal there. For a 4 second loop with a 1 second crossfade the gates default to 5 seconds.
    ctx.length = static_cast<float>(length + extra) / kSr;
    if (recipe.loop && recipe.wrap) ctx.length = static_cast<float>(length) / kSr;  // notes start inside the loop
    Renderer renderer(file);
    Buffer b = renderer.Render(recipe, ctx, length + extra);

    if (recipe.loop && extra > 0) {
        for (int c = 0; c < b.channels; ++c) {
            auto& d = b.data[c];
            for (int i = 0; i < extra; ++i) {
                const size_t head = static_cast<size_t>(i), tail = static_cast<size_t>(length + i);
                if (recipe.wrap) {
                    // Wrapping adds the ringing tail at full level, as if the previous pass were
                    // still sounding.
                    d[head] += d[tail];
                } else {
                    // Equal-power crossfade of the overrun onto the start: the last frame
                    // of the loop is followed by the very next rendered frame.
                    const float x = static_cast<float>(i) / static_cast<float>(extra);
                    d[head] = d[head] * std::sin(1.5707963f * x) + d[tail] * std::cos(1.5707963f * x);
                }
            }
            d.resize(static_cast<size_t>(length));
        }
        b.frames = length;
    }

    if (!recipe.loop && recipe.fadeOut > 0.0f) {
        // The ramp ends exactly on silence: over 4 frames the factors are 0.75, 0.5, 0.25 and 0.
        const int n = std::min(b.frames, static_cast<int>(recipe.fadeOut * kSr));
        for (int c = 0; c < b.channels; ++c)
            for (int i = 0; i < n; ++i)
                b.data[c][static_cast<size_t>(b.frames - n + i)] *= 1.0f - static_cast<float>(i + 1) / n;
    }

    float peak = 0.0f;
    for (int c = 0; c < b.channels; ++c)
        for (float x : b.data[c]) peak = std::max(peak, std::abs(x));
    float gain = 1.0f;
    if (recipe.normalize) {
        const double rms = LoudestRms(b);
        // Near silence has no meaningful loudness, and dividing by it would blow up the gain, so
        // the gain stays 1.
        if (rms > 1e-9) gain = dsp::DbToGain(recipe.loudness) / static_cast<float>(rms);
    }
    // The peak limit has the last word, with or without normalising. With peak 0.5, gain 4 and a
    // limit of 0.9 the gain drops to 1.8, so the clip ends up quieter than its target instead of
    // exceeding the limit.
    if (peak * gain > recipe.peak && peak > 0.0f) gain = recipe.peak / peak;

    // Samples are interleaved by frame: in stereo, frame 3 of channel 1 lands at index 7.
    std::vector<float> pcm(static_cast<size_t>(b.frames * b.channels));
    for (int i = 0; i < b.frames; ++i)
        for (int c = 0; c < b.channels; ++c)
            pcm[static_cast<size_t>(i * b.channels + c)] = b.data[c][static_cast<size_t>(i)] * gain;
    return pcm;
}

}  // namespace sw::synth
