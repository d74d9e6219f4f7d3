// The mixer: exposed parameters by name, group volumes in dB, the groups'
// low-pass filters and the master limiter, measured on the mix itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/audio/audio_test_util.h"

namespace sw::testing {
namespace {

// Sets mixer parameters by name and checks them by reading them back or by measuring rendered
// sound. The signal tests share one path: a clip owned by the test goes to a source, the mixer is
// set, the world is stepped to render audio, and a window of the captured mix is measured. The mix
// grows with each step, so window times count from the start of the test or from the last clear.
class MixerTest : public AudioWorld {};

TEST_F(MixerTest, ExposedParametersByName) {
    AudioMixer& m = audio->mixer();
    float v = 0;
    // This loop asks only whether the names are accepted, so one value serves for dB and Hz alike.
    // The values stay set, which is why the checks below write or clear a parameter before reading
    // it.
    for (const char* name : {"MasterVolume", "MusicVolume", "AmbienceVolume", "SFXVolume", "MasterCutoff",
                             "MusicCutoff", "AmbienceCutoff", "SFXCutoff"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m.SetFloat(name, 1234.0f));
        EXPECT_TRUE(m.GetFloat(name, v));
    }
    EXPECT_TRUE(m.SetFloat("MusicCutoff", 2000.0f));
    EXPECT_TRUE(m.GetFloat("MusicCutoff", v));
    EXPECT_FLOAT_EQ(v, 2000.0f);
    EXPECT_FLOAT_EQ(m.Cutoff(AudioGroup::Music), 2000.0f);
    EXPECT_TRUE(m.SetFloat("AmbienceCutoff", 1e9f));
    EXPECT_FLOAT_EQ(m.Cutoff(AudioGroup::Ambience), kCutoffOpenHz) << "clamped to open";
    EXPECT_TRUE(m.SetFloat("SFXVolume", -500.0f));
    EXPECT_FLOAT_EQ(m.VolumeDb(AudioGroup::SFX), -80.0f);
    EXPECT_TRUE(m.ClearFloat("MusicCutoff"));
    EXPECT_FLOAT_EQ(m.Cutoff(AudioGroup::Music), kCutoffOpenHz);

    // A refused read must leave its output alone: v goes in as 7 and must still be 7 after the
    // loop. Names match exactly, so a lower-case first letter is enough to fail.
    v = 7.0f;
    for (const char* bad : {"musicCutoff", "Cutoff", "MusicPitch", "", "VoiceVolume"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m.SetFloat(bad, 1.0f));
        EXPECT_FALSE(m.GetFloat(bad, v));
    }
    EXPECT_FLOAT_EQ(v, 7.0f);
}

TEST_F(MixerTest, GroupVolumesInDecibelsScaleTheirSourcesAndChainIntoMaster) {
    auto tone = SineClip("tone", 500.0f, 2.0f, 0.4f);
    AudioSource* music = Source("music", AudioGroup::Music);
    music->set_clip(tone.get());
    audio->mixer().SetFloat("MusicVolume", -6.0206f);  // half amplitude
    audio->mixer().SetFloat("MasterVolume", -6.0206f);
    music->Play();
    StepSeconds(0.5);
    // The two gains multiply: 0.4 * 0.5 * 0.5 = 0.1. The window starts at 0.1 s to keep the onset
    // out of the measurement.
    EXPECT_NEAR(ToneAmplitude(mix, 500, 0.1, 0.3), 0.1, 0.002);
    audio->mixer().SetFloat("MasterVolume", -80.0f);
    StepSeconds(0.3);
    // The second step appended 0.5 to 0.8 s, so this window lies wholly after the change. At -80
    // dB about 0.4 * 0.5 * 0.0001 = 0.00002 is left.
    EXPECT_LT(ToneAmplitude(mix, 500, 0.6, 0.15), 1e-4);
}

// Share of the energy above 4 kHz that is left in the Music group's output
// when white noise plays through it at `cutoffHz`, against an open filter.
double EnergyAbove4k(std::vector<float>& mix, AudioSystem* audio, AudioSource* src, float cutoffHz) {
    mix.clear();
    audio->mixer().SetFloat("MusicCutoff", cutoffHz);
    src->Play();
    World::Current()->StepSeconds(1.2);
    src->Stop();
    World::Current()->StepSeconds(0.1);
    // Skip the first 0.1 s (the cutoff glides there).
    const std::vector<float> left = Channel(mix, 0, 0.1, 1.1);
    return BandEnergy(left, 1, 4000.0, 22050.0);
}

TEST_F(MixerTest, LowPassCutoffMuffles) {
    auto noise = NoiseClip("noise", 2.0f, 0.5f);
    AudioSource* src = Source("music", AudioGroup::Music);
    src->set_clip(noise.get());
    const double open = EnergyAbove4k(mix, audio, src, 22000.0f);
    const double at4000 = EnergyAbove4k(mix, audio, src, 4000.0f);
    const double at2000 = EnergyAbove4k(mix, audio, src, 2000.0f);
    std::printf("energy above 4 kHz vs open: cutoff 4000 Hz %.4f (%.1f dB), 2000 Hz %.6f (%.1f dB)\n", at4000 / open,
                10 * std::log10(at4000 / open), at2000 / open, 10 * std::log10(at2000 / open));
    EXPECT_LT(at2000 / open, 0.001) << "2000 Hz leaves under -30 dB above 4 kHz";
    EXPECT_LT(at4000 / open, 0.2);
    EXPECT_GT(at4000 / open, 10 * at2000 / open);

    // Below the cutoff the music is untouched: a 500 Hz tone keeps its level at 2000 Hz.
    auto tone = SineClip("tone", 500.0f, 1.0f, 0.4f);
    // The cutoff is still 2000 Hz from the last EnergyAbove4k call, and this check depends on
    // that.
    src->set_clip(tone.get());
    mix.clear();
    src->Play();
    StepSeconds(0.5);
    EXPECT_NEAR(ToneAmplitude(mix, 500, 0.1, 0.3), 0.4, 0.01);
}

TEST_F(MixerTest, CutoffChangeDoesNotClick) {
    auto tone = SineClip("tone", 300.0f, 2.0f, 0.5f);
    AudioSource* src = Source("music", AudioGroup::Music);
    src->set_clip(tone.get());
    src->Play();
    StepSeconds(0.3);
    audio->mixer().SetFloat("MusicCutoff", 2000.0f);  // open -> filtered at once
    StepSeconds(0.3);
    audio->mixer().SetFloat("MusicCutoff", 22000.0f);
    StepSeconds(0.3);
    const std::vector<float> x = Channel(mix, 0, 0.05, 0.85);
    float maxStep = 0;
    for (size_t i = 1; i < x.size(); ++i) maxStep = std::max(maxStep, std::abs(x[i] - x[i - 1]));
    // A sine is steepest at its zero crossing, where neighbouring samples differ by about
    // amplitude * 2 * pi * frequency / rate. A click would show as a larger step.
    const float sineStep = 0.5f * 2.0f * std::numbers::pi_v<float> * 300.0f / kAudioSampleRate;
    EXPECT_LT(maxStep, sineStep * 1.3f);
}

TEST_F(MixerTest, StackedSoundsAreLimitedBelowFullScale) {
    auto tone = SineClip("tone", 200.0f, 1.0f, 0.9f);
    AudioSource* src = Source("sfx");
    // Six copies started together would peak near 6 * 0.9 = 5.4 without the limiter.
    for (int i = 0; i < 6; ++i) src->PlayOneShot(tone.get(), 1.0f);
    StepSeconds(0.5);
    const float peak = *std::max_element(mix.begin(), mix.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(std::abs(peak), 0.97f + 1e-6f);
    EXPECT_GT(std::abs(peak), 0.9f);
    EXPECT_LE(audio->outputPeak(), 0.97f + 1e-6f);
}

}  // namespace
}  // namespace sw::testing
