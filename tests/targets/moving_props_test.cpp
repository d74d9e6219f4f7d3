// Ropes, moving sticks, rotators, the turntable and the spork shooter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/targets/hazards.h"
#include "game/targets/moving_props.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

// Adds nothing to TargetsWorld; it only gives these tests a suite name of their own. The world,
// content, input and log they use are inherited.
class MovingProps : public TargetsWorld {};

// The z angle of a local rotation, in (-180, 180].
float RollOf(const sw::Transform* t) {
    // DeltaAngle takes the short way round, so a roll read as 355 comes back as -5 and can be
    // compared with a signed swing.
    return sw::Mathf::DeltaAngle(0.0f, t->localEulerAngles().z);
}

TEST_F(MovingProps, RopeJointsSwingOnOneSineWave) {
    sw::GameObject* rope = Spawn("props/rope", {0, 0, 8});
    auto* swing = rope->GetComponent<game::SwingingRope>();
    StepSeconds(0.5);
    // Number() is the phase in radians: about 0.8 after half a second, so sin(0.8) * 7 is roughly
    // 5 degrees. Taking the phase from the component keeps the frame-sized error, checked
    // separately below, out of the tight angle check.
    const float expected = std::sin(swing->Number()) * 7.0f;  // authored arc
    EXPECT_NEAR(swing->Number(), 1.6f * 0.5f, 0.03f);
    // Each joint is a child of the one before and RollOf reads the local angle, so all three must
    // show the same value, not a sum that grows down the chain.
    for (const char* j : {"Beam/Joint1", "Beam/Joint1/Joint2", "Beam/Joint1/Joint2/Joint3"})
        EXPECT_NEAR(RollOf(rope->transform()->Find(j)), expected, 1e-3f) << j;
}

TEST_F(MovingProps, AStickWithoutForwardSwingSwingsAboutZOnlyAndItsWheelTurnsPerFrame) {
    // The override zeroes _forwardSwing on the template's root object, so whatever tilt about x
    // remained would show up in the pivot's angle below.
    content->AddFile("tests/flat_stick.json", R"({"kind": "template", "template": "props/moving_stick",
        "overrides": {".": {"MovingStick": {"_forwardSwing": 0}}}})");
    content->Build();
    sw::GameObject* stick = Spawn("tests/flat_stick", {0, 0, 8});
    auto* ms = stick->GetComponent<game::MovingStick>();
    sw::Transform* pivot = stick->transform()->Find("Pivot");
    sw::Transform* wheel = stick->transform()->Find("Pivot/Length/End/Wheel");
    StepSeconds(0.4);
    const sw::Vector3 e = pivot->localEulerAngles();
    EXPECT_NEAR(sw::Mathf::DeltaAngle(0.0f, e.x), 0.0f, 1e-3f);
    EXPECT_NEAR(sw::Mathf::DeltaAngle(0.0f, e.z), ms->ResultingAngle(), 1e-3f);
    EXPECT_NEAR(stick->transform()->Find("Pivot/Length")->localPosition().y, ms->ResultingLength(), 1e-5f);

    const sw::Quaternion before = wheel->localRotation();
    // Ten frames must turn the wheel 20 degrees, 2 per frame, whatever the frame length. A turn
    // scaled by time that gave 20 degrees at 1/60 s would give only 10 here.
    world().headlessDelta = 1.0 / 120.0;
    Step(10);
    EXPECT_NEAR(sw::Quaternion::Angle(before, wheel->localRotation()), 20.0f, 0.05f);
}

