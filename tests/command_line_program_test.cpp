// The real program given a command line, with no display to open a window on:
// --help, --version and usage errors end it before it looks for one, and what
// it is asked to run with reaches the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "temp_folder.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A generous limit that only keeps a broken program from hanging the run.
constexpr auto exitTimeout = 10s;

struct Ending {
    int status = -1;  // -1: still running at the limit
    std::string out;
    std::string errors;
};

// Without any display a program that goes on to open its window ends with
// status 1 and one line about the window, so each test can tell whether the
// program stopped at its command line or went on.
Ending runWithoutDisplay(const std::vector<std::string>& arguments, const std::string& workingDirectory = "/") {
    x11test::ChildProcess program(
        CODERAIN_EXE,
        x11test::environmentWith({{"SDL_AUDIODRIVER", "dummy"}}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
        workingDirectory, arguments);
    const auto status = program.waitForExit(exitTimeout);
    return {status.value_or(-1), program.stdoutText(), program.stderrText()};
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool wentOnToTheWindow(const Ending& ending) {
    return ending.status == 1 && contains(ending.errors, "cannot open the window");
}

// --- Answers ----------------------------------------------------------------------

TEST(ProgramCommandLine, HelpPrintsTheUsageOnStdoutAndEndsWithZero) {
    const Ending ending = runWithoutDisplay({"--help"});
    EXPECT_EQ(ending.status, 0) << ending.errors;
    EXPECT_EQ(ending.out, command_line::helpText());
    EXPECT_TRUE(ending.out.starts_with("Usage: coderain")) << ending.out;
    EXPECT_EQ(ending.errors, "");
}

TEST(ProgramCommandLine, VersionPrintsTheProjectVersionAndEndsWithZero) {
    const Ending ending = runWithoutDisplay({"--version"});
    EXPECT_EQ(ending.status, 0) << ending.errors;
    EXPECT_EQ(ending.out, "coderain " PROJECT_VERSION "\n");
    EXPECT_EQ(ending.errors, "");
}

// --- Usage errors -----------------------------------------------------------------

struct UsageErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* named;  // what the line must name, in its quotes
};

void PrintTo(const UsageErrorCase& c, std::ostream* out) { *out << c.name; }

class ProgramGivenAUsageError : public testing::TestWithParam<UsageErrorCase> {};

TEST_P(ProgramGivenAUsageError, EndsWithTwoAndOneLineBeforeLookingForAWindow) {
    const Ending ending = runWithoutDisplay(GetParam().arguments);
    EXPECT_EQ(ending.status, 2) << ending.errors;
    EXPECT_EQ(lineCount(ending.errors), 1) << ending.errors;
    EXPECT_TRUE(ending.errors.starts_with("coderain: ")) << ending.errors;
    EXPECT_TRUE(ending.errors.ends_with(" (see 'coderain --help')\n")) << ending.errors;
    EXPECT_TRUE(contains(ending.errors, GetParam().named)) << ending.errors;
    EXPECT_EQ(ending.out, "");
}

const UsageErrorCase usageErrorCases[] = {
    {"UnknownOption", {"--bogus"}, "'--bogus'"},
    {"UnknownOptionWithOneDash", {"-bogus"}, "'-bogus'"},
    {"MissingValue", {"--fullscreen", "--scale"}, "'--scale'"},
    {"ScaleOutOfRange", {"--scale", "9"}, "'9'"},
    {"ScaleWithTrailingJunk", {"--scale", "3x"}, "'3x'"},
    {"DisplayNotANumber", {"--display", "left"}, "'left'"},
    {"DisplayNegative", {"--display=-1"}, "'-1'"},
    {"EmptyTrack", {"--track="}, "'--track'"},
    {"ValueForAnOptionWithoutOne", {"--mute=yes"}, "'--mute'"},
    {"PositionalArgument", {"--mute", "rain.ogg"}, "'rain.ogg'"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramGivenAUsageError, testing::ValuesIn(usageErrorCases),
                         [](const testing::TestParamInfo<UsageErrorCase>& info) { return info.param.name; });

// --- Runs ----------------------------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ProgramGivenARunLine : public testing::TestWithParam<RunCase> {};

TEST_P(ProgramGivenARunLine, GoesOnToOpenItsWindow) {
    const Ending ending = runWithoutDisplay(GetParam().arguments);
    EXPECT_TRUE(wentOnToTheWindow(ending)) << "status " << ending.status << "; stderr: " << ending.errors;
    EXPECT_EQ(lineCount(ending.errors), 1) << ending.errors;
    EXPECT_EQ(ending.out, "");
}

const RunCase runCases[] = {
    {"NoArguments", {}},
    {"Fullscreen", {"--fullscreen"}},
    {"DisplayAndScale", {"--display", "0", "--scale", "2"}},
    {"OneDashAndEquals", {"-fullscreen", "-scale=8"}},
    {"DoubleDashAlone", {"--"}},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramGivenARunLine, testing::ValuesIn(runCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// --- Another track -------------------------------------------------------------------

// The program moves to its own folder before it loads the music; a track
// named relative to where it was started must still be found there.
TEST(ProgramCommandLine, FindsARelativeTrackInTheFolderItWasStartedFrom) {
    const TempFolder folder;
    fs::copy_file(CODERAIN_TRACK, folder / "mine.ogg");

    const Ending ending = runWithoutDisplay({"--track", "mine.ogg"}, folder.path().string());
    EXPECT_TRUE(wentOnToTheWindow(ending)) << "status " << ending.status << "; stderr: " << ending.errors;
    EXPECT_FALSE(contains(ending.errors, "no music")) << ending.errors;
}

// As with a missing built-in track: one line naming the file, then the run
// goes on without music (here to the window that cannot open).
TEST(ProgramCommandLine, NamesAMissingTrackByItsFullPathAndGoesOn) {
    const TempFolder folder;
    const std::string expectedPath = (fs::canonical(folder.path()) / "absent.ogg").string();

    const Ending ending = runWithoutDisplay({"--track", "absent.ogg"}, folder.path().string());
    EXPECT_TRUE(wentOnToTheWindow(ending)) << "status " << ending.status << "; stderr: " << ending.errors;
    EXPECT_TRUE(contains(ending.errors, "coderain: no music: " + expectedPath + ": ")) << ending.errors;
    EXPECT_EQ(lineCount(ending.errors), 2) << ending.errors;
}

TEST(ProgramCommandLine, NamesATrackThatIsNotOggVorbisAndGoesOn) {
    const TempFolder folder;
    std::ofstream(folder / "notes.txt") << "not a track\n";

    const Ending ending = runWithoutDisplay({"--track", (folder / "notes.txt").string()});
    EXPECT_TRUE(wentOnToTheWindow(ending)) << "status " << ending.status << "; stderr: " << ending.errors;
    EXPECT_TRUE(contains(ending.errors, "coderain: no music: " + (folder / "notes.txt").string() + ": "))
        << ending.errors;
    EXPECT_EQ(lineCount(ending.errors), 2) << ending.errors;
}

}  // namespace

namespace {

// A monitor can only be found missing on a real display: the X server the
// tests run on has one, monitor 0, and nothing of the program is shown for
// one that is not there.
TEST(ProgramCommandLine, AMonitorThatIsNotThereIsAUsageErrorWithOneLineAndNoWindow) {
    x11test::X11Session screen;
    if (!screen.isOpen()) GTEST_SKIP() << "no display";
    x11test::ChildProcess program(CODERAIN_EXE, x11test::environmentWith({{"SDL_AUDIODRIVER", "dummy"}}), "/",
                                  {"--display", "7"});
    const auto status = program.waitForExit(exitTimeout);
    EXPECT_EQ(status, 2);
    const std::string errors = program.stderrText();
    EXPECT_EQ(lineCount(errors), 1) << errors;
    EXPECT_TRUE(contains(errors, "'--display'")) << errors;
    EXPECT_TRUE(contains(errors, "monitor 7")) << errors;
    EXPECT_FALSE(screen.findWindowOf(program.pid()));
}

}  // namespace
