#include "command_line.h"

#include <getopt.h>

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace command_line {
namespace {

// What getopt returns for each option: above every character, so that no
// character getopt hands back for something it could not read (its '?', its
// ':', a stray short option) is ever taken for one of ours.
enum OptionId : int {
    helpId = 256,
    versionId,
    fullscreenId,
    displayId,
    scaleId,
    trackId,
    muteId,
    rootId,
    windowId,
    musicId,
};

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, helpId},
    {"version", no_argument, nullptr, versionId},
    {"fullscreen", no_argument, nullptr, fullscreenId},
    {"display", required_argument, nullptr, displayId},
    {"scale", required_argument, nullptr, scaleId},
    {"track", required_argument, nullptr, trackId},
    {"mute", no_argument, nullptr, muteId},
    {"root", no_argument, nullptr, rootId},
    {"window-id", required_argument, nullptr, windowId},
    {"music", no_argument, nullptr, musicId},
    {nullptr, 0, nullptr, 0},
};

// No short options: with getopt_long_only, "-scale" is the long option.
// '+' stops at the first argument that is not an option instead of moving it
// to the end (argv stays as it was given); ':' tells a missing value (':')
// apart from an unknown option ('?').
constexpr char shortOptions[] = "+:";

constexpr int lowestScale = 1;
constexpr int highestScale = 8;

bool isOurs(int id) { return id >= helpId && id <= musicId; }

// The option as the user wrote it, without a value given after '='.
std::string_view optionName(const char* argument) {
    const std::string_view written(argument);
    return written.substr(0, written.find('='));
}

// The whole text must be the number: no sign, spaces or trailing characters.
std::optional<int> wholeNumberIn(std::string_view text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc{} || stop != end || value < lowest || value > highest) return {};
    return value;
}

ParsedCommandLine usageError(const std::string& problem) {
    return {Outcome::usageError, {}, "coderain: " + problem + " (see 'coderain --help')"};
}

ParsedCommandLine badValue(std::string_view name, std::string_view wanted, std::string_view value) {
    return usageError("option '" + std::string(name) + "' wants " + std::string(wanted) + ", not '" +
                      std::string(value) + "'");
}

}  // namespace

ParsedCommandLine parse(int argc, char* const argv[]) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    // getopt keeps its place in globals: 0 makes glibc's start afresh, so
    // every call reads its own argv from the beginning, even after one that
    // stopped inside an argument. Its own messages are off (here, and by the
    // ':' above); ours name the option and point to --help.
    optind = 0;
    opterr = 0;
    while (true) {
        // The argument this call reads; optind is 0 only before the first
        // call, which moves it to 1.
        const int next = optind == 0 ? 1 : optind;
        const char* argument = next < argc ? argv[next] : "";
        const int id = getopt_long_only(argc, argv, shortOptions, longOptions, nullptr);
        if (id == -1) break;
        const std::string_view name = optionName(argument);
        switch (id) {
            case helpId:
                return {Outcome::showHelp, options, {}};
            case versionId:
                return {Outcome::showVersion, options, {}};
            case fullscreenId:
                options.fullscreen = true;
                break;
            case displayId: {
                const auto display = wholeNumberIn(optarg, 0, std::numeric_limits<int>::max());
                if (!display) return badValue(name, "a monitor number from 0 up", optarg);
                options.display = *display;
                break;
            }
            case scaleId: {
                const auto scale = wholeNumberIn(optarg, lowestScale, highestScale);
                if (!scale) {
                    const std::string range = std::to_string(lowestScale) + " to " + std::to_string(highestScale);
                    return badValue(name, "a whole number from " + range, optarg);
                }
                options.scale = *scale;
                break;
            }
            case trackId:
                if (*optarg == '\0') return badValue(name, "a file name", optarg);
                options.track = optarg;
                break;
            case muteId:
                options.muted = true;
                break;
            case rootId:
                options.root = true;
                break;
            case windowId: {
                const auto id = windowIdIn(optarg);
                if (!id) return badValue(name, "a window ID (decimal, or hex after 0x)", optarg);
                options.windowId = *id;
                break;
            }
            case musicId:
                options.music = true;
                break;
            case ':':
                if (isOurs(optopt)) return usageError("option '" + std::string(name) + "' needs a value");
                return usageError("unknown option '" + std::string(name) + "'");
            case '?':
                // getopt sets optopt to the option's id when it was given a
                // value it does not take (--mute=yes), else to 0 or a character.
                if (isOurs(optopt)) return usageError("option '" + std::string(name) + "' takes no value");
                return usageError("unknown option '" + std::string(name) + "'");
            default:
                return usageError("unknown option '" + std::string(name) + "'");
        }
    }
    if (optind < argc) return usageError("unexpected argument '" + std::string(argv[optind]) + "'");
    if (options.root && options.windowId != 0)
        return usageError("options '--root' and '--window-id' name two different windows");
    return parsed;
}

std::optional<unsigned long> windowIdIn(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, base);
    // X gives window IDs 29 bits.
    if (text.empty() || failure != std::errc{} || stop != end || value == 0 || value > 0x1FFFFFFFul) return {};
    return value;
}

std::string helpText() {
    return "Usage: coderain [OPTION]...\n"
           "A rain of falling character columns, green on black, to music.\n"
           "With no options: the fixed, centred 800x600 window and the built-in track.\n"
           "\n"
           "  --fullscreen   start on the whole screen\n"
           "  --display N    open on monitor N, counted from 0 as SDL numbers them\n"
           "  --scale N      draw each picture pixel as NxN screen pixels, N from 1 to 8;\n"
           "                 without it: 1 in a window, and in fullscreen the screen\n"
           "                 height / 1080, rounded down, at least 1\n"
           "  --track FILE   play this Ogg Vorbis file instead of the built-in track\n"
           "  --mute         start without music\n"
           "  --root         draw on the window named by XSCREENSAVER_WINDOW, else on the\n"
           "                 screen's root window, as an xscreensaver display mode\n"
           "  --window-id ID draw on the window ID (decimal, or hex after 0x)\n"
           "  --music        play the music with --root or --window-id (silent without)\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "Options may also start with one dash (-fullscreen), and a value may follow\n"
           "an '=' (--scale=2).\n"
           "\n"
           "Keys: Escape quits; F11 or Alt+Enter toggles fullscreen; M mutes and unmutes.\n"
           "\n"
           "Exit status: 0 when the demo was ended, 1 when no window could be opened,\n"
           "2 when the command line could not be understood.\n";
}

std::string versionText() { return "coderain " CODERAIN_VERSION "\n"; }

}  // namespace command_line
