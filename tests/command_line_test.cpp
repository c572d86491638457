// Reading the command line: what each option gives, the one line each
// usage error gets, and --help and --version; no program is started here.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace command_line {

// Readable failures: the options by name rather than as raw bytes.
void PrintTo(const Options& options, std::ostream* out) {
    *out << "{fullscreen=" << options.fullscreen << " display=" << options.display
         << " scale=" << options.scale << " track='" << options.track << "' muted=" << options.muted
         << " root=" << options.root << " windowId=" << options.windowId << " music=" << options.music << "}";
}

}  // namespace command_line

namespace {

using command_line::Options;
using command_line::Outcome;
using command_line::ParsedCommandLine;

// Parses the arguments as the program gets them: its name first, and argv
// ending in a null pointer.
ParsedCommandLine parseArguments(std::vector<std::string> arguments) {
    // The name is put first so that parse sees argv[0] as the program, as main gets it, and argc
    // counts it: {"--scale", "2"} becomes argc 3. It is inserted before any pointer is taken,
    // because inserting afterwards could move the strings and leave argv pointing at freed text.
    arguments.insert(arguments.begin(), "coderain");
    std::vector<char*> argv;
    // The pointers point into this function's own copy of the arguments, which lives until parse
    // returns; data() on a non-const string gives the writable char* that argv holds.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The null entry matches argv[argc] in main. It is not counted, since the count below comes
    // from arguments and not from argv.
    argv.push_back(nullptr);
    return command_line::parse(static_cast<int>(arguments.size()), argv.data());
}

// Reads the whole file into a string. A file that cannot be opened yields an empty string, which
// DocumentsEveryOption stops on with ASSERT_FALSE.
std::string readFile(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// --- Runs ---------------------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    // The whole Options the reading must give. It is compared with ==, so every field counts, not
    // only the one the case sets.
    Options expected;
};

// gtest prints a case by its name in failure messages, not as the bytes of its vector and Options.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ARunLine : public testing::TestWithParam<RunCase> {};

// ASSERT stops on any outcome but run, so no options are compared from a reading that did not
// finish, and the usage line shows why it stopped.
TEST_P(ARunLine, GivesTheOptionsItAsksFor) {
    const ParsedCommandLine parsed = parseArguments(GetParam().arguments);
    ASSERT_EQ(parsed.outcome, Outcome::run) << parsed.usageErrorLine;
    EXPECT_EQ(parsed.options, GetParam().expected);
    EXPECT_EQ(parsed.usageErrorLine, "");
}

// The fixed demo's options with one changed.
Options fullscreen() {
    // Each helper starts from default Options and changes one field. A case expecting display(1)
    // therefore also checks that every other option kept its default.
    Options options;
    options.fullscreen = true;
    return options;
}
Options display(int index) {
    Options options;
    options.display = index;
    return options;
}
Options scale(int factor) {
    Options options;
    options.scale = factor;
    return options;
}
Options track(const char* file) {
    Options options;
    options.track = file;
    return options;
}
Options muted() {
    Options options;
    options.muted = true;
    return options;
}

const RunCase runCases[] = {
    {"NoArgumentsIsTheFixedDemo", {}, Options{}},
    {"Fullscreen", {"--fullscreen"}, fullscreen()},
    {"FullscreenWithOneDash", {"-fullscreen"}, fullscreen()},
    {"DisplayValueAsNextArgument", {"--display", "1"}, display(1)},
    {"DisplayValueAfterEquals", {"--display=2"}, display(2)},
    {"DisplayZeroIsTheFirstMonitor", {"--display", "0"}, display(0)},
    {"DisplayWithOneDash", {"-display", "3"}, display(3)},
    {"ScaleLowest", {"--scale", "1"}, scale(1)},
    {"ScaleHighest", {"--scale=8"}, scale(8)},
    {"ScaleWithALeadingZero", {"--scale", "02"}, scale(2)},
    {"Track", {"--track", "music/rain.ogg"}, track("music/rain.ogg")},
    {"TrackKeptAsWrittenWithSpaces", {"--track=my rain.ogg"}, track("my rain.ogg")},
    {"TrackAbsolute", {"-track", "/srv/rain.ogg"}, track("/srv/rain.ogg")},
    {"Mute", {"--mute"}, muted()},
    {"MuteWithOneDash", {"-mute"}, muted()},
    {"TheLastOfARepeatedOptionCounts", {"--scale", "2", "--scale", "3"}, scale(3)},
    {"DoubleDashEndsTheOptions", {"--mute", "--"}, muted()},
    {"RootAsXscreensaverWritesIt", {"-root"}, {.root = true}},
    {"RootWithTwoDashes", {"--root"}, {.root = true}},
    {"RootWithMusicAndScale", {"-root", "--music", "--scale", "2"}, {.scale = 2, .root = true, .music = true}},
    {"WindowIdDecimal", {"--window-id", "4194314"}, {.windowId = 4194314}},
    {"WindowIdHex", {"-window-id", "0x40000a"}, {.windowId = 0x40000a}},
    {"WindowIdHexInCapitals", {"--window-id=0X40000A"}, {.windowId = 0x40000a}},
    {"AllTogether",
     {"-fullscreen", "--display", "1", "-scale=3", "--track", "t.ogg", "--mute"},
     {.fullscreen = true, .display = 1, .scale = 3, .track = "t.ogg", .muted = true}},
};

// The third argument names each instance after its case, e.g.
// CommandLine/ARunLine.GivesTheOptionsItAsksFor/Fullscreen. gtest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLine, ARunLine, testing::ValuesIn(runCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// --- Usage errors ---------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    // The exact line expected, with no newline at its end, compared whole.
    const char* line;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class AUsageError : public testing::TestWithParam<ErrorCase> {};

// The whole line is compared, so the wording, the quotes around the value and the help hint all
// have to match.
TEST_P(AUsageError, GetsOneLineNamingWhatIsWrong) {
    const ParsedCommandLine parsed = parseArguments(GetParam().arguments);
    EXPECT_EQ(parsed.outcome, Outcome::usageError);
    EXPECT_EQ(parsed.usageErrorLine, GetParam().line);
}

// Values are quoted as typed: '3x', '' and ' 2' appear exactly so. For an unknown option given
// with a value, only the part before '=' is named ('--bogus' for --bogus=3). Only the first
// problem is reported, so "--bogus --help" is an error, not help. 99999999999 is larger than
// 2147483647, the largest 32-bit int.
const ErrorCase errorCases[] = {
    {"UnknownOption", {"--bogus"}, "coderain: unknown option '--bogus' (see 'coderain --help')"},
    {"UnknownOptionWithOneDash", {"-x"}, "coderain: unknown option '-x' (see 'coderain --help')"},
    {"UnknownOptionWithAValue", {"--bogus=3"}, "coderain: unknown option '--bogus' (see 'coderain --help')"},
    {"UnknownOptionAfterGoodOnes",
     {"--mute", "--scale", "2", "--colour", "red"},
     "coderain: unknown option '--colour' (see 'coderain --help')"},
    {"TheFirstProblemCountsNotALaterHelp",
     {"--bogus", "--help"},
     "coderain: unknown option '--bogus' (see 'coderain --help')"},
    {"OptionCharactersOfGetoptItself", {"-:"}, "coderain: unknown option '-:' (see 'coderain --help')"},
    {"PlusIsNoOption", {"-+", "x"}, "coderain: unknown option '-+' (see 'coderain --help')"},
    {"ScaleWithoutValue", {"--scale"}, "coderain: option '--scale' needs a value (see 'coderain --help')"},
    {"DisplayWithoutValue", {"-display"}, "coderain: option '-display' needs a value (see 'coderain --help')"},
    {"TrackWithoutValue", {"--track"}, "coderain: option '--track' needs a value (see 'coderain --help')"},
    {"ScaleZero",
     {"--scale", "0"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '0' (see 'coderain --help')"},
    {"ScaleNine",
     {"--scale", "9"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '9' (see 'coderain --help')"},
    {"ScaleWithTrailingJunk",
     {"--scale", "3x"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '3x' (see 'coderain --help')"},
    {"ScaleNotANumber",
     {"--scale=big"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not 'big' (see 'coderain --help')"},
    {"ScaleEmpty",
     {"--scale="},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '' (see 'coderain --help')"},
    {"ScaleWithASign",
     {"--scale", "+2"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '+2' (see 'coderain --help')"},
    {"ScaleWithASpace",
     {"--scale", " 2"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not ' 2' (see 'coderain --help')"},
    {"ScaleAFraction",
     {"--scale", "1.5"},
     "coderain: option '--scale' wants a whole number from 1 to 8, not '1.5' (see 'coderain --help')"},
    {"DisplayNegative",
     {"--display", "-1"},
     "coderain: option '--display' wants a monitor number from 0 up, not '-1' (see 'coderain --help')"},
    {"DisplayNotANumber",
     {"--display", "left"},
     "coderain: option '--display' wants a monitor number from 0 up, not 'left' (see 'coderain --help')"},
    {"DisplayPastAnyInt",
     {"--display", "99999999999"},
     "coderain: option '--display' wants a monitor number from 0 up, not '99999999999' (see 'coderain --help')"},
    {"DisplayEmpty",
     {"--display="},
     "coderain: option '--display' wants a monitor number from 0 up, not '' (see 'coderain --help')"},
    {"TrackEmpty", {"--track="}, "coderain: option '--track' wants a file name, not '' (see 'coderain --help')"},
    {"MuteWithAValue", {"--mute=yes"}, "coderain: option '--mute' takes no value (see 'coderain --help')"},
    {"FullscreenWithAValue",
     {"-fullscreen=1"},
     "coderain: option '-fullscreen' takes no value (see 'coderain --help')"},
    {"HelpWithAValue", {"--help=all"}, "coderain: option '--help' takes no value (see 'coderain --help')"},
    {"APositionalArgument", {"rain.ogg"}, "coderain: unexpected argument 'rain.ogg' (see 'coderain --help')"},
    {"APositionalArgumentAfterOptions",
     {"--mute", "--scale", "2", "extra"},
     "coderain: unexpected argument 'extra' (see 'coderain --help')"},
    {"AnArgumentAfterDoubleDash", {"--", "--mute"}, "coderain: unexpected argument '--mute' (see 'coderain --help')"},
    {"ALoneDash", {"-"}, "coderain: unexpected argument '-' (see 'coderain --help')"},
    {"WindowIdNotANumber",
     {"--window-id", "desktop"},
     "coderain: option '--window-id' wants a window ID (decimal, or hex after 0x), not 'desktop' (see 'coderain "
     "--help')"},
    {"WindowIdZero",
     {"--window-id", "0"},
     "coderain: option '--window-id' wants a window ID (decimal, or hex after 0x), not '0' (see 'coderain --help')"},
    {"WindowIdHexWithoutDigits",
     {"--window-id", "0x"},
     "coderain: option '--window-id' wants a window ID (decimal, or hex after 0x), not '0x' (see 'coderain --help')"},
    {"WindowIdPastWhatXGives",
     {"--window-id", "0x20000000"},
     "coderain: option '--window-id' wants a window ID (decimal, or hex after 0x), not '0x20000000' (see "
     "'coderain --help')"},
    {"WindowIdWithoutValue", {"--window-id"}, "coderain: option '--window-id' needs a value (see 'coderain --help')"},
    {"RootAndAWindowId",
     {"--root", "--window-id", "12"},
     "coderain: options '--root' and '--window-id' name two different windows (see 'coderain --help')"},
    {"MusicWithAValue", {"--music=on"}, "coderain: option '--music' takes no value (see 'coderain --help')"},
    {"AnEmptyArgument", {""}, "coderain: unexpected argument '' (see 'coderain --help')"},
};

// Named like the run cases, e.g. CommandLine/AUsageError.GetsOneLineNamingWhatIsWrong/ScaleNine.
INSTANTIATE_TEST_SUITE_P(CommandLine, AUsageError, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// --- Help and version -----------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    // The outcome alone is checked here; the text printed for it is tested through helpText and
    // versionText further down.
    Outcome expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AQuestion : public testing::TestWithParam<AnswerCase> {};

// The usage line is printed only to explain a failure, e.g. when a question was taken as a usage
// error.
TEST_P(AQuestion, IsAnsweredInsteadOfARun) {
    const ParsedCommandLine parsed = parseArguments(GetParam().arguments);
    EXPECT_EQ(parsed.outcome, GetParam().expected) << parsed.usageErrorLine;
}

// Reading stops at whichever comes first. "--help --bogus" gives showHelp, while "--bogus --help"
// in errorCases gives an error, and "--version extra" never reaches the stray argument.
const AnswerCase answerCases[] = {
    {"Help", {"--help"}, Outcome::showHelp},
    {"HelpWithOneDash", {"-help"}, Outcome::showHelp},
    {"HelpAfterGoodOptions", {"--mute", "--scale", "2", "--help"}, Outcome::showHelp},
    {"HelpBeforeABadOption", {"--help", "--bogus"}, Outcome::showHelp},
    {"Version", {"--version"}, Outcome::showVersion},
    {"VersionWithOneDash", {"-version"}, Outcome::showVersion},
    {"VersionBeforeAPositionalArgument", {"--version", "extra"}, Outcome::showVersion},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, AQuestion, testing::ValuesIn(answerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// --- Reading again and again --------------------------------------------------------

// getopt keeps its place between calls; each reading must start afresh.
TEST(CommandLine, ReadsEachLineFromItsStartAfterAnotherWasRead) {
    // The first reading moves getopt's place past three arguments. The second must still start at
    // "--scale" and give 3.
    EXPECT_EQ(parseArguments({"--mute", "--scale", "2"}).options.scale, 2);
    const ParsedCommandLine second = parseArguments({"--scale", "3"});
    EXPECT_EQ(second.outcome, Outcome::run) << second.usageErrorLine;
    // The options are compared whole with scale(3), so a muted left over from the first reading
    // would fail here.
    EXPECT_EQ(second.options, scale(3));
}

// A reading that stopped in the middle of an argument ("-:" is taken apart
// character by character) leaves getopt pointing into it; the next reading
// must not go on from there.
TEST(CommandLine, StartsAfreshAfterAReadingStoppedInsideAnArgument) {
    // Whether "-:fx" is reported whole or as '-:' is not checked here, only that it is an error.
    EXPECT_EQ(parseArguments({"-:fx"}).outcome, Outcome::usageError);
    const ParsedCommandLine next = parseArguments({"--fullscreen"});
    EXPECT_EQ(next.outcome, Outcome::run) << next.usageErrorLine;
    // Compared whole with fullscreen(): an 'f' or 'x' read on from the earlier argument would
    // change the options or give a usage error.
    EXPECT_EQ(next.options, fullscreen());
}

// Both streams are captured across every error case, help and version. Parsing must only return
// the outcome and the line and leave printing to the program; anything it wrote would show up
// here.
TEST(CommandLine, PrintsNothingOfItsOwn) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The error table above is reused, so each new error case is also checked for printing
    // nothing.
    for (const ErrorCase& error : errorCases) parseArguments(error.arguments);
    parseArguments({"--help"});
    parseArguments({"--version"});
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string complained = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(complained, "");
}

// --- What --help and --version say ------------------------------------------------------

constexpr const char* everyOption[] = {"--help",  "--version", "--fullscreen", "--display",
                                       "--scale", "--track",   "--mute"};

// everyOption holds only the two-dash spellings. The one-dash forms shown in the run cases are not
// looked for in the help.
TEST(HelpText, NamesEveryOptionAndNoneThatIsNotRead) {
    const std::string help = command_line::helpText();
    for (const char* option : everyOption) EXPECT_NE(help.find(option), std::string::npos) << option;

    // Every "--word" the help offers is an option the reader knows.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        // The word grows over lowercase letters and stops at the first other character, so
        // "--scale=N" or "--scale," gives "--scale". A bare "--" gives "--", which parse reads as
        // the end of the options.
        std::size_t end = at + 2;
        while (end < help.size() && std::islower(static_cast<unsigned char>(help[end]))) ++end;
        const std::string offered = help.substr(at, end - at);
        // "1" follows so that an option needing a value does not fail for lack of one. Only
        // "unknown option" fails the test: "--mute 1" gives "unexpected argument '1'", which
        // passes, and so does a bare "--".
        const ParsedCommandLine parsed = parseArguments({offered, "1"});
        EXPECT_EQ(parsed.usageErrorLine.find("unknown option"), std::string::npos)
            << "the help offers " << offered << ": " << parsed.usageErrorLine;
    }
}

// getline drops the newline, so 79 characters leave the 80th column free. The last line must still
// end in a newline, which getline would not show.
TEST(HelpText, FitsAnEightyColumnTerminal) {
    std::istringstream lines(command_line::helpText());
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(command_line::helpText().ends_with('\n'));
}

TEST(VersionText, IsTheProgramAndTheProjectVersionOnOneLine) {
    // PROJECT_VERSION is a string literal that joins the two literals beside it at compile time,
    // so the expected text is one string.
    EXPECT_EQ(command_line::versionText(), "coderain " PROJECT_VERSION "\n");
}

// --- The man page keeps up -----------------------------------------------------------------

TEST(ManPage, DocumentsEveryOption) {
    // MAN_PAGE is the page's path as a string literal. An empty read, from a missing or empty
    // file, stops the test before it looks for any option.
    const std::string page = readFile(MAN_PAGE);
    ASSERT_FALSE(page.empty()) << MAN_PAGE;
    for (const char* option : everyOption) {
        // roff writes every dash of an option as \-, the ones inside a name too
        // (--window-id), so that it prints as a minus a reader can paste.
        std::string inRoff;
        // Each '-' becomes a backslash and a dash, so "--mute" is looked for as "\-\-mute".
        for (const char* c = option; *c != '\0'; ++c) inRoff += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(page.find(inRoff), std::string::npos) << option;
    }
}

TEST(ManPage, IsForTheVersionTheProgramPrints) {
    const std::string page = readFile(MAN_PAGE);
    // Only the first line is searched. When the page has no newline, find gives npos and substr
    // keeps the whole page.
    const std::string header = page.substr(0, page.find('\n'));
    // The version is looked for inside double quotes together with the program name, so the same
    // number elsewhere in the line does not count.
    EXPECT_NE(header.find("\"coderain " PROJECT_VERSION "\""), std::string::npos) << header;
}

}  // namespace
