// The real program in a real window on the X server named by DISPLAY: its
// window, the two ways to end it, its failures, and what it shows.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/app_icon.h"
#include "temp_folder.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;
using x11test::ChildProcess;
using x11test::Image;
using x11test::Rgb;
namespace fs = std::filesystem;

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int cellWidth = 10;
constexpr int cellHeight = 15;
constexpr int columnCount = windowWidth / cellWidth;
constexpr int glyphHeight = 16;
constexpr int captionLeft = 10;
constexpr int captionWidth = 20 * 8;  // "Scanning Matrix Data" in 8-pixel glyphs

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb glyphGreen{64, 255, 32};
constexpr Rgb captionRed{255, 0, 0};

// Generous limits that only keep a broken program from hanging the run.
constexpr auto windowTimeout = 20s;
constexpr auto exitTimeout = 10s;

std::vector<std::string> windowedEnvironment() {
    return x11test::environmentWith({{"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "x11"}});
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// --- Reading the screenshots ------------------------------------------------

struct Run {
    int top = 0;
    int length = 0;
};

// Runs of consecutive y in 0..height-1 for which `holds(y)` is true.
template <typename Predicate>
std::vector<Run> runsOf(int height, Predicate holds) {
    std::vector<Run> runs;
    for (int y = 0; y < height; ++y) {
        if (!holds(y)) continue;
        if (runs.empty() || runs.back().top + runs.back().length != y) runs.push_back({y, 0});
        ++runs.back().length;
    }
    return runs;
}

// An 8-pixel glyph never reaches the two rightmost pixel columns of its
// 10-pixel cell, so there only the heads (and the caption over them) can be
// white or red; the fading flashes behind the heads are grey.
bool cellGapsAreWhite(const Image& shot, int y, int column, bool redAllowed) {
    for (int x = column * cellWidth + 8; x < (column + 1) * cellWidth; ++x) {
        const Rgb pixel = shot.at(x, y);
        if (pixel != white && !(redAllowed && pixel == captionRed)) return false;
    }
    return true;
}

int countPixels(const Image& shot, Rgb colour, int top = 0, int bottom = windowHeight) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x) count += shot.at(x, y) == colour;
    return count;
}

std::optional<int> topmostRow(const Image& shot, Rgb colour) {
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y) == colour) return y;
    return {};
}

// During the start-up sweep all heads fall in lockstep: one band of white
// exactly one cell high across the whole window, the green characters lit
// above it, nothing yet below it, and the red caption riding on it.
testing::AssertionResult showsSweep(const Image& shot) {
    const auto bands = runsOf(shot.height, [&](int y) {
        for (int column = 0; column < columnCount; ++column)
            if (!cellGapsAreWhite(shot, y, column, true)) return false;
        return true;
    });
    if (bands.size() != 1)
        return testing::AssertionFailure() << bands.size() << " full-width white bands, not 1";
    const int bandTop = bands[0].top;
    if (bands[0].length != cellHeight)
        return testing::AssertionFailure()
               << "the white band at y=" << bandTop << " is " << bands[0].length << " rows high";

    // Characters lit in the sweep are drawn opaque over the heads.
    for (int y = bandTop; y < bandTop + cellHeight; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Rgb pixel = shot.at(x, y);
            if (pixel != white && pixel != glyphGreen && pixel != captionRed)
                return testing::AssertionFailure()
                       << "band pixel (" << x << "," << y << ") is (" << int(pixel.red) << ","
                       << int(pixel.green) << "," << int(pixel.blue) << ")";
        }

    // Every row of cells the band has passed got its characters; with 80
    // random codes a row without a single visible one is beyond belief.
    for (int rowTop = 0; rowTop + cellHeight <= bandTop; rowTop += cellHeight)
        if (countPixels(shot, glyphGreen, rowTop, rowTop + cellHeight) == 0)
            return testing::AssertionFailure()
                   << "no green character in the row of cells at y=" << rowTop
                   << " above the band at y=" << bandTop;

    // A character lit on the band's top row may reach one pixel below it, and
    // so may the caption; beyond that nothing is lit yet.
    const int belowLit = bandTop + glyphHeight;
    if (belowLit < shot.height) {
        const int lit = (shot.height - belowLit) * shot.width - countPixels(shot, black, belowLit);
        if (lit != 0)
            return testing::AssertionFailure()
                   << lit << " pixels below y=" << belowLit << " are not black";
    }

    int red = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) != captionRed) continue;
            ++red;
            if (x < captionLeft || x >= captionLeft + captionWidth || y < bandTop ||
                y >= bandTop + glyphHeight)
                return testing::AssertionFailure()
                       << "red pixel (" << x << "," << y << ") off the caption's place at y="
                       << bandTop;
        }
    if (red == 0) return testing::AssertionFailure() << "no caption on the band at y=" << bandTop;
    return testing::AssertionSuccess() << "band at y=" << bandTop;
}

