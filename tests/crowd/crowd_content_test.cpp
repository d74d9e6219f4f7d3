// The spectator and mood-meter templates load cleanly and come alive: faces
// generated, the main spectator found by the meter, a hit knocks a spectator
// down through its ragdoll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/loader.h"
#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/physics/physics.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/crowd/character_audio_behaviour.h"
#include "game/crowd/crowd_jostler.h"
#include "game/crowd/crowd_types.h"
#include "game/crowd/customer_character.h"
#include "game/crowd/customer_mood.h"
#include "game/flow/game_controller.h"
#include "game/targets/material_palette.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/targets_types.h"
#include "tests/support/test_world.h"

namespace {

namespace fs = std::filesystem;

// An unset or empty variable falls back to a relative path, which works only when the tests run
// from the directory that holds "content".
std::string ContentDir() {
    if (const char* dir = std::getenv("SW_CONTENT_DIR"); dir && *dir) return dir;
    return "content";
}

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string,
// not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loaded on first use and kept until the process ends, so later tests skip the load and the
// pointer handed to the game code stays valid between them.
const sw::AnimationLibrary& Animations() {
    static const sw::AnimationLibrary lib = sw::LoadAnimationLibrary(ContentDir() + "/anim");
    return lib;
}
const game::MaterialPalette& Palette() {
    static const game::MaterialPalette palette = game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
    return palette;
}

// Builds a world with the real crowd content: component types, physics settings, animations and
// palette first, then the templates. The destructor tears this down in the reverse direction,
// objects before content.
class CrowdContent : public sw::testing::TestWorld {
protected:
    CrowdContent() {
        // Types are registered before Build, so the components named in the templates are known
        // when it runs.
        sw::RegisterPhysicsComponents();
        sw::RegisterRenderComponents();
        sw::RegisterAnimationComponents();
        sw::RegisterUiComponents();
        sw::ComponentTypes::Of<sw::AudioSource>();
        game::RegisterTargetTypes();
        game::RegisterCrowdTypes();
        // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a constructor.
        // A failed load is reported and the set-up goes on.
        EXPECT_TRUE(sw::LoadPhysicsSettings(ContentDir() + "/physics.json"));
        EXPECT_TRUE(Animations().ok());
        game::UseAnimationLibraryForContent(&Animations());
        Palette().Install();
        world().AddSystem<sw::PhysicsSystem>();
        world().AddSystem<sw::TweenSystem>();
        world().AddSystem<sw::AnimationSystem>();
        content = std::make_unique<sw::ContentDb>(world());
        const fs::path dir = fs::path(ContentDir()) / "crowd";
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory iteration has no defined order; sorting makes the load order, and with it any
        // error, the same on every machine.
        std::sort(files.begin(), files.end());
        // Files are added under their path relative to the content directory with forward slashes,
        // such as "crowd/name.json", on every platform.
        for (const fs::path& f : files) content->AddFile(fs::relative(f, ContentDir()).generic_string(), ReadFile(f));
        content->Build();
        // Any content error fails each test that uses this fixture, with the error's own text.
        for (const auto& e : content->report().errors()) ADD_FAILURE() << "content: " << e.Text();
        // The game state is static and outlives the world, so it is put back in the destructor to
        // keep tests independent of each other.
        saved = game::GameController::CurrentState;
        game::GameController::CurrentState = game::GameState::Flying;
    }
    ~CrowdContent() override {
        game::GameController::CurrentState = saved;
        // Works on a copy of the list, since destroying a root changes the world's own set of
        // roots.
        const std::vector<sw::GameObject*> roots = world().roots();
        for (sw::GameObject* r : roots) world().DestroyImmediate(r);
        // Released after the objects, so no instance is alive when its templates go.
        content.reset();
    }
    // An unknown id is reported but does not end the test; the caller gets null and must check it
    // before use.
    sw::GameObject* Spawn(const std::string& id) {
        const sw::GameObject* t = content->FindTemplate(id);
        EXPECT_NE(t, nullptr) << id;
        return t ? world().Instantiate(t) : nullptr;
    }

