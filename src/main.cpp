// coderain: a rain of falling character columns, green on black, to music.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "command_line.h"
#include "demo/demo.h"
#include "platform/sdl_platform.h"

namespace {

// A track named relative to where the user stands, fixed before the program
// moves to its own folder.
std::string pathFromHere(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? path : absolute.string();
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
    const auto state = std::make_unique<demo::Demo>();
    if (!options.track.empty()) state->musicFile = pathFromHere(options.track);

    // The built-in music is looked up beside the program, wherever it is started from.
    platform::enterProgramFolder();
    platform::SdlPlatform machine;
    machine.useDisplayOptions({.fullscreen = options.fullscreen,
                               .display = options.display,
                               .scale = options.scale,
                               .muted = options.muted});
    machine.expectWindow(demo::screenWidth, demo::screenHeight);
    const int status = demo::RunDemo(*state, machine);
    machine.shutdown();  // the window closes first, then the music stops
    return status;
}
