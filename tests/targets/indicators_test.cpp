// Target indicators over the targets, and the row of miss boxes, driven the
// way the match drives them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/graphics.h"
#include "game/flow/game_controller.h"
#include "game/targets/fail_markers.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

using game::TargetCharacter;

class Indicators : public TargetsWorld {
protected:
    // The characters get a step to start before the indicators are made for them. The walker is
    // turned 90 degrees and so walks along positive x.
    void SetUp() override {
        a = SpawnCharacter("characters/enemy", {-2, 0, 8});
        b = SpawnCharacter("characters/enemy_walker", {2, 0, 8}, 90.0f);
        friendly = SpawnCharacter("characters/hostage", {0, 0, 10});
        ctrl = Spawn("templates/indicators/indicator_controller")
                   ->GetComponent<game::TargetIndicatorController>();
        Step(1);
        list = {a, b, friendly};
        ctrl->PrepareIndicators(list);
    }
    // Expects an indicator for `t`, since the result is not checked for null. It gives the arrow,
    // which bobs and turns, and not the indicator that follows the target.
    sw::Transform* ArrowOf(const TargetCharacter* t) const {
        return ctrl->IndicatorOf(t)->Arrow()->transform();
    }
    TargetCharacter *a = nullptr, *b = nullptr, *friendly = nullptr;
    game::TargetIndicatorController* ctrl = nullptr;
    // The test's own list of the three targets, handed to the controller and checked again after
    // Clear.
    std::vector<sw::Ref<game::TargetCharacterBase>> list;
};

TEST_F(Indicators, OneArrowPerTargetFollowsItAndAllBobInStep) {
    ASSERT_EQ(ctrl->Indicators().size(), 3u);
    StepSeconds(0.5);
    const sw::Vector3 offset(0, 2.6f, 0);  // authored above the heads
    for (const TargetCharacter* t : {a, b, friendly}) {
        const sw::Transform* ind = ctrl->IndicatorOf(t)->transform();
        EXPECT_LT(sw::Vec3::Distance(ind->position(), t->transform()->position() + offset), 1e-4f);
    }
    EXPECT_GT(b->transform()->position().x, 2.3f);  // the walker moved and its arrow with it
    // The bob: local height sin(increment x frequency) x amplitude, the same for all.
    const float expected = std::sin(ctrl->Increment() * 3.0f) * 0.25f;
    for (const TargetCharacter* t : {a, b, friendly})
        EXPECT_NEAR(ArrowOf(t)->localPosition().y, expected, 1e-5f);
}

TEST_F(Indicators, ArrowsTurnFiveDegreesAFrameWhateverTheFrameTime) {
    const sw::Quaternion before = ArrowOf(a)->localRotation();
    // Frames are made 1/30 of a second long. Four of them must still give 4 x 5 = 20 degrees,
    // which a turn scaled by time would not promise.
    world().headlessDelta = 1.0 / 30.0;
    Step(4);
    EXPECT_NEAR(sw::Quaternion::Angle(before, ArrowOf(a)->localRotation()), 20.0f, 0.05f);
}

TEST_F(Indicators, AKilledEnemysArrowGoesOffAndItsIndicatorKeepsFollowing) {
    a->DisableTarget();  // no match: hide it the way the match forwards the kill
    ctrl->DisableIndicator(a);
    ctrl->DisableIndicator(friendly);  // a friendly keeps its arrow
    // A null target is accepted and changes nothing, as the three checks below confirm.
    ctrl->DisableIndicator(nullptr);
    EXPECT_FALSE(ArrowOf(a)->gameObject()->activeSelf());
    EXPECT_TRUE(ArrowOf(friendly)->gameObject()->activeSelf());
    EXPECT_TRUE(ArrowOf(b)->gameObject()->activeSelf());
    StepSeconds(1.0);
    const sw::Vector3 hips = a->transform()->position();
    // Only the arrow object was switched off. The indicator above it stays active and keeps its
    // place 2.6 over the target.
    EXPECT_LT(
        sw::Vec3::Distance(ctrl->IndicatorOf(a)->transform()->position(), hips + sw::Vector3(0, 2.6f, 0)),
        1e-4f);
}

