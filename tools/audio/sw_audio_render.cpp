// sw_audio_render: renders the game's sounds to WAV so people can listen, and
// measures them. Sounds come from the recipe file (content/sounds.json);
// --mix plays a scripted timeline through the game's own mixer, headless.
//
//   sw_audio_render --list
//   sw_audio_render --sound crowd_cheer_1 --out cheer.wav      (loops play --loops times, default 2)
//   sw_audio_render --all out/                                  every sound to out/NAME.wav
//   sw_audio_render --stats [NAME...]                           levels, loudness, centroid, loop seams
//   sw_audio_render --spectrogram NAME|F.wav --out NAME.png     a picture of a sound or a WAV file
//   sw_audio_render --mix tools/audio/demo_mix.json --out mix.wav
//   sw_audio_render --measure mix.wav                           levels of any 16-bit WAV, per second too
//
// Mix script: {"seconds": 10, "mixer": {"MusicVolume": -6},
//   "sources": {"music": {"clip": "music_arena", "output": "Music", "loop": true, "volume": 0.8, "play": true}},
//   "events": [{"at": 1.5, "source": "sfx", "oneShot": "impact_wood", "volume": 1, "pitch": 1.1},
//              {"at": 3, "set": "MusicCutoff", "value": 2000}, {"at": 4, "source": "music", "stop": true}]}
// An event may also "play": true, "pause"/"unpause": true, "mute": bool, or set "clip".
// Exit codes: 0 done, 2 bad usage, 3 content or script errors.
#include <nlohmann/json.hpp>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace {

using json = nlohmann::ordered_json;

// Runs one command per call: it renders sounds to WAV, draws a spectrogram, prints levels or plays
// a scripted mix. main collects the options, insists on a single command and parses the recipe
// text into a SoundLibrary, whose clips the helpers borrow. Measuring a WAV file, or drawing one,
// needs no recipe and finishes before that file is opened. RunMix steps a World frame by frame,
// while the other commands work directly on samples. Failures come back to main as exit codes or
// as false, and main returns them to the shell.
int Usage() {
    std::fprintf(stderr,
                 "usage: sw_audio_render [--sounds FILE] (--list | --sound NAME [--out F.wav] [--loops N] |\n"
                 "       --all DIR | --stats [NAME...] | --spectrogram NAME --out F.png |\n"
                 "       --mix SCRIPT.json --out F.wav | --measure F.wav)\n");
    return 2;
}

// Reads the whole file unchanged. ok only tells whether the file could be opened: a missing file
// gives false and an empty string, while an empty file gives true and an empty string, which the
// JSON parser then rejects.
std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fallback path is relative, so without SW_CONTENT_DIR the tool finds the recipes only when
// started from the directory that holds content.
std::string DefaultSounds() {
    if (const char* dir = std::getenv("SW_CONTENT_DIR")) return std::string(dir) + "/sounds.json";
    return "content/sounds.json";
}

