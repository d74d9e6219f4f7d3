// The arena strip: checks and marker on opening, the stamp and the slide after
// a won level, the run into the next arena, and what a special level leaves.
#include <gtest/gtest.h>

#include "tests/progress/result_panel_fixture.h"

namespace game::testing {
namespace {

class StripTest : public ResultPanelTest {
protected:
    // A strip of its own on the canvas; the panel's stays with the panel.
    void SetUp() override {
        ResultPanelTest::SetUp();
        panelStrip = strip;
        strip = BuildStrip(canvas->transform());
    }
    void Show(const char* levelId) {
        levels->StartLevel(Level(levelId));
        strip->gameObject()->SetActive(true);
    }
    float Marker() const { return strip->_currentPosition->anchoredPosition.x; }
    bool Checked(int s) const {
        const sw::Image* mark = strip->CheckMark(s);
        return mark->transform()->localScale().x == 1.5f && mark->color.a == 1.0f;
    }
    bool Unchecked(int s) const {
        const sw::Image* mark = strip->CheckMark(s);
        return mark->transform()->localScale().x == 3.0f && mark->color.a == 0.0f;
    }
    LevelProgression* panelStrip = nullptr;
};

TEST_F(StripTest, OpensOnTheLevelPlayedWithTheEarlierWinsChecked) {
    Won({"c0", "c1", "c2", "d0"});  // c2 is being replayed
    Show("c2");
    EXPECT_EQ(strip->_currentPositionIndex, 2);
    EXPECT_EQ(Marker(), strip->SegmentX(2));
    EXPECT_TRUE(Checked(0));
    EXPECT_TRUE(Checked(1));
    EXPECT_TRUE(Unchecked(2));
    EXPECT_TRUE(Unchecked(3));
    EXPECT_EQ(strip->_currentArenaImage->spriteName, "pictures/ca");
    EXPECT_EQ(strip->_nextArenaImage->spriteName, "pictures/cb");
    EXPECT_EQ(strip->_currentPosition->transform()->localScale(), sw::Vector3(0.35f, 0.5f, 0.5f));

    strip->NextPosition();
    StepSeconds(0.6);
    EXPECT_EQ(strip->_currentPositionIndex, 3);
    EXPECT_NEAR(Marker(), strip->SegmentX(3), 0.01f);
    EXPECT_TRUE(Checked(2));  // stamped
    EXPECT_NEAR(strip->CheckMark(2)->rectTransform()->anchoredPosition.x, 0.0f, 0.01f);  // the shake settled
}

TEST_F(StripTest, TheLastLevelRunsIntoTheNextArenaAndRebuilds) {
    Won({"c0", "c1", "c2", "c3", "d1"});
    Show("c4");
    strip->NextPosition();
    StepSeconds(0.2);
    EXPECT_GT(Marker(), strip->SegmentX(4));  // on its way to the next arena's picture
    StepSeconds(0.4);  // slide done: the marker is hidden, the picture punches
    EXPECT_EQ(strip->_currentPosition->transform()->localScale().x, 0.0f);
    StepSeconds(2.0);  // punch and rebuild done

    EXPECT_EQ(strip->_currentPositionIndex, 0);
    EXPECT_EQ(Marker(), strip->SegmentX(0));
    EXPECT_EQ(strip->_currentArenaImage->spriteName, "pictures/cb");
    EXPECT_EQ(strip->_nextArenaImage->spriteName, "pictures/ca");  // after the last arena: the first
    EXPECT_TRUE(Unchecked(0));
    EXPECT_TRUE(Checked(1));  // d1 of the new arena
    EXPECT_TRUE(Unchecked(2));
    for (const auto& seg : strip->_segmentTransforms) EXPECT_EQ(seg->transform()->localScale().x, 1.0f);
    EXPECT_EQ(strip->_backgroundLine->transform()->localScale().x, 1.0f);
    EXPECT_EQ(strip->_currentPosition->transform()->localScale(), sw::Vector3(0.35f, 0.5f, 0.5f));
}

TEST_F(StripTest, ASpecialLevelLeavesTheStripAsItWas) {
    Won({"c0"});
    Show("c1");
    strip->gameObject()->SetActive(false);
    const float marker = Marker();
    levels->StartLevel(Level("sp"));
    strip->gameObject()->SetActive(true);
    EXPECT_EQ(Marker(), marker);
    EXPECT_EQ(strip->_currentPositionIndex, 1);
    EXPECT_TRUE(Checked(0));
}

TEST_F(StripTest, ASegmentOutsideTheStripFallsBackToTheFirst) {
    Show("c3");
    strip->MoveCurrentPositionArrow(7, true, false);
    EXPECT_TRUE(log.Contains("Chosen Segment is outside of 5. Defaulting to [0]"));
    EXPECT_EQ(Marker(), strip->SegmentX(0));
}

// Through the panel: a won normal level moves the strip on after the pay-out;
// a won special level does not.
TEST_F(StripTest, ThePanelMovesTheStripOnOnlyAfterANormalWin) {
    for (const char* id : {"c1", "sp"}) {
        Finish("c1", {{"LEVEL SCORE", 10}}, {});
        screen->State(true, 1);
        screen->gameObject()->SetActive(true);  // shows the strip on c1
        if (std::string(id) == "sp") levels->StartLevel(Level("sp"));
        StepSeconds(1.7);
        EXPECT_EQ(panelStrip->_currentPositionIndex, 1) << id;
        StepSeconds(1.0);
        EXPECT_EQ(panelStrip->_currentPositionIndex, std::string(id) == "sp" ? 1 : 2) << id;
        screen->gameObject()->SetActive(false);
        panelStrip->gameObject()->SetActive(false);
    }
}

}  // namespace
}  // namespace game::testing
