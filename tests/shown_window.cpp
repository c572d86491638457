#include "shown_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace x11test {

std::optional<Image> grabShown(SDL_Window* window, X11Session& screen) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    // Everything the program sent is drawn once its server has answered it.
    XSync(info.info.x11.display, False);
    return screen.grab(info.info.x11.window);
}

}  // namespace x11test