// Loops are repeated so the seam can be heard.
std::vector<float> Repeated(const sw::AudioClip& clip, int times) {
    std::vector<float> out;
    const std::vector<float> samples = clip.FloatSamples();
    // Whole interleaved passes are appended, so the channels stay in step across each seam. A
    // count of 1 gives a plain copy.
    for (int i = 0; i < times; ++i) out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

void PrintStatsHeader() {
    std::printf("%-22s %6s %2s %6s %7s %8s %9s %7s\n", "sound", "sec", "ch", "peak", "rms dB", "loud dB",
                "centroid", "seam");
}

// Prints one row for a single pass of the clip. The seam column stays "-" unless the sound loops,
// because the jump from its last sample to its first is heard only then.
void PrintStats(const sw::AudioClip& clip, bool loop) {
    const std::vector<float> samples = clip.FloatSamples();
    const sw::AudioLevels l = sw::MeasureLevels(samples, clip.channels());
    char seam[16] = "-";
    if (loop) std::snprintf(seam, sizeof seam, "%.2f", sw::LoopSeamRatio(samples, clip.channels()));
    std::printf("%-22s %6.2f %2d %6.3f %7.1f %8.1f %8.0fHz %7s\n", clip.name().c_str(), l.seconds, clip.channels(),
                l.peak, l.rmsDb, l.loudestDb, l.centroidHz, seam);
}

// Looks the flag up in the recipe text, since the callers have only the clip. An unknown name
// makes operator[] insert a null, on which value() throws; that exception, like a parse error,
// ends as false.
bool IsLoop(const std::string& soundsText, const std::string& name) {
    try {
        json root = json::parse(soundsText);
        return root["sounds"][name].value("loop", false);
    } catch (const json::exception&) {
        return false;
    }
}

// Spectrogram (log frequency, 40 Hz..20 kHz, 90 dB range) above a waveform strip.
bool WriteSpectrogram(const sw::AudioClip& clip, const std::string& path) {
    const int width = 900, specH = 400, waveH = 120, height = specH + waveH;
    // Three bytes per pixel, RGB, row by row from the top. Zero makes the background black.
    std::vector<uint8_t> img(static_cast<size_t>(width * height * 3), 0);
    const std::vector<float> data = clip.FloatSamples();
    const int ch = clip.channels();
    const int frames = clip.samples();
    // The channels are averaged into one, so a stereo clip gives a single picture and keeps its
    // level where both sides are equal.
    std::vector<float> mono(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        float s = 0;
        for (int c = 0; c < ch; ++c) s += data[static_cast<size_t>(i * ch + c)];
        mono[static_cast<size_t>(i)] = s / static_cast<float>(ch);
    }
    // The FFT below halves its blocks down to pairs, so this must stay a power of two. A larger
    // value separates low notes better but blurs events in time.
    constexpr int kN = 2048;
    std::vector<std::complex<double>> buf(kN);
    // In-place radix-2 FFT over buf. It is run once per column, on the samples that the column
    // loop has just windowed.
    auto fft = [&] {
        // Puts the samples in bit-reversed order, which the butterflies need. j counts up with its
        // bits mirrored: with 2048 points, i = 1 pairs with j = 1024. The test i < j swaps each
        // pair once; without it the second visit would undo the first.
        for (size_t i = 1, j = 0; i < kN; ++i) {
            size_t bit = kN >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(buf[i], buf[j]);
        }
        // Joins neighbouring transforms of half the length into ones of length len, from 2 up to
        // 2048, in 11 passes. wl is the rotation from one output to the next within a block.
        for (size_t len = 2; len <= kN; len <<= 1) {
            const double a = -2.0 * std::numbers::pi / static_cast<double>(len);
            const std::complex<double> wl(std::cos(a), std::sin(a));
            for (size_t i = 0; i < kN; i += len) {
                std::complex<double> w(1.0);
                for (size_t k = 0; k < len / 2; ++k) {
                    // Both inputs are copied before either slot is written, because the sum
                    // overwrites the first one.
                    auto u = buf[i + k], v = buf[i + k + len / 2] * w;
                    buf[i + k] = u + v;
                    buf[i + k + len / 2] = u - v;
                    w *= wl;
                }
            }
        }
    };
    for (int x = 0; x < width; ++x) {
        // The window is centred on the column's moment: it runs from 1024 frames before it to 1023
        // after. Column 450 of 900 looks at the middle of the clip.
        const int center = static_cast<int>(static_cast<double>(x) / width * frames);
        for (int i = 0; i < kN; ++i) {
            const int k = center - kN / 2 + i;
            // Hann window. It fades both ends of the block to zero, so the cut edges do not smear
            // energy over all frequencies.
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kN - 1));
            // Frames before the start or past the end count as silence, so the first and last
            // columns, and clips shorter than the window, still get a full block.
            buf[static_cast<size_t>(i)] = (k >= 0 && k < frames) ? mono[static_cast<size_t>(k)] * w : 0.0;
        }
        fft();
        for (int y = 0; y < specH; ++y) {
            // The top row is 20 kHz and the bottom row 40 Hz, with equal steps in pitch between
            // them.
            const double hz = 40.0 * std::pow(20000.0 / 40.0, static_cast<double>(specH - 1 - y) / (specH - 1));
            // Starts at 1 to leave out bin 0, the constant offset, and ends at kN / 2, because the
            // upper half of a real signal's spectrum only mirrors the lower.
            const int bin = std::clamp(static_cast<int>(hz / sw::kAudioSampleRate * kN), 1, kN / 2);
            // A full-scale sine centred on a bin reaches a magnitude of kN / 4 under the Hann
            // window, half from the window and half from the split into two mirrored bins.
            // Dividing the power by kN * kN / 16 therefore puts it at 0 dB. The small addend keeps
            // silence from becoming log of zero; it ends at -120 dB, below the visible range.
            const double db = 10.0 * std::log10(std::norm(buf[static_cast<size_t>(bin)]) / (kN * kN / 16.0) + 1e-12);
            const double v = std::clamp((db + 90.0) / 90.0, 0.0, 1.0);
            uint8_t* p = &img[static_cast<size_t>((y * width + x) * 3)];
            // Black goes through purple and orange to yellow as v rises. Red is full from about
            // 0.56, green starts at about 0.33, and blue shows only between 0.1 and 0.6, strongest
            // at 0.35.
            p[0] = static_cast<uint8_t>(255 * std::min(1.0, v * 1.8));
            p[1] = static_cast<uint8_t>(255 * std::clamp(v * 1.8 - 0.6, 0.0, 1.0));
            p[2] = static_cast<uint8_t>(255 * std::clamp(0.5 - std::abs(v - 0.35) * 2, 0.0, 1.0));
        }
    }
    // Octave lines at 100 Hz, 1 kHz and 10 kHz.
    for (double hz : {100.0, 1000.0, 10000.0}) {
        // The inverse of the row-to-frequency formula above, so both must use the same limits. 1
        // kHz lands on row 193. Setting only green on every fourth pixel gives a dotted line that
        // lets the picture show through.
        const int y = specH - 1 - static_cast<int>(std::log(hz / 40.0) / std::log(20000.0 / 40.0) * (specH - 1));
        for (int x = 0; x < width; x += 4) img[static_cast<size_t>((y * width + x) * 3 + 1)] = 200;
    }
    for (int x = 0; x < width; ++x) {
        const int a = static_cast<int>(static_cast<double>(x) / width * frames);
        // At least one frame per column, so a clip with fewer frames than the picture has columns
        // leaves no gaps.
        const int b = std::max(a + 1, static_cast<int>(static_cast<double>(x + 1) / width * frames));
        // Starting both at 0 makes every bar touch the centre line, even where the wave stays on
        // one side of it.
        float lo = 0, hi = 0;
        for (int i = a; i < b && i < frames; ++i) {
            lo = std::min(lo, mono[static_cast<size_t>(i)]);
            hi = std::max(hi, mono[static_cast<size_t>(i)]);
        }
        const int mid = specH + waveH / 2;
        const int y0 = mid - static_cast<int>(hi * (waveH / 2 - 2)), y1 = mid - static_cast<int>(lo * (waveH / 2 - 2));
        for (int y = y0; y <= y1; ++y) {
            uint8_t* p = &img[static_cast<size_t>((y * width + x) * 3)];
            p[0] = 120;
            p[1] = 220;
            p[2] = 255;
        }
        img[static_cast<size_t>((mid * width + x) * 3)] = 80;
    }
    // The last argument is the length of a row in bytes. stbi_write_png returns 0 on failure,
    // which becomes false here.
    return stbi_write_png(path.c_str(), width, height, 3, img.data(), width * 3) != 0;
}

