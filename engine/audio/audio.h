// Sound for the game: clips of float PCM, sources that play them, a mixer with
// four groups, and the system that mixes everything into the device or a file.
//
//   world.AddSystem<sw::AudioSystem>(sw::AudioSystem::Settings{.useDevice = true});
//   sw::SoundLibrary sounds = sw::LoadSoundLibrary("content/sounds.json");
//   auto* src = go->AddComponent<sw::AudioSource>();
//   src->set_output(sw::AudioGroup::SFX);
//   src->set_pitch(1.1f); src->set_volume(0.8f);
//   src->PlayOneShot(sounds.Find("impact_wood"));
//   system->mixer().SetFloat("MusicCutoff", 2000.0f);
//
// Clips are 44100 Hz, mono or stereo, interleaved floats. Every clip the game
// plays is synthesised at load from a recipe in content/sounds.json (the
// format is described at the top of engine/audio/recipe_parser.cpp).
//
// Sources follow the reference engine's audio player:
//  - volume is clamped to [0, 1]; pitch (playback rate) to [0, 3]. Volume,
//    pitch, mute and pause apply to everything the source is sounding, its own
//    clip and its one-shots still playing: two overlapping PlayOneShot calls
//    after a volume/pitch change both sound at the new settings.
//  - PlayOneShot's volumeScale multiplies the source volume and may exceed 1.
//  - Play() (re)starts the clip from the beginning; Stop() silences the clip
//    and the one-shots; Pause()/UnPause() freeze and resume all of them.
//  - isPlaying() is true while the source's own clip plays (not while paused,
//    not for one-shots alone). A non-looping clip stops by itself at its end.
//  - A muted source keeps playing silently (time advances); at pitch 0 it
//    holds still, silent. In a world without an AudioSystem sources are silent.
//  - Disabling the component or deactivating its object stops it; enabling it
//    again plays the clip when playOnAwake is set (also on first activation).
//
// Mixer groups (fixed layout): "Master" is the output; "Music", "Ambience" and
// "SFX" feed it; a source set to Master goes straight to the output. Each
// group has a volume in dB and a low-pass filter (24 dB per octave) whose
// cutoff in Hz is an exposed parameter; 22000 Hz is open (from 21000 Hz up the
// filter is bypassed). Cutoff changes glide over ~20 ms, so a jump never
// clicks and a tween is followed closely. Exposed parameters, by name:
//   "MasterVolume" "MusicVolume" "AmbienceVolume" "SFXVolume"   dB, -80..+20
//   "MasterCutoff" "MusicCutoff" "AmbienceCutoff" "SFXCutoff"   Hz, 10..22000
// The authored volumes come from content/sounds.json ("mixer"). The master
// bus ends in a peak limiter (0.97) so stacked sounds never clip. The game
// reaches the mixer as AudioSystem::Current()->mixer().
//
// Threads: everything here is called from the main thread. With a device, SDL's
// audio thread mixes; it never touches objects: sources hand voice commands to
// it through a lock-free queue, and volume/pitch/mixer values are atomics.
// Mixing allocates nothing. Headless (no device), the system mixes at the end
// of every frame exactly as much audio as the frame's real delta covers, so the
// same inputs always give the same samples.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/world.h"

namespace sw {

inline constexpr int kAudioSampleRate = 44100;

// ---------------------------------------------------------------- clips

class AudioClip final : public Object {
public:
    // Samples are kept as 16-bit PCM (half the memory of floats, inaudible
    // here: the synthesiser's peaks stay within ±1). Full scale is this value.
    static constexpr float kFullScale = 32767.0f;

    // `interleaved` holds frames × channels samples in -1..1; channels is 1 or 2.
    AudioClip(std::string name, int channels, const std::vector<float>& interleaved);
    // A clip whose samples are still being made (a library loading in the
    // background): its name, channels and length are known, it sounds nothing
    // until Fill().
    AudioClip(std::string name, int channels, int frames);

    // False while the samples are still being made. Main thread only.
    bool ready() const { return pcm_ != nullptr; }
    // Gives a pending clip its samples (frames × channels, as promised; see
    // ToPcm16, which a worker thread can run).
    void Fill(std::vector<int16_t> interleaved);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return kAudioSampleRate; }
    int samples() const { return frames_; }  // frames (one sample per channel each)
    float length() const { return static_cast<float>(frames_) / kAudioSampleRate; }
    std::span<const int16_t> pcm() const {
        return pcm_ ? std::span<const int16_t>(pcm_->data(), pcm_->size()) : std::span<const int16_t>();
    }
    // The samples as floats in -1..1, for analysis and tools (a copy).
    std::vector<float> FloatSamples() const;

