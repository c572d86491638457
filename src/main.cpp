// coderain: a rain of falling character columns, green on black, to music.

#include <memory>

#include "demo/demo.h"
#include "platform/sdl_platform.h"

int main() {
    // The music is looked up where a build or an install puts it, from any folder.
    platform::enterDataFolder(demo::musicPath);
    platform::SdlPlatform machine;
    machine.expectWindow(demo::screenWidth, demo::screenHeight);
    const auto state = std::make_unique<demo::Demo>();
    const int status = demo::RunDemo(*state, machine);
    machine.shutdown();  // the window closes first, then the music stops
    return status;
}