// ---------------------------------------------------------------- scripted mix

struct MixEvent {
    double at;
    json body;
    std::string ptr;
};

// Works in three stages: build the sources and mixer from the script, check all events, then step
// the world while a frame hook fires them. Script mistakes are counted rather than returned at
// once, so one run reports as many as it can, and nothing plays until the count is known to be
// zero. The library must outlive the call, since the sources point at its clips. Returns 0, or 3
// for any failure.
int RunMix(const std::string& scriptPath, const std::string& outPath, const sw::SoundLibrary& lib) {
    bool ok;
    const std::string text = ReadFile(scriptPath, ok);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot be opened\n", scriptPath.c_str());
        return 3;
    }
    json script;
    try {
        script = json::parse(text);
    } catch (const json::parse_error& e) {
        std::fprintf(stderr, "%s: not valid JSON: %s\n", scriptPath.c_str(), e.what());
        return 3;
    }
    int errors = 0;
    auto error = [&](const std::string& ptr, const std::string& msg) {
        std::fprintf(stderr, "%s: %s: %s\n", scriptPath.c_str(), ptr.c_str(), msg.c_str());
        ++errors;
    };
    // Reports a wrong type or an unknown name under ptr and returns null. Setup may carry on with
    // the null, because the counted error stops the run before the first frame.
    auto clipOf = [&](const json& v, const std::string& ptr) -> const sw::AudioClip* {
        if (!v.is_string()) {
            error(ptr, "expected a sound name");
            return nullptr;
        }
        const sw::AudioClip* c = lib.Find(v.get<std::string>());
        if (!c) error(ptr, "no sound named \"" + v.get<std::string>() + "\"");
        return c;
    };

    sw::World world;
    auto* audio = world.AddSystem<sw::AudioSystem>();
    audio->ApplyMixerDefaults(lib.mixerVolumesDb());
    // Without an output path the mix still runs and is only measured.
    if (!outPath.empty() && !audio->SetWavOutput(outPath)) return 3;

    std::map<std::string, sw::AudioSource*> sources;
    std::vector<sw::AudioSource*> autoplay;
    if (script.contains("sources")) {
        for (auto it = script["sources"].begin(); it != script["sources"].end(); ++it) {
            const std::string ptr = "/sources/" + it.key();
            const json& s = it.value();
            auto* src = world.CreateGameObject(it.key())->AddComponent<sw::AudioSource>();
            // Sound should start only from the autoplay list or an event, not from the source
            // waking up.
            src->set_playOnAwake(false);
            if (s.contains("clip")) src->set_clip(clipOf(s["clip"], ptr + "/clip"));
            // A source without "output" goes to SFX. A wrong name is an error, not a silent
            // fallback.
            sw::AudioGroup g = sw::AudioGroup::SFX;
            if (s.contains("output") &&
                !(s["output"].is_string() && sw::AudioMixer::FindGroup(s["output"].get<std::string>(), g)))
                error(ptr + "/output", "expected Master, Music, Ambience or SFX");
            src->set_output(g);
            src->set_loop(s.value("loop", false));
            src->set_volume(s.value("volume", 1.0f));
            src->set_pitch(s.value("pitch", 1.0f));
            if (s.value("play", false)) autoplay.push_back(src);
            sources[it.key()] = src;
        }
    }
    // Applied after the library's defaults, so the script's values win.
    if (script.contains("mixer"))
        for (auto it = script["mixer"].begin(); it != script["mixer"].end(); ++it)
            if (!it.value().is_number() || !audio->mixer().SetFloat(it.key(), it.value().get<float>()))
                error("/mixer/" + it.key(), "expected an exposed mixer parameter with a number");

    std::vector<MixEvent> events;
    if (script.contains("events")) {
        for (size_t i = 0; i < script["events"].size(); ++i) {
            const json& e = script["events"][i];
            const std::string ptr = "/events/" + std::to_string(i);
            if (!e.contains("at") || !e["at"].is_number()) {
                error(ptr + "/at", "expected seconds");
                continue;
            }
            events.push_back({e["at"].get<double>(), e, ptr});
        }
    }
    // A stable sort keeps events with the same time in script order, so a "set" written before a
    // "play" at the same second still comes first.
    std::stable_sort(events.begin(), events.end(), [](const MixEvent& a, const MixEvent& b) { return a.at < b.at; });
    // Check every event before running anything.
    for (const MixEvent& ev : events) {
        const json& e = ev.body;
        if (e.contains("set")) {
            // Only receives the current value; the call is made to learn whether the parameter
            // exists.
            float v;
            if (!e["set"].is_string() || !e.contains("value") || !e["value"].is_number() ||
                !audio->mixer().GetFloat(e["set"].get<std::string>(), v))
                error(ev.ptr, "expected \"set\": an exposed mixer parameter and a numeric \"value\"");
            continue;
        }
        if (!e.contains("source") || !e["source"].is_string() || !sources.count(e["source"].get<std::string>()))
            error(ev.ptr + "/source", "expected the name of a source in /sources");
        // Called for its error report alone; the hook looks the clip up again when the event
        // fires.
        if (e.contains("oneShot")) clipOf(e["oneShot"], ev.ptr + "/oneShot");
        if (e.contains("clip")) clipOf(e["clip"], ev.ptr + "/clip");
    }
    if (errors) return 3;

    // Held back until here so that every source, the mixer and all events have been set up and
    // checked.
    for (sw::AudioSource* s : autoplay) s->Play();
    size_t next = 0;
    // Runs before each frame and fires every event that has come due, in time order. next only
    // moves forward, so each event fires once. An event between two frames waits for the later
    // one.
    world.beforeFrame = [&] {
        const double now = sw::Time.unscaledTime;
        // The tolerance lets an event that falls exactly on a frame fire there, even if the summed
        // frame times come out a hair low.
        while (next < events.size() && events[next].at <= now + 1e-9) {
            const json& e = events[next++].body;
            if (e.contains("set")) {
                audio->mixer().SetFloat(e["set"].get<std::string>(), e["value"].get<float>());
                // A "set" event is finished here; source fields in the same entry have no effect.
                continue;
            }
            sw::AudioSource* s = sources[e["source"].get<std::string>()];
            // The order matters when one event has several fields. Volume, pitch, mute and clip
            // are in place before playback changes, so "clip" with "play" starts the new clip, and
            // "stop" with "play" stops first and then starts.
            if (e.contains("volume")) s->set_volume(e["volume"].get<float>());
            if (e.contains("pitch")) s->set_pitch(e["pitch"].get<float>());
            if (e.contains("mute")) s->set_mute(e["mute"].get<bool>());
            if (e.contains("clip")) s->set_clip(lib.Find(e["clip"].get<std::string>()));
            if (e.value("stop", false)) s->Stop();
            if (e.value("pause", false)) s->Pause();
            if (e.value("unpause", false)) s->UnPause();
            if (e.value("play", false)) s->Play();
            if (e.contains("oneShot")) s->PlayOneShot(lib.Find(e["oneShot"].get<std::string>()), e.value("scale", 1.0f));
        }
    };
    // Events later than this length never fire.
    const double seconds = script.value("seconds", 10.0);
    world.StepSeconds(seconds);
    audio->SetWavOutput("");
    // The mean square is already a power, hence 10 and not 20 times the logarithm: 0.01 prints as
    // -20 dBFS. The floor makes pure silence print as -120.
    std::printf("mixed %.3f s: peak %.3f, rms %.1f dBFS%s%s\n", audio->mixedSeconds(), audio->outputPeak(),
                10.0 * std::log10(std::max(1e-12, audio->outputMeanSquare())), outPath.empty() ? "" : " -> ",
                outPath.c_str());
    return 0;
}

