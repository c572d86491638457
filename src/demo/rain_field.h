#pragma once

// The rain field: one falling head per column, and per cell a character code
// and its opacity. Heads move in whole pixels and start on whole numbers, so
// "landed on a row boundary" is an exact test, never a rounding question.
// The grid starts at 80x40 and follows the picture's size from then on.

#include <array>
#include <vector>

#include "demo/cell_grid.h"
#include "demo/geometry.h"

namespace platform {
class Platform;
}

namespace demo {

struct RainField {
    // [c][0]: the head's top edge in pixels (y grows downwards); [c][1]: its
    // speed in pixels per step.
    std::vector<std::array<float, 2>> heads;
    // [c][r]: the character code of the cell in column c, row r, and its opacity.
    CellGrid<int> glyphs;
    CellGrid<float> alphas;
    // True during the start-up sweep, in which every head falls one pixel per
    // step in lockstep and nothing fades.
    bool startupPhase = true;

    int columns() const { return glyphs.columns(); }
    int rows() const { return glyphs.rows(); }
    GridSize grid() const { return {columns(), rows()}; }
};

// The 80x40 grid with all heads at y = -10 and speed 1, every cell unlit, the
// sweep about to start.
void InitRainField(RainField& field);

// Gives the field (one that InitRainField made: it always has a column) another
// grid without restarting the rain: columns and cells
// that still fit keep their state, those that do not are dropped along with
// the trail flashes on them, and new cells start unlit. New columns join the
// sweeping band while the sweep runs, so that it still lights the grid edge
// to edge; after it they start as a reset column does, drawing a height and
// then a speed, column by column from the left.
void ResizeRainField(RainField& field, GridSize grid, platform::Platform& platform);

// Moves every head by its speed; a head that lands exactly on a row boundary
// inside the grid lights that cell and starts a trail flash there. The sweep
// runs to the grid's bottom edge; the rain falls a few rows past it.
void StepRain(RainField& field, platform::Platform& platform);

// Lowers the opacity of every lit cell by one frame's worth, once the sweep is over.
void FadeRain(RainField& field);

void DrawHeads(const RainField& field, platform::Platform& platform);
void DrawGlyphs(const RainField& field, platform::Platform& platform);
// The caption rides with the sweeping heads.
void DrawCaption(const RainField& field, platform::Platform& platform);

}  // namespace demo
