// Audio sources: the one-shot rule, play/stop/pause/time, loops through the
// mixer, and lifetimes (a source or a clip going away while sounding).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/audio/audio_test_util.h"

namespace sw::testing {
namespace {

class AudioSourceTest : public AudioWorld {};

// Largest step between neighbouring samples of one channel over [t0, t1).
float MaxStep(const std::vector<float>& stereo, double t0, double t1) {
    const std::vector<float> x = Channel(stereo, 0, t0, t1);
    float m = 0;
    for (size_t i = 1; i < x.size(); ++i) m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

TEST_F(AudioSourceTest, OverlappingOneShotsShareTheLatestVolumeAndPitch) {
    auto a = SineClip("a", 441.0f, 2.0f, 0.5f);
    auto b = SineClip("b", 3000.0f, 2.0f, 0.5f);
    AudioSource* src = Source("sfx");
    src->PlayOneShot(a.get());
    Step(30);  // 0.5 s of the first shot at volume 1, pitch 1
    src->set_volume(0.25f);
    src->set_pitch(2.0f);
    src->PlayOneShot(b.get());
    Step(15);

    EXPECT_NEAR(ToneAmplitude(mix, 441, 0.2, 0.25), 0.5, 0.01);
    // After the second call the first shot's tail sounds an octave up at a quarter of the level...
    EXPECT_NEAR(ToneAmplitude(mix, 882, 0.55, 0.15), 0.125, 0.006);
    EXPECT_LT(ToneAmplitude(mix, 441, 0.55, 0.15), 0.005);
    // ...exactly like the second shot itself.
    EXPECT_NEAR(ToneAmplitude(mix, 6000, 0.55, 0.15), 0.125, 0.006);
    EXPECT_LT(ToneAmplitude(mix, 3000, 0.55, 0.15), 0.005);
}

TEST_F(AudioSourceTest, SourceVolumeIsClampedButOneShotScaleIsNot) {
    auto clip = SineClip("tone", 441.0f, 1.0f, 0.3f);
    AudioSource* src = Source("sfx");
    src->set_volume(1.25f);  // the impact effects ask for 1.1..1.3
    EXPECT_FLOAT_EQ(src->volume(), 1.0f);
    src->set_pitch(-1.0f);
    EXPECT_FLOAT_EQ(src->pitch(), 0.0f);
    src->set_pitch(1.0f);
    src->PlayOneShot(clip.get(), 2.0f);
    StepSeconds(0.3);
    EXPECT_NEAR(ToneAmplitude(mix, 441, 0.05, 0.2), 0.6, 0.01);
}

TEST_F(AudioSourceTest, PlayStopPauseAndTimeFollowTheClip) {
    auto clip = SineClip("tone", 440.0f, 1.0f, 0.5f);
    AudioSource* src = Source("player");
    src->set_clip(clip.get());
    EXPECT_FALSE(src->isPlaying());

    src->Play();
    EXPECT_TRUE(src->isPlaying());
    StepSeconds(0.5);
    EXPECT_NEAR(src->time(), 0.5f, 0.002f);

    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    StepSeconds(0.25);
    EXPECT_NEAR(src->time(), 0.5f, 0.002f) << "a paused clip holds its place";
    EXPECT_LT(ToneAmplitude(mix, 440, 0.52, 0.2), 0.002) << "and is silent";

    src->UnPause();
    src->set_pitch(2.0f);  // the rest (0.5 s of clip) now takes 0.25 s
    StepSeconds(0.2);
    EXPECT_TRUE(src->isPlaying());
    StepSeconds(0.1);
    EXPECT_FALSE(src->isPlaying()) << "a clip that is not looping ends by itself";

    src->set_pitch(1.0f);
    src->set_time(0.75f);  // seeking while stopped starts the next Play there
    src->Play();
    StepSeconds(0.1);
    EXPECT_NEAR(src->time(), 0.85f, 0.002f);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->time(), 0.0f);
}

TEST_F(AudioSourceTest, MutedSourceKeepsPlayingSilently) {
    auto clip = SineClip("tone", 440.0f, 1.0f, 0.4f);
    AudioSource* src = Source("player");
    src->set_clip(clip.get());
    src->set_mute(true);
    src->Play();
    src->PlayOneShot(clip.get());
    StepSeconds(0.5);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.5f, 0.002f);
    EXPECT_EQ(*std::max_element(mix.begin(), mix.end()), 0.0f);
    src->set_mute(false);  // unmuting does not restart anything: the clip goes on from where it is
    StepSeconds(0.25);
    EXPECT_NEAR(ToneAmplitude(mix, 440, 0.55, 0.15), 0.8, 0.02) << "clip and one-shot, both at 0.4";
}

// While the library is still being made a source told to Play waits and
// starts on the frame its clip fills in; a one-shot of such a clip is not heard.
TEST_F(AudioSourceTest, PlayOnAClipStillBeingMadeStartsWhenItIsFilledIn) {
    const char* recipe = R"({"sounds": {"tone": {"duration": 2.0, "loop": true, "crossfade": 0, "normalize": false,
        "layers": [{"type": "osc", "wave": "sine", "freq": 440, "gain": 0.5}]}}})";
    SoundLibrary lib = ParseSoundLibrary(recipe, "bg.json", {}, SoundLoading::InBackground);
    const AudioClip* tone = lib.Find("tone");
    ASSERT_NE(tone, nullptr);
    AudioSource* music = Source("music");
    music->set_clip(tone);
    music->set_loop(true);
    music->Play();
    Source("sfx")->PlayOneShot(tone);
    EXPECT_TRUE(music->isPlaying());  // asked to play: it is, as far as the game can tell
    StepSeconds(0.5);
    EXPECT_EQ(*std::max_element(mix.begin(), mix.end()), 0.0f);
    EXPECT_EQ(audio->activeVoices(), 0);

    audio->UseLibrary(&lib);  // as the game does: the system fills clips in as they are done
    for (int i = 0; i < 5000 && lib.loading(); ++i) {
        Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(lib.loading());
    mix.clear();
    StepSeconds(0.5);
    EXPECT_EQ(audio->activeVoices(), 1);  // the music, not the lost one-shot
    EXPECT_NEAR(ToneAmplitude(mix, 440, 0.1, 0.3), 0.5, 0.02);
    audio->UseLibrary(nullptr);
}

