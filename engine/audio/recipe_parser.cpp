// Sound recipes: JSON -> synth::SoundFileSpec, every problem reported as
// "file: /json/pointer: what was expected, got ...".
//
// The file (content/sounds.json):
//   { "mixer":       { "Music": {"volumeDb": -6}, ... },   authored group volumes
//     "instruments": { "kick": RECIPE, ... },              note sources for sequence/scatter layers
//     "sounds":      { "impact_wood": RECIPE, ... } }      every clip the game can play, by name
// Any object may carry a "comment" string. Unknown fields are errors (typos
// must not pass silently); a sound with an error is skipped, the rest load.
//
// RECIPE
//   duration   seconds (sounds: required; the loop length for loops. Instruments:
//              a fixed note length; without it a note lasts its gate plus "tail")
//   channels   1 (default) or 2
//   seed       integer; default: derived from the name. Same seed, same samples.
//   loop       false | true;  loopMode "crossfade" (default: the overrun of
//              "crossfade" seconds, default 0.5, is blended onto the start) or
//              "wrap" (everything sounding past the end, "tail" seconds, is
//              added onto the start: seamless for sequenced music)
//   loudness   dB of the loudest 300 ms window, weighted as in MeasureLevels (default -16);
//              normalize: false keeps the rendered levels
//   peak       the peak is kept at or below this (default 0.94, at most 0.99)
//   fadeOut    seconds faded at the end of one-shot sounds (default 0.01)
//   note       what "note" means in this recipe's oscillators (default "A4"; a name or Hz)
//   layers     [LAYER, ...] summed;   effects [EFFECT, ...] applied in order to the sum
//
// CURVE (any time-varying number): a number; or [[seconds, value], ...] points
// from the layer's start (frequencies glide in octaves); or
// {"random": [lo, hi], "rate": changes per second} for a smooth wander.
//
// LAYER (all types): type "osc" | "noise" | "sequence" | "scatter"; start (s);
//   length (s, the gate; default to the end); gain (linear) or gainDb; pan CURVE
//   (-1..1, stereo recipes); amp CURVE (extra level); filters [FILTER...]; drive (0..20)
//   osc and noise also: env ENVELOPE; formants FORMANTS; unison UNISON
//   osc:      wave "sine"|"square"|"saw"|"triangle"; freq CURVE (Hz) or "note";
//             ratio CURVE (× freq); pw CURVE (square duty); vibrato {rate, depth (semitones)};
//             jitter {rate, depth}; breath (white noise mixed into the source, 0..2)
//   noise:    color "white"|"pink"|"brown"
//   sequence: instrument NAME; bpm; stepsPerBeat (default 4);
//             pattern "X.x.o..." (X 1.0, x 0.7, o 0.4, . rest; spaces and | ignored) played at "note"
//             or notes "D3:4 F3+A3:2@0.8 -:2 ..." (NOTE[+NOTE...][:steps][@velocity], - rests);
//             steps (pattern length; default: the pattern's); legato (0.9); swing (0..0.5);
//             velocityJitter; transpose (semitones); repeat (true: fill the gate)
//   scatter:  instrument NAME; rate CURVE (events per second, random times);
//             pitch [lo, hi] (playback rate); gainRange [lo, hi]; panRange [lo, hi]
// ENVELOPE: {attack, decay, sustain, release} (seconds, level 0..1) or [[s, level], ...]
// FILTER:   {type "lowpass"|"highpass"|"bandpass"|"notch", cutoff CURVE, q, poles 2|4, track}
// FORMANTS: "ao" (vowels a e i o u @, swept over the gate) or
//           {vowels "aeo", babble true (random wander), rate, shift (× formant frequencies)}
// UNISON:   {count, detune (± semitones), pitch [lo, hi], delay (s), spread (pan ±), gainJitter}
// EFFECT:   {type "echo", delay, feedback, mix, damp, pingPong} | {type "reverb", size, damp,
//           mix, width, predelay} | {type "drive", amount} | a FILTER (type lowpass/... )
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "engine/audio/synth.h"