    std::unique_ptr<sw::ContentDb> content;
    game::GameState saved;
};

TEST_F(CrowdContent, TheMainSpectatorFollowsTheMeterAndSmashesItsTableAtZero) {
    sw::GameObject* canvas = Create("Canvas");
    canvas->AddComponent<sw::Canvas>();
    sw::GameObject* meterGo = Spawn("crowd/mood_meter");
    ASSERT_NE(meterGo, nullptr);
    // Passing false keeps the authored local placement under the canvas.
    meterGo->transform()->SetParent(canvas->transform(), false);
    sw::GameObject* mainGo = Spawn("crowd/spectator_main");
    sw::GameObject* rows = Spawn("crowd/crowd_rows");
    ASSERT_TRUE(mainGo && rows);
    // The first step lets the spawned components start, before the meter and the main spectator
    // are looked up.
    Step();
    auto* meter = game::CustomerMood::Instance();
    ASSERT_NE(meter, nullptr);
    auto* main = mainGo->GetComponent<game::CustomerCharacter>();
    EXPECT_EQ(game::CustomerCharacter::Main.Get(), main);
    ASSERT_NE(main->Face(), nullptr);
    EXPECT_NE(main->Face()->ShownTexture(), nullptr);
    EXPECT_EQ(rows->GetComponent<game::CrowdJostler>()->Count(), 3);

    // A full meter of 100 that falls by 5 a second is empty after 20 s; the rest leaves time for
    // the reaction.
    StepSeconds(20.5);
    EXPECT_EQ(meter->CurrentStars, 0);
    EXPECT_TRUE(main->IsSmashingTable());
    // The spectators in the rows are ordinary ones: an empty meter must not make them smash their
    // tables.
    for (sw::GameObject* go : {rows})
        for (auto* c : go->GetComponentsInChildren<game::CustomerCharacter>()) EXPECT_FALSE(c->IsSmashingTable());
}

TEST_F(CrowdContent, AHitSpectatorIsKnockedDownAndGetsUpAgain) {
    sw::GameObject* fanGo = Spawn("crowd/spectator");
    ASSERT_NE(fanGo, nullptr);
    Step();
    auto* fan = fanGo->GetComponent<game::CustomerCharacter>();
    auto* ragdoll = fanGo->GetComponent<game::RagdollController>();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_EQ(ragdoll->RagdollParts().size(), 3u);
    // The hitting object is optional; null stands for a hit without one.
    fan->OnHit(nullptr);
    EXPECT_EQ(ragdoll->RagdollState(), game::RagdollState::Ragdolled);
    EXPECT_EQ(fan->GetCurrentMood(), game::Mood::furious);
    EXPECT_EQ(fanGo->GetComponent<game::CharacterAudioBehaviour>()->Grunts(), 1);
    // Long enough for the two furious seconds to pass. The check below accepts any state other
    // than Ragdolled, so the spectator may still be on its way up.
    StepSeconds(3.0);
    EXPECT_NE(ragdoll->RagdollState(), game::RagdollState::Ragdolled);
    EXPECT_EQ(fan->GetCurrentMood(), game::Mood::normal);
}

// Spectators are built on the humanoid skeleton, so every clip of their
// controller finds its bones: seated at the table, thighs forward and shins
// down, hips at seat height.
TEST_F(CrowdContent, SpectatorsSitOnEveryBoneOfTheirClips) {
    sw::GameObject* fanGo = Spawn("crowd/spectator");
    ASSERT_NE(fanGo, nullptr);
    StepSeconds(0.5);
    // gtest evaluates the streamed text only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(log.Texts(sw::LogLevel::Warning).empty()) << log.Texts(sw::LogLevel::Warning).front();
    sw::Transform* root = fanGo->transform();
    sw::Transform* hips = root->Find("Hips");
    // Paths run from the spectator's root and name every bone on the way; a renamed bone makes the
    // lookup fail here.
    sw::Transform* thigh = root->Find("Hips/UpperLeg.L");
    sw::Transform* shin = root->Find("Hips/UpperLeg.L/LowerLeg.L");
    ASSERT_TRUE(hips && thigh && shin);
    EXPECT_NEAR(hips->localPosition().y, 0.5f, 1e-3f);
    // The thigh points forward (+z) and the shin hangs down again.
    const sw::Vector3 knee = shin->position() - thigh->position();
    // The vector runs from the hip joint to the knee: at least 0.35 forward and less than 0.1 up
    // or down, so the thigh is close to level.
    EXPECT_GT(knee.z, 0.35f);
    EXPECT_LT(std::fabs(knee.y), 0.1f);
    // The shin has no child to measure, so its far end is taken as a point 0.44 down its local y
    // axis. A drop of more than 0.35 allows a lean of about 37 degrees at unit scale.
    const sw::Vector3 foot = shin->TransformPoint(sw::Vector3(0, -0.44f, 0)) - shin->position();
    EXPECT_LT(foot.y, -0.35f);
}

}  // namespace
