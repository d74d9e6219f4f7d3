// The shipped scene and stages as a player meets them: what the content has to
// carry for the game's parts to work (bounds, presentation services, props
// that stay whole, still dead walkers, a crowd that feels a weapon).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/shared/player_prefs.h"
#include "game/targets/character_motion.h"
#include "game/targets/fail_markers.h"
#include "game/targets/hazards.h"
#include "game/targets/hit_reactions.h"
#include "game/targets/sticky_props.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"
#include "game/ui/audio_manager.h"
#include "game/ui/effects.h"
#include "tests/play/real_game.h"

namespace play {
namespace {

// The vertical span an element covers on screen, in pixels (bottom, top).
std::pair<float, float> ScreenSpan(const sw::GameObject* go) {
    sw::Vector2 c[4];
    go->GetComponent<sw::RectTransform>()->GetScreenCorners(c);
    return {std::min(c[0].y, c[1].y), std::max(c[0].y, c[1].y)};
}
bool Overlap(std::pair<float, float> a, std::pair<float, float> b) { return a.first < b.second && b.first < a.second; }

class ShippedGame : public RealGame {
protected:
    // A returning player: the steering tutorial is behind them.
    void BootReturningPlayer() {
        game::PlayerPrefs::SetInt("tutorial", 1);
        Boot();
    }
    // Whether the game-space point lies inside the play area's box.
    bool InsidePlayArea(const sw::Vector3& p) const {
        const sw::GameObject* area = Level() ? Level()->PlayArea() : nullptr;
        const sw::BoxCollider* box = area ? area->GetComponent<sw::BoxCollider>() : nullptr;
        if (!box) return false;
        const sw::Vector3 local = area->transform()->InverseTransformPoint(p) - box->center();
        const sw::Vector3 half = box->size() * 0.5f;
        return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
    }
    // A drag that turns the flying weapon from its heading to face `target`
    // (90 degrees of turn per view width or height of travel).
    void SteerAt(const sw::Vector3& target) {
        game::FlyingObject* w = Weapon();
        ASSERT_NE(w, nullptr);
        const sw::Vector3 d = target - w->transform()->position();
        const float wantYaw = std::atan2(d.x, d.z) * sw::Mathf::Rad2Deg;
        const float wantPitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * sw::Mathf::Rad2Deg;
        const sw::Vector3 have = w->RotationLast();
        const float dx = sw::Mathf::DeltaAngle(have.y, wantYaw) / 90.0f;
        const float dy = -sw::Mathf::DeltaAngle(have.x, wantPitch) / 90.0f;
        const sw::Vector2 from{0.5f - dx / 2.0f, 0.4f - dy / 2.0f};
        Drag(from, {from.x + dx, from.y + dy}, 2.0 / 60.0);
    }
};

TEST_F(ShippedGame, TheSceneCarriesThePresentationServicesOnce) {
    Boot();
    EXPECT_NE(game::VFXManager::Instance(), nullptr);
    EXPECT_NE(game::AudioManager::Instance(), nullptr);
    int audio = 0, quality = 0, skies = 0;
    for (sw::GameObject* root : world().roots()) {
        audio += static_cast<int>(root->GetComponentsInChildren<game::AudioManager>(true).size());
        quality += static_cast<int>(root->GetComponentsInChildren<game::QualityManager>(true).size());
        for (sw::Sky* sky : root->GetComponentsInChildren<sw::Sky>(true))
            skies += sky->GetComponent<game::SkyboxAnimator>() ? 1 : 0;
    }
    EXPECT_EQ(audio, 1);
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(skies, 1) << "one sky that turns";
}

// Frames held at 20 per second (below the watcher's 25): once the smoothed rate
// has sunk below 25 (about 2.7 s) and stayed there for more than 4 s, the
// renderer switches to the performant settings, once.
TEST_F(ShippedGame, ASlowFrameRateSwitchesToThePerformantQuality) {
    Boot();
    ASSERT_EQ(sw::RenderSettings.renderPipeline(), sw::RenderPipelineAsset::Full());
    for (int i = 0; i < 100; ++i) world().Frame(0.05);  // 5 s
    EXPECT_EQ(sw::RenderSettings.renderPipeline(), sw::RenderPipelineAsset::Full()) << "not yet";
    for (int i = 0; i < 100; ++i) world().Frame(0.05);
    EXPECT_EQ(sw::RenderSettings.renderPipeline(), sw::RenderPipelineAsset::Performant());
    EXPECT_EQ(log.Count("Changing pipeline asset toPerformant"), 1);
    sw::RenderSettings.set_renderPipeline(sw::RenderPipelineAsset::Full());
}

// The loading cover hides the game starting below it from the first frame on.
TEST_F(ShippedGame, TheLoadingCoverIsWholeFromTheFirstFrame) {
    Boot(false);
    Step(1);
    const sw::GameObject* cover = world().Find("Dialogs/LoadingCover");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->activeInHierarchy());
    EXPECT_FLOAT_EQ(cover->transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(cover->transform()->localScale().y, 1.0f);
}

// Steered left and up, over the side wall: the throw ends as a miss as the
// weapon leaves the play area, not on an invisible wall seconds later.
TEST_F(ShippedGame, AWeaponSteeredOverTheWallEndsAsAMissOnLeavingThePlayArea) {
    BootReturningPlayer();
    PlayLevel("training_1");
    const int attempts = Match()->Attempts();
    Launch();
    game::FlyingObject* weapon = Weapon();
    ASSERT_NE(weapon, nullptr);
    sw::Ref<game::FlyingObject> flight(weapon);
    sw::Ref<sw::GameObject> ref(weapon->gameObject());
    Step(3);
    SteerAt(weapon->transform()->position() + sw::Vector3(-12.0f, 4.0f, 8.0f));

    double leftAt = -1.0, missAt = -1.0;
    bool stillFlying = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            if (!ref) return true;
            if (leftAt < 0.0 && !InsidePlayArea(ref->transform()->position())) leftAt = sw::Time.unscaledTime;
            if (missAt < 0.0 && log.Contains("Went out of bounds")) {
                missAt = sw::Time.unscaledTime;
                stillFlying = flight && flight->Isflying();
            }
            return missAt >= 0.0 && leftAt >= 0.0;
        },
        5.0));
    ASSERT_TRUE(ref);
    EXPECT_LE(missAt - leftAt, 0.1) << "left the play area at " << leftAt << " s, the miss came at " << missAt << " s";
    EXPECT_LT(ref->transform()->position().x, -10.0f) << "it went over the side wall";
    EXPECT_GT(ref->transform()->position().y, 3.0f) << "it went over the side wall";
    EXPECT_EQ(Match()->Attempts(), attempts - 1);
    EXPECT_FALSE(stillFlying);
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(sw::Time.timeScale, 1.0f);
}

