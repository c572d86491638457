#pragma once

// How the user asked the picture to be shown and heard, handed from the
// command line to the platform before the window opens. The defaults are the
// fixed, centred 800x600 window with its music.

namespace platform {

struct DisplayOptions {
    bool fullscreen = false;
    int display = -1;  // the monitor, as SDL numbers them; -1: wherever the system puts the window
    int scale = 0;     // screen pixels per picture pixel, 1 to 8; 0: chosen from the screen
    bool muted = false;
};

}  // namespace platform