// Prints a row for the whole file, the share of energy above 4 kHz, then a row per second. Needs
// neither a World nor the recipes. Returns 3 if the WAV cannot be read.
int Measure(const std::string& path) {
    sw::WavInfo wav;
    std::string error;
    if (!sw::ReadWavFile(path, wav, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    auto print = [&](const char* label, size_t from, size_t to) {
        // from and to count frames, while the samples are interleaved, so both are scaled by the
        // channel count.
        const std::span<const float> part(wav.samples.data() + from * wav.channels, (to - from) * wav.channels);
        const sw::AudioLevels l = sw::MeasureLevels(part, wav.channels);
        size_t hot = 0;
        for (float x : part) hot += std::abs(x) > 0.9f;
        // The share counts single samples of all channels, not frames. The max avoids dividing by
        // zero for an empty file.
        std::printf("%-8s %6.2f s  peak %.3f  rms %6.1f dBFS  loudness %6.1f dB  centroid %5.0f Hz  >0.9: %.2f%%\n",
                    label, l.seconds, l.peak, l.rmsDb, l.loudestDb, l.centroidHz,
                    100.0 * static_cast<double>(hot) / static_cast<double>(std::max<size_t>(1, part.size())));
    };
    print("all", 0, static_cast<size_t>(wav.frames));
    const double total = sw::BandEnergy(wav.samples, wav.channels, 0.0, 22050.0);
    const double high = sw::BandEnergy(wav.samples, wav.channels, 4000.0, 22050.0);
    // Silence has no ratio to take, so it prints 0, and -200 dB stands in wherever the logarithm
    // would have no finite value. A share of 0.01 prints as -20 dB.
    std::printf("energy above 4 kHz: %.4f of the total (%.1f dB)\n", total > 0 ? high / total : 0.0,
                total > 0 && high > 0 ? 10.0 * std::log10(high / total) : -200.0);
    // The last row covers what is left: a file of 2.5 s gives rows 0s, 1s and 2s, the last one
    // half a second long.
    for (int64_t s = 0; s < wav.frames; s += wav.sampleRate) {
        const std::string label = std::to_string(s / wav.sampleRate) + "s";
        print(label.c_str(), static_cast<size_t>(s), static_cast<size_t>(std::min<int64_t>(wav.frames, s + wav.sampleRate)));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string soundsPath = DefaultSounds(), out, sound, allDir, mixScript, spectrogram;
    int loops = 2;
    bool list = false, stats = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // At the end of the line it exits with 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sw_audio_render: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--sounds") soundsPath = value();
        else if (a == "--out" || a == "-o") out = value();
        else if (a == "--sound") sound = value();
        else if (a == "--loops") loops = std::max(1, std::atoi(value().c_str()));
        else if (a == "--all") allDir = value();
        else if (a == "--mix") mixScript = value();
        else if (a == "--spectrogram") spectrogram = value();
        else if (a == "--measure") return Measure(value());
        else if (a == "--list") list = true;
        else if (a == "--stats") stats = true;
        else if (a == "--help" || a == "-h") return Usage(), 0;
        else if (stats && a[0] != '-') names.push_back(a);
        else {
            std::fprintf(stderr, "sw_audio_render: unknown option %s\n", a.c_str());
            return Usage();
        }
    }
    // Each flag or filled option counts as one, so no command and two commands both end in the
    // usage text. --measure is not counted, as it returns from the loop.
    const int commands = list + stats + !sound.empty() + !allDir.empty() + !mixScript.empty() + !spectrogram.empty();
    if (commands != 1) return Usage();

    // A name ending in .wav is read as a file, before the recipes are opened. The length test
    // refuses a bare ".wav" and keeps substr within the string.
    if (spectrogram.size() > 4 && spectrogram.substr(spectrogram.size() - 4) == ".wav") {
        sw::WavInfo wav;
        std::string error;
        if (!sw::ReadWavFile(spectrogram, wav, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 3;
        }
        const sw::AudioClip clip(spectrogram, wav.channels, std::move(wav.samples));
        if (out.empty()) out = spectrogram.substr(0, spectrogram.size() - 4) + ".png";
        if (!WriteSpectrogram(clip, out)) return 3;
        std::printf("-> %s\n", out.c_str());
        return 0;
    }
    bool ok;
    const std::string text = ReadFile(soundsPath, ok);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot be opened\n", soundsPath.c_str());
        return 3;
    }
    // Needs only the recipe text, so the names appear without building the library.
    if (list) {
        for (const std::string& n : sw::ListSoundNames(text)) std::printf("%s\n", n.c_str());
        return 0;
    }
    // At most one of the two is set, since a single command was given; for the other commands it
    // stays empty.
    const std::string only = !sound.empty() ? sound : spectrogram;
    sw::SoundLibrary lib = sw::ParseSoundLibrary(text, soundsPath, only);  // errors are logged on stderr
    if (!lib.ok()) return 3;

    if (!mixScript.empty()) return RunMix(mixScript, out, lib);
    if (!sound.empty() || !spectrogram.empty()) {
        const sw::AudioClip* clip = lib.Find(only);
        if (!clip) return 3;
        if (!spectrogram.empty()) {
            if (out.empty()) out = only + ".png";
            if (!WriteSpectrogram(*clip, out)) {
                std::fprintf(stderr, "cannot write %s\n", out.c_str());
                return 3;
            }
        } else {
            if (out.empty()) out = only + ".wav";
            const bool loop = IsLoop(text, only);
            // --loops affects only sounds marked as loops: with the default of 2, a 3 s loop
            // becomes a 6 s file, and other sounds are written once. The statistics below still
            // describe a single pass.
            std::vector<float> pcm = Repeated(*clip, loop ? loops : 1);
            if (!sw::WriteWavFile(out, pcm, clip->channels())) return 3;
        }
        PrintStatsHeader();
        PrintStats(*clip, IsLoop(text, only));
        std::printf("-> %s\n", out.c_str());
        return 0;
    }
    if (!allDir.empty()) {
        std::error_code ec;
        // With the error code given, this does not throw on failure. A directory that cannot be
        // made shows up when the first WAV is written.
        std::filesystem::create_directories(allDir, ec);
        for (const auto& c : lib.clips())
            if (!sw::WriteWavFile(allDir + "/" + c->name() + ".wav", c->FloatSamples(), c->channels())) return 3;
        std::printf("%zu sounds -> %s\n", lib.clips().size(), allDir.c_str());
        return 0;
    }
    PrintStatsHeader();
    // Rows follow the library's order, not that of the arguments. Without names every sound is
    // printed.
    for (const auto& c : lib.clips())
        if (names.empty() || std::find(names.begin(), names.end(), c->name()) != names.end())
            PrintStats(*c, IsLoop(text, c->name()));
    return 0;
}
