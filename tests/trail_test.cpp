#include <gtest/gtest.h>

#include <vector>

#include "demo/trail.h"
#include "recording_platform.h"

using demo::TTrail;

namespace {

class TrailTest : public ::testing::Test {
protected:
    void SetUp() override { demo::trailList.clear(); }
    void TearDown() override { demo::trailList.clear(); }

    // One frame's Draw, as the frame loop calls it; returns what it drew.
    std::vector<DrawCall> drawFrame() {
        fake.forget();
        TTrail::Draw(fake, 10, 15);
        return fake.draws;
    }

    RecordingPlatform fake;
};

TEST_F(TrailTest, FlashIsDrawnInExactlyTwentyFramesFadingByATwentiethEachFrame) {
    TTrail::Create(3, 7);
    float expected = 1.0f;
    for (int frame = 1; frame <= 20; ++frame) {
        const std::vector<DrawCall> drawn = drawFrame();
        ASSERT_EQ(drawn.size(), 1u) << "frame " << frame;
        const DrawCall& flash = drawn[0];
        EXPECT_EQ(flash.kind, DrawKind::rect);
        EXPECT_EQ(flash.x, 30.0f);
        EXPECT_EQ(flash.y, 105.0f);
        EXPECT_EQ(flash.width, 10.0f);
        EXPECT_EQ(flash.height, 15.0f);
        EXPECT_EQ(flash.red + flash.green + flash.blue, 3 * 255);
        EXPECT_EQ(flash.alpha, expected) << "frame " << frame;
        EXPECT_NEAR(flash.alpha, 1.0f - 0.05f * (frame - 1), 1e-5f);
        expected = expected - 0.05f;
    }
    // The 20th fade leaves a hair below zero, which already counts as spent.
    EXPECT_LT(expected, 0.0f);
    EXPECT_GT(expected, -1e-6f);
    EXPECT_EQ(TTrail::Count(), 0);
    EXPECT_TRUE(drawFrame().empty());
}

TEST_F(TrailTest, FlashesExpiringInOneWalkAreAllRemovedWhileTheRestAreDrawnOnce) {
    for (int column = 0; column < 5; ++column) TTrail::Create(column, 0);
    // Spend every second flash, so that expiring and surviving flashes alternate
    // in the list the walk goes through.
    int index = 0;
    for (const auto& trail : demo::trailList)
        if (index++ % 2 == 0) trail->_alpha = 0.04f;

    const std::vector<DrawCall> drawn = drawFrame();
    ASSERT_EQ(drawn.size(), 5u);
    for (int column = 0; column < 5; ++column) EXPECT_EQ(drawn[column].x, column * 10.0f);

    ASSERT_EQ(TTrail::Count(), 2);
    const std::vector<DrawCall> next = drawFrame();
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].x, 10.0f);
    EXPECT_EQ(next[1].x, 30.0f);
    EXPECT_EQ(next[0].alpha, 0.95f);
}

TEST_F(TrailTest, EmptyListDrawsNothingCountsZeroAndClearsQuietly) {
    EXPECT_EQ(TTrail::Count(), 0);
    TTrail::Clear();
    EXPECT_EQ(TTrail::Count(), 0);
    EXPECT_TRUE(drawFrame().empty());
}

TEST_F(TrailTest, CountFollowsCreationAndClearEmptiesTheList) {
    TTrail::Create(1, 1);
    TTrail::Create(2, 2);
    TTrail::Create(3, 3);
    EXPECT_EQ(TTrail::Count(), 3);

    TTrail::Clear();
    EXPECT_EQ(TTrail::Count(), 0);
    EXPECT_TRUE(drawFrame().empty());
}

TEST_F(TrailTest, NewFlashesJoinAtTheEndAndAFlashLeavesTheListOnlyOnce) {
    TTrail::Create(1, 2);
    const std::shared_ptr<TTrail> newest = TTrail::New();
    EXPECT_EQ(demo::trailList.back(), newest);
    EXPECT_EQ(newest->_x, 0);
    EXPECT_EQ(newest->_y, 0);
    EXPECT_EQ(newest->_alpha, 1.0f);

    newest->Remove();
    newest->Remove();
    ASSERT_EQ(TTrail::Count(), 1);
    EXPECT_EQ(demo::trailList.front()->_x, 1);
    EXPECT_EQ(demo::trailList.front()->_y, 2);
}

// The list is the only owner here, so erasing the entry destroys the flash in
// the middle of its own Remove (ASan reports any touch after that).
TEST_F(TrailTest, AFlashOnlyTheListHoldsRemovesItselfCleanly) {
    TTrail::Create(1, 1);
    TTrail::Create(2, 2);
    ASSERT_EQ(demo::trailList.front().use_count(), 1);

    demo::trailList.front()->Remove();
    ASSERT_EQ(TTrail::Count(), 1);
    EXPECT_EQ(demo::trailList.front()->_x, 2);
    demo::trailList.front()->Remove();
    EXPECT_EQ(TTrail::Count(), 0);
}

}  // namespace
