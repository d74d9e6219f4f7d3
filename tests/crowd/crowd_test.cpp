/*
 * Exercises the crowd without content files: components are built by hand, then stepped through
 * game time. The meter holds a value that falls over time and turns it into a mood and a star
 * count; the main spectator's face follows that mood, and a hit on it lowers the value in return.
 * Hits also make a face furious for a while, during which mood changes from the meter do not show.
 * Meter, match and spectators meet through shared static state, above all the current game state,
 * so the fixture restores that state after each test. Many effects appear one update after the
 * call that causes them, which is why single steps sit between actions and checks.
 */
#include <gtest/gtest.h>

#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/crowd/character_audio_behaviour.h"
#include "game/crowd/crowd_jostler.h"
#include "game/crowd/crowd_reactions.h"
#include "game/crowd/customer_character.h"
#include "game/crowd/customer_mood.h"
#include "game/crowd/face_materail_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_events.h"
#include "game/targets/ragdoll_controller.h"
#include "tests/support/test_world.h"

namespace {

using game::CustomerCharacter;
using game::CustomerMood;
using game::GameController;
using game::GameState;
using game::Mood;

// Starts each test in the Flying state, where hits count and the meter runs, and puts the earlier
// state back afterwards.
class Crowd : public sw::testing::TestWorld {
protected:
    Crowd() {
        world().AddSystem<sw::TweenSystem>();
        saved = GameController::CurrentState;
        GameController::CurrentState = GameState::Flying;
    }
    ~Crowd() override { GameController::CurrentState = saved; }

    // The object stays inactive until the bar, frame, stars and rate are set, so the meter does
    // not run half configured. A rate of 0 stops the fall over time and leaves the value to
    // explicit calls. A second call points the fixture's bar, frame and stars at the new meter.
    CustomerMood* MakeMeter(float angerRate = 5.0f) {
        sw::GameObject* go = Create("MoodMeter");
        go->SetActive(false);
        meterBar = Create("Bar", go->transform())->AddComponent<sw::RectTransform>();
        // A start away from zero makes the bar's travel visible: it must be at (0, 0) when the
        // mood runs out.
        meterBar->anchoredPosition = {200.0f, 0.0f};
        frame = Create("Frame", go->transform())->AddComponent<sw::RectTransform>();
        frame->anchoredPosition = {10.0f, 20.0f};
        std::vector<sw::Image*> imgs;
        for (int i = 0; i < 3; ++i) imgs.push_back(Create("Star" + std::to_string(i), go->transform())->AddComponent<sw::Image>());
        starImages = imgs;
        auto* m = go->AddComponent<CustomerMood>();
        m->Bind(meterBar, frame, imgs);
        m->SetAngerRate(angerRate);
        go->SetActive(true);
        return m;
    }
    // Also built inactive and switched on last. No ragdoll is added here; tests that need one add
    // it themselves.
    CustomerCharacter* MakeSpectator(const std::string& name, bool isMain) {
        sw::GameObject* go = Create(name);
        go->SetActive(false);
        go->AddComponent<sw::MeshRenderer>();
        auto* face = go->AddComponent<game::FaceMaterailBehaviour>();
        auto* c = go->AddComponent<CustomerCharacter>();
        c->Bind(isMain, nullptr, face);
        go->AddComponent<game::CharacterAudioBehaviour>()->SetGrunts({"spectator_grunt_1", "spectator_grunt_2"});
        go->SetActive(true);
        return c;
    }
    // The index must be 0 to 2, and MakeMeter must have run first.
    float StarAlpha(int i) const { return starImages[static_cast<size_t>(i)]->color.a; }