    // The sample storage, shared with voices still sounding after the clip is gone.
    const std::shared_ptr<const std::vector<int16_t>>& storage() const { return pcm_; }

private:
    std::string name_;
    int channels_;
    int frames_;
    std::shared_ptr<const std::vector<int16_t>> pcm_;
};

// Float samples in -1..1 (clamped) as the clips' 16-bit PCM, into `out`
// (the shorter of the two sets the count).
void ToPcm16(std::span<const float> samples, std::span<int16_t> out);

class SoundLibrary;
// How a library's samples are made:
//  Now           every clip before the load returns (all cores).
//  InBackground  the load returns with every clip named and sized; worker
//                threads make the samples, the sounds a player may miss first
//                (one-shots, shortest first; loops, which start late rather
//                than not at all, after). Where no thread can be started the
//                main thread makes them as OnMainThread does.
//  OnMainThread  the same order, made by the main thread between frames
//                (InstallReady), a few milliseconds of each frame.
//  LengthsOnly   named and sized, never made: for a run that mixes nothing.
enum class SoundLoading { Now, InBackground, OnMainThread, LengthsOnly };

// ---------------------------------------------------------------- mixer

enum class AudioGroup : uint8_t { Master, Music, Ambience, SFX };
inline constexpr int kAudioGroupCount = 4;
inline constexpr float kCutoffOpenHz = 22000.0f;

// Group settings shared with the mixing thread (atomics, lock-free).
struct AudioGroupParams {
    std::atomic<float> volumeDb{0.0f};
    std::atomic<float> cutoffHz{kCutoffOpenHz};
};

class AudioMixer {
public:
    AudioMixer();

    // Exposed parameters by name (see the header comment). False for an unknown name.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;
    // Resets a parameter to its authored default.
    bool ClearFloat(std::string_view name);

    void SetVolumeDb(AudioGroup g, float db);
    float VolumeDb(AudioGroup g) const;
    void SetCutoff(AudioGroup g, float hz);
    float Cutoff(AudioGroup g) const;

    // Authored defaults (content/sounds.json "mixer"); applied at once.
    void SetDefaultVolumeDb(AudioGroup g, float db);

    static const char* GroupName(AudioGroup g);
    static bool FindGroup(std::string_view name, AudioGroup& out);

    const AudioGroupParams& params(AudioGroup g) const { return params_[static_cast<int>(g)]; }

private:
    std::array<AudioGroupParams, kAudioGroupCount> params_;
    std::array<float, kAudioGroupCount> defaultVolumeDb_{};
};

// ---------------------------------------------------------------- system

class MixEngine;
class SdlAudioDevice;
class WavStreamWriter;
class AudioSource;

class AudioSystem final : public WorldSystem {
public:
    struct Settings {
        // Open the SDL audio device; when that fails the system mixes without one.
        bool useDevice = false;
        int deviceBufferFrames = 512;
        // Render samples without a device. Off for a run nobody hears (no
        // device, no file): voices still start, advance, loop and end frame
        // for frame as when mixed, so isPlaying and positions read the same,
        // and a clip needs only its length to play. A WAV output or a capture
        // buffer turns mixing on.
        bool mix = true;
    };
    AudioSystem();
    explicit AudioSystem(Settings settings);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The system of the current world, or null.
    static AudioSystem* Current();

    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }
    // Authored group volumes of a sound library (its "mixer" section).
    void ApplyMixerDefaults(const std::array<float, kAudioGroupCount>& volumeDb);

    // Writes the master mix (stereo, 16-bit, 44100 Hz) to `path` from now on.
    // An empty path closes the file. False (and an error line) when it cannot be opened.
    bool SetWavOutput(const std::string& path);
    bool wavOutputOpen() const;

    bool usingDevice() const { return device_ != nullptr; }
    // Samples are rendered (by the device, or for a file, a capture or Settings::mix).
    bool mixing() const { return device_ || wav_ || capture_ || mix_; }
    // A source may start `clip` now: its samples are in, or nothing is mixed.
    bool CanPlay(const AudioClip& clip) const { return clip.ready() || !mixing(); }
    // Frames mixed so far (by the device thread or by the frames).
    int64_t mixedFrames() const;
    double mixedSeconds() const { return static_cast<double>(mixedFrames()) / kAudioSampleRate; }
    int activeVoices() const;
    // Peak and mean square of the master output so far (for reports and tests).
    float outputPeak() const;
    double outputMeanSquare() const;

    // Headless only: mix `frames` more frames now (tools use it to flush a tail).
    void MixNow(int frames);
    // Headless only: every mixed frame (stereo interleaved) is also appended to
    // `sink`; null stops. For tests and tools (reserve the vector to keep the
    // frame allocation-free).
    void SetCaptureBuffer(std::vector<float>* sink) { capture_ = sink; }

    // A library loading in the background: the clips it finishes are filled in
    // at the start of a frame, and sources told to Play one start then. Null
    // detaches. The library must outlive the system or be detached first.
    void UseLibrary(SoundLibrary* library) { library_ = library; }

    void BeginFrame() override;
    void EndFrame() override;
    void ApplicationPause(bool paused) override;

    // ---- used by AudioSource ----
    static constexpr int kMaxChannels = 256;
    static constexpr int kMaxVoices = 128;
    struct ChannelParams {
        std::atomic<float> volume{1.0f};
        std::atomic<float> pitch{1.0f};
        std::atomic<uint8_t> flags{0};  // kChannelMute | kChannelPaused | kChannelLoop
        std::atomic<uint8_t> group{static_cast<uint8_t>(AudioGroup::Master)};
    };
    static constexpr uint8_t kChannelMute = 1, kChannelPaused = 2, kChannelLoop = 4;

    int AcquireChannel(AudioSource* owner);
    void ReleaseChannel(int channel);
    ChannelParams& channelParams(int channel);
    // Starts a voice on a channel; returns the voice id or -1 when none is free.
    int StartVoice(int channel, const AudioClip& clip, bool isMainClip, float volumeScale, double startFrame);
    void StopVoice(int voice);
    void StopChannel(int channel);
    void SeekVoice(int voice, double frame);
    bool VoiceActive(int voice) const;
    double VoicePosition(int voice) const;  // frames into its clip
    // A source's Play() waits for its clip's samples; it is started once they are in.
    void NoteSourceWaiting() { sourcesWaiting_ = true; }

