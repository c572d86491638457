#pragma once

// Windows that are not the program's own, seen through Xlib alone: whether
// one exists, and the screen's root window. Asked before SDL starts, so that a
// window that is not there ends the program before anything is drawn.

#include <string>

namespace platform {

enum class WindowCheck { exists, missing, noDisplay };

// Whether the X server named by DISPLAY has a window of this ID.
WindowCheck checkGivenWindow(unsigned long id);

// The root window of the default screen of the X server named by DISPLAY;
// 0 when there is none to ask.
unsigned long rootWindowId();

// While the program draws on a window that is not its own, that window may
// be destroyed at any time (a screensaver does so when the user comes back).
// From then on the X server refuses whatever is asked of it; these errors
// are taken as the sign that it is gone rather than as the end of the
// process, which is what Xlib's default handling of an X error is. Errors
// about other windows that are gone are let pass too; any others still go to
// the handler that was there before.
void watchForLossOf(unsigned long id);
// Whether the X server has refused a request on the watched window because
// it does not exist any more.
bool watchedWindowLost();

}  // namespace platform
