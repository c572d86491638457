#pragma once

// The window is a fixed grid of character cells; the window's client size and
// the grid's size in pixels are the same numbers.

namespace demo {

inline constexpr int screenWidth = 800;
inline constexpr int screenHeight = 600;
inline constexpr int cellWidth = 10;
inline constexpr int cellHeight = 15;
inline constexpr int columnCount = screenWidth / cellWidth;  // 80
inline constexpr int rowCount = screenHeight / cellHeight;   // 40

}  // namespace demo
