// The sound library: every recipe of content/sounds.json synthesises into a
// usable clip, the game finds every sound it names, loops are seamless, and
// broken recipes are reported by file and JSON pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "tests/audio/audio_test_util.h"

namespace sw::testing {
namespace {

// The content library, synthesised once for the whole suite.
const SoundLibrary& Content() {
    // The static is built on the first call and lives until the program ends, so references and
    // clip pointers taken from it stay valid across tests. The log capture covers only the load;
    // recipe errors remain in the library's own list, where the first test reports them.
    static const SoundLibrary lib = [] {
        LogCapture quiet;
        return LoadSoundLibrary(ContentPath("sounds.json"));
    }();
    return lib;
}

// Returns the raw JSON for callers that parse it themselves. A file that cannot be opened gives an
// empty string here, not an error.
std::string ContentText() {
    std::ifstream in(ContentPath("sounds.json"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SoundLibrary, EveryRecipeSynthesisesIntoAUsableClip) {
    const SoundLibrary& lib = Content();
    // Each recipe error becomes its own failure and the test goes on, so one run shows all of
    // them.
    for (const std::string& e : lib.errors()) ADD_FAILURE() << e;
    const std::vector<std::string> names = ListSoundNames(ContentText());
    // The names come from a separate pass over the text, so a recipe that was dropped shows up as
    // a difference in count.
    ASSERT_EQ(lib.clips().size(), names.size());
    for (const auto& clip : lib.clips()) {
        SCOPED_TRACE(clip->name());
        const AudioLevels l = MeasureLevels(clip->FloatSamples(), clip->channels());
        EXPECT_GT(clip->length(), 0.04f);
        EXPECT_LT(clip->length(), 31.0f);
        // 0.99 is also the highest "peak" a recipe may ask for, as the error cases below show.
        EXPECT_LE(l.peak, 0.99f);
        EXPECT_GT(l.peak, 0.2f) << "not silent";
        // One loudness band for everything (short transients sit a little lower: their peak limits them).
        EXPECT_GT(l.loudestDb, -23.0f);
        EXPECT_LT(l.loudestDb, -13.0f);
    }
}

TEST(SoundLibrary, HoldsEverySoundTheGameNames) {
    struct Need {
        const char* name;
        float minSeconds, maxSeconds;
    };
    const Need needs[] = {
        {"flight_whoosh", 1, 5},        {"wind_howl", 1, 4},           {"launch_gust", 0.4f, 2},
        {"launch_voice", 0.2f, 1},      {"impact_flesh", 0.1f, 1.5f},  {"impact_wood", 0.1f, 1.5f},
        {"impact_metal", 0.1f, 2},      {"impact_stone", 0.1f, 1.5f},  {"impact_ground", 0.1f, 1.5f},
        {"death_cry_1", 0.4f, 2},       {"death_cry_2", 0.4f, 2},      {"death_cry_3", 0.4f, 2},
        {"death_cry_4", 0.4f, 2},       {"death_tiger", 0.4f, 2.5f},   {"crowd_cheer_1", 1, 4},
        {"crowd_cheer_2", 1, 4},        {"crowd_cheer_3", 1, 4},       {"crowd_boo", 1, 4},
        {"win_stinger", 1, 5},          {"star", 0.2f, 2},             {"xp_start", 0.1f, 1},
        {"xp_end", 0.1f, 1.5f},         {"level_up", 0.5f, 3},         {"equip", 0.1f, 1.5f},
        {"upgrade", 0.3f, 2},           {"explosion", 1, 4},           {"spectator_grunt_1", 0.15f, 1},
        {"spectator_grunt_2", 0.15f, 1}, {"spectator_grunt_3", 0.15f, 1}, {"button_click", 0.02f, 0.3f},
        {"debug_switch", 0.1f, 1},      {"music_arena", 16, 30},       {"ambience_crowd", 6, 30},
        {"ambience_wind", 6, 30},
    };
    // The length ranges are wide on purpose of use, not exact: they catch a sound of the wrong
    // kind, such as a click that lasts a second, while leaving room to retune a recipe.
    for (const Need& n : needs) {
        SCOPED_TRACE(n.name);
        const AudioClip* c = Content().Find(n.name);
        // The assertion ends the whole test at the first missing name, because the next lines
        // dereference the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_GE(c->length(), n.minSeconds);
        EXPECT_LE(c->length(), n.maxSeconds);
    }
    // An unknown name gives null and not a substitute clip, which is what gives the null check in
    // the loop its meaning.
    EXPECT_EQ(Content().Find("no_such_sound"), nullptr);
}

TEST(SoundLibrary, LoopsAreSeamless) {
    for (const char* name : {"flight_whoosh", "music_arena", "ambience_crowd", "ambience_wind"}) {
        SCOPED_TRACE(name);
        const AudioClip* c = Content().Find(name);
        ASSERT_NE(c, nullptr);
        // The channel count goes along because the samples of a clip with several channels are
        // held in one sequence.
        EXPECT_LT(LoopSeamRatio(c->FloatSamples(), c->channels()), 1.5f);
    }
    // The measure itself sees a seam that was not blended.
    SoundLibrary raw = ParseSoundLibrary(R"({"sounds": {"wind": {"duration": 2, "loop": true, "crossfade": 0,
        "layers": [{"type": "noise", "color": "pink", "filters": [{"type": "lowpass", "cutoff": 300}]}]}}})",
                                         "raw.json");
    // Must hold before clips()[0] is read, since a rejected recipe would leave no clip at that
    // index.
    ASSERT_TRUE(raw.ok());
    // Noise low-passed at 300 Hz moves little from one sample to the next, so an unblended jump
    // from the end back to the start stands out. The gap between 5 here and the 1.5 allowed above
    // shows that the limit can tell the two apart.
    EXPECT_GT(LoopSeamRatio(raw.clips()[0]->FloatSamples(), 1), 5.0f);
}