// After the sweep every column falls on its own: each column shows at most one
// head, a white 10x15 block (cut only by the window's edges), at heights that
// differ from column to column; the caption is gone.
testing::AssertionResult showsSteadyRain(const Image& shot) {
    if (const int red = countPixels(shot, captionRed); red != 0)
        return testing::AssertionFailure() << red << " red pixels after the sweep";
    std::set<int> headTops;
    for (int column = 0; column < columnCount; ++column) {
        const auto heads = runsOf(
            shot.height, [&](int y) { return cellGapsAreWhite(shot, y, column, false); });
        if (heads.size() > 1)
            return testing::AssertionFailure() << heads.size() << " heads in column " << column;
        for (const Run& head : heads) {
            const bool cutByEdge = head.top == 0 || head.top + head.length == shot.height;
            if (head.length > cellHeight || (head.length < cellHeight && !cutByEdge))
                return testing::AssertionFailure()
                       << "column " << column << " has a white run of " << head.length
                       << " rows at y=" << head.top;
            if (head.length == cellHeight) headTops.insert(head.top);
        }
    }
    if (headTops.size() < 10)
        return testing::AssertionFailure()
               << "heads stand at only " << headTops.size() << " different heights";
    return testing::AssertionSuccess();
}

void saveScreenshot(const Image& shot, const std::string& name) {
    fs::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(x11test::savePng(shot, std::string(SCREENSHOT_DIR) + "/" + name));
}

// --- The program in its window -------------------------------------------------

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!x11test::X11Session::displayNamed()) GTEST_SKIP() << "needs an X server in DISPLAY";
        ASSERT_TRUE(x11.isOpen()) << "cannot reach the X server " << std::getenv("DISPLAY");
    }

    // Starts the program from a folder without its music, so that it has to
    // find the track beside itself, and returns its window once that shows the
    // sweep's caption: from then on the program is drawing in it.
    std::optional<Window> start(const std::string& executable = CODERAIN_EXE,
                                const std::string& workingDirectory = "/",
                                const std::vector<std::string>& environment = windowedEnvironment()) {
        program = std::make_unique<ChildProcess>(executable, environment, workingDirectory);
        const auto deadline = std::chrono::steady_clock::now() + windowTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto window = x11.findWindowOf(program->pid())) {
                if (auto shot = x11.grab(*window)) {
                    if (countPixels(*shot, captionRed) > 0) return window;
                    lastShot = std::move(shot);
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }

    // Grabs the window until `wanted` holds for a shot or `timeout` passes.
    template <typename Condition>
    std::optional<Image> grabUntil(Window window, std::chrono::seconds timeout, Condition wanted) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto shot = x11.grab(window)) {
                if (wanted(*shot)) return shot;
                lastShot = std::move(shot);
            }
            std::this_thread::sleep_for(250ms);
        }
        return {};
    }

    // For a wait that failed: what became of the program, and its last shot.
    std::string aftermath() {
        std::ostringstream text;
        if (const auto status = program->waitForExit(0ms))
            text << "the program ended with status " << *status;
        else
            text << "the program is still running";
        if (lastShot) {
            const std::string name =
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-last.png";
            saveScreenshot(*lastShot, name);
            text << "; its last shot is " << SCREENSHOT_DIR << "/" << name;
        } else {
            text << "; its window could not be grabbed";
        }
        text << "; stderr: " << program->stderrText();
        return text.str();
    }

    void endWithEscape(Window window) {
        x11.pressKey(window, XK_Escape);
        EXPECT_EQ(program->waitForExit(exitTimeout), 0) << program->stderrText();
    }

    x11test::X11Session x11;
    std::unique_ptr<ChildProcess> program;
    std::optional<Image> lastShot;
};

