// Runs the real demo (SDL window, canvas, timer and audio) for a while and
// reports how it paced itself and what it cost:
//   build/bench/frame_pacing [--seconds S] [--steady S] [--x-server PID] [--exec-time NS]
//                            [--black] [--fullscreen] [--scale N] [--root]
// Frame intervals are the times between presents, and each present's
// lateness is how long after its timer tick it was done. CPU time is this
// process's own (user + system), split into the sweep, the 100 frames after
// it (every cell lit) and the steady rain; with --x-server, the X server's CPU
// over the same stretches is shown beside it. --exec-time is the wall clock
// (CLOCK_REALTIME, in ns, as `date +%s%N` prints it) just before this program
// was started, to time the way from exec to the first frame. With --black the
// frame loop runs as ever but nothing is drawn: the cost of pacing, input and
// presenting alone. --fullscreen and --scale are the program's own options,
// handed to the platform as the program hands them: the window takes the
// desktop's full screen (given a window manager that grants it) and the
// picture, and with it the rain's grid, follows. The sweep lasts as long as
// the grid is tall, so --steady S ends the run S seconds into the steady rain,
// however long the sweep took; --seconds is then only a limit (none unless
// given), against a sweep that never ends. --root draws on the screen's root
// window as `coderain --root` does with no XSCREENSAVER_WINDOW: the window is
// given to the platform, which uses it as it is and follows its size, and
// there is no music (nothing decoded, no sound device).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/given_window.h"
#include "platform/sdl_platform.h"
#include "timing_report.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/<pid>/stat.
double OtherCpuSeconds(long pid) {
    if (pid <= 0) return 0.0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const auto space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    // After the command come state (field 3) ... utime (14) and stime (15).
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Passes every call through, except the drawing when asked to keep the
// screen black.
class PacingPlatform final : public platform::Platform {
public:
    PacingPlatform(platform::Platform& inner, bool black) : inner_(inner), black_(black) {}

    std::uint32_t millisecs() override { return inner_.millisecs(); }
    platform::TimerHandle createTimer(float rate) override {
        const platform::TimerHandle timer = inner_.createTimer(rate);
        timerStart_ = Clock::now();
        return timer;
    }
    int waitTimer(platform::TimerHandle timer) override {
        const int ticks = inner_.waitTimer(timer);
        ticksTaken_ += ticks;
        return ticks;
    }
    void seedRandom(std::uint32_t seed) override { inner_.seedRandom(seed); }
    int randomInt(int lo, int hi) override { return inner_.randomInt(lo, hi); }
    platform::SoundHandle loadSound(const char* path, int flags) override { return inner_.loadSound(path, flags); }
    void playSound(platform::SoundHandle sound) override { inner_.playSound(sound); }
    bool openWindow(int width, int height) override { return inner_.openWindow(width, height); }
    platform::PictureSize pictureSize() override { return inner_.pictureSize(); }
    void setBlend(platform::BlendMode mode) override { inner_.setBlend(mode); }
    void setColor(int red, int green, int blue) override { inner_.setColor(red, green, blue); }
    void setAlpha(float alpha) override { inner_.setAlpha(alpha); }
    void drawRect(float x, float y, float w, float h) override {
        if (!black_) inner_.drawRect(x, y, w, h);
    }
    void drawText(std::string_view text, float x, float y) override {
        if (!black_) inner_.drawText(text, x, y);
    }
    void present() override {
        inner_.present();
        const auto now = Clock::now();
        const auto tick = timerStart_ + ticksTaken_ * std::chrono::milliseconds{16};
        presents_.push_back(now);
        lateness_.push_back(std::chrono::duration<double, std::milli>(now - tick).count());
    }

    const std::vector<Clock::time_point>& presents() const { return presents_; }
    const std::vector<double>& lateness() const { return lateness_; }
    void clear() override { inner_.clear(); }
    int keyHits(int keyCode) override { return inner_.keyHits(keyCode); }
    bool closeRequested() override { return inner_.closeRequested(); }

private:
    platform::Platform& inner_;
    bool black_;
    Clock::time_point timerStart_{};
    long ticksTaken_ = 0;
    std::vector<Clock::time_point> presents_;
    std::vector<double> lateness_;  // ms from each frame's tick to its present
};

double RealtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

struct Mark {
    int frame;
    double cpu;
    double xCpu;
};

void Report(const char* name, const Mark& from, const Mark& to) {
    const int frames = to.frame - from.frame;
    if (frames <= 0) return;
    std::printf("%-28s %6d frames  demo CPU %7.1f us/frame  X server CPU %7.1f us/frame\n", name, frames,
                (to.cpu - from.cpu) / frames * 1e6, (to.xCpu - from.xCpu) / frames * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = Clock::now();
    double seconds = 30.0;
    bool secondsGiven = false;
    double steadySeconds = 0;
    long xPid = 0;
    double execTimeNs = 0;
    bool black = false;
    bool root = false;
    platform::DisplayOptions display;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++i]);
            secondsGiven = true;
        } else if (arg == "--steady" && hasValue) steadySeconds = std::atof(argv[++i]);
        else if (arg == "--x-server" && hasValue) xPid = std::atol(argv[++i]);
        else if (arg == "--exec-time" && hasValue) execTimeNs = std::atof(argv[++i]);
        else if (arg == "--black") black = true;
        else if (arg == "--fullscreen") display.fullscreen = true;
        else if (arg == "--scale" && hasValue && std::atoi(argv[i + 1]) >= 1) display.scale = std::atoi(argv[++i]);
        else if (arg == "--root") root = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--steady S] [--x-server PID] [--exec-time NS] [--black] "
                         "[--fullscreen] [--scale N] [--root]\n",
                         argv[0]);
            return 2;
        }
    }
    if (steadySeconds > 0 && !secondsGiven) seconds = 1e9;
    if (root) {
        // As the program does on a window it is given: silent unless asked.
        display.givenWindow = platform::rootWindowId();
        display.silent = true;
        if (display.givenWindow == 0) {
            std::fprintf(stderr, "%s: --root: no X display to find the root window on\n", argv[0]);
            return 2;
        }
    }

    // The music lies in the build folder, one level up from this program.
    platform::enterDataFolder(demo::musicPath);
    if (chdir("..") != 0) return 1;
    platform::SdlPlatform sdl;
    sdl.useDisplayOptions(display);
    sdl.expectWindow(demo::screenWidth, demo::screenHeight);
    PacingPlatform machine(sdl, black);
    auto state = std::make_unique<demo::Demo>();
    if (!demo::StartUp(*state, machine)) return 1;

    auto mark = [&](int frame) { return Mark{frame, ProcessCpuSeconds(), OtherCpuSeconds(xPid)}; };
    Mark begin = mark(0), sweepEnd{}, allLitEnd{};
    int frame = 0;
    double firstFrameRealtimeNs = 0;
    Clock::time_point sweepEndTime{}, allLitEndTime{};
    demo::GridSize sweptGrid{};
    const auto elapsed = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    const auto steadyRainDone = [&] {
        return steadySeconds > 0 && allLitEnd.frame > 0 && elapsed(allLitEndTime) >= steadySeconds;
    };
    while (elapsed(started) < seconds && !steadyRainDone()) {
        const bool wasSweeping = state->rain.startupPhase;
        demo::RunFrame(*state, machine);
        if (frame == 0) firstFrameRealtimeNs = RealtimeNs();
        ++frame;
        if (wasSweeping && !state->rain.startupPhase) {
            sweepEnd = mark(frame);
            sweepEndTime = Clock::now();
            sweptGrid = state->rain.grid();
        }
        if (sweepEnd.frame > 0 && frame == sweepEnd.frame + 100) {
            allLitEnd = mark(frame);
            allLitEndTime = Clock::now();
        }
    }
    const Mark end = mark(frame);
    const platform::PictureSize picture = machine.pictureSize();
    sdl.shutdown();

    const std::vector<Clock::time_point>& presents = machine.presents();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < presents.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
    int late = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (intervals[i] > 20.0) {
            ++late;
            if (late <= 5) std::printf("frame %zu came %.1f ms after the one before\n", i + 2, intervals[i]);
        }
    }
    std::printf("%d frames more than 20 ms after the one before\n", late);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("first frame presented %.1f ms after main() began\n",
                std::chrono::duration<double, std::milli>(presents.front() - started).count());
    if (execTimeNs > 0) std::printf("exec to first frame %.1f ms\n", (firstFrameRealtimeNs - execTimeNs) / 1e6);
    std::printf("picture %dx%d, grid %dx%d", picture.width, picture.height, state->rain.columns(), state->rain.rows());
    if (sweepEnd.frame > 0)
        std::printf("; the sweep over %dx%d ended %.2f s after the first frame", sweptGrid.columns, sweptGrid.rows,
                    std::chrono::duration<double>(sweepEndTime - presents.front()).count());
    std::printf("\n");
    PrintIntervals("frame interval", "frames", intervals);
    PrintLateness("present after its tick", machine.lateness());
    Report("whole run", begin, end);
    if (sweepEnd.frame > 0) Report("sweep", begin, sweepEnd);
    if (allLitEnd.frame > 0) Report("100 frames after the sweep", sweepEnd, allLitEnd);
    if (allLitEnd.frame > 0) Report("steady rain", allLitEnd, end);
    std::printf("peak resident memory %ld KiB\n", usage.ru_maxrss);
    return 0;
}
