#pragma once

// What the X server shows in an SDL window, read back with XGetImage: the
// real end of the drawing path, after everything the program sent arrived.

#include <cstdint>
#include <vector>

struct SDL_Window;

// The client area's top-left width x height pixels as 0xRRGGBB words, row by
// row; empty when the window is not an X11 window or cannot be read.
std::vector<std::uint32_t> grabWindowXrgb(SDL_Window* window, int width, int height);