private:
    void DrainEvents();
    void MixBlock(int frames);
    void WriteWav(const float* interleaved, int frames);

    struct VoiceSlot {
        std::shared_ptr<const std::vector<int16_t>> hold;  // keeps samples alive while the mixer reads them
        uint32_t serial = 0;
        int channel = -1;
        bool busy = false;
        bool isMain = false;
    };
    struct ChannelSlot {
        AudioSource* owner = nullptr;
        bool used = false;
    };

    AudioMixer mixer_;
    std::array<ChannelParams, kMaxChannels> channelParams_;  // before engine_, which is handed them
    std::unique_ptr<MixEngine> engine_;
    std::unique_ptr<SdlAudioDevice> device_;
    std::unique_ptr<WavStreamWriter> wav_;
    std::array<ChannelSlot, kMaxChannels> channels_;
    std::array<VoiceSlot, kMaxVoices> voices_;
    uint32_t nextSerial_ = 1;
    double realSeconds_ = 0.0;  // headless clock
    int64_t framesMixedHeadless_ = 0;
    std::vector<float> scratch_;  // headless mix buffer, sized once
    std::vector<float>* capture_ = nullptr;
    bool warnedVoices_ = false;
    bool warnedQueue_ = false;
    bool mix_ = true;
    SoundLibrary* library_ = nullptr;
    bool sourcesWaiting_ = false;  // some source waits for its clip's samples
};

// ---------------------------------------------------------------- sources

class AudioSource final : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClip* clip() const { return clip_; }
    void set_clip(const AudioClip* c);
    float volume() const { return volume_; }
    void set_volume(float v);
    float pitch() const { return pitch_; }
    void set_pitch(float p);
    bool loop() const { return loop_; }
    void set_loop(bool l);
    bool mute() const { return mute_; }
    void set_mute(bool m);
    bool playOnAwake() const { return playOnAwake_; }
    void set_playOnAwake(bool p) { playOnAwake_ = p; }
    AudioGroup output() const { return output_; }
    void set_output(AudioGroup g);

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // Seconds into the clip (scaled by pitch as it plays); settable to seek.
    float time() const;
    void set_time(float seconds);
    void PlayOneShot(const AudioClip* c, float volumeScale = 1.0f);

    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    AudioSystem* System();
    bool EnsureChannel();
    void PushParams();

    const AudioClip* clip_ = nullptr;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    AudioGroup output_ = AudioGroup::Master;

    AudioSystem* system_ = nullptr;
    int channel_ = -1;
    int mainVoice_ = -1;
    bool paused_ = false;
    float pendingSeek_ = 0.0f;  // time set while not playing
    bool waitingForClip_ = false;  // Play() on a clip still being made: starts when it is ready
};

// ---------------------------------------------------------------- sound library