namespace sw::synth {

using json = nlohmann::ordered_json;

namespace {

// Escapes a key for a JSON pointer, where / separates the parts and ~ starts an escape: "a/b~c"
// becomes "a~1b~0c". Going character by character keeps the ~ of an escape just written from being
// escaped again.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Quotes the offending value as JSON text for an error message. Longer text is cut to 37 bytes
// plus three dots, so a misplaced list of layers does not flood the message.
std::string Describe(const json& v) {
    std::string s = v.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// Turns a name into a seed by folding in its bytes one at a time, with the product wrapping at 64
// bits. The seed depends on the name alone, so it stays the same when other sounds are added or
// moved. Changing either constant changes the default seeds, and with them the rendered samples.
uint64_t NameSeed(std::string_view name) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name) {
        // The cast gives the same result whether char is signed or unsigned, which matters for
        // bytes outside ASCII.
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Reads a letter in either case, an optional # or b, an optional minus and one octave digit, so
// C4, f#3, Bb2 and C-1 pass. hz is written only on success.
bool ParseNoteName(std::string_view s, float& hz) {
    if (s.empty()) return false;
    static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semi = kSemis[letter - 'A'];
    size_t i = 1;
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
        // The sum may leave the range 0 to 11, which the formula below carries into the next
        // octave: Cb4 gives -1 and so the same note as B3, B#4 gives 12 and so C5.
        semi += s[i] == '#' ? 1 : -1;
        ++i;
    }
    bool neg = false;
    if (i < s.size() && s[i] == '-') {
        neg = true;
        ++i;
    }
    // Exactly one digit must be left. A missing octave, a second digit as in C10 or any trailing
    // text is refused.
    if (i >= s.size() || i + 1 < s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int octave = (s[i] - '0') * (neg ? -1 : 1);
    // MIDI numbering puts C4 at 60 and A4 at 69. Bb2 has semi 10 and gives 12 * 3 + 10 = 46, which
    // is 23 semitones below A4, or about 116.5 Hz.
    const int midi = 12 * (octave + 1) + semi;
    hz = 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
    return true;
}

// Turns JSON values into spec fields and collects the problems. Most methods go on after an error,
// so one run can report several mistakes. What they filled in may then be partial, and the caller
// has to compare count() before and after to know whether to use it. Optional fields missing from
// the JSON keep the value the spec already had.
class Parser {
public:
    // Keeps a reference to errors, which must outlive the parser.
    Parser(std::string file, std::vector<std::string>& errors) : file_(std::move(file)), errors_(errors) {}

    // Counts separately because the list belongs to the caller and may already hold entries, so
    // its size alone says nothing about this parse.
    void Error(const std::string& ptr, const std::string& msg) {
        errors_.push_back(file_ + ": " + (ptr.empty() ? "/" : ptr) + ": " + msg);
        ++count_;
    }
    int count() const { return count_; }

    // Appends one step to a JSON pointer: "/sounds" and "a/b" give "/sounds/a~1b". The overload
    // for an index needs no escaping, as digits are never special.
    static std::string Ptr(const std::string& base, std::string_view key) { return base + "/" + Escape(key); }
    static std::string Ptr(const std::string& base, size_t i) { return base + "/" + std::to_string(i); }

    // Returns false only when v is not an object. Unknown fields are reported but still give true,
    // so the caller goes on to check the fields it knows.
    bool Object(const json& v, const std::string& ptr, std::initializer_list<const char*> allowed) {
        if (!v.is_object()) {
            Error(ptr, "expected an object, got " + Describe(v));
            return false;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            // Skipped before the lookup, so no caller has to list it.
            if (it.key() == "comment") continue;
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Error(Ptr(ptr, it.key()), "unknown field");
        }
        return true;
    }

    // Writes out only when the value passes both tests, so a refused value leaves the caller's
    // default in place. Nothing is converted: the string "3" is refused.
    bool Num(const json& v, const std::string& ptr, float lo, float hi, float& out) {
        if (!v.is_number()) {
            Error(ptr, "expected a number, got " + Describe(v));
            return false;
        }
        const double d = v.get<double>();
        if (!(d >= lo && d <= hi)) {
            Error(ptr, "expected a number from " + Fmt(lo) + " to " + Fmt(hi) + ", got " + Describe(v));
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }
    // An absent key is no error here and leaves out alone. Callers that require a field test for
    // it themselves.
    void OptNum(const json& obj, const char* key, const std::string& ptr, float lo, float hi, float& out) {
        if (obj.contains(key)) Num(obj[key], Ptr(ptr, key), lo, hi, out);
    }
    // A number written with a decimal point, such as 4.0, is a float to the JSON library and is
    // refused even though its value is whole.
    void OptInt(const json& obj, const char* key, const std::string& ptr, int lo, int hi, int& out) {
        if (!obj.contains(key)) return;
        const json& v = obj[key];
        if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi) {
            Error(Ptr(ptr, key), "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                     ", got " + Describe(v));
            return;
        }
        out = static_cast<int>(v.get<int64_t>());
    }
    void OptBool(const json& obj, const char* key, const std::string& ptr, bool& out) {
        if (!obj.contains(key)) return;
        if (!obj[key].is_boolean()) {
            Error(Ptr(ptr, key), "expected true or false, got " + Describe(obj[key]));
            return;
        }
        out = obj[key].get<bool>();
    }
    bool Str(const json& v, const std::string& ptr, std::string& out) {
        if (!v.is_string()) {
            Error(ptr, "expected a string, got " + Describe(v));
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
    // Compares the whole string including case, so "Sine" is refused where "sine" is offered. The
    // names passed over are collected on the way, so when nothing matches the message lists all of
    // them. A value that is not a string ends in the same message.
    template <class E>
    bool Choice(const json& v, const std::string& ptr, std::initializer_list<std::pair<const char*, E>> options,
                E& out) {
        std::string list;
        for (const auto& [name, value] : options) {
            if (v.is_string() && v.get<std::string>() == name) {
                out = value;
                return true;
            }
            list += (list.empty() ? "" : ", ") + std::string(name);
        }
        Error(ptr, "expected one of " + list + ", got " + Describe(v));
        return false;
    }
    // Reads both ends into temporaries first, so a bad pair changes neither a nor b. Equal ends
    // such as [2, 2] pass and pin the range to one value.
    void Range2(const json& v, const std::string& ptr, float lo, float hi, float& a, float& b) {
        if (!v.is_array() || v.size() != 2) {
            Error(ptr, "expected [low, high], got " + Describe(v));
            return;
        }
        float x = a, y = b;
        if (!Num(v[0], Ptr(ptr, 0), lo, hi, x) || !Num(v[1], Ptr(ptr, 1), lo, hi, y)) return;
        if (y < x) {
            Error(ptr, "expected low <= high, got " + Describe(v));
            return;
        }
        a = x;
        b = y;
    }

    // Tells the three forms of a curve apart by their JSON type and holds their values to lo and
    // hi. out is reset first, so nothing of an earlier default remains once a curve is given.
    // Callers that pass log as true also pass a lo above 0, since a logarithm needs positive
    // values; keep to that when adding one.
    void ParseCurve(const json& v, const std::string& ptr, float lo, float hi, bool log, Curve& out) {
        out = Curve{};
        out.logarithmic = log;
        if (v.is_number()) {
            Num(v, ptr, lo, hi, out.value);
            return;
        }
        if (v.is_array()) {
            if (v.empty()) {
                Error(ptr, "expected at least one [seconds, value] point");
                return;
            }
            out.kind = Curve::Kind::Points;
            float lastT = 0.0f;
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string p = Ptr(ptr, i);
                if (!v[i].is_array() || v[i].size() != 2) {
                    Error(p, "expected a [seconds, value] point, got " + Describe(v[i]));
                    // The bad point is left out and the loop goes on, so the remaining points are
                    // checked too.
                    continue;
                }
                float t = 0, val = lo;
                if (!Num(v[i][0], Ptr(p, 0), 0.0f, 600.0f, t)) continue;
                if (!Num(v[i][1], Ptr(p, 1), lo, hi, val)) continue;
                // Two points at the same time are accepted; only a step back is reported. lastT
                // follows the point just read, so the next one is compared with it and not with
                // the latest time so far.
                if (i > 0 && t < lastT) Error(Ptr(p, 0), "points must not go back in time");
                lastT = t;
                out.points.emplace_back(t, val);
            }
            // Keeps the rule that a curve of kind Points has at least one point, even when each
            // given point was refused.
            if (out.points.empty()) out = Curve::Const(lo, log);
            return;
        }
        if (v.is_object()) {
            if (!Object(v, ptr, {"random", "rate"})) return;
            out.kind = Curve::Kind::Random;
            if (!v.contains("random")) {
                Error(Ptr(ptr, "random"), "missing: expected [low, high]");
                return;
            }
            // Gives both ends a value within the limits, as Range2 leaves them alone when the pair
            // is bad.
            out.lo = out.hi = lo;
            Range2(v["random"], Ptr(ptr, "random"), lo, hi, out.lo, out.hi);
            out.rate = 1.0f;
            OptNum(v, "rate", ptr, 0.01f, 200.0f, out.rate);
            return;
        }
        Error(ptr, "expected a number, [[seconds, value], ...] or {\"random\": [low, high]}, got " + Describe(v));
    }
    void OptCurve(const json& obj, const char* key, const std::string& ptr, float lo, float hi, bool log,
                  Curve& out) {
        if (obj.contains(key)) ParseCurve(obj[key], Ptr(ptr, key), lo, hi, log, out);
    }

    // A list is read as a curve with levels held to 0..1 and sets points, the flag that tells the
    // two forms apart. An object fills the four separate fields instead.
    void ParseEnvelope(const json& v, const std::string& ptr, Envelope& e) {
        if (v.is_array()) {
            e.points = true;
            ParseCurve(v, ptr, 0.0f, 1.0f, false, e.curve);
            return;
        }
        if (!Object(v, ptr, {"attack", "decay", "sustain", "release"})) return;
        OptNum(v, "attack", ptr, 0.0f, 60.0f, e.attack);
        OptNum(v, "decay", ptr, 0.0f, 60.0f, e.decay);
        OptNum(v, "sustain", ptr, 0.0f, 1.0f, e.sustain);
        OptNum(v, "release", ptr, 0.0f, 60.0f, e.release);
        // Turns an attack of 0 into half a millisecond, so the attack time of this form is always
        // above 0.
        e.attack = std::max(e.attack, 0.0005f);
    }

    // Shared by layer filters and filter effects, so both accept the same names.
    bool FilterType(const json& v, const std::string& ptr, FilterMode& m) {
        return Choice<FilterMode>(v, ptr,
                                  {{"lowpass", FilterMode::Lowpass},
                                   {"highpass", FilterMode::Highpass},
                                   {"bandpass", FilterMode::Bandpass},
                                   {"notch", FilterMode::Notch}},
                                  m);
    }
    // Reads the fields that follow the type, for ParseFilter and ParseEffect. These two check for
    // unknown fields with their own lists, so a new filter field has to be added to both lists as
    // well as here.
    void ParseFilterFields(const json& v, const std::string& ptr, FilterSpec& f) {
        if (!v.contains("cutoff")) Error(Ptr(ptr, "cutoff"), "missing: expected a cutoff in Hz");
        OptCurve(v, "cutoff", ptr, 10.0f, 21000.0f, true, f.cutoff);
        OptNum(v, "q", ptr, 0.1f, 40.0f, f.q);
        OptInt(v, "poles", ptr, 2, 4, f.poles);
        // The range check above lets 3 through. It is reported here and poles goes back to 2, so
        // the spec only ever holds 2 or 4 from this point on.
        if (f.poles != 2 && f.poles != 4) {
            Error(Ptr(ptr, "poles"), "expected 2 or 4");
            f.poles = 2;
        }
        OptBool(v, "track", ptr, f.track);
    }
    void ParseFilter(const json& v, const std::string& ptr, FilterSpec& f) {
        if (!Object(v, ptr, {"type", "cutoff", "q", "poles", "track"})) return;
        if (!v.contains("type")) Error(Ptr(ptr, "type"), "missing: expected lowpass, highpass, bandpass or notch");
        else FilterType(v["type"], Ptr(ptr, "type"), f.mode);
        ParseFilterFields(v, ptr, f);
    }

    // The short form is the vowel string itself, the long form an object that holds it. vowelsPtr
    // remembers which one was used, so an error names either .../formants or .../formants/vowels.
    void ParseFormants(const json& v, const std::string& ptr, FormantSpec& f) {
        std::string vowels;
        std::string vowelsPtr = ptr;
        if (v.is_string()) {
            vowels = v.get<std::string>();
        } else {
            if (!Object(v, ptr, {"vowels", "babble", "rate", "shift"})) return;
            vowelsPtr = Ptr(ptr, "vowels");
            if (!v.contains("vowels")) Error(vowelsPtr, "missing: expected vowels such as \"ao\"");
            else Str(v["vowels"], vowelsPtr, vowels);
            OptBool(v, "babble", ptr, f.babble);
            OptNum(v, "rate", ptr, 0.05f, 50.0f, f.rate);
            OptNum(v, "shift", ptr, 0.3f, 3.0f, f.shift);
        }
        for (char c : vowels) {
            const int idx = VowelIndex(c);
            if (idx < 0) {
                Error(vowelsPtr, "expected vowels from a, e, i, o, u, @, got " + Describe(json(vowels)));
                // Empties the list, so ParseLayer switches the formants off, and returns before
                // the check below can add a second error for the same string.
                f.vowels.clear();
                return;
            }
            f.vowels.push_back(idx);
        }
        if (f.vowels.empty()) Error(vowelsPtr, "expected at least one vowel");
    }

    void ParseUnison(const json& v, const std::string& ptr, UnisonSpec& u) {
        if (!Object(v, ptr, {"count", "detune", "pitch", "delay", "spread", "gainJitter"})) return;
        OptInt(v, "count", ptr, 1, 64, u.count);
        OptNum(v, "detune", ptr, 0.0f, 24.0f, u.detune);
        if (v.contains("pitch")) Range2(v["pitch"], Ptr(ptr, "pitch"), 0.05f, 16.0f, u.pitchLo, u.pitchHi);
        OptNum(v, "delay", ptr, 0.0f, 30.0f, u.delay);
        OptNum(v, "spread", ptr, 0.0f, 1.0f, u.spread);
        OptNum(v, "gainJitter", ptr, 0.0f, 1.0f, u.gainJitter);
    }

    // Shared by vibrato and jitter, which differ only in the fields they are written to.
    void ParseModulation(const json& v, const std::string& ptr, float& rate, float& depth) {
        if (!Object(v, ptr, {"rate", "depth"})) return;
        OptNum(v, "rate", ptr, 0.01f, 100.0f, rate);
        OptNum(v, "depth", ptr, 0.0f, 24.0f, depth);
    }

    // Returns whether hz was set. A number is taken as Hz and a string as a note name, so the
    // string "440" is refused.
    bool Note(const json& v, const std::string& ptr, float& hz) {
        if (v.is_number()) return Num(v, ptr, 1.0f, 20000.0f, hz);
        if (v.is_string() && ParseNoteName(v.get<std::string>(), hz)) return true;
        Error(ptr, "expected a note like C4, F#3 or Bb2 (or Hz), got " + Describe(v));
        return false;
    }

    // Gives the index into the file's instruments, or -1 after an error. All names must be in the
    // map before the first recipe is parsed, or a use of a later instrument would be reported as
    // unknown.
    int Instrument(const json& obj, const std::string& ptr) {
        if (!obj.contains("instrument")) {
            Error(Ptr(ptr, "instrument"), "missing: expected the name of an instrument");
            return -1;
        }
        std::string name;
        if (!Str(obj["instrument"], Ptr(ptr, "instrument"), name)) return -1;
        auto it = instruments_->find(name);
        if (it == instruments_->end()) {
            Error(Ptr(ptr, "instrument"), "no instrument named \"" + name + "\" in /instruments");
            return -1;
        }
        return it->second;
    }

    // Each character is one step and each hit lasts one step. "X.x. o..." gives hits at steps 0, 2
    // and 4 with velocities 1.0, 0.7 and 0.4, and a length of 8 steps.
    void ParsePattern(const json& obj, const std::string& ptr, LayerSpec& L, float transpose) {
        std::string text;
        if (!Str(obj["pattern"], Ptr(ptr, "pattern"), text)) return;
        float hz = 440.0f;
        if (obj.contains("note")) Note(obj["note"], Ptr(ptr, "note"), hz);
        // Twelve semitones double the frequency, so a transpose of 12 turns 440 Hz into 880 Hz.
        hz *= std::exp2(transpose / 12.0f);
        int step = 0;
        for (char c : text) {
            // Stays negative for a rest, which adds no event but still takes up its step.
            float vel = -1.0f;
            switch (c) {
                case 'X': vel = 1.0f; break;
                case 'x': vel = 0.7f; break;
                case 'o': vel = 0.4f; break;
                case '.':
                case '-': break;
                case ' ':
                // This continue belongs to the for loop, so it skips ++step as well and the
                // character takes no time. A break here would turn spaces and bars into rests.
                case '|': continue;
                default:
                    Error(Ptr(ptr, "pattern"), std::string("expected X, x, o or . in a pattern, got '") + c + "'");
                    return;
            }
            if (vel > 0) L.events.push_back(SeqEvent{static_cast<float>(step), 1.0f, {hz}, vel});
            ++step;
        }
        // Counts trailing rests too, which the last event alone would not show. "X..." is 4 steps
        // long, not 1.
        L.patternSteps = static_cast<float>(step);
    }

    void ParseNotes(const json& obj, const std::string& ptr, LayerSpec& L, float transpose) {
        std::string text;
        const std::string p = Ptr(ptr, "notes");
        if (!Str(obj["notes"], p, text)) return;
        float step = 0;
        size_t tokenNo = 0;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i >= text.size()) break;
            size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
            const std::string tok = text.substr(i, j - i);
            i = j;
            ++tokenNo;
            // A bar takes no time, but it has been counted as a token, so the number in an error
            // matches the place in the text.
            if (tok == "|") continue;
            auto bad = [&](const std::string& why) {
                Error(p, "token " + std::to_string(tokenNo) + " \"" + tok + "\": " + why);
            };
            std::string notesPart = tok, stepsPart, velPart;
            if (auto at = notesPart.find('@'); at != std::string::npos) {
                velPart = notesPart.substr(at + 1);
                notesPart = notesPart.substr(0, at);
            }
            if (auto colon = notesPart.find(':'); colon != std::string::npos) {
                stepsPart = notesPart.substr(colon + 1);
                notesPart = notesPart.substr(0, colon);
            }
            float steps = 1.0f, vel = 1.0f;
            char* end = nullptr;
            // An empty part, as in "C4:", counts as left out and keeps the default of 1.
            if (!stepsPart.empty()) {
                steps = std::strtof(stepsPart.c_str(), &end);
                // strtof stops at the first character it cannot use, so *end is nonzero both for
                // trailing text and for text that is no number at all. The negated range test also
                // refuses "nan", which strtof accepts.
                if (*end || !(steps > 0.0f && steps <= 1024.0f)) return bad("expected :steps, a number above 0");
            }
            if (!velPart.empty()) {
                vel = std::strtof(velPart.c_str(), &end);
                if (*end || !(vel >= 0.0f && vel <= 2.0f)) return bad("expected @velocity from 0 to 2");
            }
            if (notesPart != "-") {
                SeqEvent e{step, steps, {}, vel};
                size_t a = 0;
                // The <= lets the loop see an empty last part, so "C4+" and a token without a
                // note, such as ":2", fail in ParseNoteName instead of passing.
                while (a <= notesPart.size()) {
                    size_t b = notesPart.find('+', a);
                    if (b == std::string::npos) b = notesPart.size();
                    float hz;
                    if (!ParseNoteName(std::string_view(notesPart).substr(a, b - a), hz))
                        return bad("expected a note like C4, F#3 or Bb2, or - for a rest");
                    e.freqs.push_back(hz * std::exp2(transpose / 12.0f));
                    a = b + 1;
                }
                L.events.push_back(std::move(e));
            }
            // Rests advance as well, which is how a gap between notes is made.
            step += steps;
        }
        L.patternSteps = step;
    }

    // Reads the type first, because it decides which fields are allowed, then the common fields
    // and then those of the type. channels comes from the recipe and serves to refuse panning in a
    // mono one.
    void ParseLayer(const json& v, const std::string& ptr, LayerSpec& L, int channels) {
        if (!v.is_object()) {
            Error(ptr, "expected an object, got " + Describe(v));
            return;
        }
        if (!v.contains("type")) {
            Error(Ptr(ptr, "type"), "missing: expected osc, noise, sequence or scatter");
            return;
        }
        if (!Choice<LayerSpec::Type>(v["type"], Ptr(ptr, "type"),
                                     {{"osc", LayerSpec::Type::Osc},
                                      {"noise", LayerSpec::Type::Noise},
                                      {"sequence", LayerSpec::Type::Sequence},
                                      {"scatter", LayerSpec::Type::Scatter}},
                                     L.type))
            return;
        using T = LayerSpec::Type;
        // The result of Object can be ignored, as v is known to be an object. A field of another
        // type, such as bpm on an osc layer, is reported here and not read below, so a new field
        // needs an entry in the right lists.
        switch (L.type) {
            case T::Osc:
                Object(v, ptr,
                       {"type", "start", "length", "gain", "gainDb", "pan", "amp", "filters", "drive", "env",
                        "formants", "unison", "wave", "freq", "ratio", "pw", "vibrato", "jitter", "breath"});
                break;
            case T::Noise:
                Object(v, ptr,
                       {"type", "start", "length", "gain", "gainDb", "pan", "amp", "filters", "drive", "env",
                        "formants", "unison", "color"});
                break;
            case T::Sequence:
                Object(v, ptr,
                       {"type", "start", "length", "gain", "gainDb", "pan", "amp", "filters", "drive", "instrument",
                        "bpm", "stepsPerBeat", "pattern", "note", "notes", "steps", "legato", "swing",
                        "velocityJitter", "transpose", "repeat"});
                break;
            case T::Scatter:
                Object(v, ptr,
                       {"type", "start", "length", "gain", "gainDb", "pan", "amp", "filters", "drive", "instrument",
                        "rate", "pitch", "gainRange", "panRange"});
                break;
        }
        OptNum(v, "start", ptr, 0.0f, 600.0f, L.start);
        OptNum(v, "length", ptr, 0.0f, 600.0f, L.length);
        OptNum(v, "gain", ptr, 0.0f, 16.0f, L.gain);
        // Read after gain, so gainDb wins when both are given: -6 dB gives about 0.501. The lowest
        // value, -80, gives exactly 0.
        if (v.contains("gainDb")) {
            float db = 0;
            if (Num(v["gainDb"], Ptr(ptr, "gainDb"), -80.0f, 24.0f, db)) L.gain = dsp::DbToGain(db);
        }
        OptCurve(v, "pan", ptr, -1.0f, 1.0f, false, L.pan);
        if (v.contains("pan") && channels == 1) Error(Ptr(ptr, "pan"), "pan needs \"channels\": 2");
        OptCurve(v, "amp", ptr, 0.0f, 16.0f, false, L.amp);
        if (v.contains("filters")) {
            const json& f = v["filters"];
            const std::string fp = Ptr(ptr, "filters");
            if (!f.is_array()) Error(fp, "expected a list of filters, got " + Describe(f));
            else
                for (size_t i = 0; i < f.size(); ++i) {
                    // Added first so that ParseFilter can fill it in place. A filter with errors
                    // stays in the list, but the error keeps the recipe from being used.
                    L.filters.emplace_back();
                    ParseFilter(f[i], Ptr(fp, i), L.filters.back());
                }
        }
        OptNum(v, "drive", ptr, 0.0f, 20.0f, L.drive);

        if (L.type == T::Osc || L.type == T::Noise) {
            if (v.contains("env")) ParseEnvelope(v["env"], Ptr(ptr, "env"), L.env);
            if (v.contains("formants")) {
                L.hasFormants = true;
                ParseFormants(v["formants"], Ptr(ptr, "formants"), L.formants);
                // Lets hasFormants stay true only together with at least one vowel, also after an
                // error.
                if (L.formants.vowels.empty()) L.hasFormants = false;
            }
            if (v.contains("unison")) ParseUnison(v["unison"], Ptr(ptr, "unison"), L.unison);
        }
        if (L.type == T::Osc) {
            if (v.contains("wave"))
                Choice<Wave>(v["wave"], Ptr(ptr, "wave"),
                             {{"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw},
                              {"triangle", Wave::Triangle}},
                             L.wave);
            if (!v.contains("freq")) {
                Error(Ptr(ptr, "freq"), "missing: expected a frequency in Hz or \"note\"");
            } else if (v["freq"].is_string() && v["freq"].get<std::string>() == "note") {
                // No curve is parsed in this case, and L.freq keeps its default.
                L.freqIsNote = true;
            } else {
                // Any other string also ends up here and is refused, so a note name such as "A4"
                // is not a valid freq.
                ParseCurve(v["freq"], Ptr(ptr, "freq"), 1.0f, 20000.0f, true, L.freq);
            }
            OptCurve(v, "ratio", ptr, 0.01f, 32.0f, true, L.ratio);
            OptCurve(v, "pw", ptr, 0.02f, 0.98f, false, L.pw);
            if (v.contains("vibrato")) ParseModulation(v["vibrato"], Ptr(ptr, "vibrato"), L.vibratoRate, L.vibratoDepth);
            if (v.contains("jitter")) ParseModulation(v["jitter"], Ptr(ptr, "jitter"), L.jitterRate, L.jitterDepth);
            OptNum(v, "breath", ptr, 0.0f, 2.0f, L.breath);
        }
        if (L.type == T::Noise && v.contains("color"))
            Choice<NoiseColor>(v["color"], Ptr(ptr, "color"),
                               {{"white", NoiseColor::White}, {"pink", NoiseColor::Pink}, {"brown", NoiseColor::Brown}},
                               L.color);
        if (L.type == T::Sequence) {
            L.instrument = Instrument(v, ptr);
            if (!v.contains("bpm")) Error(Ptr(ptr, "bpm"), "missing: expected beats per minute");
            OptNum(v, "bpm", ptr, 10.0f, 400.0f, L.bpm);
            OptInt(v, "stepsPerBeat", ptr, 1, 16, L.stepsPerBeat);
            float transpose = 0.0f;
            OptNum(v, "transpose", ptr, -48.0f, 48.0f, transpose);
            const bool hasPattern = v.contains("pattern"), hasNotes = v.contains("notes");
            // Equal means that both or neither were given; exactly one is required.
            if (hasPattern == hasNotes) Error(ptr, "expected either \"pattern\" or \"notes\"");
            else if (hasPattern) ParsePattern(v, ptr, L, transpose);
            else ParseNotes(v, ptr, L, transpose);
            if (v.contains("note") && !hasPattern) Error(Ptr(ptr, "note"), "\"note\" belongs to a pattern");
            // Must come after the pattern or the notes, which set patternSteps themselves. steps
            // 16 on a pattern of 12 steps makes it 16 long; in the other order the 16 would be
            // overwritten by 12.
            OptNum(v, "steps", ptr, 1.0f, 4096.0f, L.patternSteps);
            OptNum(v, "legato", ptr, 0.05f, 4.0f, L.legato);
            OptNum(v, "swing", ptr, 0.0f, 0.5f, L.swing);
            OptNum(v, "velocityJitter", ptr, 0.0f, 1.0f, L.velocityJitter);
            OptBool(v, "repeat", ptr, L.repeat);
        }
        if (L.type == T::Scatter) {
            L.instrument = Instrument(v, ptr);
            if (!v.contains("rate")) Error(Ptr(ptr, "rate"), "missing: expected events per second");
            OptCurve(v, "rate", ptr, 0.0f, 500.0f, false, L.rate);
            if (v.contains("pitch")) Range2(v["pitch"], Ptr(ptr, "pitch"), 0.1f, 8.0f, L.pitchLo, L.pitchHi);
            if (v.contains("gainRange")) Range2(v["gainRange"], Ptr(ptr, "gainRange"), 0.0f, 8.0f, L.gainLo, L.gainHi);
            if (v.contains("panRange")) {
                Range2(v["panRange"], Ptr(ptr, "panRange"), -1.0f, 1.0f, L.panLo, L.panHi);
                if (channels == 1) Error(Ptr(ptr, "panRange"), "panRange needs \"channels\": 2");
            }
        }
    }

    // Chooses the branch by type, and each branch has its own list of fields, so damp is accepted
    // in a reverb but not in a drive. Fields that effects share by name, such as mix and damp, go
    // to the same members of EffectSpec.
    void ParseEffect(const json& v, const std::string& ptr, EffectSpec& e) {
        if (!v.is_object() || !v.contains("type")) {
            Error(v.is_object() ? Ptr(ptr, "type") : ptr,
                  v.is_object() ? "missing: expected echo, reverb, drive, lowpass, highpass, bandpass or notch"
                                : "expected an object, got " + Describe(v));
            return;
        }
        // A type that is not a string becomes an empty one, matches none of the effects and is
        // reported by FilterType in the last branch.
        const std::string t = v["type"].is_string() ? v["type"].get<std::string>() : "";
        if (t == "echo") {
            e.type = EffectSpec::Type::Echo;
            Object(v, ptr, {"type", "delay", "feedback", "mix", "damp", "pingPong"});
            OptNum(v, "delay", ptr, 0.001f, 4.0f, e.delay);
            OptNum(v, "feedback", ptr, 0.0f, 0.95f, e.feedback);
            OptNum(v, "mix", ptr, 0.0f, 2.0f, e.mix);
            OptNum(v, "damp", ptr, 0.0f, 0.95f, e.damp);
            OptBool(v, "pingPong", ptr, e.pingPong);
        } else if (t == "reverb") {
            e.type = EffectSpec::Type::Reverb;
            Object(v, ptr, {"type", "size", "damp", "mix", "width", "predelay"});
            OptNum(v, "size", ptr, 0.0f, 1.0f, e.size);
            OptNum(v, "damp", ptr, 0.0f, 1.0f, e.damp);
            OptNum(v, "mix", ptr, 0.0f, 2.0f, e.mix);
            OptNum(v, "width", ptr, 0.0f, 1.0f, e.width);
            OptNum(v, "predelay", ptr, 0.0f, 0.5f, e.predelay);
        } else if (t == "drive") {
            e.type = EffectSpec::Type::Drive;
            Object(v, ptr, {"type", "amount"});
            OptNum(v, "amount", ptr, 0.0f, 20.0f, e.amount);
        } else {
            e.type = EffectSpec::Type::Filter;
            // Returns before the field check: with an unknown type nothing says which fields
            // belong, so this gives one error instead of several.
            if (!FilterType(v["type"], Ptr(ptr, "type"), e.filter.mode)) return;
            Object(v, ptr, {"type", "cutoff", "q", "poles", "track"});
            ParseFilterFields(v, ptr, e.filter);
        }
    }

    // Fills r for a sound or an instrument. The order of the reads matters: channels comes before
    // the layers, which need it, and loop and duration come before the checks that use them.
    void ParseRecipe(const json& v, const std::string& ptr, const std::string& name, bool instrument,
                     RecipeSpec& r) {
        r.name = name;
        r.seed = NameSeed(name);
        // Defaults of an instrument. They are set before the fields are read, so a recipe can
        // still override them. A duration of 0 stands for no fixed length.
        if (instrument) {
            r.normalize = false;
            r.duration = 0.0f;
            r.fadeOut = 0.0f;
        }
        if (!Object(v, ptr,
                    {"duration", "channels", "seed", "loop", "loopMode", "crossfade", "tail", "loudness",
                     "normalize", "peak", "fadeOut", "note", "layers", "effects"}))
            return;
        if (!instrument && !v.contains("duration")) Error(Ptr(ptr, "duration"), "missing: expected seconds");
        OptNum(v, "duration", ptr, instrument ? 0.0f : 0.005f, 120.0f, r.duration);
        OptInt(v, "channels", ptr, 1, 2, r.channels);
        if (v.contains("seed")) {
            const json& s = v["seed"];
            if (!s.is_number_integer()) Error(Ptr(ptr, "seed"), "expected a whole number, got " + Describe(s));
            else r.seed = NameSeed(std::to_string(s.get<int64_t>()));
        }
        if (v.contains("loop")) {
            if (instrument) Error(Ptr(ptr, "loop"), "instruments do not loop");
            else OptBool(v, "loop", ptr, r.loop);
        }
        if (v.contains("loopMode")) {
            // Relies on loop having been read above. The mode is still checked after this error,
            // so a misspelt one is reported in the same run.
            if (!r.loop) Error(Ptr(ptr, "loopMode"), "only looping sounds have a loop mode");
            bool wrap = false;
            if (Choice<bool>(v["loopMode"], Ptr(ptr, "loopMode"), {{"crossfade", false}, {"wrap", true}}, wrap))
                r.wrap = wrap;
        }
        OptNum(v, "crossfade", ptr, 0.0f, 30.0f, r.crossfade);
        OptNum(v, "tail", ptr, 0.0f, 30.0f, r.tail);
        // Also covers a crossfade left at its default, so a loop shorter than the default has to
        // set its own. A crossfade as long as the loop is still accepted.
        if (r.loop && r.crossfade > r.duration) Error(Ptr(ptr, "crossfade"), "longer than the loop");
        OptNum(v, "loudness", ptr, -60.0f, -3.0f, r.loudness);
        OptBool(v, "normalize", ptr, r.normalize);
        OptNum(v, "peak", ptr, 0.05f, 0.99f, r.peak);
        OptNum(v, "fadeOut", ptr, 0.0f, 10.0f, r.fadeOut);
        if (v.contains("note")) Note(v["note"], Ptr(ptr, "note"), r.noteFreq);
        if (!v.contains("layers")) {
            Error(Ptr(ptr, "layers"), "missing: expected a list of layers");
        } else if (!v["layers"].is_array() || v["layers"].empty()) {
            Error(Ptr(ptr, "layers"), "expected a non-empty list of layers, got " + Describe(v["layers"]));
        } else {
            const std::string lp = Ptr(ptr, "layers");
            for (size_t i = 0; i < v["layers"].size(); ++i) {
                // The reference from back() holds during the call, as ParseLayer does not add to
                // r.layers. The effects below rely on the same.
                r.layers.emplace_back();
                ParseLayer(v["layers"][i], Ptr(lp, i), r.layers.back(), r.channels);
            }
        }
        if (v.contains("effects")) {
            const std::string ep = Ptr(ptr, "effects");
            if (!v["effects"].is_array()) {
                Error(ep, "expected a list of effects, got " + Describe(v["effects"]));
            } else {
                for (size_t i = 0; i < v["effects"].size(); ++i) {
                    r.effects.emplace_back();
                    ParseEffect(v["effects"][i], Ptr(ep, i), r.effects.back());
                }
            }
        }
    }

    // Maps a name to its index in SoundFileSpec::instruments. Not owned: it must point at the
    // filled map before the first ParseRecipe, because Instrument looks names up through it.
    const std::map<std::string, int>* instruments_ = nullptr;

private:
    // %g drops trailing zeros, so a limit reads 0.05 where std::to_string would give 0.050000.
    static std::string Fmt(float f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
        return buf;
    }
    std::string file_;
    std::vector<std::string>& errors_;
    int count_ = 0;
};

// Instruments that reach themselves through their sequence or scatter layers.
bool InstrumentCycle(const SoundFileSpec& f, int start) {
    // Searches all instruments that start uses, directly or through others. Only a way back to
    // start itself counts: an instrument that merely uses a pair which play each other is not
    // reported, while both of the pair are when their turn comes.
    std::vector<int> stack{start};
    std::set<int> seen;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        for (const LayerSpec& L : f.instruments[static_cast<size_t>(i)].layers) {
            if (L.instrument < 0) continue;
            if (L.instrument == start) return true;
            // Pushes each instrument at most once, so the search ends even when it runs into a
            // cycle that does not contain start.
            if (seen.insert(L.instrument).second) stack.push_back(L.instrument);
        }
    }
    return false;
}

}  // namespace

// Parses the whole file. Sounds with errors are left out of `out.sounds`;
// with `only` set, only that sound is parsed.
void ParseSoundFile(std::string_view text, std::string_view fileLabel, std::string_view only, SoundFileSpec& out,
                    std::vector<std::string>& errors) {
    // Reads the mixer, the instruments and the sounds in this order, as sounds refer to the
    // finished instrument table. All three stages share one parser, so its count covers the whole
    // run.
    Parser p(std::string(fileLabel), errors);
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        size_t line = 1, col = 1;
        // e.byte counts from 1 and points at the offending character.
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        // Keeps only what follows the first "; " of the library's message; a message without one
        // stays whole.
        if (auto pos = what.find("; "); pos != std::string::npos) what = what.substr(pos + 2);
        // Added directly and not through p.Error, as text that does not parse has no JSON pointer
        // to name.
        errors.push_back(std::string(fileLabel) + ": line " + std::to_string(line) + ", column " +
                         std::to_string(col) + ": not valid JSON: " + what);
        return;
    }
    if (!p.Object(root, "", {"mixer", "instruments", "sounds"})) return;