TEST_F(AudioSourceTest, LoopedClipHasNoStepAtTheSeam) {
    // A loop that holds a non-whole number of periods: seamless only because
    // the synthesiser crossfades its overrun onto the start.
    const char* recipe = R"({"sounds": {
        "smooth": {"duration": 0.3003, "loop": true, "crossfade": 0.05, "normalize": false,
                   "layers": [{"type": "osc", "wave": "sine", "freq": 440, "gain": 0.5}]},
        "raw":    {"duration": 0.3003, "loop": true, "crossfade": 0, "normalize": false,
                   "layers": [{"type": "osc", "wave": "sine", "freq": 440, "gain": 0.5}]}}})";
    SoundLibrary lib = ParseSoundLibrary(recipe, "loops.json");
    ASSERT_TRUE(lib.ok());
    const float sineStep = 0.5f * 2.0f * std::numbers::pi_v<float> * 440.0f / kAudioSampleRate;

    struct Case {
        const char* clip;
        float pitch;
        bool seamless;
    };
    for (const Case& c : {Case{"smooth", 1.0f, true}, Case{"smooth", 1.37f, true}, Case{"raw", 1.0f, false}}) {
        SCOPED_TRACE(std::string(c.clip) + " at pitch " + std::to_string(c.pitch));
        mix.clear();
        AudioSource* src = Source(c.clip);
        src->set_clip(lib.Find(c.clip));
        src->set_loop(true);
        src->set_pitch(c.pitch);
        src->Play();
        StepSeconds(1.0);
        EXPECT_TRUE(src->isPlaying());
        const float step = MaxStep(mix, 0.01, 0.99);  // three seams or more
        // The equal-power blend of two phases of one tone may swell it a little, never jump.
        if (c.seamless) EXPECT_LT(step, sineStep * c.pitch * 1.5f);
        else EXPECT_GT(step, sineStep * 3.0f) << "the check must see an unblended seam";
        DestroyImmediate(src->gameObject());
    }
}

TEST_F(AudioSourceTest, DisablingOrDestroyingASourceSilencesEverythingItPlays) {
    auto clip = SineClip("tone", 440.0f, 2.0f, 0.4f);
    AudioSource* src = Source("player");
    src->set_clip(clip.get());
    src->set_loop(true);
    src->Play();
    src->PlayOneShot(clip.get());
    StepSeconds(0.2);
    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    StepSeconds(0.2);
    EXPECT_LT(ToneAmplitude(mix, 440, 0.25, 0.12), 0.001);

    // Enabling again plays the clip when playOnAwake is set (it is by default).
    src->gameObject()->SetActive(true);
    EXPECT_TRUE(src->isPlaying());
    src->PlayOneShot(clip.get());
    StepSeconds(0.2);
    world().Destroy(src->gameObject());
    StepSeconds(0.2);
    EXPECT_NEAR(ToneAmplitude(mix, 440, 0.42, 0.15), 0.8, 0.02);
    EXPECT_LT(ToneAmplitude(mix, 440, 0.63, 0.15), 0.001);
    EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(AudioSourceTest, ClipFreedWhileSoundingKeepsItsSamplesUntilTheVoiceEnds) {
    auto clip = SineClip("tone", 440.0f, 1.0f, 0.5f);
    AudioSource* src = Source("player");
    src->PlayOneShot(clip.get());
    StepSeconds(0.1);
    clip.reset();  // the library went away mid-sound
    StepSeconds(0.3);
    EXPECT_NEAR(ToneAmplitude(mix, 440, 0.2, 0.15), 0.5, 0.01);
}

TEST_F(AudioSourceTest, NullOneShotIsReportedAndIgnored) {
    AudioSource* src = Source("player");
    src->PlayOneShot(nullptr);
    EXPECT_TRUE(log.Contains("PlayOneShot was called with a null AudioClip."));
    src->Play();  // no clip: nothing happens
    EXPECT_FALSE(src->isPlaying());
}

TEST(AudioSourceWithoutSystem, PlaysNothingAndDoesNotCrash) {
    World world;
    auto clip = SineClip("tone", 440.0f, 0.2f, 0.5f);
    auto* src = world.CreateGameObject("player")->AddComponent<AudioSource>();
    src->set_clip(clip.get());
    src->Play();
    src->PlayOneShot(clip.get());
    world.Step(5);
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace sw::testing