TEST_F(MovingProps, DoRotateTurnsAboutItsChosenAxisAndNotAtAllWithNone) {
    sw::GameObject* spinner = Spawn("props/spinner", {0, 0, 8});
    sw::Transform* log = spinner->transform()->Find("Log");
    StepSeconds(1.0);
    // The absolute value accepts a turn in either direction.
    EXPECT_NEAR(std::fabs(sw::Mathf::DeltaAngle(0.0f, log->localEulerAngles().y)), 90.0f, 2.0f);

    content->AddFile("tests/still_spinner.json", R"({"kind": "template", "template": "props/spinner",
        "overrides": {"Log": {"DoRotate": {"rotateAround": "None"}}}})");
    content->Build();
    sw::GameObject* still = Spawn("tests/still_spinner", {4, 0, 8});
    StepSeconds(1.0);
    EXPECT_EQ(still->transform()->Find("Log")->localRotation(), sw::Quaternion::identity());
}

TEST_F(MovingProps, TheTurntableShowsEachNewObjectOnItsFarSideAndTurnsItToTheFront) {
    sw::GameObject* table = Spawn("props/turntable", {0, 0, 8});
    auto* spinner = table->GetComponent<game::SpawnerObjectRotatorScript>();
    sw::Transform* holder0 = table->transform()->Find("Holder0");
    sw::Transform* holder1 = table->transform()->Find("Holder1");
    EXPECT_EQ(spinner->CurrentSpawner(), 0);

    spinner->RotateToNextObject(1);  // type 1: the first template
    // The current holder switches as soon as the call is made, before the table has turned.
    EXPECT_EQ(spinner->CurrentSpawner(), 1);
    ASSERT_EQ(holder1->childCount(), 1);
    EXPECT_EQ(holder1->GetChild(0)->name(), "vase");
    StepSeconds(0.6);
    // The absolute value is needed because half a turn may read as 180 or as -180.
    EXPECT_NEAR(std::fabs(sw::Mathf::DeltaAngle(0.0f, table->transform()->localEulerAngles().y)), 180.0f,
                0.5f);

    spinner->RotateToNextObject(2);
    EXPECT_EQ(spinner->CurrentSpawner(), 0);
    EXPECT_EQ(holder0->GetChild(0)->name(), "crate");
    StepSeconds(0.6);
    spinner->RotateToNextObject(3);  // back to holder 1: its vase makes way
    // The child count is read one frame later, by which time the old vase has left the holder.
    Step(1);
    ASSERT_EQ(holder1->childCount(), 1);
    EXPECT_EQ(holder1->GetChild(0)->name(), "explosive_barrel");

    // M punches the holder facing the viewer; TweenKiller completes the punch at once.
    const sw::Vector3 scale = holder1->localScale();
    input->SetKey(sw::Key::M, true);
    Step(3);
    input->SetKey(sw::Key::M, false);
    EXPECT_NE(holder1->localScale(), scale);
    // Completing the tween puts the scale back where the punch began; merely stopping it would
    // leave the holder at some size in between.
    spinner->TweenKiller();
    EXPECT_LT(sw::Vec3::Distance(holder1->localScale(), scale), 1e-5f);

    spinner->RotateToNextObject(9);  // no such template: said, and nothing shown
    EXPECT_TRUE(log.Contains("SpawnerObjectRotatorScript has no object of type 9"));
}

TEST_F(MovingProps, ReleasingSShootsASporkAlongTheShootersForward) {
    // A yaw of 90 degrees points the shooter's forward along +x, which is why the velocity check
    // below reads x.
    sw::GameObject* shooter = Spawn("props/spork_shooter", {0, 1.5f, 0}, sw::Quaternion::Euler(0, 90, 0));
    input->SetKey(sw::Key::S, true);
    Step(2);
    // Holding the key must not shoot; the spork may appear only after the release.
    EXPECT_EQ(world().Find("spork"), nullptr);
    input->SetKey(sw::Key::S, false);
    Step(3);
    sw::GameObject* spork = world().Find("spork");
    ASSERT_NE(spork, nullptr);
    // 2000 / 0.3 is about 6667 m/s², so even a step of 1/120 s gives some 55 m/s, still above the
    // bound.
    EXPECT_GT(spork->GetComponent<sw::Rigidbody>()->velocity().x, 50.0f);  // 2000 N on 0.3 kg for one step
    (void)shooter;
}

}  // namespace
}  // namespace targets_testing
