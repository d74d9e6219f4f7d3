// The audio system: headless mixing by real time, the WAV output, the same
// samples for the same inputs, no allocation while mixing, and the device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <thread>

#include "tests/audio/audio_test_util.h"
#include "tests/support/counting_new.h"
#include "tests/support/file_faults.h"

namespace sw::testing {
namespace {

class AudioSystemTest : public AudioWorld {};

TEST_F(AudioSystemTest, HeadlessMixOfAOneSecondClipWritesAOneSecondWav) {
    const std::string path = TempPath("one_second.wav");
    ASSERT_TRUE(audio->SetWavOutput(path));
    auto clip = SineClip("tone", 441.0f, 1.0f, 0.5f);
    Source("sfx")->PlayOneShot(clip.get());
    StepSeconds(1.0);
    ASSERT_TRUE(audio->SetWavOutput(""));  // closes the file

    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 44 bytes of header, then 44100 frames of two channels at two bytes each: 176444 bytes in
    // all.
    ASSERT_EQ(bytes.size(), 44u + 44100u * 4u);
    // WAV numbers are little-endian, so the lowest byte comes first whatever the machine's own
    // byte order.
    auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own eight leading bytes: 176444 - 8 = 36 + 176400.
    EXPECT_EQ(u32(4), 36u + 44100u * 4u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);       // PCM
    EXPECT_EQ(u16(22), 2u);       // stereo
    EXPECT_EQ(u32(24), 44100u);   // rate
    EXPECT_EQ(u32(28), 176400u);  // bytes per second
    EXPECT_EQ(u16(32), 4u);       // block
    EXPECT_EQ(u16(34), 16u);      // bits
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 44100u * 4u);

    WavInfo wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile(path, wav, &error)) << error;
    ASSERT_EQ(wav.frames, 44100);
    // The file holds the clip itself, sample for sample (16-bit precision), in both channels.
    float worst = 0;
    const std::vector<float> samples = clip->FloatSamples();
    for (int i = 0; i < 44100; ++i)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, std::abs(wav.samples[static_cast<size_t>(2 * i + c)] - samples[static_cast<size_t>(i)]));
    // Allows just under two 16-bit steps, enough for rounding once in the clip and again when the
    // mix is written.
    EXPECT_LT(worst, 2.0f / 32768.0f);
}

TEST(AudioClipPcm, SamplesPastFullScaleClampInsteadOfWrappingAndAPendingClipGetsItsPromisedLength) {
    // A 16-bit sample that wrapped would turn a loud peak into a full-scale click of the other sign.
    const AudioClip clip("loud", 1, std::vector<float>{1.7f, -3.0f, 0.5f, -0.25f, 0.0f});
    const std::vector<float> back = clip.FloatSamples();
    const std::vector<float> want{1.0f, -1.0f, 0.5f, -0.25f, 0.0f};
    ASSERT_EQ(back.size(), want.size());
    // The first two inputs, 1.7 and -3.0, must come back as 1 and -1; the others may differ by at
    // most one 16-bit step.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(back[i], want[i], 1.0f / AudioClip::kFullScale) << i;

    // Two channels and three frames are promised before any samples exist, so the final size is 6
    // whatever Fill delivers.
    AudioClip pending("later", 2, 3);
    EXPECT_FALSE(pending.ready());
    pending.Fill({100, -100});  // short: the rest is silence
    ASSERT_TRUE(pending.ready());
    EXPECT_EQ(pending.pcm().size(), 6u);
    EXPECT_EQ(pending.pcm()[1], -100);
    EXPECT_EQ(pending.pcm()[5], 0);
}

TEST_F(AudioSystemTest, TenHeadlessSecondsMixTenSecondsOfAudio) {
    SoundLibrary lib = LoadSoundLibrary(ContentPath("sounds.json"));
    ASSERT_TRUE(lib.ok());
    audio->ApplyMixerDefaults(lib.mixerVolumesDb());
    AudioSource* music = Source("music", AudioGroup::Music);
    music->set_clip(lib.Find("music_arena"));
    music->set_loop(true);
    music->set_volume(0.8f);
    music->Play();
    AudioSource* ambience = Source("ambience", AudioGroup::Ambience);
    ambience->set_clip(lib.Find("ambience_crowd"));
    ambience->set_loop(true);
    ambience->Play();
    AudioSource* sfx = Source("sfx");
    const char* shots[] = {"launch_gust", "impact_wood", "death_cry_1", "crowd_cheer_1", "impact_metal", "crowd_boo"};
    // Ten shots one second apart, over two loops on other mixer groups. The index wraps after six,
    // so the first four sounds play twice, and the pitch climbs from 0.9 to 1.26.
    for (int s = 0; s < 10; ++s) {
        sfx->set_pitch(0.9f + 0.04f * static_cast<float>(s));
        sfx->PlayOneShot(lib.Find(shots[s % 6]));
        StepSeconds(1.0);
    }
    // Ten seconds at 44100 frames; the capture holds two samples for each frame.
    EXPECT_EQ(audio->mixedFrames(), 441000);
    EXPECT_EQ(mix.size(), 2u * 441000u);
    const AudioLevels l = MeasureLevels(mix, 2);
    std::printf("10 s headless mix: rms %.1f dBFS, peak %.3f, loudness %.1f dB\n", l.rmsDb, l.peak, l.loudestDb);
    // The lower bound catches a mix that is nearly silent, the upper one a mix that gets too close
    // to full scale. The 1e-6 only absorbs float rounding.
    EXPECT_GT(l.rmsDb, -30.0f);
    EXPECT_LE(l.peak, 0.97f + 1e-6f);
}

