#include "platform/frame_timer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform {

namespace {

// Longest period we hand out: about 24 days, far beyond any frame rate, and
// small enough that tick times stay well inside 64-bit nanoseconds.
constexpr double longestPeriodMs = INT32_MAX;

std::int64_t ticksSinceStart(const FrameTimer& timer, std::chrono::nanoseconds now) {
    if (now < timer.start || timer.period.count() <= 0) {
        return 0;
    }
    return (now - timer.start) / timer.period;
}

}  // namespace

std::chrono::milliseconds timerPeriod(float ticksPerSecond) {
    // Done in double on the float's exact value: the period belongs to the
    // rate the caller passed, not to a rounding of 1000 / rate in float.
    const double rate = ticksPerSecond;
    if (!(rate > 0.0)) {
        return std::chrono::milliseconds{0};  // also catches NaN
    }
    const double periodMs = std::trunc(std::min(1000.0 / rate, longestPeriodMs));
    return std::chrono::milliseconds{static_cast<std::int64_t>(periodMs)};
}

FrameTimer startFrameTimer(std::chrono::milliseconds period, std::chrono::nanoseconds now) {
    return FrameTimer{now, period, 0};
}

int takeTicks(FrameTimer& timer, std::chrono::nanoseconds now) {
    const std::int64_t fallen = ticksSinceStart(timer, now);
    if (fallen <= timer.ticksTaken) {
        return 0;
    }
    const std::int64_t fresh = fallen - timer.ticksTaken;
    timer.ticksTaken = fallen;
    return static_cast<int>(std::min<std::int64_t>(fresh, INT_MAX));
}

std::chrono::nanoseconds timeToNextTick(const FrameTimer& timer, std::chrono::nanoseconds now) {
    const std::chrono::nanoseconds nextTick = timer.start + (timer.ticksTaken + 1) * timer.period;
    return nextTick - now;
}

TickWait planTickWait(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return TickWait{};
    }
    const auto wholeMs = std::chrono::floor<std::chrono::milliseconds>(duration).count();
    if (wholeMs >= 1) {
        return TickWait{static_cast<int>(std::min<std::int64_t>(wholeMs, INT_MAX)), {}};
    }
    return TickWait{0, duration};
}

}  // namespace platform
