/*
 * Covers the switch to a cheaper render pipeline, the impact effects with their sound, the turning
 * sky and the authored content behind them. The quality tests feed fixed frame times and watch the
 * smoothed rate and the timer until the global render settings change. The effect tests spawn
 * copies of small templates and follow them by name among the world's root objects until their
 * particle time is over. The last test loads the real content files instead and checks that their
 * references resolve. Render settings and the sound library are global, so they are put back after
 * use.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/render/render.h"
#include "game/ui/audio_manager.h"
#include "game/ui/dialogs.h"
#include "game/ui/effects.h"
#include "tests/ui/game_fixture.h"

namespace game {
namespace {

class QualityTest : public testing::UiGameWorld {
protected:
    QualityTest() {
        // The settings outlive a test's world, so they are reset both here and in the destructor;
        // otherwise one test's switch would show up in the next.
        sw::RenderSettings = sw::RenderSettingsState{};
        quality = Create("Quality")->AddComponent<QualityManager>();
    }
    ~QualityTest() override { sw::RenderSettings = sw::RenderSettingsState{}; }
    bool Switched() const { return sw::RenderSettings.renderPipeline() == sw::RenderPipelineAsset::Performant(); }
    // Frames at `fps` until the smoothed rate is below the threshold; returns how many.
    int SinkBelowThreshold(double fps) {
        world().headlessDelta = 1.0 / fps;
        int n = 0;
        // The average is skipped while it is still zero, since no rate has been measured then. The
        // cap of 10000 frames turns a rate that does not sink into a failed test instead of a
        // hang.
        while (!(quality->averageFPS > 0 && quality->averageFPS < quality->fpsThreshold) && n < 10000) {
            Step();
            ++n;
        }
        return n;
    }
    QualityManager* quality;
};

TEST_F(QualityTest, SwitchesOnceAfterMoreThanFourSecondsBelowTwentyFive) {
    world().headlessDelta = 1.0 / 60.0;
    Step(300);
    EXPECT_NEAR(quality->averageFPS, 60.0f, 0.1f);
    // One slow frame alone changes little.
    world().headlessDelta = 0.25;
    // A single frame of 0.25 s is 4 fps, but smoothing keeps the average above the threshold, so
    // the timer does not start.
    Step();
    EXPECT_GT(quality->averageFPS, 25.0f);
    EXPECT_FLOAT_EQ(quality->timer, 0.0f);

    SinkBelowThreshold(20.0);
    EXPECT_GT(quality->timer, 0.0f);
    log.Clear();
    Step(78);  // 3.95 s of bad frames counted so far
    EXPECT_FALSE(Switched());
    EXPECT_TRUE(quality->isEnabled);
    // The frame that sank below the threshold counts too: 1 + 78 frames of 0.05 s are 3.95 s, and
    // two more make 4.05 s. Two steps avoid a check at exactly 4 s, where rounding would decide.
    Step(2);
    EXPECT_TRUE(Switched());
    EXPECT_FALSE(quality->isEnabled);
    EXPECT_EQ(log.Texts(sw::LogLevel::Warning), std::vector<std::string>{"Changing pipeline asset toPerformant"});

    // Switched for good: nothing more happens, whatever the frame rate does.
    sw::RenderSettings.set_renderPipeline(sw::RenderPipelineAsset::Full());
    // The pipeline was set back by hand, and 200 frames at 20 fps are 10 s, well over the limit.
    // No second switch follows because isEnabled is already false.
    Step(200);
    EXPECT_FALSE(Switched());
    EXPECT_EQ(log.Texts(sw::LogLevel::Warning).size(), 1u);
}

TEST_F(QualityTest, ARecoveredFrameRateResetsTheCount) {
    SinkBelowThreshold(20.0);
    Step(60);  // 3 s bad
    // 61 frames of 0.05 s; the tolerance allows for about one frame more or less.
    EXPECT_NEAR(quality->timer, 3.05f, 0.06f);
    world().headlessDelta = 1.0 / 120.0;
    while (quality->averageFPS < quality->fpsThreshold) Step();
    EXPECT_FLOAT_EQ(quality->timer, 0.0f);
    SinkBelowThreshold(20.0);
    Step(70);  // 3.5 s: would have switched without the reset
    EXPECT_FALSE(Switched());
    // Counted from the reset, 1 + 70 + 12 frames of 0.05 s make 4.15 s, just over the limit.
    Step(12);
    EXPECT_TRUE(Switched());
}

TEST_F(QualityTest, SlowMotionMeasuresRealFramesButCountsGameTime) {
    sw::Time.timeScale = 0.2f;
    SinkBelowThreshold(20.0);  // real frames at 20 fps read as 20 fps
    // One real frame of 0.05 s at a scale of 0.2 adds 0.01 s to the timer.
    EXPECT_NEAR(quality->timer, 0.01f, 0.011f);
    Step(60 * 5);  // 15 s real, 3 s of game time
    EXPECT_FALSE(Switched());
    Step(120);  // 4.2 s of game time
    EXPECT_TRUE(Switched());
}

class VfxTest : public testing::UiGameWorld {
protected:
    VfxTest() {
        audio = world().AddSystem<sw::AudioSystem>();
        sw::GameObject* go = Create("VFX");
        vfx = go->AddComponent<VFXManager>();
        for (int i = 0; i < 5; ++i) {
            sw::GameObject* t = world().CreateTemplate("effect" + std::to_string(i));
            // The particle system sits on a child, so the manager has to look below the root to
            // find the duration. Durations run from 0.5 s to 1.5 s in steps of 0.25 s, which lets
            // a test tell the effects apart by when they vanish.
            sw::GameObject* child = world().CreateTemplate("burst", t->transform());
            auto* ps = child->AddComponent<sw::ParticleSystem>();
            ps->duration = 0.5f + 0.25f * static_cast<float>(i);
            ps->looping = false;
            vfx->_effectTemplates.emplace_back(t);
        }
    }
    // Objects already marked for destruction can still be among the roots, so they are left out of
    // the result.
    std::vector<sw::GameObject*> Live(const std::string& name) {
        std::vector<sw::GameObject*> out;
        for (sw::GameObject* r : world().roots())
            if (r->name() == name && !r->isBeingDestroyed()) out.push_back(r);
        return out;
    }
    sw::AudioSystem* audio;
    VFXManager* vfx;
};

TEST_F(VfxTest, EachRequestGetsItsOwnEffectRemovedAtItsParticleDuration) {
    vfx->SpawnEffectAt({1, 2, 3}, ImpactType::Ground);
    vfx->SpawnEffectAt({4, 5, 6}, ImpactType::Ground);
    vfx->SpawnEffectAt({0, 0, 0}, ImpactType::Flesh);
    std::vector<sw::GameObject*> ground = Live("effect0");
    ASSERT_EQ(ground.size(), 2u);
    EXPECT_EQ(ground[0]->transform()->position(), sw::Vector3(1, 2, 3));
    EXPECT_EQ(ground[1]->transform()->position(), sw::Vector3(4, 5, 6));
    EXPECT_EQ(ground[0]->transform()->rotation(), sw::Quaternion::identity());
    EXPECT_EQ(Live("effect4").size(), 1u);
    EXPECT_EQ(vfx->_currentEffectTemplate.Get(), vfx->_effectTemplates[4].Get());

    // Checks fall at 0.45, 0.55 and 1.55 s, on both sides of the 0.5 s run and just after the 1.5
    // s one.
    StepReal(0.45);
    EXPECT_EQ(Live("effect0").size(), 2u);
    StepReal(0.1);
    EXPECT_TRUE(Live("effect0").empty());  // 0.5 s
    EXPECT_EQ(Live("effect4").size(), 1u);  // 1.5 s
    StepReal(1.0);
    EXPECT_TRUE(Live("effect4").empty());
}

TEST_F(VfxTest, TheTypeChoosesTheTemplateAndUnknownTypesKeepTheLastChoice) {
    vfx->SpawnEffectAt({}, ImpactType::Stone);
    EXPECT_EQ(Live("effect1").size(), 1u);
    vfx->SpawnEffectAt({}, ImpactType::Metal);
    EXPECT_EQ(Live("effect2").size(), 1u);
    // No template belongs to 7, so the metal choice is used again. Time has not advanced, so the
    // earlier metal effect is still alive and the count becomes two.
    vfx->SpawnEffectAt({}, static_cast<ImpactType>(7));
    EXPECT_EQ(Live("effect2").size(), 2u);
}

TEST_F(VfxTest, EveryEffectPlaysTheImpactSoundOnTheEffectsPlayer) {
    sw::GameObject* am = Create("Audio");
    am->SetActive(false);
    auto* manager = am->AddComponent<AudioManager>();
    auto* sfx = Create("SFX", am->transform())->AddComponent<sw::AudioSource>();
    manager->_sfxSource = sfx;
    am->SetActive(true);
    // The clip is found by name through the installed library.
    sw::SoundLibrary one = sw::ParseSoundLibrary(
        R"({"sounds": {"impact": {"duration": 0.5, "layers": [{"type": "noise", "color": "white"}]}}})", "t.json");
    // Asserted before the library is installed: a fatal failure returns at once and would
    // otherwise leave the static pointer on a dead local. The message is evaluated only on
    // failure, so front() is not called on an empty list.
    ASSERT_TRUE(one.ok()) << one.errors().front();
    AudioManager::UseLibrary(&one);
    vfx->_audioClip = "impact";
    vfx->SpawnEffectAt({}, ImpactType::Wood);
    // Both calls share one source, so the values of the first must be read before the second
    // overwrites them.
    const float v1 = sfx->volume(), p1 = sfx->pitch();
    vfx->SpawnEffectAt({}, ImpactType::Wood);
    Step();
    EXPECT_EQ(audio->activeVoices(), 2);
    EXPECT_GE(p1, 0.8f);
    EXPECT_LE(p1, 1.2f);
    EXPECT_FLOAT_EQ(v1, 1.0f);  // 1.1..1.3, clamped by the player to its full volume
    AudioManager::UseLibrary(nullptr);
}

TEST_F(VfxTest, ALaterManagerRemovesItself) {
    sw::GameObject* second = Create("VFX2");
    second->AddComponent<VFXManager>();
    sw::Ref<sw::GameObject> ref(second);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(VFXManager::Instance(), vfx);
    // The interface link must still lead to the first manager as well; the later one may neither
    // take it over nor clear it on its way out.
    EXPECT_EQ(Link<IImpactEffects>::Get(), vfx);
}

TEST_F(VfxTest, SkyTurnsAboutItsOwnUpAxisInGameTime) {
    sw::GameObject* sky = Create("Sky");
    sky->AddComponent<SkyboxAnimator>()->_rotateSpeed = 6.0f;
    sw::Time.timeScale = 0.5f;
    StepReal(2.0);
    // 2 s of real time at half speed is 1 s of game time, which at 6 degrees a second gives 6
    // degrees.
    EXPECT_NEAR(sky->transform()->localEulerAngles().y, 6.0f, 1e-3f);
}

// The authored presentation services and effects load and work together.
class PresentationContentTest : public testing::UiGameWorld {};

TEST_F(PresentationContentTest, AuthoredTemplatesLoadAndEveryEffectHasAParticleRun) {
    sw::RegisterRenderComponents();
    sw::ComponentTypes::Register<sw::AudioSource>("AudioSource");
    world().AddSystem<sw::AudioSystem>();
    const char* dir = std::getenv("SW_CONTENT_DIR");
    // Without the environment variable the path is relative to the working directory, so the test
    // must be started where "content" can be found.
    const std::string root = dir ? dir : "content";
    sw::ContentDb content(world());
    for (const char* id : {"vfx/impact_ground", "vfx/impact_stone", "vfx/impact_metal", "vfx/impact_wood",
                           "vfx/impact_flesh", "ui/presentation", "ui/dialog_layer"}) {
        std::ifstream in(root + "/" + id + ".json");
        ASSERT_TRUE(in) << id;
        std::stringstream ss;
        ss << in.rdbuf();
        content.AddFile(std::string(id) + ".json", ss.str());
    }
    // Build runs once, after all seven files are in, so references between them can be resolved
    // whatever order they were added in.
    content.Build();
    EXPECT_TRUE(content.report().errors().empty()) << content.report().errors().front().Text();

    sw::GameObject* services = world().Instantiate(content.FindTemplate("ui/presentation"));
    ASSERT_NE(services, nullptr);
    auto* vfxManager = services->GetComponent<VFXManager>();
    ASSERT_EQ(vfxManager->_effectTemplates.size(), 5u);
    for (const auto& t : vfxManager->_effectTemplates) {
        ASSERT_TRUE(t);
        const auto* ps = t->GetComponentInChildren<sw::ParticleSystem>(true);
        ASSERT_NE(ps, nullptr) << t->name();
        // The manager removes an effect at its particle duration: a looping one would be cut off
        // in mid-run and one of zero length would vanish at once.
        EXPECT_FALSE(ps->looping);
        EXPECT_GT(ps->duration, 0.0f);
    }
    AudioManager* audioManager = services->GetComponent<AudioManager>();
    EXPECT_EQ(AudioManager::Instance(), audioManager);
    EXPECT_EQ(audioManager->_sfxSource->output(), sw::AudioGroup::SFX);

    sw::GameObject* layer = world().Instantiate(content.FindTemplate("ui/dialog_layer"));
    auto* manager = layer->GetComponent<DialogManager>();
    EXPECT_EQ(DialogManager::Instance(), manager);
    // The authored layer has to start with input off, as the dialog fixture does by hand, or it
    // would take touches with no dialog open.
    EXPECT_FALSE(manager->_raycaster->enabled());
    EXPECT_EQ(manager->_shade->gameObject()->name(), "Shade");
}

}  // namespace
}  // namespace game