TEST_F(AudioSystemTest, SameInputsGiveTheSameSamples) {
    SoundLibrary lib = ParseSoundLibrary(R"({"sounds": {"hit": {"duration": 0.4, "layers": [
        {"type": "noise", "color": "pink", "env": {"decay": 0.3, "sustain": 0}}]}}})", "det.json");
    ASSERT_TRUE(lib.ok());
    // Each run has its own world and audio system, so no mixer state carries over. The clip is
    // shared, so the comparison is about mixing and not about synthesis.
    auto run = [&] {
        World w;
        auto* sys = w.AddSystem<AudioSystem>();
        std::vector<float> out;
        sys->SetCaptureBuffer(&out);
        auto* src = w.CreateGameObject("sfx")->AddComponent<AudioSource>();
        for (int i = 0; i < 8; ++i) {
            src->set_pitch(0.8f + 0.05f * static_cast<float>(i));
            src->PlayOneShot(lib.Find("hit"), 0.7f);
            // Seven frames are about 0.12 s, shorter than the 0.4 s clip at any pitch used here,
            // so the shots overlap and the summing of voices is compared too.
            w.Step(7);
        }
        w.Step(30);
        return out;
    };
    const std::vector<float> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares exactly, without a tolerance: a different order of summing could already fail here.
    EXPECT_TRUE(a == b);
}

// A run nobody hears (no device, no file) mixes nothing and its clips have no
// samples, yet every voice starts, loops, pauses, fades out and ends on the
// same frame as in a mixed run, so what the game reads of its sources is the same.
TEST_F(AudioSystemTest, ARunThatMixesNothingKeepsEveryVoiceOnTheSameCourse) {
    const char* text = R"({"sounds": {
        "loop": {"duration": 0.7, "loop": true, "crossfade": 0.05, "layers": [{"type": "osc", "freq": 220}]},
        "hit": {"duration": 0.3, "layers": [{"type": "noise", "env": {"decay": 0.2, "sustain": 0}}]}}})";
    struct Frame {
        bool musicPlaying, sfxPlaying;
        float musicTime;
        int voices;
        bool operator==(const Frame&) const = default;
    };
    auto run = [&](bool mix, SoundLoading loading) {
        SoundLibrary lib = ParseSoundLibrary(text, "quiet.json", {}, loading);
        World w;
        AudioSystem::Settings settings;
        settings.mix = mix;
        auto* sys = w.AddSystem<AudioSystem>(settings);
        EXPECT_EQ(sys->mixing(), mix);
        auto* music = w.CreateGameObject("music")->AddComponent<AudioSource>();
        auto* sfx = w.CreateGameObject("sfx")->AddComponent<AudioSource>();
        music->set_clip(lib.Find("loop"));
        music->set_loop(true);
        sfx->set_clip(lib.Find("hit"));
        std::vector<Frame> frames;
        for (int i = 0; i < 200; ++i) {
            if (i == 0) music->Play();
            if (i % 25 == 3) sfx->Play();
            if (i % 9 == 0) sfx->PlayOneShot(lib.Find("hit"), 0.5f);
            if (i == 40) music->set_pitch(1.7f);
            if (i == 70) music->Pause();
            if (i == 80) music->UnPause();
            if (i == 110) sfx->Stop();
            if (i == 150) music->Stop();
            w.Step(1);
            frames.push_back({music->isPlaying(), sfx->isPlaying(), music->time(), sys->activeVoices()});
        }
        EXPECT_EQ(sys->mixedFrames(), 200 * 735);
        return frames;
    };
    const std::vector<Frame> mixed = run(true, SoundLoading::Now);
    const std::vector<Frame> quiet = run(false, SoundLoading::LengthsOnly);
    ASSERT_EQ(mixed.size(), quiet.size());
    for (size_t i = 0; i < mixed.size(); ++i) EXPECT_TRUE(mixed[i] == quiet[i]) << "frame " << i;
    EXPECT_GT(mixed[60].voices, 1);
}

