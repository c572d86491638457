#pragma once

// The rain field: one falling head per column, and per cell a character code
// and its opacity. Heads move in whole pixels and start on whole numbers, so
// "landed on a row boundary" is an exact test, never a rounding question.

#include "demo/geometry.h"

namespace platform {
class Platform;
}

namespace demo {

struct RainField {
    // [c][0]: the head's top edge in pixels (y grows downwards); [c][1]: its
    // speed in pixels per step.
    float heads[columnCount][2];
    int glyphs[columnCount][rowCount];
    float alphas[columnCount][rowCount];
    // True during the start-up sweep, in which every head falls one pixel per
    // step in lockstep and nothing fades.
    bool startupPhase;
};

// All heads at y = -10 with speed 1, every cell unlit, the sweep about to start.
void InitRainField(RainField& field);

// Moves every head by its speed; a head that lands exactly on a row boundary
// inside the grid lights that cell and starts a trail flash there.
void StepRain(RainField& field, platform::Platform& platform);

// Lowers the opacity of every lit cell by one frame's worth, once the sweep is over.
void FadeRain(RainField& field);

void DrawHeads(const RainField& field, platform::Platform& platform);
void DrawGlyphs(const RainField& field, platform::Platform& platform);
// The caption rides with the sweeping heads.
void DrawCaption(const RainField& field, platform::Platform& platform);

}  // namespace demo
