// Sound recipes and the synthesiser that renders them to PCM. The recipe
// format is documented in recipe_parser.cpp, which turns JSON into these
// structures (with every error named by file and JSON pointer); synth.cpp
// renders them. Rendering is a pure function of the recipe: the same recipe
// and seed always give the same samples. Private to engine/audio.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/dsp.h"

namespace sw::synth {

// A value over time: a constant, a polyline of (seconds, value) points, or a
// smooth random wander between lo and hi changing `rate` times a second.
struct Curve {
    enum class Kind : uint8_t { Constant, Points, Random };
    Kind kind = Kind::Constant;
    float value = 0.0f;
    std::vector<std::pair<float, float>> points;
    float lo = 0.0f, hi = 0.0f, rate = 1.0f;
    bool logarithmic = false;  // frequencies move in octaves, not in hertz

    static Curve Const(float v, bool log = false) {
        Curve c;
        c.value = v;
        c.logarithmic = log;
        return c;
    }
    bool IsConstant() const { return kind == Kind::Constant; }
};

struct Envelope {
    bool points = false;     // use `curve` instead of the ADSR
    float attack = 0.002f;   // seconds, linear rise
    float decay = 0.0f;      // seconds to fall to sustain
    float sustain = 1.0f;    // level held until the gate ends
    float release = 0.01f;   // seconds to fall to silence after the gate
    Curve curve;             // with points: the level over time (linear)
};

enum class FilterMode : uint8_t { Lowpass, Highpass, Bandpass, Notch };

struct FilterSpec {
    FilterMode mode = FilterMode::Lowpass;
    Curve cutoff = Curve::Const(1000.0f, true);
    float q = 0.7071f;
    int poles = 2;        // 2 or 4
    bool track = false;   // cutoff follows the played note (cutoff × note / 440 Hz)
};

struct FormantSpec {
    std::vector<int> vowels;  // indices into the vowel table
    bool babble = false;      // wander between the vowels at random instead of sweeping through them
    float rate = 3.0f;        // babble: vowel changes per second
    float shift = 1.0f;       // formant frequencies × shift (1.15 ≈ a higher voice)
};

struct UnisonSpec {
    int count = 1;
    float detune = 0.0f;   // semitones, each voice drawn within ±detune
    float pitchLo = 1.0f;  // each voice's pitch ratio drawn from [pitchLo, pitchHi]
    float pitchHi = 1.0f;
    float delay = 0.0f;    // each voice starts up to this many seconds late
    float spread = 0.0f;   // pan spread, ±
    float gainJitter = 0.0f;
};

enum class Wave : uint8_t { Sine, Square, Saw, Triangle };
enum class NoiseColor : uint8_t { White, Pink, Brown };

struct SeqEvent {
    float step = 0;            // start, in steps from the pattern start
    float length = 1;          // in steps
    std::vector<float> freqs;  // one per chord note
    float velocity = 1.0f;
};

struct LayerSpec {
    enum class Type : uint8_t { Osc, Noise, Sequence, Scatter };
    Type type = Type::Osc;
    float start = 0.0f;
    float length = -1.0f;  // gate; < 0: to the end of the sound (or of the note)
    float gain = 1.0f;
    Curve pan = Curve::Const(0.0f);
    Envelope env;
    Curve amp = Curve::Const(1.0f);
    std::vector<FilterSpec> filters;
    bool hasFormants = false;
    FormantSpec formants;
    float drive = 0.0f;
    UnisonSpec unison;
    // osc
    Wave wave = Wave::Sine;
    bool freqIsNote = false;
    Curve freq = Curve::Const(440.0f, true);
    Curve ratio = Curve::Const(1.0f, true);
    Curve pw = Curve::Const(0.5f);
    float vibratoRate = 0.0f, vibratoDepth = 0.0f;  // Hz, semitones
    float jitterRate = 0.0f, jitterDepth = 0.0f;    // Hz, semitones (random wobble)
    float breath = 0.0f;                            // white noise mixed into the source
    // noise
    NoiseColor color = NoiseColor::White;
    // sequence and scatter
    int instrument = -1;  // index into SoundFileSpec::instruments
    // sequence
    float bpm = 120.0f;
    int stepsPerBeat = 4;
    float patternSteps = 16;
    std::vector<SeqEvent> events;
    float legato = 0.9f;
    float swing = 0.0f;
    float velocityJitter = 0.0f;
    bool repeat = true;
    // scatter
    Curve rate = Curve::Const(4.0f);
    float pitchLo = 1.0f, pitchHi = 1.0f;
    float gainLo = 1.0f, gainHi = 1.0f;
    float panLo = 0.0f, panHi = 0.0f;
};

struct EffectSpec {
    enum class Type : uint8_t { Echo, Reverb, Filter, Drive };
    Type type = Type::Echo;
    float mix = 0.3f;
    // echo
    float delay = 0.25f, feedback = 0.35f, damp = 0.3f;
    bool pingPong = false;
    // reverb
    float size = 0.5f, width = 1.0f, predelay = 0.0f;
    // filter
    FilterSpec filter;
    // drive
    float amount = 1.0f;
};

struct RecipeSpec {
    std::string name;
    float duration = 1.0f;  // clip length (the loop length for loops); for instruments, fixed note length if > 0
    int channels = 1;
    uint64_t seed = 0;
    bool loop = false;
    bool wrap = false;         // loop by folding the tail onto the start (sequenced music)
    float crossfade = 0.5f;    // loop crossfade seconds (not wrapping)
    float tail = 0.3f;         // extra render time: wrapped loops, instrument notes
    bool normalize = true;
    float loudness = -16.0f;   // dBFS of the loudest 300 ms window after normalising
    float peak = 0.94f;        // the peak never exceeds this
    float fadeOut = 0.01f;     // seconds, end of one-shot sounds
    float noteFreq = 440.0f;   // the frequency "note" means outside a sequence
    std::vector<LayerSpec> layers;
    std::vector<EffectSpec> effects;
};

struct SoundFileSpec {
    std::vector<RecipeSpec> instruments;
    std::map<std::string, int> instrumentIndex;
    std::vector<RecipeSpec> sounds;
    std::array<float, kAudioGroupCount> mixerVolumesDb{};
};

// Multichannel float buffer, channel-major while rendering.
struct Buffer {
    int channels = 1;
    int frames = 0;
    std::vector<float> data[2];
    void Resize(int ch, int n) {
        channels = ch;
        frames = n;
        for (int c = 0; c < 2; ++c) data[c].assign(c < ch ? static_cast<size_t>(n) : 0, 0.0f);
    }
};

// Parses a recipe file (recipe_parser.cpp). Sounds with errors are left out;
// each error is appended to `errors` as "file: /pointer: message".
void ParseSoundFile(std::string_view text, std::string_view fileLabel, std::string_view only, SoundFileSpec& out,
                    std::vector<std::string>& errors);
std::vector<std::string> SoundNames(std::string_view text);

// Cores this process may run on (its CPU affinity), at least 1.
int UsableCores();

// The frames RenderSound makes of `recipe` (its duration; a loop's overrun is folded back in).
int RenderedFrames(const RecipeSpec& recipe);

// Renders a sound of the file to interleaved PCM (channels() of the recipe).
std::vector<float> RenderSound(const SoundFileSpec& file, const RecipeSpec& recipe);

// Threads one sound may use: long unison layers render their voices, and
// sequences their notes, in parallel (default: up to 8, by the machine). The
// samples do not depend on it. Returns the previous limit.
int SetSynthThreadLimit(int threads);

// Vowel table for formants: a e i o u and '@' (the neutral "uh").
int VowelIndex(char c);

}  // namespace sw::synth