TEST_F(AudioSystemTest, MixingAllocatesNothing) {
    auto tone = SineClip("tone", 330.0f, 3.0f, 0.3f);
    AudioSource* music = Source("music", AudioGroup::Music);
    music->set_clip(tone.get());
    music->set_loop(true);
    music->Play();
    AudioSource* sfx = Source("sfx");
    // The capture vector grows with each step and would be counted as an allocation.
    audio->SetCaptureBuffer(nullptr);
    Step(2);  // first frames may size things once
    g_allocations = 0;
    g_counting = true;
    // Exercises what a game changes while sound is running: pitch, new voices, a Stop halfway, and
    // a filter cutoff that falls from 22000 to 4300.
    for (int i = 0; i < 60; ++i) {
        sfx->set_pitch(0.8f + 0.01f * static_cast<float>(i));
        sfx->PlayOneShot(tone.get(), 0.2f);
        audio->mixer().SetFloat("MusicCutoff", 22000.0f - 300.0f * static_cast<float>(i));
        if (i == 30) sfx->Stop();
        Step(1);
    }
    // Counting ends before the checks, since the test framework may allocate too.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // Shows that the zero did not come from an idle mixer. The 29 shots after the Stop at i = 30
    // last over 2 s each, even at the highest pitch, and less than half a second has passed since
    // then.
    EXPECT_GT(audio->activeVoices(), 10);
}

TEST_F(AudioSystemTest, WavOutputThatCannotBeOpenedIsReported) {
    EXPECT_FALSE(audio->SetWavOutput("/nonexistent-dir/x/mix.wav"));
    EXPECT_FALSE(audio->wavOutputOpen());
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("/nonexistent-dir/x/mix.wav"), std::string::npos);
    Step(3);  // mixing goes on without a file
    // One step is 1/60 s, which is 44100 / 60 = 735 frames.
    EXPECT_EQ(audio->mixedFrames(), 3 * 735);
}

TEST_F(AudioSystemTest, AMixTheDiskCannotHoldLeavesTheOldFileWithOneWarning) {
    const std::string path = TempPath("full_disk.wav");
    std::ofstream(path, std::ios::binary) << "an earlier recording";
    {
        FullDisk disk(20000);  // a tenth of a second of the mix
        ASSERT_TRUE(audio->SetWavOutput(path));
        StepSeconds(0.5);
        audio->SetWavOutput("");
    }
    std::ifstream f(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "an earlier recording");
    ASSERT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(log.Texts(LogLevel::Warning)[0], "Audio: the mix is not recorded (" + path +
                                                   ": cannot be written: No space left on device); " + path +
                                                   " stays as it was");
    EXPECT_EQ(audio->mixedFrames(), 30 * 735);  // the mix itself went on
}

TEST(AudioDevice, DeviceThreadMixesAndFeedsTheWavOutput) {
    // SDL's dummy driver runs a real audio thread without sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    World world;
    auto* audio = world.AddSystem<AudioSystem>(AudioSystem::Settings{.useDevice = true, .deviceBufferFrames = 512});
    // Without a device there is no audio thread to test, so the test is skipped instead of
    // failing.
    if (!audio->usingDevice()) GTEST_SKIP() << "no SDL audio driver here";
    const std::string path = TempPath("device.wav");
    ASSERT_TRUE(audio->SetWavOutput(path));
    auto tone = SineClip("tone", 441.0f, 2.0f, 0.5f);
    auto* src = world.CreateGameObject("sfx")->AddComponent<AudioSource>();
    src->set_clip(tone.get());
    src->set_loop(true);
    src->Play();
    // The device thread mixes in real time. The deadline keeps a stalled thread from hanging the
    // test, and the assertion after the loop then reports it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio->mixedFrames() < kAudioSampleRate / 2 && std::chrono::steady_clock::now() < deadline) {
        world.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(audio->mixedFrames(), kAudioSampleRate / 2);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_GT(src->time(), 0.0f);
    ASSERT_TRUE(audio->SetWavOutput(""));
    WavInfo wav;
    ASSERT_TRUE(ReadWavFile(path, wav));
    // Asks for less than the half second mixed, because the file was opened when the device was
    // already running and lacks the frames from before.
    ASSERT_GT(wav.frames, kAudioSampleRate / 4);
    std::vector<float> left(wav.samples.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = wav.samples[2 * i];
    // The tone has an amplitude of 0.5, so a peak above 0.45 means it reached the file at nearly
    // full level.
    EXPECT_GT(MeasureLevels(left, 1).peak, 0.45f);
}

}  // namespace
}  // namespace sw::testing