TEST_F(ProgramTest, OpensACentredWindowAndEndsOnEscape) {
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();

    const auto geometry = x11.clientGeometry(*window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, windowWidth);
    EXPECT_EQ(geometry->height, windowHeight);
    EXPECT_EQ(geometry->x, (x11.screenWidth() - windowWidth) / 2);
    EXPECT_EQ(geometry->y, (x11.screenHeight() - windowHeight) / 2);

    endWithEscape(*window);
    EXPECT_FALSE(contains(program->stderrText(), "no music")) << program->stderrText();
}

// The menu entry's StartupWMClass, which desktops match against the window's class.
std::string startupWmClass() {
    std::ifstream entry(DESKTOP_FILE);
    const std::string key = "StartupWMClass=";
    for (std::string line; std::getline(entry, line);)
        if (line.starts_with(key)) return line.substr(key.size());
    return {};
}

TEST_F(ProgramTest, NamesItsWindowAndShowsTheProgramIcon) {
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();

    EXPECT_EQ(x11.title(*window), "coderain");
    EXPECT_EQ(x11.windowClass(*window), "coderain");
    EXPECT_EQ(x11.windowClass(*window), startupWmClass());
    const auto icon = x11.icon(*window);
    ASSERT_TRUE(icon) << "the window has no _NET_WM_ICON";
    EXPECT_EQ(icon->width, platform::appIconDesignSize);
    EXPECT_EQ(icon->height, platform::appIconDesignSize);
    EXPECT_TRUE(icon->rgba == platform::appIconPixels(platform::appIconDesignSize))
        << "the window's icon is not the program's icon";

    endWithEscape(*window);
}

TEST_F(ProgramTest, EndsOnACloseRequest) {
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();

    x11.requestClose(*window);
    EXPECT_EQ(program->waitForExit(exitTimeout), 0) << program->stderrText();
}

TEST_F(ProgramTest, RunsWithoutMusicWhenTheTrackIsMissing) {
    const TempFolder folder;
    const fs::path lonelyCopy = folder / "coderain";
    fs::copy_file(CODERAIN_EXE, lonelyCopy);
    fs::permissions(lonelyCopy, fs::perms::owner_all);
    // Started from the build folder, where a track lies in media/: the program
    // must still look beside itself only.
    const auto buildFolder = fs::path(CODERAIN_TRACK).parent_path().parent_path();

    const auto window = start(lonelyCopy.string(), buildFolder.string());
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();
    endWithEscape(*window);

    const std::string errors = program->stderrText();
    EXPECT_TRUE(contains(errors, "no music")) << errors;
    EXPECT_TRUE(contains(errors, "media/Glowcascade.ogg")) << errors;
}

// --- No sound ----------------------------------------------------------------

struct SoundSetting {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    bool libraryMessagesShown;  // asked for with CODERAIN_VERBOSE
};

void PrintTo(const SoundSetting& setting, std::ostream* out) { *out << setting.name; }

class ProgramWithoutSound : public ProgramTest, public testing::WithParamInterface<SoundSetting> {};

// ALSA with a card no machine has (this one has none at all), or PulseAudio
// with no server behind its socket: the program plays on silently and says so
// in its own one line; the sound libraries' own messages only when asked for.
TEST_P(ProgramWithoutSound, SaysSoInOneLineOfItsOwn) {
    auto environment = GetParam().environment;
    environment.emplace_back("SDL_VIDEODRIVER", "x11");

    const auto window = start(CODERAIN_EXE, "/", x11test::environmentWith(environment, {"CODERAIN_VERBOSE"}));
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();
    endWithEscape(*window);

    const std::string errors = program->stderrText();
    const std::string ownLine = "coderain: no audio output: ";
    if (GetParam().libraryMessagesShown) {
        EXPECT_GT(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(contains(errors, "\n" + ownLine)) << errors;
    } else {
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(errors.starts_with(ownLine)) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ProgramWithoutSound,
    testing::Values(
        SoundSetting{"AlsaWithoutACard", {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "coderain_no_such_card"}}, false},
        SoundSetting{"PulseAudioWithoutAServer",
                     {{"SDL_AUDIODRIVER", "pulseaudio"}, {"PULSE_SERVER", "unix:/nonexistent/coderain/no-server"}}, false},
        SoundSetting{"AlsaWithoutACardVerbose",
                     {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "coderain_no_such_card"}, {"CODERAIN_VERBOSE", "1"}},
                     true}),
    [](const testing::TestParamInfo<SoundSetting>& info) { return info.param.name; });

