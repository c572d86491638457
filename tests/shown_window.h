#pragma once

// What the X server shows in an SDL window, read back through a connection
// of the test's own: the real end of the drawing path.

#include <optional>

#include "x11_session.h"

struct SDL_Window;

namespace x11test {

// Waits until the server has drawn everything the program sent, then grabs
// the window's client area through `screen`. Nothing when the window is not
// an X11 window or cannot be read.
std::optional<Image> grabShown(SDL_Window* window, X11Session& screen);

}  // namespace x11test
