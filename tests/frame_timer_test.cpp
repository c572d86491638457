// The frame timer's arithmetic with the time handed in, so nothing sleeps.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/frame_timer.h"

namespace {

using namespace std::chrono_literals;
using platform::FrameTimer;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// An arbitrary, large creation time: the timer must not assume a clock that
// starts at zero.
constexpr nanoseconds created = 987'654'321'123'456ns;

TEST(TimerPeriod, IsTheTruncatedWholeMillisecondOrNone) {
    const struct {
        float ticksPerSecond;
        milliseconds period;
    } cases[] = {
        {60.0f, 16ms},  // the demo's rate: 16.67 truncates, not rounds
        {62.5f, 16ms},   {1.0f, 1000ms},  {3.0f, 333ms},   {0.5f, 2000ms}, {30.0f, 33ms},
        {1000.0f, 1ms},  // shortest usable period
        {1500.0f, 0ms},  // would be below a millisecond
        {0.0f, 0ms},     {-60.0f, 0ms},   {std::numeric_limits<float>::quiet_NaN(), 0ms},
        {std::numeric_limits<float>::infinity(), 0ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::timerPeriod(c.ticksPerSecond), c.period) << "rate " << c.ticksPerSecond;
    }
    EXPECT_GT(platform::timerPeriod(1e-30f), 0ms) << "a tiny rate must not overflow into no period";
}

TEST(FrameTimer, TicksFallOnExactMultiplesOfThePeriodFromCreation) {
    FrameTimer timer = platform::startFrameTimer(16ms, created);
    EXPECT_EQ(platform::takeTicks(timer, created), 0);
    EXPECT_EQ(platform::takeTicks(timer, created + 16ms - 1ns), 0);
    EXPECT_EQ(platform::timeToNextTick(timer, created + 16ms - 1ns), 1ns);
    EXPECT_EQ(platform::takeTicks(timer, created + 16ms), 1);
    EXPECT_EQ(platform::takeTicks(timer, created + 16ms), 0) << "a tick is handed out once";
    EXPECT_EQ(platform::timeToNextTick(timer, created + 20ms), 12ms);
    EXPECT_EQ(platform::takeTicks(timer, created + 32ms), 1);
}

TEST(FrameTimer, TicksThatPiledUpComeTogetherAndTheNextIsStillOnTheGrid) {
    FrameTimer timer = platform::startFrameTimer(16ms, created);
    // A long frame: ticks 1, 2 and 3 fell while nobody waited.
    EXPECT_EQ(platform::takeTicks(timer, created + 50ms), 3);
    EXPECT_EQ(platform::takeTicks(timer, created + 50ms), 0);
    // The next tick is tick 4 at 64 ms, not 50 + 16 ms.
    EXPECT_EQ(platform::timeToNextTick(timer, created + 50ms), 14ms);
    EXPECT_EQ(platform::takeTicks(timer, created + 63ms), 0);
    EXPECT_EQ(platform::takeTicks(timer, created + 64ms), 1);
}

TEST(FrameTimer, ManyLateWakeUpsAddNoDrift) {
    // Each wait sleeps its planned time and then wakes 0.9 ms late, as a
    // busy machine does. Waking late must not push the following ticks back.
    FrameTimer timer = platform::startFrameTimer(16ms, created);
    nanoseconds now = created + 3'300'000ns;  // created somewhere inside a millisecond
    int totalTicks = 0;
    constexpr int waits = 10'000;
    for (int wait = 1; wait <= waits; ++wait) {
        int ticks = platform::takeTicks(timer, now);
        while (ticks == 0) {
            const platform::TickWait plan = platform::planTickWait(platform::timeToNextTick(timer, now));
            ASSERT_TRUE(plan.eventWaitMs > 0 || plan.sleep > 0ns);
            now += milliseconds{plan.eventWaitMs} + plan.sleep + 900us;
            ticks = platform::takeTicks(timer, now);
        }
        ASSERT_EQ(ticks, 1) << "wait " << wait;
        totalTicks += ticks;
        // Every wake-up lies within one late wake-up of its own tick.
        ASSERT_LT(now - (created + wait * 16ms), 2ms) << "wait " << wait;
    }
    EXPECT_EQ(totalTicks, waits);
}

TEST(FrameTimer, ATimeBeforeCreationHasNoTicks) {
    FrameTimer timer = platform::startFrameTimer(16ms, created);
    EXPECT_EQ(platform::takeTicks(timer, created - 1s), 0);
    EXPECT_EQ(platform::timeToNextTick(timer, created - 1ms), 17ms);
}

TEST(PlanTickWait, WaitsWholeMillisecondsForEventsThenSleepsTheRestToTheTick) {
    // Followed plan by plan, the waits add up to exactly the time to the tick:
    // never short of it (a spin), never past it (a late frame).
    const struct {
        nanoseconds duration;
        int eventWaitMs;
        nanoseconds sleep;
    } cases[] = {
        {0ns, 0, 0ns},       {-5ms, 0, 0ns},   {1ns, 0, 1ns},     {999'999ns, 0, 999'999ns},
        {1ms, 1, 0ns},       {1ms + 1ns, 1, 0ns}, {15'200us, 15, 0ns}, {16ms, 16, 0ns},
    };
    for (const auto& c : cases) {
        const platform::TickWait plan = platform::planTickWait(c.duration);
        EXPECT_EQ(plan.eventWaitMs, c.eventWaitMs) << c.duration.count() << " ns";
        EXPECT_EQ(plan.sleep, c.sleep) << c.duration.count() << " ns";
    }
    for (const nanoseconds left : {nanoseconds{15'200us}, nanoseconds{16ms}, 1ms + 1ns, nanoseconds{730us}}) {
        nanoseconds waited = 0ns;
        while (waited < left) {
            const platform::TickWait plan = platform::planTickWait(left - waited);
            waited += milliseconds{plan.eventWaitMs} + plan.sleep;
        }
        EXPECT_EQ(waited, left);
    }
}

}  // namespace
