#include "platform/window_icon.h"

#include <SDL.h>

#include "platform/app_icon.h"

namespace platform {

void setWindowIcon(SDL_Window* window) {
    // The design size: every pixel of the font shows, and the window manager
    // scales it for its own needs.
    constexpr int size = appIconDesignSize;
    auto pixels = appIconPixels(size);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);  // copies the pixels
    SDL_FreeSurface(icon);
}

}  // namespace platform