TEST(SoundLibrary, SynthesisIsReproducibleAndSeeded) {
    const char* text = R"({"sounds": {
        "a": {"duration": 0.3, "layers": [{"type": "noise", "color": "white"}]},
        "b": {"duration": 0.3, "seed": 7, "layers": [{"type": "noise", "color": "white"}]}}})";
    // The same text is parsed twice into separate libraries, so equal samples cannot come from a
    // shared clip. Sounds "a" and "b" differ only in name and in the explicit seed.
    SoundLibrary one = ParseSoundLibrary(text, "x.json"), two = ParseSoundLibrary(text, "x.json");
    ASSERT_TRUE(one.ok());
    // Compares lengths as well as values. It dereferences both pointers, so both sounds must have
    // been found.
    auto same = [](const AudioClip* x, const AudioClip* y) {
        return std::ranges::equal(x->pcm(), y->pcm());
    };
    EXPECT_TRUE(same(one.Find("a"), two.Find("a")));
    EXPECT_FALSE(same(one.Find("a"), one.Find("b"))) << "a different seed, different noise";
    // Rendering one sound alone (as the tool does) gives the same samples.
    SoundLibrary alone = ParseSoundLibrary(text, "x.json", "b");
    // The third argument limits the parse to one sound. Comparing "b", which comes second in the
    // text, shows that its noise does not depend on "a" having been rendered before it.
    ASSERT_EQ(alone.clips().size(), 1u);
    EXPECT_TRUE(same(alone.Find("b"), one.Find("b")));
}

// Long unison layers and sequences render on several threads; the samples must
// be exactly those of a one-thread render, voice by voice and note by note in
// order. The fixture starts late, delays voices and moves the pan, so voices
// begin off the control grid and change pan mid-way; the content's two long
// loops are the real cases.
TEST(SoundLibrary, ThreadedSynthesisGivesTheSameSamples) {
    const std::string fixture = R"({"instruments": {"tone": {"layers": [{"type": "osc", "wave": "saw", "freq": "note",
            "unison": {"count": 5, "detune": 0.2}, "env": {"attack": 0.01, "release": 0.1}}]}},
        "sounds": {
        "crowd": {"duration": 1.5, "channels": 2, "layers": [{"type": "osc", "wave": "saw",
            "freq": {"random": [150, 215], "rate": 0.8}, "start": 0.013,
            "unison": {"count": 11, "pitch": [0.65, 1.6], "spread": 0.95, "gainJitter": 0.6, "delay": 0.05},
            "formants": {"vowels": "aeiou", "babble": true, "rate": 4.5},
            "pan": {"random": [-1, 1], "rate": 6}, "amp": {"random": [0.0, 1.0], "rate": 4.0}}]},
        "tune": {"duration": 2.0, "channels": 2, "layers": [{"type": "sequence", "instrument": "tone",
            "bpm": 120, "notes": "D3+F3+A3:4 Bb2+D3:4 C3+E3+G3:4 D3+F3+A3:4"}]}}})";
    // Kept in a local because the cases below hold pointers to the text, which must outlive the
    // loop.
    const std::string content = ContentText();
    struct Case {
        const std::string* text;
        const char* sound;
    };
    for (const Case& c : {Case{&fixture, "crowd"}, Case{&fixture, "tune"}, Case{&content, "ambience_crowd"},
                          Case{&content, "music_arena"}}) {
        SCOPED_TRACE(c.sound);
        // The setter returns the previous limit, which is put back after both renders. That
        // happens before the first ASSERT, because a failing ASSERT leaves the function at once
        // and would otherwise carry the limit of 4 into later tests.
        const int before = synth::SetSynthThreadLimit(1);
        const SoundLibrary serial = ParseSoundLibrary(*c.text, "x.json", c.sound);
        synth::SetSynthThreadLimit(4);
        const SoundLibrary threaded = ParseSoundLibrary(*c.text, "x.json", c.sound);
        synth::SetSynthThreadLimit(before);
        ASSERT_TRUE(serial.ok() && threaded.ok());
        const auto a = serial.Find(c.sound)->pcm(), b = threaded.Find(c.sound)->pcm();
        // Equal sizes must be established first: memcmp reads a.size() samples from both buffers
        // and would run past the end of a shorter b.
        ASSERT_EQ(a.size(), b.size());
        // The comparison is bitwise with no tolerance, so even a change in the order in which
        // voices are summed fails if it alters the rounding of one 16-bit sample.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(int16_t)), 0);
    }
}

