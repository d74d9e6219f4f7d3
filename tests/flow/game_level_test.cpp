// A level's authored description and its copies.
#include <gtest/gtest.h>

#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "tests/play/play_harness.h"

namespace play {
namespace {

// Takes the level of a running match and checks both ways LoadLevel can answer, with the level
// itself or with a separate copy whose references stay inside it.
class GameLevelTest : public PlayHarness {};

TEST_F(GameLevelTest, LoadLevelCopiesToTheOriginUnderTheParentOrReturnsItself) {
    StartGame(GameOptions::Level("two_in_line"));
    game::GameLevel* level = Match()->CurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->LoadLevel(nullptr, false), level);

    sw::GameObject* parent = world().CreateGameObject("Parent");
    // Parent and level are both moved and turned, so a copy that kept either placement would miss
    // the origin. The checks use world values: under a parent at (5, 0, 5) the copy's local
    // position cannot be zero.
    parent->transform()->SetPositionAndRotation({5, 0, 5}, sw::Quaternion::Euler(0, 90, 0));
    level->transform()->SetPositionAndRotation({1, 2, 3}, sw::Quaternion::Euler(0, 45, 0));
    game::GameLevel* copy = level->LoadLevel(parent->transform(), true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, level);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_LT(glm::length(copy->transform()->position()), 1e-5f);
    EXPECT_LT(sw::Quaternion::Angle(copy->transform()->rotation(), sw::Quaternion::identity()), 1e-3f);
    // The copy's references point into the copy.
    ASSERT_EQ(copy->Targets().size(), 2u);
    EXPECT_TRUE(copy->Targets()[0].Get()->transform()->IsChildOf(copy->transform()));
    EXPECT_TRUE(copy->WeaponOffset()->IsChildOf(copy->transform()));
    EXPECT_EQ(copy->NumberOfAttempts(), 3);
}

}  // namespace
}  // namespace play
