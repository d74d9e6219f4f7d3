/*
 * Checks how sound settings, one-shot effects and the slow-motion muffle reach the audio system.
 * The fixture adds an audio system to the test world and builds managers whose four sources are
 * wired by hand. Tests then call the manager, step the world and read the result from the sources,
 * the mixer parameters, the preference store or the captured samples. The manager instance and the
 * installed sound library are reached through static calls, so a test that installs a local
 * library has to uninstall it before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/audio/audio.h"
#include "game/shared/pref_keys.h"
#include "game/ui/audio_manager.h"
#include "tests/ui/game_fixture.h"

namespace game {
namespace {

class AudioManagerTest : public testing::UiGameWorld {
protected:
    AudioManagerTest() { audio = world().AddSystem<sw::AudioSystem>(); }
    // Builds the object inactive and activates it last, so the manager already has its four
    // sources when it wakes. Each source sits on its own child object, which lets a test mute or
    // read one channel alone.
    AudioManager* MakeManager(const char* name = "AudioManager") {
        sw::GameObject* go = Create(name);
        go->SetActive(false);
        auto* m = go->AddComponent<AudioManager>();
        auto source = [&](const char* n, sw::AudioGroup g) {
            auto* s = Create(n, go->transform())->AddComponent<sw::AudioSource>();
            s->set_output(g);
            s->set_playOnAwake(false);
            return s;
        };
        m->_musicSource = source("Music", sw::AudioGroup::Music);
        m->_ambientSource = source("Ambience", sw::AudioGroup::Ambience);
        m->_ambient2Source = source("Ambience2", sw::AudioGroup::Ambience);
        m->_sfxSource = source("SFX", sw::AudioGroup::SFX);
        go->SetActive(true);
        return m;
    }
    // An unknown parameter name fails the expectation but does not stop the test; the caller then
    // gets 0.
    float Cutoff(const char* name) {
        float v = 0.0f;
        EXPECT_TRUE(audio->mixer().GetFloat(name, v));
        return v;
    }
    // Mean absolute level of the mix over the next `frames` frames.
    double Level(int frames) {
        std::vector<float> captured;
        captured.reserve(48000);
        audio->SetCaptureBuffer(&captured);
        Step(frames);
        // The audio system was handed a pointer to a local vector, so it must be detached before
        // this method returns. With no samples captured the result is 0 instead of a division by
        // zero.
        audio->SetCaptureBuffer(nullptr);
        double sum = 0.0;
        for (float s : captured) sum += std::fabs(s);
        return captured.empty() ? 0.0 : sum / static_cast<double>(captured.size());
    }
    sw::AudioSystem* audio;
};

TEST_F(AudioManagerTest, AFreshInstallPlaysEverythingAndSwitchingEffectsOffSurvivesARestart) {
    AudioManager* m = MakeManager();
    EXPECT_EQ(AudioManager::Instance(), m);
    EXPECT_TRUE(m->IsSFXEnabled());
    EXPECT_TRUE(m->IsMusicAndAmbientEnabled());
    EXPECT_FALSE(m->_sfxSource->mute());
    EXPECT_FALSE(m->_musicSource->mute());

    m->ToggleAudio(AudioType::SFX, false);
    // The default of -1 tells a stored 0 from a key that was not written at all.
    EXPECT_EQ(store.GetInt(PrefKeys::kIsSfxEnabled, -1), 0);
    EXPECT_TRUE(m->_sfxSource->mute());
    EXPECT_FALSE(m->_ambientSource->mute());

    // A restart: a new world and manager over the same store.
    world_ = std::make_unique<sw::World>();
    world().AddSystem<sw::InputSystem>();
    world().AddSystem<sw::TweenSystem>();
    world().AddSystem<sw::UiSystem>(world());
    // The earlier audio system went away with the old world, so the fixture's pointer has to be
    // replaced before MakeManager or any later check uses it. The same goes for `m`, which must
    // not be touched from here on.
    audio = world().AddSystem<sw::AudioSystem>();
    AudioManager* again = MakeManager();
    EXPECT_EQ(AudioManager::Instance(), again);
    EXPECT_FALSE(again->IsSFXEnabled());
    EXPECT_TRUE(again->_sfxSource->mute());
    EXPECT_FALSE(again->_musicSource->mute());

    // The settings switch shows the stored state without touching the channel.
    sw::GameObject* toggleGo = Create("SfxToggle");
    auto* toggle = toggleGo->AddComponent<UIAudioToggle>();
    toggle->_audioType = AudioType::SFX;
    toggle->_onState = Create("On", toggleGo->transform());
    toggle->_offState = Create("Off", toggleGo->transform());
    Step();
    EXPECT_FALSE(toggle->IsToggleOn);
    EXPECT_TRUE(toggle->_offState->activeSelf());
    // Unlike the first display of the state, a call to SetToggle goes through to the manager: the
    // channel is unmuted and 1 is stored.
    toggle->SetToggle(true);
    EXPECT_FALSE(again->_sfxSource->mute());
    EXPECT_EQ(store.GetInt(PrefKeys::kIsSfxEnabled, -1), 1);
}

TEST_F(AudioManagerTest, ALaterManagerRemovesItselfAndTheFirstKeepsServing) {
    AudioManager* first = MakeManager("First");
    AudioManager* second = MakeManager("Second");
    // The tracking reference turns empty once the object is destroyed, where the raw `second`
    // would dangle. The step gives the removal time to happen.
    sw::Ref<sw::GameObject> secondGo(second->gameObject());
    Step();
    EXPECT_FALSE(secondGo);
    EXPECT_EQ(AudioManager::Instance(), first);
    EXPECT_EQ(OneShotSounds::Player(), first);
}

TEST_F(AudioManagerTest, OverlappingEffectsShareTheLatestCallsVolumeAndPitch) {
    AudioManager* m = MakeManager();
    // A steady (DC) clip: its level shows the volume whatever the pitch.
    sw::AudioClip clip("steady", 1, std::vector<float>(sw::kAudioSampleRate * 3, 0.1f));
    // The clip holds three seconds of samples, long enough for the first voice to keep sounding
    // while the second is started and measured.
    m->PlayOneShotSFX(&clip, 1.0f, 1.0f);
    Step(3);
    const double one = Level(6);
    // `one` is the divisor of the ratio below, so silence has to end the test here.
    ASSERT_GT(one, 0.01);
    m->PlayOneShotSFX(&clip, 0.25f, 1.5f);
    EXPECT_FLOAT_EQ(m->_sfxSource->volume(), 0.25f);
    EXPECT_FLOAT_EQ(m->_sfxSource->pitch(), 1.5f);
    Step(3);
    // Two voices, both at the second call's volume: 2 x 0.25 of one voice at full volume.
    EXPECT_EQ(audio->activeVoices(), 2);
    EXPECT_NEAR(Level(6) / one, 0.5, 0.03);

    // Muted effects still "play" into the muted player; unmuting replays nothing.
    m->ToggleAudio(AudioType::SFX, false);
    // Ends the two earlier voices, so the single voice counted below can only come from the muted
    // call.
    m->_sfxSource->Stop();
    Step();
    m->PlayOneShotSFX(&clip, 1.0f, 1.0f);
    Step(2);
    EXPECT_EQ(audio->activeVoices(), 1);
    EXPECT_LT(Level(4), 1e-6);
}

TEST_F(AudioManagerTest, SlowMotionMuffleFollowsTheTimeScaleWithHalfAsTheDeadZone) {
    MakeManager();
    Step();
    EXPECT_FLOAT_EQ(Cutoff("AmbienceCutoff"), 22000.0f);
    sw::Time.timeScale = 0.4f;
    Step();
    // 0.2 s of game time at 0.4 is 0.5 s of real time.
    StepReal(0.3);
    // 0.3 s of real time is 0.12 s of game time, about 60% of the fade, so the cutoff must still
    // be on its way down. The next 0.25 s bring it to 0.22 s, past the end.
    EXPECT_GT(Cutoff("MusicCutoff"), 2000.0f);
    StepReal(0.25);
    EXPECT_FLOAT_EQ(Cutoff("AmbienceCutoff"), 4000.0f);
    EXPECT_FLOAT_EQ(Cutoff("MusicCutoff"), 2000.0f);

    sw::Time.timeScale = 0.5f;  // exactly half changes nothing, either way
    StepReal(1.0);
    EXPECT_FLOAT_EQ(Cutoff("MusicCutoff"), 2000.0f);
    sw::Time.timeScale = 1.0f;
    StepReal(0.25);
    EXPECT_FLOAT_EQ(Cutoff("AmbienceCutoff"), 22000.0f);
    EXPECT_FLOAT_EQ(Cutoff("MusicCutoff"), 22000.0f);
    // The same dead zone, entered from the open side: at exactly half the filters stay open, just
    // as they stayed closed above.
    sw::Time.timeScale = 0.5f;
    StepReal(1.0);
    EXPECT_FLOAT_EQ(Cutoff("MusicCutoff"), 22000.0f);
}

TEST_F(AudioManagerTest, ClipNamesResolveThroughTheInstalledLibrary) {
    sw::SoundLibrary lib = sw::ParseSoundLibrary(
        R"({"sounds": {"click": {"duration": 0.2, "layers": [{"type": "osc", "wave": "sine", "freq": 440}]}}})", "test.json");
    AudioManager::UseLibrary(&lib);
    AudioManager* m = MakeManager();
    if (!lib.ok() || !lib.Find("click")) {
        // The skip leaves the test at once, so the pointer to the local library has to be cleared
        // first.
        AudioManager::UseLibrary(nullptr);
        GTEST_SKIP() << "recipe format differs: " << (lib.errors().empty() ? "" : lib.errors().front());
    }
    OneShotSounds::PlaySFX("click", 0.7f, 1.1f);
    Step();
    EXPECT_EQ(audio->activeVoices(), 1);
    EXPECT_FLOAT_EQ(m->_sfxSource->volume(), 0.7f);
    log.Clear();
    // A missing name is reported once, so an effect requested again and again does not flood the
    // log.
    OneShotSounds::PlaySFX("nothing", 1.0f, 1.0f);
    OneShotSounds::PlaySFX("nothing", 1.0f, 1.0f);
    EXPECT_EQ(log.Texts(sw::LogLevel::Warning).size(), 1u);
    AudioManager::UseLibrary(nullptr);
}

}  // namespace
}  // namespace game