// The game's own start-up loads in the background: every clip is there at once
// (content binds to it), empty until the main thread fills it, and then holds
// exactly what a load on the spot makes. Moving or dropping the library while
// it loads is safe.
TEST(SoundLibrary, ABackgroundLoadNamesEveryClipAtOnceAndFillsInTheSameSamples) {
    // One looping stereo sound with a crossfade and one plain mono sound, so that the channel
    // count and length announced in advance are checked for both kinds.
    const char* text = R"({"sounds": {
        "loop": {"duration": 1.2, "channels": 2, "loop": true, "crossfade": 0.05, "layers": [{"type": "osc",
            "wave": "saw", "freq": 180, "unison": {"count": 6, "detune": 0.3}}]},
        "hit": {"duration": 0.25, "layers": [{"type": "noise", "env": {"attack": 0.001, "release": 0.2}}]}}})";
    // The immediate load is the reference for everything the background load announces and later
    // delivers.
    const SoundLibrary now = ParseSoundLibrary(text, "bg.json");
    SoundLibrary loading = ParseSoundLibrary(text, "bg.json", {}, SoundLoading::InBackground);
    // Recipes are already checked when the parse returns, so ok() can be asked while the samples
    // are still missing.
    ASSERT_TRUE(now.ok() && loading.ok());
    ASSERT_EQ(loading.clips().size(), now.clips().size());
    EXPECT_TRUE(loading.loading());
    // A negative time means the library is not ready yet; it turns zero or positive once loading
    // is done.
    EXPECT_LT(loading.readySeconds(), 0.0);
    for (size_t i = 0; i < now.clips().size(); ++i) {
        const AudioClip& want = *now.clips()[i];
        const AudioClip& pending = *loading.clips()[i];
        SCOPED_TRACE(want.name());
        EXPECT_EQ(pending.name(), want.name());
        EXPECT_EQ(pending.channels(), want.channels());
        // The final length is known before the samples exist, so a pending clip reports its full
        // samples() while its pcm() is empty. Code that reads pcm() must not take its size from
        // samples() until the clip is ready.
        EXPECT_EQ(pending.samples(), want.samples());
        // Only the main thread fills clips, so nothing is in before it asks.
        EXPECT_FALSE(pending.ready());
        EXPECT_TRUE(pending.pcm().empty());
    }

    // The move happens with the load still under way, so the wait and the filling must work
    // through the new object. The moved-from library is not used again.
    SoundLibrary moved = std::move(loading);
    moved.WaitUntilLoaded();
    EXPECT_FALSE(moved.loading());
    EXPECT_GE(moved.readySeconds(), 0.0);
    for (size_t i = 0; i < now.clips().size(); ++i) {
        // Clips are paired by index, which relies on both kinds of load keeping the same order;
        // the loop above has checked the names.
        const auto a = now.clips()[i]->pcm(), b = moved.clips()[i]->pcm();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(int16_t)), 0) << now.clips()[i]->name();
    }
    { const SoundLibrary dropped = ParseSoundLibrary(text, "bg.json", {}, SoundLoading::InBackground); }
}

