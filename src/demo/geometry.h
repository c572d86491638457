#pragma once

// The picture is a grid of character cells. The window opens at 800x600,
// which holds 80x40 cells exactly; when it is given another size, the grid
// grows or shrinks to cover the picture edge to edge.

#include "platform/platform.h"

namespace demo {

inline constexpr int screenWidth = 800;
inline constexpr int screenHeight = 600;
inline constexpr int cellWidth = 10;
inline constexpr int cellHeight = 15;
inline constexpr int columnCount = screenWidth / cellWidth;  // 80
inline constexpr int rowCount = screenHeight / cellHeight;   // 40

struct GridSize {
    int columns = columnCount;
    int rows = rowCount;
    friend bool operator==(const GridSize&, const GridSize&) = default;
};

// Enough cells to cover the picture, the last column and row cut by its edge
// when it is not a whole number of cells. A picture with no area (no window
// yet, or one minimised to nothing) says nothing about the grid, which then
// stays as it is.
constexpr GridSize GridCovering(platform::PictureSize picture, GridSize current) {
    if (picture.width <= 0 || picture.height <= 0) return current;
    // Rounded up without adding first, which could overflow near INT_MAX.
    return {(picture.width - 1) / cellWidth + 1, (picture.height - 1) / cellHeight + 1};
}

}  // namespace demo