// The first levels' drag hint fades while the finger steers and comes back
// when it lifts.
TEST_F(ShippedGame, TheDragHintFadesWhileSteering) {
    BootReturningPlayer();
    PlayLevel("training_1");
    Launch();
    const sw::GameObject* hint = world().Find("UI/DragHint");
    ASSERT_NE(hint, nullptr);
    const sw::Graphic* text = hint->GetComponent<sw::Graphic>();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(hint->activeInHierarchy());
    EXPECT_GT(text->color.a, 0.9f);
    input->SetPointerViewport(true, {0.5f, 0.4f});
    StepSeconds(0.3);
    EXPECT_LT(text->color.a, 0.05f) << "faded while the finger is down";
    input->SetPointerViewport(false, {0.5f, 0.4f});
    StepSeconds(1.0);  // game time: the slow motion eases off first
    EXPECT_GT(text->color.a, 0.9f);
}

// A level lost (or left for the menu) takes its target arrows with it.
TEST_F(ShippedGame, NoTargetArrowHoversOverTheMenu) {
    BootReturningPlayer();
    PlayLevel("training_2");
    auto arrows = [&] {
        int n = 0;
        const auto* controller = world().Find("Indicators")->GetComponent<game::TargetIndicatorController>();
        for (const auto& i : controller->Indicators())
            n += i && i->gameObject()->activeInHierarchy() ? 1 : 0;
        return n;
    };
    ASSERT_GT(arrows(), 0) << "the living targets are marked";
    for (int attempt = 0; attempt < 3 && State() != game::GameState::Results; ++attempt) {
        ASSERT_TRUE(StepUntilState(game::GameState::Prepare));
        Launch();
        Step(3);
        SteerAt(Weapon()->transform()->position() + sw::Vector3(0.0f, -3.0f, 3.0f));  // into the ground
        ASSERT_TRUE(StepUntil([&] { return State() != game::GameState::Flying; }, 5.0));
        StepSeconds(2.5);
    }
    ASSERT_EQ(State(), game::GameState::Results) << "three misses lose the level";
    Match()->BackToMenu();
    Step(2);
    EXPECT_EQ(arrows(), 0);
}