// Without worker threads (a browser build) the main thread makes the sounds
// between frames, one-shots shortest first and loops last, each call within
// its budget but at least one sound; the samples are the ones a load on the
// spot makes. A run nobody hears gets the clips' lengths and no samples.
TEST(SoundLibrary, OnTheMainThreadSoundsArriveOneShotsFirstWithTheSameSamples) {
    const char* text = R"({"sounds": {
        "loop": {"duration": 0.6, "loop": true, "crossfade": 0.05, "layers": [{"type": "osc", "freq": 180}]},
        "long_hit": {"duration": 0.5, "layers": [{"type": "noise", "env": {"attack": 0.001, "release": 0.2}}]},
        "click": {"duration": 0.05, "layers": [{"type": "osc", "wave": "square", "freq": 900}]}}})";
    const SoundLibrary now = ParseSoundLibrary(text, "mt.json");
    SoundLibrary lib = ParseSoundLibrary(text, "mt.json", {}, SoundLoading::OnMainThread);
    ASSERT_TRUE(now.ok() && lib.ok());
    EXPECT_TRUE(lib.loading());
    for (const auto& c : lib.clips()) EXPECT_FALSE(c->ready()) << "nothing is made before the first frame";

    std::vector<std::string> arrived;
    for (int frame = 0; frame < 10 && lib.loading(); ++frame) {
        EXPECT_EQ(lib.InstallReady(0.0), 1) << "a zero budget still makes one sound a frame";
        for (const auto& c : lib.clips())
            if (c->ready() && std::find(arrived.begin(), arrived.end(), c->name()) == arrived.end())
                arrived.push_back(c->name());
    }
    EXPECT_FALSE(lib.loading());
    EXPECT_EQ(arrived, (std::vector<std::string>{"click", "long_hit", "loop"}));
    for (size_t i = 0; i < now.clips().size(); ++i) {
        const auto a = now.clips()[i]->pcm(), b = lib.clips()[i]->pcm();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(int16_t)), 0) << now.clips()[i]->name();
    }

    const SoundLibrary lengths = ParseSoundLibrary(text, "mt.json", {}, SoundLoading::LengthsOnly);
    EXPECT_FALSE(lengths.loading());
    ASSERT_EQ(lengths.clips().size(), now.clips().size());
    for (size_t i = 0; i < now.clips().size(); ++i) {
        EXPECT_EQ(lengths.clips()[i]->samples(), now.clips()[i]->samples());
        EXPECT_FALSE(lengths.clips()[i]->ready());
    }
}

TEST(SoundLibrary, RecipeErrorsNameTheFileAndThePointer) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"sounds": {"a": {"duration": "long", "layers": [{"type": "noise"}]}}})",
         "bad.json: /sounds/a/duration: expected a number, got \"long\""},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "osc", "wave": "sin", "freq": 440}]}}})",
         "bad.json: /sounds/a/layers/0/wave: expected one of sine, square, saw, triangle, got \"sin\""},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "osc", "freqq": 440, "freq": 1}]}}})",
         "bad.json: /sounds/a/layers/0/freqq: unknown field"},
        {R"({"sounds": {"a": {"duration": 1}}})", "bad.json: /sounds/a/layers: missing: expected a list of layers"},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "sequence", "instrument": "drum", "bpm": 90, "pattern": "x"}]}}})",
         "bad.json: /sounds/a/layers/0/instrument: no instrument named \"drum\" in /instruments"},
        {R"({"instruments": {"p": {"layers": [{"type": "osc", "freq": "note"}]}},
             "sounds": {"a": {"duration": 1, "layers": [{"type": "sequence", "instrument": "p", "bpm": 90, "notes": "C4 H4"}]}}})",
         "bad.json: /sounds/a/layers/0/notes: token 2 \"H4\": expected a note like C4, F#3 or Bb2, or - for a rest"},
        {R"({"sounds": {"a/b": {"duration": -1, "layers": [{"type": "noise"}]}}})",
         "bad.json: /sounds/a~1b/duration: expected a number from 0.005 to 120, got -1"},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "osc", "freq": [[0, 100], 5]}]}}})",
         "bad.json: /sounds/a/layers/0/freq/1: expected a [seconds, value] point, got 5"},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "noise", "filters": [{"type": "lowpass", "cutoff": 50000}]}]}}})",
         "bad.json: /sounds/a/layers/0/filters/0/cutoff: expected a number from 10 to 21000, got 50000"},
        {R"({"instruments": {"x": {"layers": [{"type": "scatter", "instrument": "x", "rate": 1}]}}, "sounds": {}})",
         "bad.json: /instruments/x: this instrument plays itself through its layers"},
        {R"({"sounds": {"a": {"duration": 1, "layers": [{"type": "noise"}], "peak": 1.5}}})",
         "bad.json: /sounds/a/peak: expected a number from 0.05 to 0.99, got 1.5"},
        {"{\"sounds\": {\n  \"a\": {\"duration\": 1,, }\n}}", "bad.json: line 2, column 23: not valid JSON:"},
        {R"([1, 2])", "bad.json: /: expected an object, got [1,2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh capture for each case keeps the errors of earlier cases out of the comparison
        // with the log.
        LogCapture cap;
        SoundLibrary lib = ParseSoundLibrary(c.json, "bad.json");
        ASSERT_FALSE(lib.ok());
        bool found = false;
        // rfind with position 0 tests whether the message starts with the expected text. A prefix
        // is enough because the syntax error goes on after its last colon with details that are
        // not pinned down here. The match may be at any place in the list, since one recipe can
        // yield several errors.
        for (const std::string& e : lib.errors()) found = found || e.rfind(c.error, 0) == 0;
        EXPECT_TRUE(found) << "first error: " << lib.errors()[0];
        // The whole lists are compared, so the log must hold the same messages in the same order,
        // with no extra ones.
        EXPECT_EQ(cap.Texts(LogLevel::Error), lib.errors()) << "every error is logged";
    }
}

