/*
 * Tests of the demo's start-up and of single frames, run against a RecordingPlatform fake that
 * logs each platform call as a text line and keeps each draw with its kind, position and text, so
 * a test can compare exact call orders and draw lists. Start-up tests build a fresh Demo and call
 * StartUp or RunDemo, while the frame tests inherit a fixture that hands them an already started
 * `state` and its `fake`. Parameterised suites give each case a name that becomes the test's name.
 * The flash list is global, so tests that add flashes empty it before they end, leaving the next
 * test an empty list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/trail.h"
#include "recording_platform.h"
#include "started_demo.h"

namespace {

// The calls of the log that are not drawing: the skeleton of a frame.
std::vector<std::string> Skeleton(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    // rfind with position 0 matches only at index 0, so it works as a prefix test: any call that
    // begins with draw, set or randomInt is dropped, and waitTimer, millisecs, present and clear
    // are kept.
    for (const std::string& call : log)
        if (call.rfind("draw", 0) != 0 && call.rfind("set", 0) != 0 && call.rfind("randomInt", 0) != 0)
            out.push_back(call);
    return out;
}

class FrameTest : public StartedDemoTest {};

TEST(StartUpTest, BringsTheDemoUpInOrderWithTheMusicLoadedBeforeTheWindowOpens) {
    RecordingPlatform fake;
    // A nonzero clock shows that both the random seed and lastStepTime come from the clock
    // reading.
    fake.clock = 123456;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));

    // The sound is loaded before openWindow and played only after the blend is set, and a second
    // clock reading falls between loading and opening.
    const std::vector<std::string> expected = {
        "millisecs",      "seedRandom 123456", "createTimer 60.000000", "loadSound media/Glowcascade.ogg 1",
        "millisecs",      "openWindow 800 600", "setBlend alpha",       "playSound 7",
    };
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(state->lastStepTime, 123456);
    EXPECT_TRUE(state->rain.startupPhase);
    EXPECT_FALSE(state->quitRequested);
}

TEST(StartUpTest, LoadsTheTrackItIsGivenInsteadOfTheBuiltInOne) {
    RecordingPlatform fake;
    auto state = std::make_unique<demo::Demo>();
    state->musicFile = "/home/someone/rain.ogg";
    ASSERT_TRUE(demo::StartUp(*state, fake));
    // Counting the exact log line shows that the given path is loaded once and that the built-in
    // track is not loaded as well.
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "loadSound /home/someone/rain.ogg 1"), 1);
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "loadSound media/Glowcascade.ogg 1"), 0);
}

// A flash held outside the list across a restart must not keep a link into
// the emptied list: removing it later would unlink a freed entry.
TEST(StartUpTest, EmptiesTheFlashListSoThatAFlashHeldElsewhereIsUnlinked) {
    const std::shared_ptr<demo::TTrail> held = demo::TTrail::New();
    demo::TTrail::Create(5, 6);
    RecordingPlatform fake;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));
    EXPECT_EQ(demo::TTrail::Count(), 0);

    // Removing the stale flash after the restart must leave the count at zero, and the Create that
    // follows shows the emptied list still works.
    held->Remove();
    EXPECT_EQ(demo::TTrail::Count(), 0);
    demo::TTrail::Create(1, 2);
    EXPECT_EQ(demo::TTrail::Count(), 1);
    // The list is global, so it is emptied here and the next test starts clean.
    demo::TTrail::Clear();
}

TEST(StartUpTest, AWindowThatCannotOpenEndsTheRunWithStatusOneBeforeAnyFrame) {
    RecordingPlatform fake;
    fake.windowOpens = false;
    auto state = std::make_unique<demo::Demo>();
    // Status 1 with no waitTimer and no playSound shows the run stopped before its first frame and
    // before the music began.
    EXPECT_EQ(demo::RunDemo(*state, fake), 1);
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "waitTimer"), 0);
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "playSound 7"), 0);
}

TEST_F(FrameTest, RunsWaitClockExitTestsStepFadeDrawingPresentAndClearInOrder) {
    demo::RunFrame(*state, fake);

    const std::vector<std::string> expected = {
        "waitTimer", "millisecs", "keyHits 27", "closeRequested", "millisecs", "present", "clear",
    };
    EXPECT_EQ(Skeleton(fake.log), expected);
}

TEST_F(FrameTest, DrawsFlashesThenHeadsThenGlyphsThenTheCaption) {
    demo::TTrail::Create(4, 5);
    demo::RunFrame(*state, fake);

    // One flash, 80 heads, 3200 glyphs and one caption, in that order.
    ASSERT_EQ(fake.draws.size(), 1u + 80u + 3200u + 1u);
    EXPECT_EQ(fake.draws[0].kind, DrawKind::rect);  // the flash
    EXPECT_EQ(fake.draws[0].x, 40.0f);
    // The flash created at (4, 5) is expected at pixel (40, 75).
    EXPECT_EQ(fake.draws[0].y, 75.0f);
    for (std::size_t i = 1; i <= 80; ++i) EXPECT_EQ(fake.draws[i].kind, DrawKind::rect);
    for (std::size_t i = 81; i < 81 + 3200; ++i) ASSERT_EQ(fake.draws[i].kind, DrawKind::text);
    EXPECT_EQ(fake.draws.back().text, "Scanning Matrix Data");
}

struct ExitCase {
    const char* name;
    // What the fake reports for keyHits 27 on this frame.
    int escapeHits;
    bool closePending;
    // Whether the frame is expected to ask for the close request at all.
    bool closeQueried;
    bool quits;
};

class ExitTest : public FrameTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, EscapeIsAskedFirstAndTheCloseRequestOnlyWithoutAnEscape) {
    const ExitCase& c = GetParam();
    fake.escapeHits = c.escapeHits;
    fake.closePending = c.closePending;
    demo::RunFrame(*state, fake);

    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "closeRequested") == 1, c.closeQueried);
    EXPECT_EQ(state->quitRequested, c.quits);
    // The frame still runs to its end.
    EXPECT_EQ(fake.log.back(), "clear");
    // With no flash, the frame draws the 80 heads, the 3200 glyphs and the caption.
    EXPECT_EQ(fake.draws.size(), 80u + 3200u + 1u);
}

INSTANTIATE_TEST_SUITE_P(Frame, ExitTest,
                         ::testing::Values(ExitCase{"Neither", 0, false, true, false},
                                           ExitCase{"Escape", 1, false, false, true},
                                           ExitCase{"EscapeTwice", 2, false, false, true},
                                           ExitCase{"EscapeAndClose", 1, true, false, true},
                                           ExitCase{"Close", 0, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunDemoTest, EscapeOrCloseBeforeTheFirstFrameEndsAfterThatFrameWithStatusZero) {
    for (const bool byEscape : {true, false}) {
        RecordingPlatform fake;
        fake.escapeHits = byEscape ? 1 : 0;
        fake.closePending = !byEscape;
        auto state = std::make_unique<demo::Demo>();
        EXPECT_EQ(demo::RunDemo(*state, fake), 0);
        // A single present means exactly one frame ran before the exit took effect.
        EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "present"), 1);
        // RunDemo may leave flashes in the global list, so it is emptied before the next pass.
        demo::trailList.clear();
    }
}

struct GateCase {
    const char* name;
    bool sweep;
    std::uint32_t lastStepTime;
    std::uint32_t now;
    bool steps;
};

class StepGateTest : public FrameTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(StepGateTest, StepsOnlyWhenEnoughMillisecondsPassed) {
    const GateCase& c = GetParam();
    state->rain.startupPhase = c.sweep;
    // lastStepTime is a signed 32-bit field, so 0xFFFFFFFE is stored as -2 and the wrap cases
    // start just before the clock turns over.
    state->lastStepTime = static_cast<std::int32_t>(c.lastStepTime);
    // With no time added per wait, every clock reading in the frame returns `now`.
    fake.clockPerWait = 0;
    fake.clock = c.now;
    // A head moves only when a step runs, so comparing its value before and after tells whether
    // the gate opened.
    const float before = state->rain.heads[0][0];

    demo::RunFrame(*state, fake);

    EXPECT_EQ(state->rain.heads[0][0] != before, c.steps);
    // The fade and the drawing run either way.
    EXPECT_EQ(fake.draws.size(), 80u + 3200u + (c.sweep ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(
    Frame, StepGateTest,
    ::testing::Values(GateCase{"SweepSameMillisecond", true, 5000, 5000, false},
                      GateCase{"SweepTwoMilliseconds", true, 5000, 5002, false},
                      GateCase{"SweepThreeMilliseconds", true, 5000, 5003, true},
                      GateCase{"SteadySameMillisecond", false, 5000, 5000, false},
                      GateCase{"SteadyOneMillisecond", false, 5000, 5001, true},
                      GateCase{"ClockBehindLastStep", false, 5000, 4990, false},
                      GateCase{"SweepAcrossTheClockWrap", true, 0xFFFFFFFEu, 1, true},
                      GateCase{"SweepJustShortAcrossTheWrap", true, 0xFFFFFFFFu, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, RunsAtMostOneStepPerFrameHoweverLongTheWait) {
    fake.clockPerWait = 5000;
    for (int frame = 1; frame <= 3; ++frame) {
        demo::RunFrame(*state, fake);
        // The head moves from -10 by exactly 1 per frame (-9, -8, -7), even though each wait adds
        // 5000 ms.
        EXPECT_EQ(state->rain.heads[0][0], -10.0f + frame);
    }
}

TEST_F(FrameTest, RemembersTheClockReadAfterTheStepNotTheFramesStart) {
    fake.clock = 2000;
    fake.clockPerWait = 0;
    fake.clockPerRead = 7;  // every reading is later than the one before
    demo::RunFrame(*state, fake);

    // Readings are 7 ms apart, so 2007 is only reached when the value stored comes from a reading
    // taken after the step rather than the frame's first reading.
    EXPECT_EQ(state->lastStepTime, 2007);
}

}  // namespace
