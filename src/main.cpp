// coderain: a rain of falling character columns, green on black, to music.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "command_line.h"
#include "demo/demo.h"
#include "platform/given_window.h"
#include "platform/sdl_platform.h"

namespace {

// A track named relative to where the user stands, fixed before the program
// moves to its own folder.
std::string pathFromHere(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
}

// The window to draw on when the program is not to open its own: the one
// --window-id names, or with --root the one XSCREENSAVER_WINDOW names (as
// xscreensaver sets it), else the screen's root window. 0 for a window of its
// own, and also when there is no display to ask, so that opening one says
// so. Nothing, after one line on stderr, when the window named cannot be had.
std::optional<unsigned long> windowToDrawOn(const command_line::Options& options) {
    if (!options.root && options.windowId == 0) return 0ul;
    unsigned long window = options.windowId;
    if (options.root) {
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        if (named == nullptr) return platform::rootWindowId();
        const std::optional<unsigned long> id = command_line::windowIdIn(named);
        if (!id) {
            std::fprintf(stderr, "coderain: XSCREENSAVER_WINDOW is not a window ID: '%s'\n", named);
            return {};
        }
        window = *id;
    }
    if (platform::checkGivenWindow(window) == platform::WindowCheck::missing) {
        std::fprintf(stderr, "coderain: there is no window %#lx on the display\n", window);
        return {};
    }
    return window;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything else: a command line that cannot be understood must not
    // so much as start SDL.
    const command_line::ParsedCommandLine command = command_line::parse(argc, argv);
    switch (command.outcome) {
        case command_line::Outcome::showHelp:
            std::fputs(command_line::helpText().c_str(), stdout);
            return 0;
        case command_line::Outcome::showVersion:
            std::fputs(command_line::versionText().c_str(), stdout);
            return 0;
        case command_line::Outcome::usageError:
            std::fprintf(stderr, "%s\n", command.usageErrorLine.c_str());
            return command_line::usageErrorStatus;
        case command_line::Outcome::run:
            break;
    }
    const command_line::Options& options = command.options;
    const std::optional<unsigned long> givenWindow = windowToDrawOn(options);
    if (!givenWindow) return command_line::usageErrorStatus;
    const auto state = std::make_unique<demo::Demo>();
    if (!options.track.empty()) state->musicFile = pathFromHere(options.track);

    // The built-in music is looked up where a build or an install puts it,
    // from any folder; when that folder cannot be entered, the reason is the
    // one worth telling, not the missing music that follows from it.
    if (!platform::enterDataFolder(demo::musicPath) && options.track.empty())
        std::fprintf(stderr, "coderain: cannot enter the folder of the program's own files, where its music is\n");
    platform::SdlPlatform machine;
    // A monitor that is not there was asked for on the command line; without
    // a window system at all, opening the window says so instead. Asked only
    // then: it starts the video ahead of the music's decoding.
    if (options.display >= 0) {
        const int displays = machine.displayCount();
        if (displays >= 0 && options.display >= displays) {
            std::fprintf(stderr, "coderain: option '--display' names monitor %d, but there %s only %d (see 'coderain --help')\n",
                         options.display, displays == 1 ? "is" : "are", displays);
            return command_line::usageErrorStatus;
        }
    }
    // On a window it was given, as a screensaver, music only when asked for.
    machine.useDisplayOptions({.fullscreen = options.fullscreen,
                               .display = options.display,
                               .scale = options.scale,
                               .muted = options.muted,
                               .givenWindow = *givenWindow,
                               .silent = *givenWindow != 0 && !options.music});
    machine.expectWindow(demo::screenWidth, demo::screenHeight);
    const int status = demo::RunDemo(*state, machine);
    machine.shutdown();  // the window closes first, then the music stops
    return status;
}
