// The machine's own floor for frame pacing: the program's frame timer and its
// way of waiting (whole milliseconds, then a precise sleep for the rest), with
// no window, no drawing and no X server, only waking on each 16 ms tick.
//   build/bench/tick_floor [--seconds S]
// Whatever spread its wake-ups show is the operating system's (and, in a
// virtual machine, the hypervisor's) wake-up latency, which no frame loop
// that sleeps between frames can get under.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame_timer.h"
#include "timing_report.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds Now() { return Clock::now().time_since_epoch(); }

double Milliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
            return 2;
        }
    }

    const std::chrono::milliseconds period = platform::timerPeriod(60.0f);
    platform::FrameTimer timer = platform::startFrameTimer(period, Now());
    const auto frames = static_cast<long>(seconds * 1000.0 / static_cast<double>(period.count()));
    std::vector<double> wakes, lateness;
    for (long frame = 0; frame < frames; ++frame) {
        while (platform::takeTicks(timer, Now()) == 0) {
            const platform::TickWait wait = platform::planTickWait(platform::timeToNextTick(timer, Now()));
            if (wait.eventWaitMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds{wait.eventWaitMs});
            } else {
                std::this_thread::sleep_for(wait.sleep);
            }
        }
        const std::chrono::nanoseconds woke = Now();
        wakes.push_back(Milliseconds(woke));
        lateness.push_back(Milliseconds(woke - (timer.start + timer.ticksTaken * period)));
    }

    std::vector<double> intervals;
    for (std::size_t i = 1; i < wakes.size(); ++i) intervals.push_back(wakes[i] - wakes[i - 1]);
    PrintIntervals("wake interval", "ticks", intervals);
    PrintLateness("wake after its tick", lateness);
    return 0;
}