    // Groups the file does not name stay at 0 dB, which leaves their level unchanged.
    out.mixerVolumesDb.fill(0.0f);
    if (root.contains("mixer")) {
        const json& m = root["mixer"];
        if (p.Object(m, "/mixer", {"Master", "Music", "Ambience", "SFX"})) {
            for (auto it = m.begin(); it != m.end(); ++it) {
                AudioGroup g;
                // Passes over "comment" and unknown names; Object has already reported the latter.
                if (!AudioMixer::FindGroup(it.key(), g)) continue;
                const std::string gp = Parser::Ptr("/mixer", it.key());
                if (p.Object(it.value(), gp, {"volumeDb"}))
                    p.OptNum(it.value(), "volumeDb", gp, -80.0f, 20.0f, out.mixerVolumesDb[static_cast<int>(g)]);
            }
        }
    }

    p.instruments_ = &out.instrumentIndex;
    if (root.contains("instruments") && root["instruments"].is_object()) {
        const json& ins = root["instruments"];
        // Enters all names before any recipe is parsed, so an instrument can use one that comes
        // later in the file. It also brings the vector to its final size, so the references handed
        // to ParseRecipe stay valid.
        for (auto it = ins.begin(); it != ins.end(); ++it) {
            out.instrumentIndex[it.key()] = static_cast<int>(out.instruments.size());
            out.instruments.emplace_back();
        }
        for (auto it = ins.begin(); it != ins.end(); ++it) {
            const int i = out.instrumentIndex[it.key()];
            p.ParseRecipe(it.value(), Parser::Ptr("/instruments", it.key()), it.key(), true,
                          out.instruments[static_cast<size_t>(i)]);
        }
        // Runs after all instruments are parsed, because a cycle may pass through the layers of a
        // later one.
        for (auto it = ins.begin(); it != ins.end(); ++it) {
            const int i = out.instrumentIndex[it.key()];
            if (InstrumentCycle(out, i))
                p.Error(Parser::Ptr("/instruments", it.key()), "this instrument plays itself through its layers");
        }
    } else if (root.contains("instruments")) {
        p.Error("/instruments", "expected an object of instruments by name, got " + Describe(root["instruments"]));
    }
    // Instrument errors break every sound that uses them; report and stop there.
    if (p.count() > 0) return;

