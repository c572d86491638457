#pragma once

// What the user asked for on the command line. Reading it touches nothing
// else: no SDL, no files, no output, so a usage error can end the program
// before a window or a sound device is ever asked for.

#include <optional>
#include <string>
#include <string_view>

namespace command_line {

// The exit status of a command line that could not be understood.
inline constexpr int usageErrorStatus = 2;

// A run as asked for; the defaults are the fixed 800x600 demo.
struct Options {
    bool fullscreen = false;
    int display = -1;   // the monitor, as SDL numbers them; -1: wherever the system puts the window
    int scale = 0;      // 1 to 8; 0: chosen from the screen
    std::string track;  // an Ogg Vorbis file as given; empty: the built-in track
    bool muted = false;
    // Drawing on a window that is not ours, as a screensaver's display mode:
    // --root (the window named by XSCREENSAVER_WINDOW, else the screen's root
    // window) or --window-id (that window). Music only with --music.
    bool root = false;
    unsigned long windowId = 0;  // 0: none given
    bool music = false;

    friend bool operator==(const Options&, const Options&) = default;
};

enum class Outcome { run, showHelp, showVersion, usageError };

struct ParsedCommandLine {
    Outcome outcome = Outcome::run;
    Options options;            // what to run with, when the outcome is run
    std::string usageErrorLine;  // when the outcome is usageError: one line, no newline
};

// Reads argv[1..argc-1]. Options start with one dash or two (-scale, --scale),
// and take their value as the next argument or after '=' (--scale=2). The
// first option that cannot be understood decides the outcome; --help and
// --version end the reading where they stand. Can be called again and again.
ParsedCommandLine parse(int argc, char* const argv[]);

// An X window ID as a user or a screensaver writes it: decimal, or hex after
// 0x; nothing when the text is not such a number or is 0.
std::optional<unsigned long> windowIdIn(std::string_view text);

// What --help prints: usage, options, keys and exit status.
std::string helpText();

// What --version prints: "coderain" and the version, one line.
std::string versionText();

}  // namespace command_line
