#pragma once

// How the user asked the program to show itself and sound: the command
// line's window and music options, for the platform to carry out.

namespace platform {

struct DisplayOptions {
    bool fullscreen = false;  // start on the desktop's full screen
    int display = -1;         // the monitor, as SDL numbers them; -1: the usual one
    int scale = 0;            // screen pixels per picture pixel, 1..8; 0: chosen by the program
    bool muted = false;       // start with the music silent
    // A window that is not ours to draw on (a screensaver's, or the root
    // window), as its X window ID; 0: the program opens its own. Such a
    // window is used as it is: never made, mapped, moved or resized, and its
    // keys and pointer are not ours.
    unsigned long givenWindow = 0;
    bool silent = false;  // no music at all: no decoding and no sound device
};

}  // namespace platform
