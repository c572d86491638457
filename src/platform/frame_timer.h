#pragma once

// The arithmetic of the periodic frame timer, kept apart from any clock so
// that it can be checked without sleeping: the caller passes the time in.
//
// Tick n falls at exactly start + n * period. Ticks are counted from that
// formula instead of by adding up sleeps, so oversleeping one wait (the OS
// wakes us late, a frame runs long) never pushes the later ticks back.

#include <chrono>
#include <cstdint>

namespace platform {

struct FrameTimer {
    std::chrono::nanoseconds start{};     // the moment the timer was created
    std::chrono::milliseconds period{};   // whole milliseconds, at least 1
    std::int64_t ticksTaken = 0;          // ticks already handed out by waits
};

// trunc(1000 / ticksPerSecond) in whole milliseconds: 16 ms for 60 ticks per
// second, so such a timer really ticks 62.5 times a second. Zero when the rate
// gives no usable period (not positive, not a number, or above 1000).
std::chrono::milliseconds timerPeriod(float ticksPerSecond);

FrameTimer startFrameTimer(std::chrono::milliseconds period, std::chrono::nanoseconds now);

// Ticks that fell since the previous call (or since the start), marking them
// as taken; 0 when the next tick has not come yet.
int takeTicks(FrameTimer& timer, std::chrono::nanoseconds now);

// How long from now until the first tick that has not been taken; zero or less
// when it has already fallen.
std::chrono::nanoseconds timeToNextTick(const FrameTimer& timer, std::chrono::nanoseconds now);

// How a wait of `duration` for the next tick is spent. The wait for window
// events counts only whole milliseconds, and rounding up would start every
// frame up to a millisecond late; so the whole milliseconds go to the event
// wait and what is left to a precise sleep, which ends on the tick.
struct TickWait {
    int eventWaitMs = 0;             // at least 1, or 0 when under a millisecond is left
    std::chrono::nanoseconds sleep{};  // the part under a millisecond, when eventWaitMs is 0
};
TickWait planTickWait(std::chrono::nanoseconds duration);

}  // namespace platform
