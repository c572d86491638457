// coderain: a rain of falling character columns, green on black, to music.

#include <memory>

#include "demo/demo.h"
#include "platform/sdl_platform.h"

int main() {
    // The music is looked up beside the program, wherever it is started from.
    platform::enterProgramFolder();
    platform::SdlPlatform machine;
    machine.expectWindow(demo::screenWidth, demo::screenHeight);
    const auto state = std::make_unique<demo::Demo>();
    const int status = demo::RunDemo(*state, machine);
    machine.shutdown();  // the window closes first, then the music stops
    return status;
}
