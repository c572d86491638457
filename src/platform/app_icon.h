#pragma once

// The program's icon, drawn from its own font and colours: short columns of
// green glyphs falling on black, each led by a white head. The same picture
// is the window's icon and, written out by tools/make_icon, the desktop's.

#include <cstdint>
#include <vector>

namespace platform {

// The icon's natural size: at this size every glyph pixel is one icon pixel.
inline constexpr int appIconDesignSize = 64;

// size x size pixels, row-major, four bytes each (red, green, blue, alpha).
// Sizes other than the design size are resampled by pixel area, so a small
// icon stays legible and a large one stays crisp. Empty when size < 1.
std::vector<std::uint8_t> appIconPixels(int size);

}  // namespace platform