    GameState saved;
    sw::RectTransform* meterBar = nullptr;
    sw::RectTransform* frame = nullptr;
    std::vector<sw::Image*> starImages;
};

TEST_F(Crowd, MoodFallsByFivePerSecondThroughAnnoyedAndAngryToDarkStarsAndASmashedTable) {
    CustomerMood* meter = MakeMeter();
    CustomerCharacter* main = MakeSpectator("Main", true);
    int zeros = 0;
    // Starts at (-1, -1), so the comparison with (0, 0) fails if the event never fires.
    sw::Vector2 barAtZero{-1.0f};
    meter->OnMoodReachedZero.Subscribe([&] {
        ++zeros;
        // Captured inside the callback, because the bar must already be at zero when listeners are
        // told.
        barAtZero = meterBar->anchoredPosition;
    });
    // There is no mood until the first update has run.
    EXPECT_EQ(meter->_currentMood(), Mood::none);
    Step();
    EXPECT_EQ(meter->_currentMood(), Mood::normal);
    EXPECT_EQ(meter->CurrentStars, 3);

    // Samples just before and after each threshold. At 5 a second, 4.9 s leaves 75.5 and 5.1 s
    // leaves 74.5, across 75; 12.9 s and 13.1 s lie around 35, and 19.9 s and 20.1 s around 0. The
    // last row changes the stars alone: the mood is still angry.
    struct Phase {
        double until;
        Mood mood;
        int stars;
    } phases[] = {{4.9, Mood::normal, 3}, {5.1, Mood::annoyed, 2}, {12.9, Mood::annoyed, 2},
                  {13.1, Mood::angry, 1}, {19.9, Mood::angry, 1}, {20.1, Mood::angry, 0}};
    for (const Phase& p : phases) {
        // The times are absolute, so each step covers only what is left, and frame rounding does
        // not add up over the phases.
        StepSeconds(p.until - sw::Time.time);
        EXPECT_EQ(meter->_currentMood(), p.mood) << "at " << p.until;
        EXPECT_EQ(meter->CurrentStars, p.stars) << "at " << p.until;
        EXPECT_EQ(main->Face()->CurrentMood, p.mood) << "at " << p.until;
        EXPECT_NEAR(meter->MoodValue(), 100.0f - 5.0f * static_cast<float>(sw::Time.time), 0.2f);
    }
    StepSeconds(0.5);
    // The value is still falling below zero, but the event must not fire again on every frame.
    EXPECT_EQ(zeros, 1);
    EXPECT_TRUE(main->IsSmashingTable());
    EXPECT_EQ(barAtZero, sw::Vector2(0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(StarAlpha(i), 0.3f, 1e-3f) << i;
    EXPECT_LT(meter->MoodValue(), 0.0f);  // it keeps falling

    // Only a rise re-lights the stars and re-arms the zero event.
    meter->AddMoodValue(90.0f);
    StepSeconds(0.5);
    EXPECT_EQ(meter->_currentMood(), Mood::normal);
    EXPECT_EQ(meter->CurrentStars, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(StarAlpha(i), 1.0f, 1e-3f) << i;
}

// A threshold must be crossed, not just reached: 75 is still normal and 74 is annoyed, 35 is still
// annoyed. The rate of 0 keeps the value exactly where the calls put it.
TEST_F(Crowd, AValueExactlyOnAThresholdChangesNothing) {
    CustomerMood* meter = MakeMeter(0.0f);
    MakeSpectator("Main", true);
    Step();
    meter->RemoveMoodValue(25.0f);  // exactly 75
    Step(3);
    EXPECT_EQ(meter->_currentMood(), Mood::normal);
    EXPECT_EQ(meter->CurrentStars, 3);
    meter->RemoveMoodValue(1.0f);
    Step();
    EXPECT_EQ(meter->_currentMood(), Mood::annoyed);
    // From 74 down to 35.
    meter->RemoveMoodValue(39.0f);  // exactly 35
    Step(3);
    EXPECT_EQ(meter->_currentMood(), Mood::annoyed);
    EXPECT_EQ(meter->CurrentStars, 2);
    // Removing more than is left stops at zero; the stars go dark on the next frame.
    meter->RemoveMoodValue(50.0f);
    // The call limits the value at once, 35 - 50 giving 0 and not -15. Falling over time, in
    // contrast, may go below zero.
    EXPECT_EQ(meter->MoodValue(), 0.0f);
    Step();
    EXPECT_EQ(meter->CurrentStars, 0);
}

TEST_F(Crowd, FrozenTimeIgnoresChangesButAValueAtZeroStillEndsTheStars) {
    CustomerMood* meter = MakeMeter();
    MakeSpectator("Main", true);
    Step();
    // Freezing stops the fall as well as explicit changes in either direction.
    meter->timeFrozen = true;
    const float v = meter->MoodValue();
    StepSeconds(3.0);
    EXPECT_EQ(meter->MoodValue(), v);
    meter->AddMoodValue(5.0f);
    meter->RemoveMoodValue(50.0f);
    EXPECT_EQ(meter->MoodValue(), v);
    EXPECT_EQ(meter->CurrentStars, 3);

    meter->timeFrozen = false;
    // The value has to reach zero while time runs, because a removal during the freeze would be
    // ignored. Freezing again before the step shows that the check for zero still happens.
    meter->RemoveMoodValue(100.0f);
    meter->timeFrozen = true;
    int zeros = 0;
    // Subscribing after the removal is early enough: the event is raised by the next update, not
    // by the call that empties the meter.
    meter->OnMoodReachedZero.Subscribe([&] { ++zeros; });
    Step();
    EXPECT_EQ(meter->CurrentStars, 0);
    EXPECT_EQ(zeros, 1);
    Step(5);
    EXPECT_EQ(zeros, 1);
}

TEST_F(Crowd, AHitSpectatorTurnsFuriousForTwoSecondsGruntsAndIsKnockedDown) {
    CustomerMood* meter = MakeMeter(0.0f);
    MakeSpectator("Main", true);
    CustomerCharacter* fan = MakeSpectator("Fan", false);
    // Added after the spectator is already active, so a step must pass before the hit.
    auto* ragdoll = fan->gameObject()->AddComponent<game::RagdollController>();
    sw::GameObject* axe = Create("Axe");
    Step();
    // With a rate of 0, any difference after the hit could come only from the hit itself.
    const float before = meter->MoodValue();

    fan->OnHit(axe);
    EXPECT_EQ(fan->Face()->CurrentMood, Mood::furious);
    EXPECT_EQ(fan->Face()->ShownTexture(), fan->Face()->Frames(Mood::furious)[0]);  // starts with a blink
    EXPECT_TRUE(log.Contains("Hit character by object: Axe"));
    EXPECT_TRUE(log.Contains("setting character mood to furious"));
    auto* audio = fan->gameObject()->GetComponent<game::CharacterAudioBehaviour>();
    EXPECT_EQ(audio->Grunts(), 1);
    // The pitch varies by up to a tenth around 1, so the checks accept a range.
    EXPECT_GE(audio->Source()->pitch(), 0.9f);
    EXPECT_LE(audio->Source()->pitch(), 1.1f);
    EXPECT_EQ(ragdoll->RagdollState(), game::RagdollState::Ragdolled);
    EXPECT_EQ(meter->MoodValue(), before);  // only the main spectator costs mood

    // 1.9 s is inside the two furious seconds and 2.1 s is past them; the two extra steps give the
    // change back to the crowd's mood time to arrive.
    StepSeconds(1.9);
    EXPECT_EQ(fan->Face()->CurrentMood, Mood::furious);
    StepSeconds(0.2);
    Step(2);
    EXPECT_EQ(fan->Face()->CurrentMood, Mood::normal);
}

TEST_F(Crowd, SmashingOrClappingSpectatorsGruntAndFumeButStayUp) {
    MakeMeter(0.0f);
    MakeSpectator("Main", true);
    CustomerCharacter* a = MakeSpectator("Smasher", false);
    CustomerCharacter* b = MakeSpectator("Clapper", false);
    Step();
    // Both actions begin before the hit, since it is the current action that keeps the spectator
    // up.
    a->SmashTable();
    b->SitAndClapHands();
    for (CustomerCharacter* c : {a, b}) {
        // A ragdoll is present on purpose: without one, staying up would prove nothing.
        auto* ragdoll = c->gameObject()->AddComponent<game::RagdollController>();
        Step();
        c->OnHit(nullptr);
        EXPECT_EQ(c->GetCurrentMood(), Mood::furious) << c->gameObject()->name();
        EXPECT_EQ(c->gameObject()->GetComponent<game::CharacterAudioBehaviour>()->Grunts(), 1);
        EXPECT_NE(ragdoll->RagdollState(), game::RagdollState::Ragdolled) << c->gameObject()->name();
    }
}

TEST_F(Crowd, HitsOutsidePlayAreIgnored) {
    CustomerMood* meter = MakeMeter(0.0f);
    CustomerCharacter* main = MakeSpectator("Main", true);
    Step();
    // In these states a hit must change neither the face nor the meter.
    for (GameState s : {GameState::Start, GameState::LevelPreview, GameState::Results, GameState::Menu}) {
        GameController::CurrentState = s;
        main->OnHit(nullptr);
        EXPECT_EQ(main->GetCurrentMood(), Mood::normal);
        EXPECT_EQ(meter->MoodValue(), 100.0f);
    }
    // Aiming counts as play: the same hit now turns the face furious and costs 20, from 100 to 80.
    GameController::CurrentState = GameState::Prepare;
    main->OnHit(nullptr);
    EXPECT_EQ(main->GetCurrentMood(), Mood::furious);
    EXPECT_EQ(meter->MoodValue(), 80.0f);
}

TEST_F(Crowd, TheCrowdCheersKillsAndCombosBoosMissesStartsEachLevelFreshAndWaitsOutsidePlay) {
    CustomerMood* meter = MakeMeter(0.0f);
    meter->gameObject()->AddComponent<game::CrowdReactions>();  // 15 a kill, 10 more a combo kill, 10 a miss
    GameController* match = Create("Match")->AddComponent<GameController>();
    MakeSpectator("Main", true);
    Step();
    // Five misses at 10 each take the full meter from 100 to 50.
    for (int i = 0; i < 5; ++i) match->ThrowOutcome(false, 0);
    EXPECT_FLOAT_EQ(meter->MoodValue(), 50.0f);
    match->ThrowOutcome(true, 1);
    EXPECT_FLOAT_EQ(meter->MoodValue(), 65.0f);
    // 15 for the kill and 10 for the combo: 65 + 25 = 90. A first kill, as above, earns no extra.
    match->ThrowOutcome(true, 2);  // the second kill of the throw
    EXPECT_FLOAT_EQ(meter->MoodValue(), 90.0f);
    // Lowers the value to 80 first, so that the return to 100 at the level start is a visible
    // change.
    match->ThrowOutcome(false, 0);
    game::LevelEvents::LevelStarted(nullptr);
    EXPECT_FLOAT_EQ(meter->MoodValue(), 100.0f);

    // Bored only while aiming and in flight (one frame late: the meter updates first).
    meter->SetAngerRate(5.0f);
    GameController::CurrentState = GameState::Menu;
    // Absorbs the one frame of delay, so the reference value is taken after the fall has stopped.
    Step();
    const float waiting = meter->MoodValue();
    StepSeconds(2.0);
    EXPECT_FLOAT_EQ(meter->MoodValue(), waiting);
    GameController::CurrentState = GameState::Prepare;
    Step();
    const float aiming = meter->MoodValue();
    StepSeconds(2.0);
    // Two seconds at 5 a second cost 10.
    EXPECT_NEAR(meter->MoodValue(), aiming - 10.0f, 0.01f);

    // The tutorial pause in flight: the crowd waits while the player reads.
    GameController::CurrentState = GameState::Flying;
    // The state remains Flying, so it is the tutorial alone that stops the fall.
    match->EnableTutorial();
    Step();
    const float reading = meter->MoodValue();
    StepSeconds(2.0);
    EXPECT_FLOAT_EQ(meter->MoodValue(), reading);
}

TEST_F(Crowd, AMoodChangeDuringTheMainSpectatorsFuriousFaceIsLostAndTheCrowdMoodFollows) {
    CustomerMood* meter = MakeMeter();
    CustomerCharacter* main = MakeSpectator("Main", true);
    Step();
    main->OnHit(nullptr);  // 100 -> 80, still normal
    EXPECT_NEAR(meter->MoodValue(), 80.0f, 0.2f);
    // From 80 at 5 a second, 1.5 s leaves about 72.5.
    StepSeconds(1.5);  // below 75: the crowd turns annoyed
    EXPECT_EQ(meter->_currentMood(), Mood::annoyed);
    EXPECT_EQ(main->GetCurrentMood(), Mood::furious);
    StepSeconds(0.6);
    Step(2);
    // When the fury ends, the face takes the mood the meter has now, annoyed, and not the normal
    // one it had before the hit.
    EXPECT_EQ(main->GetCurrentMood(), Mood::annoyed);
    EXPECT_EQ(main->Face()->ShownTexture(), main->Face()->Frames(Mood::annoyed)[0]);
}

TEST_F(Crowd, ASecondHitKeepsTheFaceFuriousForTwoSecondsFromThatHit) {
    MakeMeter(0.0f);
    MakeSpectator("Main", true);
    CustomerCharacter* fan = MakeSpectator("Fan", false);
    Step();
    fan->OnHit(nullptr);
    StepSeconds(1.5);
    fan->OnHit(nullptr);
    // 2.5 s after the first hit but 1 s after the second. The fury now ends at 3.5 s, and the last
    // check falls at 3.6 s.
    StepSeconds(1.0);  // the first hit's two seconds are over
    EXPECT_EQ(fan->GetCurrentMood(), Mood::furious);
    StepSeconds(1.1);
    EXPECT_EQ(fan->GetCurrentMood(), Mood::normal);
}

TEST_F(Crowd, ASecondMeterReplacesTheFirst) {
    CustomerMood* first = MakeMeter();
    sw::GameObject* firstGo = first->gameObject();
    // Watches the whole object: replacing the meter removes the object that holds it, not just the
    // component.
    sw::Ref<sw::GameObject> ref(firstGo);
    CustomerMood* second = MakeMeter();
    EXPECT_TRUE(log.Contains(
        "Destroyed previous CustomerMood reference, overwritten with current. This shouldn't happen with Singletons!"));
    // The second meter takes over at once, while the first one's object is gone only after a step.
    EXPECT_EQ(CustomerMood::Instance(), second);
    Step();
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(Crowd, FaceBlinksThenShowsExpressionsAndIgnoresMoodsWhileLocked) {
    // Blink lengths and expressions are drawn at random, so the seed is fixed to make the timing
    // below repeatable.
    sw::Random::InitState(7);
    CustomerCharacter* c = MakeSpectator("Fan", false);
    game::FaceMaterailBehaviour* face = c->Face();
    ASSERT_NE(face->MaterialInstance(), nullptr);
    const auto& normals = face->Frames(Mood::normal);
    ASSERT_GE(normals.size(), 2u);
    EXPECT_EQ(face->ShownTexture(), normals[0]);
    EXPECT_TRUE(face->IsBlinking());
    // Each new mood opens with a blink on frame 0; after 0.55 s it is over and another frame is
    // shown.
    StepSeconds(0.55);
    EXPECT_FALSE(face->IsBlinking());
    EXPECT_NE(face->ShownTexture(), normals[0]);
    // Eyes open for at least 2 - 0.2 s, closed again by 2 + 1 s.
    StepSeconds(1.7);
    EXPECT_FALSE(face->IsBlinking());
    StepSeconds(1.4);
    EXPECT_TRUE(face->IsBlinking() || face->ShownTexture() != normals[0]);

    face->LockMood();
    // A mood set during the lock is dropped, not stored, so it has to be set again after
    // unlocking.
    face->SetMood(Mood::angry);
    EXPECT_EQ(face->CurrentMood, Mood::normal);
    face->UnlockMood();
    face->SetMood(Mood::angry);
    EXPECT_EQ(face->ShownTexture(), face->Frames(Mood::angry)[0]);
    // Every mood has its own generated frames.
    EXPECT_NE(face->Frames(Mood::angry)[1], face->Frames(Mood::happy)[1]);
}

// The upper end comes first, then the lower. An input of 0 lies halfway: 0.9 + 0.5 * 0.2 = 1.0.
TEST(CrowdJostlerMaths, LinearConversionMapsMinusOneToOneOntoTheRange) {
    struct Case {
        float in, out;
    } cases[] = {{-1.0f, 0.9f}, {0.0f, 1.0f}, {1.0f, 1.1f}};
    for (const Case& c : cases) EXPECT_NEAR(game::CrowdJostler::LinearConversion(1.1f, 0.9f, c.in), c.out, 1e-6f);
}

class Jostle : public sw::testing::TestWorld {};

TEST_F(Jostle, RowsBobInTheirOwnRhythmWithinTheVariance) {
    sw::GameObject* rows = Create("Rows");
    std::vector<sw::Transform*> kids;
    for (int i = 0; i < 3; ++i) {
        sw::GameObject* row = Create("Row" + std::to_string(i), rows->transform());
        // The three axes differ, so a jostler that wrote to x or z, or mixed up axes, would be
        // caught. The height of 1 makes the allowed range 0.9 to 1.1.
        row->transform()->set_localScale({2.0f, 1.0f, 3.0f});
        kids.push_back(row->transform());
    }
    // Added after the rows exist, so that it finds all three as its children.
    auto* j = rows->AddComponent<game::CrowdJostler>();
    Step();
    EXPECT_EQ(j->Count(), 3);
    bool differ = false;
    for (int f = 0; f < 120; ++f) {
        Step();
        for (sw::Transform* t : kids) {
            EXPECT_EQ(t->localScale().x, 2.0f);
            EXPECT_EQ(t->localScale().z, 3.0f);
            EXPECT_GE(t->localScale().y, 0.9f - 1e-5f);
            EXPECT_LE(t->localScale().y, 1.1f + 1e-5f);
        }
        // One frame with clearly different heights is enough. Rows that share a rhythm would match
        // on every frame and leave this false.
        differ |= std::abs(kids[0]->localScale().y - kids[1]->localScale().y) > 1e-3f;
    }
    EXPECT_TRUE(differ);
}

}  // namespace