// The first iron level's fields each act on their own weapon: the starting
// axe thrown through the axe field is pulled by it.
TEST_F(ShippedGame, TheAxeFieldActsOnTheStartingAxe) {
    BootReturningPlayer();
    PlayLevel("iron_1");
    Launch();
    game::FlyingObject* axe = Weapon();
    ASSERT_NE(axe, nullptr);
    sw::Ref<sw::GameObject> ref(axe->gameObject());
    const sw::GameObject* field = nullptr;
    for (const auto* f : Level()->gameObject()->GetComponentsInChildren<game::ForceField>())
        if (f->TargetType() == game::ThrownObjectType::Axe) field = f->gameObject();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !ref || ref->transform()->position().z > field->transform()->position().z; }, 3.0));
    const game::ForceField* acting = game::ForceField::CurrentForceField();
    ASSERT_NE(acting, nullptr);
    EXPECT_EQ(acting->gameObject(), field) << "the acting field is " << acting->gameObject()->name();
}

// Vases, crates and sticky spears stay as placed until something hits them:
// nothing settling on them breaks them, a spear does not topple, and the camera
// looking away does not clean them up.
// Holds the main camera facing away from the arena while on, after everything
// else has placed it this frame.
class LookAway final : public sw::WorldSystem {
public:
    bool on = false;
    void AfterUpdate(float, float) override {
        if (sw::Camera* cam = sw::Camera::main(); cam && on)
            cam->transform()->set_rotation(sw::Quaternion::Euler(0.0f, 180.0f, 0.0f));
    }
};

TEST_F(ShippedGame, EveryUntouchedPropIsStillThereTwentySecondsIntoItsLevel) {
    Boot();
    LookAway* lookAway = world().AddSystem<LookAway>();
    bool first = true;
    for (const char* id : {"sand_1", "sand_2", "sand_4", "sand_5", "iron_4", "emperor_2", "emperor_3", "emperor_4",
                           "emperor_5", "boss_sand", "boss_iron", "boss_emperor"}) {
        SCOPED_TRACE(id);
        if (!first) {
            // Back to the menu the way a player does between levels.
            Match()->ChangeState(game::GameState::Menu);
            Step(2);
        }
        first = false;
        const double start = sw::Time.time;
        PlayLevel(id);
        std::vector<sw::Ref<sw::GameObject>> vases, crates, spears;
        std::vector<size_t> pieces;
        std::vector<sw::Vector3> spearsAt;
        for (auto* tip : Level()->gameObject()->GetComponentsInChildren<game::StickyObjectFaked>(true)) {
            sw::Transform* root = tip->transform()->parent()->parent();  // the spear, two levels up
            spears.emplace_back(root->gameObject());
            spearsAt.push_back(root->position());
        }
        for (auto* c : Level()->gameObject()->GetComponentsInChildren<game::MakeIntoShardsOnHit>(true)) {
            vases.emplace_back(c->gameObject());
            pieces.push_back(c->gameObject()->GetComponentsInChildren<game::Shard>(true).size());
        }
        for (auto* c : Level()->gameObject()->GetComponentsInChildren<game::ReplaceObjectOnHit>(true))
            crates.emplace_back(c->gameObject());
        ASSERT_FALSE(vases.empty() && crates.empty());

        // The camera turns away from the stage for a while.
        auto* director = sw::Camera::main()->GetComponent<game::CameraHandler>();
        director->set_enabled(false);
        lookAway->on = true;
        StepSeconds(8.0);
        lookAway->on = false;
        director->set_enabled(true);
        StepSeconds(20.0 - (sw::Time.time - start));

        for (size_t i = 0; i < vases.size(); ++i) {
            const sw::Ref<sw::GameObject>& v = vases[i];
            ASSERT_TRUE(v) << "a vase vanished";
            EXPECT_EQ(v->GetComponentsInChildren<game::Shard>(true).size(), pieces[i]) << v->name() << " lost pieces";
            EXPECT_TRUE(v->GetComponentsInChildren<sw::Rigidbody>(true).empty()) << v->name() << " broke";
        }
        for (const auto& c : crates) EXPECT_TRUE(c) << "a crate broke without a hit";
        for (size_t i = 0; i < spears.size(); ++i) {
            ASSERT_TRUE(spears[i]);
            EXPECT_LT(sw::Vec3::Distance(spears[i]->transform()->position(), spearsAt[i]), 0.05f)
                << spears[i]->name() << " moved untouched";
        }
    }
}

