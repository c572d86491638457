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
    for (int c = 0; c < columnCount; ++c) {
        field.heads[c][0] = sweepStartY;
        field.heads[c][1] = 1.0f;
        for (int r = 0; r < rowCount; ++r) {
            field.glyphs[c][r] = 0;
            field.alphas[c][r] = 0.0f;
        }
    }
    field.startupPhase = true;
}

void StepRain(RainField& field, platform::Platform& platform) {
    for (int c = 0; c < columnCount; ++c) {
        field.heads[c][0] = field.heads[c][0] + field.heads[c][1];
        const float y = field.heads[c][0];

        if (LandsOnRowBoundary(y)) {
            const int row = static_cast<int>(y / static_cast<float>(cellHeight));
            if (row >= 0 && row < rowCount) {
                field.glyphs[c][row] = platform.randomInt(32, 255);
                field.alphas[c][row] = 1.0f;
                TTrail::Create(c, row);
            }
        }

        if (field.startupPhase) {
            if (y > static_cast<float>(screenHeight)) {
                // All heads leave together; the last column to go ends the sweep.
                if (c == columnCount - 1) field.startupPhase = false;
                ResetColumn(field, c, platform);
            }
        } else {
            // The threshold is drawn for every column in every step, reset or not,
            // so a head lingers 30 to 75 pixels below the window before it returns.
            const int rowsBelow = platform.randomInt(2, 5);
            if (y > static_cast<float>(screenHeight + cellHeight * rowsBelow)) ResetColumn(field, c, platform);
        }
    }
}

void FadeRain(RainField& field) {
    if (field.startupPhase) return;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
            // A faded cell ends just below zero and stays there until relit.
            if (field.alphas[c][r] > 0.0f) field.alphas[c][r] = field.alphas[c][r] - fadePerFrame;
}

void DrawHeads(const RainField& field, platform::Platform& platform) {
    platform.setColor(255, 255, 255);
    platform.setAlpha(1.0f);
    for (int c = 0; c < columnCount; ++c)
        platform.drawRect(static_cast<float>(c * cellWidth), field.heads[c][0], static_cast<float>(cellWidth),
                          static_cast<float>(cellHeight));
}

void DrawGlyphs(const RainField& field, platform::Platform& platform) {
    platform.setColor(64, 255, 32);
    // Every cell, every frame: unlit and faded cells cost the drawing layer
    // next to nothing, since their opacity clamps to zero.
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < columnCount; ++c) {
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
