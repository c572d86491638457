// The real program as a screensaver's display mode: it draws on a window a
// screensaver made (a plain X window, named by XSCREENSAVER_WINDOW) and on
// nothing else, follows its size, and ends with 0 on a signal or when the
// window is destroyed under it. Each case runs on an X server of its own at
// the depth it needs.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sweep_band.h"
#include "x11_session.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using x11test::ChildProcess;

constexpr auto exitTimeout = 10s;
// A signal ends the run within a frame or two, about 20 ms here. Under the
// sanitizers their own work at exit (the leak check scans all memory) takes
// some 250 ms by itself, so there the bound only tells ending from hanging.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto signalToExitLimit = 2s;
#else
constexpr auto signalToExitLimit = 200ms;
#endif

std::string hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::vector<std::string> saverEnvironment(const x11test::OwnXServer& server, Window window) {
    return x11test::environmentWith({{"DISPLAY", server.display()},
                                     {"XSCREENSAVER_WINDOW", hex(window)},
                                     {"SDL_AUDIODRIVER", "dummy"},
                                     {"SDL_VIDEODRIVER", "x11"}});
}

struct SaverCase {
    const char* name;
    int width, height, depth;
};

void PrintTo(const SaverCase& c, std::ostream* out) { *out << c.name; }

class GivenWindowTest : public testing::TestWithParam<SaverCase> {
protected:
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    }
};

// How the run is ended: by the screensaver's signals, or by its window going.
enum class Ending { term, interrupt, hangUp, windowDestroyed };

TEST_P(GivenWindowTest, RainsInsideTheScreensaversWindowOnlyFollowsItsSizeAndEndsWithZero) {
    const SaverCase& c = GetParam();
    for (const Ending ending : {Ending::term, Ending::interrupt, Ending::hangUp, Ending::windowDestroyed}) {
        SCOPED_TRACE(testing::Message() << "ending " << static_cast<int>(ending));
        x11test::OwnXServer server(2048, 1280, c.depth, false);
        ASSERT_TRUE(server.isRunning());
        x11test::X11Session screen(server.display());
        const std::optional<Window> saver = screen.makePlainWindow(c.width, c.height);
        ASSERT_TRUE(saver);
        const std::vector<Window> before = screen.topLevelWindows();

        ChildProcess program(CODERAIN_EXE, saverEnvironment(server, *saver), "/", {"--root"});
        EXPECT_TRUE(x11test::sweepBandReachesBothEdges(screen, *saver)) << program.stderrText();
        EXPECT_EQ(screen.topLevelWindows(), before) << "the program made a window of its own";
        EXPECT_FALSE(screen.findWindowOf(program.pid()));

        // The screensaver's window, as its owner resizes it.
        screen.resize(*saver, c.width / 2 + 7, c.height / 2 + 3);
        EXPECT_TRUE(x11test::sweepBandReachesBothEdges(screen, *saver));
        ASSERT_FALSE(program.waitForExit(0ms)) << program.stderrText();

        const auto asked = std::chrono::steady_clock::now();
        switch (ending) {
            case Ending::term: kill(program.pid(), SIGTERM); break;
            case Ending::interrupt: kill(program.pid(), SIGINT); break;
            case Ending::hangUp: kill(program.pid(), SIGHUP); break;
            case Ending::windowDestroyed: screen.destroyWindow(*saver); break;
        }
        const std::optional<int> status = program.waitForExit(exitTimeout);
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_EQ(status, 0);
        if (ending != Ending::windowDestroyed) {
            EXPECT_LT(took, signalToExitLimit);
        }
        const std::string said = program.stderrText();
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Screensaver, GivenWindowTest,
                         testing::Values(SaverCase{"FullHdAt24Bits", 1920, 1080, 24},
                                         SaverCase{"PreviewAt24Bits", 320, 240, 24},
                                         SaverCase{"At16Bits", 800, 600, 16}),
                         [](const testing::TestParamInfo<SaverCase>& info) { return info.param.name; });

// A window that is not there, or an XSCREENSAVER_WINDOW that is no number:
// one line, status 2, and nothing drawn anywhere.
TEST(GivenWindow, AWindowThatCannotBeHadEndsWithTwoAndOneLine) {
    x11test::X11Session screen;
    if (!screen.isOpen()) GTEST_SKIP() << "no display";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* saverWindow;  // nullptr: unset
        const char* said;
    } cases[] = {
        {"a window that does not exist", {"--window-id", "0x1fffff0"}, nullptr, "no window 0x1fffff0"},
        {"the same with one dash", {"-window-id", "33554416"}, nullptr, "no window 0x1fffff0"},
        {"XSCREENSAVER_WINDOW not a number", {"-root"}, "screen", "XSCREENSAVER_WINDOW"},
        {"XSCREENSAVER_WINDOW empty", {"--root"}, "", "XSCREENSAVER_WINDOW"},
        {"XSCREENSAVER_WINDOW naming no window", {"--root"}, "0x1fffff0", "no window 0x1fffff0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> set{{"SDL_AUDIODRIVER", "dummy"}};
        std::vector<std::string> unset;
        if (c.saverWindow != nullptr) set.emplace_back("XSCREENSAVER_WINDOW", c.saverWindow);
        else unset.push_back("XSCREENSAVER_WINDOW");
        const std::vector<Window> before = screen.topLevelWindows();
        ChildProcess program(CODERAIN_EXE, x11test::environmentWith(set, unset), "/", c.arguments);
        EXPECT_EQ(program.waitForExit(exitTimeout), 2);
        const std::string said = program.stderrText();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(screen.topLevelWindows(), before);
    }
}

}  // namespace