TEST_F(ShippedGame, AWalkerKilledMidWalkLiesStill) {
    Boot();
    PlayLevel("sand_3");
    game::TargetCharacter* walker = nullptr;
    for (auto* t : Level()->gameObject()->GetComponentsInChildren<game::TargetCharacter>())
        if (t->GetComponent<game::WalkingBehaviour>()) walker = t;
    ASSERT_NE(walker, nullptr);
    const sw::Vector3 before = walker->transform()->position();
    StepSeconds(1.0);
    const sw::Vector3 walking = walker->transform()->position();
    ASSERT_GT(sw::Vec3::Distance(before, walking), 0.3f) << "it walks while the level is in play";

    walker->DisableTarget();  // what a lethal hit on one of its zones does
    const sw::Vector3 killed = walker->transform()->position();
    StepSeconds(3.0);
    const sw::Vector3 after = walker->transform()->position();
    EXPECT_LT(std::hypot(after.x - killed.x, after.z - killed.z), 0.2f);
}

// A spear steered over the back wall flies on into the first row of the
// stands; the spectator it meets reacts.
TEST_F(ShippedGame, ASpearThrownIntoTheStandsMakesTheSpectatorReact) {
    game::PlayerPrefs::SetInt("unlocked_weapon_spear_2", 1);
    game::PlayerPrefs::SetInt("equipped_weapon_spear_2", 1);
    BootReturningPlayer();
    PlayLevel("training_1");
    Launch();
    game::FlyingObject* spear = Weapon();
    ASSERT_NE(spear, nullptr);
    ASSERT_EQ(spear->gameObject()->name().rfind("weapon_spear", 0), 0u) << spear->gameObject()->name();
    const sw::GameObject* row = world().Find("Crowd/BackRows/Row1/Spectator4");
    ASSERT_NE(row, nullptr);
    Step(3);
    SteerAt(row->transform()->position() + sw::Vector3(0.0f, 1.2f, 0.0f));
    EXPECT_TRUE(StepUntil([&] { return log.Contains("Hit character by object: weapon_spear"); }, 6.0));
}

TEST_F(ShippedGame, AnImpactShowsItsEffectWhereTheWeaponHit) {
    BootReturningPlayer();
    PlayLevel("training_1");
    Launch();
    Step(3);
    game::FlyingObject* weapon = Weapon();
    ASSERT_NE(weapon, nullptr);
    SteerAt(weapon->transform()->position() + sw::Vector3(0.0f, -3.0f, 3.0f));  // into the ground
    bool effect = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            for (sw::GameObject* root : world().roots())
                if (root->name().rfind("impact_ground", 0) == 0 && root->GetComponentInChildren<sw::ParticleSystem>())
                    effect = true;
            return effect;
        },
        3.0));
}

// Both sound switches off: ten seconds of play with a throw (the weapon's
// whoosh, the impact, the crowd) are silent; with both on the same play is heard.
TEST_F(ShippedGame, WithBothSoundSwitchesOffAThrowIsSilent) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switches on" : "switches off");
        if (on) Restart();
        game::PlayerPrefs::SetInt("IsSFXEnabled", on ? 1 : 0);
        game::PlayerPrefs::SetInt("IsMusicAndAmbientEnabled", on ? 1 : 0);
        wavOut = dataDir / (on ? "on.wav" : "off.wav");
        BootReturningPlayer();
        const double start = sw::Time.unscaledTime;
        PlayLevel("training_1");
        Launch();
        Step(3);
        SteerAt(Weapon()->transform()->position() + sw::Vector3(3.0f, 1.0f, 8.0f));
        StepSeconds(10.0 - (sw::Time.unscaledTime - start));
        const float peakDb = 20.0f * std::log10(std::max(audio->outputPeak(), 1e-9f));
        if (on)
            EXPECT_GT(peakDb, -30.0f);
        else
            EXPECT_LT(peakDb, -60.0f);
    }
}