// Every clip of a recipe file, by name, and the mixer volumes it authors.
class SoundLibrary {
public:
    SoundLibrary();
    ~SoundLibrary();  // a background load still running is stopped and waited for
    SoundLibrary(SoundLibrary&&) noexcept;
    SoundLibrary& operator=(SoundLibrary&&) noexcept;

    const AudioClip* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<AudioClip>>& clips() const { return clips_; }
    // Authored group volumes in dB, indexed by AudioGroup.
    const std::array<float, kAudioGroupCount>& mixerVolumesDb() const { return mixerVolumesDb_; }
    // Every problem found, each "file: /json/pointer: what was expected".
    const std::vector<std::string>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }

    // Loaded in the background: true until every clip has its samples.
    bool loading() const { return loader_ != nullptr; }
    // Fills the clips finished since the last call (main thread); returns how
    // many. Without workers it first makes sounds itself for up to
    // `budgetSeconds` (at least one sound a call).
    int InstallReady(double budgetSeconds = kMainThreadBudgetSeconds);
    static constexpr double kMainThreadBudgetSeconds = 0.004;
    // Waits for the background load to finish and fills every clip.
    void WaitUntilLoaded();
    // Seconds from the start of the load until every clip had its samples; -1 while loading.
    double readySeconds() const { return readySeconds_; }
    // Sounds the browser page's synthesis worker made (0 elsewhere), once every clip is filled.
    int soundsFromPageWorker() const { return fromPageWorker_; }

private:
    struct Loader;
    friend SoundLibrary ParseSoundLibrary(std::string_view, std::string_view, std::string_view, SoundLoading);
    friend SoundLibrary LoadSoundLibrary(const std::string&, SoundLoading);
    std::vector<std::unique_ptr<AudioClip>> clips_;
    std::unique_ptr<Loader> loader_;
    double readySeconds_ = -1.0;
    int fromPageWorker_ = 0;
    std::array<float, kAudioGroupCount> mixerVolumesDb_{};
    std::vector<std::string> errors_;
};

// Loads and synthesises every sound of a recipe file. Each error is logged
// (Log::Error) and kept in errors(); a broken recipe is skipped, the rest load.
// InBackground returns at once with every clip named and sized (errors are
// known then too); clips fill in as they are done (see InstallReady).
SoundLibrary LoadSoundLibrary(const std::string& path, SoundLoading loading = SoundLoading::Now);
// The same from text; `fileLabel` names the file in messages. With `only`
// set, just that sound is synthesised (the tool renders one at a time).
SoundLibrary ParseSoundLibrary(std::string_view jsonText, std::string_view fileLabel,
                               std::string_view only = {}, SoundLoading loading = SoundLoading::Now);
// The names of the sounds a recipe file defines, in file order (empty on error).
std::vector<std::string> ListSoundNames(std::string_view jsonText);

// ---------------------------------------------------------------- files and measures

// Writes interleaved PCM as a 16-bit WAV file. False on failure (with an error line).
bool WriteWavFile(const std::string& path, std::span<const float> interleaved, int channels);

struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int64_t frames = 0;
    std::vector<float> samples;  // interleaved, -1..1
};
// Reads a PCM WAV file written by WriteWavFile or the system's output. False when it is not one.
bool ReadWavFile(const std::string& path, WavInfo& out, std::string* error = nullptr);

struct AudioLevels {
    float seconds = 0;
    float peak = 0;         // largest absolute sample
    float rmsDb = -120;     // whole-clip RMS, dBFS
    float loudestDb = -120; // loudness: loudest 300 ms window RMS of the weighted signal, dB
                            // (high-pass 100 Hz, +4 dB above 1.6 kHz); the synthesiser matches it
    float centroidHz = 0;   // spectral centroid
};
AudioLevels MeasureLevels(std::span<const float> interleaved, int channels);
// Energy of the (channel-averaged) signal between loHz and hiHz, from a Hann-windowed FFT.
double BandEnergy(std::span<const float> interleaved, int channels, double loHz, double hiHz);
// How a loop's seam compares with its ordinary sample steps: the step from the last
// frame to the first divided by the 99th percentile of the other steps. About 1 or
// less for a seamless loop; a click shows as a large value.
float LoopSeamRatio(std::span<const float> interleaved, int channels);

}  // namespace sw

SW_REFLECT_ENUM(sw::AudioGroup, {"Master", (int)sw::AudioGroup::Master}, {"Music", (int)sw::AudioGroup::Music},
                {"Ambience", (int)sw::AudioGroup::Ambience}, {"SFX", (int)sw::AudioGroup::SFX});
