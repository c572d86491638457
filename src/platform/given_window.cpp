#include "platform/given_window.h"

#include <X11/Xlib.h>

#include <atomic>

namespace platform {
namespace {

// Xlib takes one error handler for the whole process and gives it no room
// for state of our own: what it needs lives here.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> watchedLost{false};
XErrorHandler handlerBefore = nullptr;

// Xlib's own handler would end the process; the failed call says enough.
int ignoreError(Display*, XErrorEvent*) { return 0; }

int watchErrors(Display* display, XErrorEvent* error) {
    const bool aboutAWindowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (error->resourceid == watchedWindow.load() && (aboutAWindowGone || error->error_code == BadMatch)) {
        watchedLost.store(true);
        return 0;
    }
    // The windows around one that is given belong to others, who may destroy
    // them at any moment (xscreensaver takes its windows down as it ends the
    // display mode, and SDL may still be asking after them): a window that
    // is gone is no reason to end with an error report.
    if (aboutAWindowGone) {
        return 0;
    }
    return handlerBefore != nullptr ? handlerBefore(display, error) : 0;
}

}  // namespace

WindowCheck checkGivenWindow(unsigned long id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return WindowCheck::noDisplay;
    const XErrorHandler before = XSetErrorHandler(ignoreError);
    XWindowAttributes attributes{};
    // Waits for the server's answer: 0 when it refused, the window not being there.
    const bool found = XGetWindowAttributes(display, static_cast<Window>(id), &attributes) != 0;
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return found ? WindowCheck::exists : WindowCheck::missing;
}

unsigned long rootWindowId() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

void watchForLossOf(unsigned long id) {
    watchedWindow.store(id);
    watchedLost.store(false);
    const XErrorHandler before = XSetErrorHandler(watchErrors);
    if (before != watchErrors) handlerBefore = before;
}

bool watchedWindowLost() { return watchedLost.load(); }

}  // namespace platform
