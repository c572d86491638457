#pragma once

// Gives a window the program's icon, so task bars and window switchers show
// the same picture as the desktop's menu entry.

struct SDL_Window;

namespace platform {

// Best effort: a window manager that ignores icons, or a failed allocation,
// leaves the window as it was.
void setWindowIcon(SDL_Window* window);

}  // namespace platform
