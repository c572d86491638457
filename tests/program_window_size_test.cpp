// The real program in a window that is given other sizes: by another client
// on a bare server (as a tiling window manager or `xdotool windowsize` does)
// and by fullscreen under a window manager, on 24- and 16-bit screens. It
// stays up, its rain reaches the window's edges, and Escape still ends it.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "sweep_band.h"
#include "x11_session.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using x11test::ChildProcess;

// windowTimeout bounds the wait for the program's window to appear and each wait for a requested
// size; exitTimeout bounds the wait for the exit that Escape should cause.
constexpr auto windowTimeout = 20s;
constexpr auto exitTimeout = 10s;

// Points DISPLAY at this test's own server and asks SDL for its dummy audio driver and its x11
// video driver, so the program draws on that server without needing a sound device.
std::vector<std::string> environmentOn(const x11test::OwnXServer& server) {
    return x11test::environmentWith({{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"},
                                     {"SDL_VIDEODRIVER", "x11"}});
}

// Polls the window's client geometry every 50 ms until both width and height match, and gives up
// after windowTimeout. An absent geometry counts as not yet matching, and the position is not
// compared.
bool waitForSize(x11test::X11Session& screen, Window window, int width, int height) {
    const auto deadline = std::chrono::steady_clock::now() + windowTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto geometry = screen.clientGeometry(window);
        if (geometry && geometry->width == width && geometry->height == height) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The parameter is the screen depth in bits handed to OwnXServer; the suite runs once at 24 and
// once at 16.
class ProgramWindowSizeTest : public ::testing::TestWithParam<int> {
protected:
    // Skips rather than fails on machines where /usr/bin/Xvfb is missing or not executable.
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    }

    // EXPECT rather than ASSERT, so a wrong exit code and unexpected stderr output are both
    // reported in the same run.
    void endWithEscape(ChildProcess& program, x11test::X11Session& screen, Window window) {
        screen.pressKey(window, XK_Escape);
        EXPECT_EQ(program.waitForExit(exitTimeout), 0);
        EXPECT_EQ(program.stderrText(), "");
    }
};

TEST_P(ProgramWindowSizeTest, ShrunkAndGrownByAnotherClientItRainsEdgeToEdgeAndStillEndsOnEscape) {
    x11test::OwnXServer server(1280, 1024, GetParam(), false);
    ASSERT_TRUE(server.isRunning());
    x11test::X11Session screen(server.display());
    ChildProcess program(CODERAIN_EXE, environmentOn(server), "/");
    const std::optional<Window> window = screen.waitForWindowOf(program.pid(), windowTimeout);
    ASSERT_TRUE(window) << program.stderrText();

    // The sizes alternately shrink and grow the window from where the previous one left it, one of
    // them to an uneven size.
    const struct {
        int width, height;
    } sizes[] = {{400, 300}, {1000, 700}, {333, 211}, {800, 600}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        screen.resize(*window, size.width, size.height);
        // ASSERT, so the edge check never runs on a window that has not yet taken the new size.
        ASSERT_TRUE(waitForSize(screen, *window, size.width, size.height));
        EXPECT_TRUE(x11test::sweepBandReachesBothEdges(screen, *window));
        // A zero timeout only looks: getting a result means the program has already ended, and its
        // stderr goes into the failure.
        ASSERT_FALSE(program.waitForExit(0ms)) << program.stderrText();
    }
    endWithEscape(program, screen, *window);
}

TEST_P(ProgramWindowSizeTest, FullscreenOnF11RainsEdgeToEdgeAndF11ReturnsToTheCentredWindow) {
    x11test::OwnXServer server(1280, 1024, GetParam(), true);
    ASSERT_TRUE(server.isRunning());
    x11test::X11Session screen(server.display());
    ChildProcess program(CODERAIN_EXE, environmentOn(server), "/");
    const std::optional<Window> window = screen.waitForWindowOf(program.pid(), windowTimeout);
    ASSERT_TRUE(window) << program.stderrText();
    // The window must first reach 800x600 so that its windowed position can be recorded for
    // comparison after leaving fullscreen.
    ASSERT_TRUE(waitForSize(screen, *window, 800, 600));
    const auto windowed = screen.clientGeometry(*window);
    ASSERT_TRUE(windowed);

    screen.pressKey(*window, XK_F11);
    // Fullscreen must fill the whole 1280x1024 screen the server was started with.
    ASSERT_TRUE(waitForSize(screen, *window, 1280, 1024));
    EXPECT_TRUE(x11test::sweepBandReachesBothEdges(screen, *window));

    screen.pressKey(*window, XK_F11);
    ASSERT_TRUE(waitForSize(screen, *window, 800, 600));
    const auto back = screen.clientGeometry(*window);
    ASSERT_TRUE(back);
    // Leaving fullscreen must put the window back where it was, not just at its old size.
    EXPECT_EQ(back->x, windowed->x);
    EXPECT_EQ(back->y, windowed->y);
    EXPECT_TRUE(x11test::sweepBandReachesBothEdges(screen, *window));
    endWithEscape(program, screen, *window);
}

// Names the instances Depth24 and Depth16 instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Depths, ProgramWindowSizeTest, ::testing::Values(24, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Depth" + std::to_string(info.param);
                         });

}  // namespace