TEST_F(Indicators, AGoneTargetLeavesItsIndicatorWhereItWasAndClearRemovesThemAll) {
    // Fetched while the target still exists, because `b` must not be used once it is destroyed.
    sw::Transform* ind = ctrl->IndicatorOf(b)->transform();
    StepSeconds(0.2);
    world().Destroy(b->gameObject());
    Step(1);
    // Read after the step that removes the walker, as it was moving until then. From here on the
    // position must match exactly.
    const sw::Vector3 last = ind->position();
    StepSeconds(0.5);
    EXPECT_EQ(ind->position(), last);

    sw::Ref<sw::GameObject> first(ctrl->IndicatorOf(a)->gameObject());
    ctrl->Clear();
    // Gives the removal a step to take effect before the Ref is checked.
    Step(1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(ctrl->Indicators().empty());
    EXPECT_FALSE(ctrl->IsEnabled());
    EXPECT_EQ(list.size(), 3u) << "the caller's list is its own";
}

TEST_F(Indicators, TheMatchHidesTheArrowOfAnEnemyItsWeaponKilled) {
    // Empties the fixture's own controller. From here the match drives a separate one,
    // `indicators`.
    ctrl->Clear();
    StartMatch({a, b});
    Step(1);
    ASSERT_NE(indicators->IndicatorOf(a), nullptr);
    // Thrown along x -2, straight at the first enemy. The walker is on the other side and keeps
    // its arrow.
    Throw({-2, 1.3f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !a->IsAlive(); }, 2.0));
    EXPECT_FALSE(indicators->IndicatorOf(a)->Arrow()->activeSelf());
    EXPECT_TRUE(indicators->IndicatorOf(b)->Arrow()->activeSelf());
}

// ---------------------------------------------------------------- miss markers

class MissBoxes : public TargetsWorld {
protected:
    void SetUp() override {
        row = Spawn("templates/indicators/miss_boxes")->GetComponent<game::FailHolderManager>();
        Step(1);
    }
    // The index is not checked, so `i` must be from 0 to one less than the number of boxes.
    bool Crossed(int i) const {
        return row->FailHolders()[static_cast<size_t>(i)]->Cross()->gameObject()->activeSelf();
    }
    // Reads the first image of a box as a measure of how far its fade has got.
    float Alpha(int i) const { return row->FailHolders()[static_cast<size_t>(i)]->Images()[0]->color.a; }
    game::FailHolderManager* row = nullptr;
};

// A three-attempt level: three boxes, centred, shown while the player aims
// and throws; misses cross them in order, and a restart empties them.
TEST_F(MissBoxes, OneBoxPerAttemptShownWhileAimingAndEmptyAfterARestart) {
    ASSERT_EQ(game::FailHolderManager::Instance(), row);
    ASSERT_EQ(row->FailHolders().size(), 5u);

    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {5, 0, 12});
    StartMatch({enemy}, 3);
    EXPECT_EQ(row->ShownBoxes(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row->FailHolders()[static_cast<size_t>(i)]->gameObject()->activeSelf(), i < 3);
    EXPECT_FLOAT_EQ(row->FailHolders()[1]->GetComponent<sw::RectTransform>()->anchoredPosition.x, 0.0f);

    match->ChangeState(game::GameState::Prepare);
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);  // visible while aiming, before any miss
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Crossed(i));

    match->EvaluateOutcome(false);  // a miss, as the weapon reports it
    EXPECT_TRUE(Crossed(0));
    EXPECT_FALSE(Crossed(1));
    match->ChangeState(game::GameState::Prepare);  // the next attempt: the row stays, with its cross
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
    EXPECT_TRUE(Crossed(0));
    match->EvaluateOutcome(false);
    EXPECT_TRUE(Crossed(1));
    EXPECT_FALSE(Crossed(2));

    match->ChangeState(game::GameState::Menu);
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(0), 0.0f);

    match->LevelInit(level);  // the level is set up again
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Crossed(i));
}

TEST_F(MissBoxes, AMissPastTheLastBoxCrossesNothingAndResetClearsEveryCross) {
    row->SetFail(1);
    // The count is one past the last index, so this and -1 test both ends of the range. Neither
    // may touch a box.
    row->SetFail(static_cast<int>(row->FailHolders().size()));
    row->SetFail(-1);
    // Compares with (i == 1), so it demands the cross on box one and its absence on all others.
    for (int i = 0; i < static_cast<int>(row->FailHolders().size()); ++i) EXPECT_EQ(Crossed(i), i == 1);
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(Alpha(4), 1.0f);
    row->ResetFails();
    // Time for the fade: a reset takes the crosses off and also hides the row.
    StepSeconds(0.3);
    for (int i = 0; i < static_cast<int>(row->FailHolders().size()); ++i) {
        EXPECT_FALSE(Crossed(i));
        EXPECT_FLOAT_EQ(Alpha(i), 0.0f);
    }
}

TEST_F(MissBoxes, TheCrossPunchesAndSettlesBackToItsScale) {
    sw::Transform* cross = row->FailHolders()[0]->Cross();
    const sw::Vector3 scale = cross->localScale();
    row->SetFail(0);
    float largest = 0.0f;
    // The punch is brief, so the scale is sampled after each of 12 steps and the peak is kept.
    // Looking once at the end could miss it.
    for (int i = 0; i < 12; ++i) {
        Step(1);
        largest = std::max(largest, cross->localScale().x);
    }
    EXPECT_GT(largest, scale.x + 0.1f);
    StepSeconds(0.3);
    // Back to the scale read before the miss, so repeated punches would not add up.
    EXPECT_NEAR(cross->localScale().x, scale.x, 1e-4f);
}

}  // namespace
}  // namespace targets_testing