    if (!root.contains("sounds")) {
        p.Error("/sounds", "missing: expected an object of sounds by name");
        return;
    }
    const json& sounds = root["sounds"];
    if (!sounds.is_object()) {
        p.Error("/sounds", "expected an object of sounds by name, got " + Describe(sounds));
        return;
    }
    for (auto it = sounds.begin(); it != sounds.end(); ++it) {
        // Sounds passed over here are not checked, so with a name in only their errors do not show
        // up.
        if (!only.empty() && it.key() != only) continue;
        RecipeSpec r;
        // An unchanged count afterwards means that this recipe raised no error. Testing the count
        // against 0 instead would let one bad sound drop all that follow it.
        const int before = p.count();
        p.ParseRecipe(it.value(), Parser::Ptr("/sounds", it.key()), it.key(), false, r);
        if (p.count() == before) out.sounds.push_back(std::move(r));
    }
    // A sound that was found but has mistakes has been reported already, so this message is left
    // for a name that does not occur.
    if (!only.empty() && out.sounds.empty() && p.count() == 0)
        p.Error("/sounds", "no sound named \"" + std::string(only) + "\"");
}

// Lists the names in file order, which ordered_json keeps. The recipes are not checked, so a name
// from here may still fail in ParseSoundFile. Text that is not valid JSON, or has no object of
// sounds, gives an empty list and no error.
std::vector<std::string> SoundNames(std::string_view text) {
    std::vector<std::string> names;
    try {
        json root = json::parse(text.begin(), text.end());
        if (root.is_object() && root.contains("sounds") && root["sounds"].is_object())
            for (auto it = root["sounds"].begin(); it != root["sounds"].end(); ++it) names.push_back(it.key());
    } catch (const json::exception&) {
    }
    return names;
}

}  // namespace sw::synth
