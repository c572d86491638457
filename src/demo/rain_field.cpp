#include "demo/rain_field.h"

#include <cmath>

#include "demo/trail.h"
#include "platform/platform.h"

namespace demo {
namespace {

constexpr float sweepStartY = -static_cast<float>(cellWidth);
constexpr float fadePerFrame = 0.01f;
constexpr char caption[] = "Scanning Matrix Data";

// A new drop: a whole number of rows above the window, at 1..5 pixels a step.
// Starting on a multiple of the row height keeps speeds 1, 3 and 5 landing on
// every row boundary.
void ResetColumn(RainField& field, int column, platform::Platform& platform) {
    field.heads[column][0] = static_cast<float>(-cellHeight * platform.randomInt(5, 25));
    field.heads[column][1] = static_cast<float>(platform.randomInt(1, 5));
}

bool LandsOnRowBoundary(float y) {
    // Exact remainder with the sign of y; -0 from a head above the window
    // compares equal to 0 as well.
    return std::fmod(static_cast<double>(y), static_cast<double>(cellHeight)) == 0.0;
}

}  // namespace

void InitRainField(RainField& field) {
    // The window opens at 800x600; the first frame fits the grid to whatever
    // picture it actually got.
    constexpr GridSize grid{columnCount, rowCount};
    field.heads.assign(static_cast<std::size_t>(grid.columns), {sweepStartY, 1.0f});
    field.glyphs.resize(grid.columns, grid.rows);
    field.glyphs.fill(0);
    field.alphas.resize(grid.columns, grid.rows);
    field.alphas.fill(0.0f);
    field.startupPhase = true;
}

void ResizeRainField(RainField& field, GridSize grid, platform::Platform& platform) {
    const int oldColumns = field.columns();
    field.glyphs.resize(grid.columns, grid.rows);
    field.alphas.resize(grid.columns, grid.rows);
    RemoveTrailsOutside(grid.columns, grid.rows);

    // All heads of the sweep move as one band, so column 0 speaks for it.
    const std::array<float, 2> band = field.heads.front();
    field.heads.resize(static_cast<std::size_t>(grid.columns), band);
    if (!field.startupPhase)
        for (int c = oldColumns; c < grid.columns; ++c) ResetColumn(field, c, platform);
}

void StepRain(RainField& field, platform::Platform& platform) {
    const int columns = field.columns();
    const int rows = field.rows();
    const float bottom = static_cast<float>(rows * cellHeight);
    for (int c = 0; c < columns; ++c) {
        field.heads[c][0] = field.heads[c][0] + field.heads[c][1];
        const float y = field.heads[c][0];

        if (LandsOnRowBoundary(y)) {
            const int row = static_cast<int>(y / static_cast<float>(cellHeight));
            if (row >= 0 && row < rows) {
                field.glyphs[c][row] = platform.randomInt(32, 255);
                field.alphas[c][row] = 1.0f;
                TTrail::Create(c, row);
            }
        }

        if (field.startupPhase) {
            // The band runs to the grid's bottom edge: 600 with 40 rows.
            if (y > bottom) {
                // All heads leave together; the last column to go ends the sweep.
                if (c == columns - 1) field.startupPhase = false;
                ResetColumn(field, c, platform);
            }
        } else {
            // The threshold is drawn for every column in every step, reset or not,
            // so a head lingers 30 to 75 pixels below the grid before it returns.
            const int rowsBelow = platform.randomInt(2, 5);
            if (y > bottom + static_cast<float>(cellHeight * rowsBelow)) ResetColumn(field, c, platform);
        }
    }
}

void FadeRain(RainField& field) {
    if (field.startupPhase) return;
    const int columns = field.columns();
    const int rows = field.rows();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            // A faded cell ends just below zero and stays there until relit.
            if (field.alphas[c][r] > 0.0f) field.alphas[c][r] = field.alphas[c][r] - fadePerFrame;
}

void DrawHeads(const RainField& field, platform::Platform& platform) {
    platform.setColor(255, 255, 255);
    platform.setAlpha(1.0f);
    const int columns = field.columns();
    for (int c = 0; c < columns; ++c)
        platform.drawRect(static_cast<float>(c * cellWidth), field.heads[c][0], static_cast<float>(cellWidth),
                          static_cast<float>(cellHeight));
}

void DrawGlyphs(const RainField& field, platform::Platform& platform) {
    platform.setColor(64, 255, 32);
    // Every cell, every frame: unlit and faded cells cost the drawing layer
    // next to nothing, since their opacity clamps to zero.
    const int columns = field.columns();
    const int rows = field.rows();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const char code = static_cast<char>(static_cast<unsigned char>(field.glyphs[c][r]));
            platform.setAlpha(field.alphas[c][r]);
            platform.drawText(std::string_view(&code, 1), static_cast<float>(c * cellWidth),
                              static_cast<float>(r * cellHeight));
        }
    }
}

void DrawCaption(const RainField& field, platform::Platform& platform) {
    platform.setColor(255, 0, 0);
    platform.setAlpha(1.0f);
    platform.drawText(caption, static_cast<float>(cellWidth), field.heads[0][0]);
}

}  // namespace demo