// A button clicks: with the music off and nothing else sounding, pressing the
// menu's LEVELS button is heard.
TEST_F(ShippedGame, AButtonClicks) {
    game::PlayerPrefs::SetInt("IsMusicAndAmbientEnabled", 0);
    wavOut = dataDir / "click.wav";
    BootReturningPlayer();
    StepSeconds(0.5);
    const auto peakDb = [&] { return 20.0f * std::log10(std::max(audio->outputPeak(), 1e-9f)); };
    ASSERT_LT(peakDb(), -60.0f) << "the menu is silent before the press";
    const sw::GameObject* button = world().Find("UI/Title/MenuButtons/LevelsButton");
    ASSERT_NE(button, nullptr);
    sw::Vector2 corners[4];
    button->GetComponent<sw::RectTransform>()->GetScreenCorners(corners);
    const sw::Vector2 centre = (corners[0] + corners[2]) * 0.5f;
    input->SetPointer(true, centre);
    Step(2);
    input->SetPointer(false, centre);
    StepSeconds(0.5);
    EXPECT_GT(peakDb(), -40.0f);
}

// The menu's lines stack without covering each other (the privacy reminder
// included, which shows while a consent is refused), and a kill's floating
// text rises through the screen without crossing the miss row the player is
// watching.
TEST_F(ShippedGame, MenuLinesAndKillTextsKeepClearOfEachOther) {
    BootReturningPlayer();
    std::vector<std::pair<std::string, std::pair<float, float>>> lines;
    for (const char* path : {"UI/Title/Name", "UI/Title/Tagline", "UI/Title/LevelName", "UI/Title/PrivacyBanner",
                             "UI/Title/PlayButton"}) {
        const sw::GameObject* go = world().Find(path);
        ASSERT_NE(go, nullptr) << path;
        lines.emplace_back(path, ScreenSpan(go));
    }
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_FALSE(Overlap(lines[i].second, lines[j].second)) << lines[i].first << " covers " << lines[j].first;

    PlayLevel("training_1");
    const game::FailHolderManager* row = game::FailHolderManager::Instance();
    ASSERT_NE(row, nullptr);
    std::vector<std::pair<float, float>> boxes;
    for (const auto& box : row->FailHolders())
        if (box && box->gameObject()->activeInHierarchy()) boxes.push_back(ScreenSpan(box->gameObject()));
    ASSERT_EQ(boxes.size(), static_cast<size_t>(Match()->Attempts()));
    const sw::GameObject* holder = world().Find("UI/Score/Texts");
    ASSERT_NE(holder, nullptr);

    Launch();
    int framesSeen = 0;
    bool spawned = false;
    std::string crossing;
    ASSERT_TRUE(StepUntil(
        [&] {
            const auto& texts = holder->transform()->children();
            if (texts.empty()) return spawned;
            spawned = true;
            for (const sw::Transform* t : texts) {
                // The line of glyphs: the font's size about the text's centre, as scaled.
                const sw::Text* text = t->GetComponent<sw::Text>();
                const auto span = ScreenSpan(t->gameObject());
                const float rectHeight = t->GetComponent<sw::RectTransform>()->rect().height;
                const float glyphs = (span.second - span.first) * text->fontSize / rectHeight;
                const float mid = (span.first + span.second) * 0.5f;
                for (const auto& box : boxes)
                    if (crossing.empty() && Overlap({mid - glyphs * 0.5f, mid + glyphs * 0.5f}, box))
                        crossing = "\"" + text->text + "\" at " + std::to_string(mid - glyphs * 0.5f) + ".." +
                                   std::to_string(mid + glyphs * 0.5f) + " px crosses a miss box at " +
                                   std::to_string(box.first) + ".." + std::to_string(box.second) + " px, " +
                                   std::to_string(framesSeen) + " frames in";
            }
            ++framesSeen;
            return false;
        },
        8.0));
    EXPECT_EQ(crossing, "");
    EXPECT_GT(framesSeen, 30) << "the kill text rises for a while";
}

}  // namespace
}  // namespace play