// The screenshots also go to the README, coderain.png showing the steady rain.
TEST_F(ProgramTest, SweepsOneBandOfHeadsDownBehindTheCaption) {
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();

    // Wait for the sweep to get a good way down rather than for a time, so
    // that a slow machine still shows rows lit above the band.
    const auto shot = grabUntil(*window, 60s, [](const Image& image) {
        const auto captionTop = topmostRow(image, captionRed);
        return captionTop && *captionTop >= 200;
    });
    ASSERT_TRUE(shot) << "the caption never got 200 pixels down; " << aftermath();
    saveScreenshot(*shot, "sweep.png");
    EXPECT_TRUE(showsSweep(*shot));

    endWithEscape(*window);
}

TEST_F(ProgramTest, RainsFreelyAfterTheSweep) {
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();

    auto hasNoCaption = [](const Image& image) { return countPixels(image, captionRed) == 0; };
    ASSERT_TRUE(grabUntil(*window, 120s, hasNoCaption)) << "the sweep never ended; " << aftermath();
    std::this_thread::sleep_for(4s);  // let the columns scatter

    const auto shot = x11.grab(*window);
    ASSERT_TRUE(shot);
    saveScreenshot(*shot, "coderain.png");
    EXPECT_TRUE(showsSteadyRain(*shot));

    endWithEscape(*window);
}

// Covered and uncovered while it stood still (stopped, as a busy or swapped-out
// machine stops it): the window system dropped the picture, and the program,
// once it runs on, must show all of it again, not just what changed since.
// The sweep is the hard case: the rows it has lit stay as they are.
TEST_F(ProgramTest, ShowsTheWholePictureAgainAfterBeingCoveredWhileStalled) {
    constexpr Rgb magenta{255, 0, 255};  // never part of the picture
    const auto window = start();
    ASSERT_TRUE(window) << "no window showing the sweep; " << aftermath();
    ASSERT_TRUE(grabUntil(*window, 60s, [](const Image& image) {
        const auto captionTop = topmostRow(image, captionRed);
        return captionTop && *captionTop >= 150;
    })) << "the caption never got 150 pixels down; " << aftermath();

    ASSERT_EQ(kill(program->pid(), SIGSTOP), 0);
    const auto shown = x11.grab(*window);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(x11.coverAndUncover(*window, magenta));
    const auto lost = x11.grab(*window);
    ASSERT_TRUE(lost);
    // Without this the test could not tell a repaint from nothing at all. The
    // window system shows the window's background there, or leaves the cover.
    ASSERT_LT(countPixels(*lost, glyphGreen), countPixels(*shown, glyphGreen) / 2)
        << "the window system kept the picture of a covered window by itself";
    std::this_thread::sleep_for(300ms);  // ticks pile up meanwhile
    ASSERT_EQ(kill(program->pid(), SIGCONT), 0);

    // Lit rows of the sweep stay as they are, so only a whole repaint brings
    // them back before the sweep ends.
    const auto shot = grabUntil(*window, 10s, [&](const Image& image) {
        return countPixels(image, magenta) == 0 && showsSweep(image);
    });
    EXPECT_TRUE(shot) << "the sweep's picture never came back whole; " << aftermath();
    endWithEscape(*window);
}

// --- No window at all --------------------------------------------------------

TEST(ProgramWithoutDisplay, ExitsWithOneLineAboutTheWindow) {
    ChildProcess program(CODERAIN_EXE,
                         x11test::environmentWith({{"SDL_AUDIODRIVER", "dummy"}},
                                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                         "/");
    EXPECT_EQ(program.waitForExit(exitTimeout), 1);

    const std::string errors = program.stderrText();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.ends_with('\n')) << errors;
    EXPECT_TRUE(contains(lowercase(errors), "window")) << errors;
}

}  // namespace