TEST(SoundLibrary, ABrokenSoundIsSkippedAndTheRestLoad) {
    LogCapture cap;
    // The bad recipe lacks only its frequency and stands between two good ones, so the test would
    // notice a parser that gives up at the first error.
    SoundLibrary lib = ParseSoundLibrary(R"({"sounds": {
        "good": {"duration": 0.2, "layers": [{"type": "osc", "wave": "saw", "freq": 220}]},
        "bad": {"duration": 0.2, "layers": [{"type": "osc", "wave": "saw"}]},
        "also_good": {"duration": 0.2, "layers": [{"type": "noise", "color": "pink"}]}}})",
                                         "mixed.json");
    // Exactly one error: the fault must not spill over into complaints about its neighbours.
    ASSERT_EQ(lib.errors().size(), 1u);
    EXPECT_EQ(lib.errors()[0], "mixed.json: /sounds/bad/layers/0/freq: missing: expected a frequency in Hz or \"note\"");
    EXPECT_NE(lib.Find("good"), nullptr);
    EXPECT_NE(lib.Find("also_good"), nullptr);
    // A broken sound is absent, not present as a silent clip, so callers of Find must be ready for
    // null even when the file names the sound.
    EXPECT_EQ(lib.Find("bad"), nullptr);
}

TEST(SoundLibrary, MissingFileIsAContentError) {
    LogCapture cap;
    // A missing file does not throw. It gives a library with no clips and one error, which carries
    // the path but no pointer because nothing was parsed.
    SoundLibrary lib = LoadSoundLibrary("no/such/sounds.json");
    ASSERT_EQ(lib.errors().size(), 1u);
    EXPECT_EQ(lib.errors()[0], "no/such/sounds.json: cannot be opened");
    EXPECT_TRUE(cap.Contains("no/such/sounds.json: cannot be opened"));
    EXPECT_TRUE(lib.clips().empty());
}

TEST(SoundLibrary, MixerVolumesAreAuthored) {
    SoundLibrary lib = ParseSoundLibrary(R"({"mixer": {"Music": {"volumeDb": -7}, "SFX": {"volumeDb": 2}}, "sounds": {}})",
                                         "m.json");
    // An empty "sounds" object is valid, so a library can carry mixer settings alone.
    ASSERT_TRUE(lib.ok());
    // The volumes are indexed by the integer value of AudioGroup, so the array and the enum must
    // keep the same order.
    EXPECT_FLOAT_EQ(lib.mixerVolumesDb()[static_cast<int>(AudioGroup::Music)], -7.0f);
    EXPECT_FLOAT_EQ(lib.mixerVolumesDb()[static_cast<int>(AudioGroup::SFX)], 2.0f);
    // A mixer on its own, without a world. The value -7 is handed to it directly, so this part
    // checks the mixer's default and not the path from the library to it.
    AudioMixer m;
    m.SetDefaultVolumeDb(AudioGroup::Music, -7.0f);
    m.SetFloat("MusicVolume", 0.0f);
    // Clearing removes the override of 0 dB and brings back the authored default of -7, not a
    // fixed 0.
    m.ClearFloat("MusicVolume");
    EXPECT_FLOAT_EQ(m.VolumeDb(AudioGroup::Music), -7.0f);
    // A group name the mixer does not know is an error and not silently ignored, so a misspelt
    // group cannot pass unnoticed.
    SoundLibrary bad = ParseSoundLibrary(R"({"mixer": {"Voice": {"volumeDb": 0}}, "sounds": {}})", "m.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.errors()[0], "m.json: /mixer/Voice: unknown field");
}

}  // namespace
}  // namespace sw::testing
