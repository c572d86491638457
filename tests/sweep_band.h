#pragma once

// Reading the start-up sweep off a real window: in the sweep every head falls
// in one white band, so a row that is white at both edges of the window shows
// that the grid reaches both, whatever size the window was given.

#include <gtest/gtest.h>

#include "x11_session.h"

namespace x11test {

// Looks for the band for up to five seconds, giving the program frames to
// draw at a new size first.
testing::AssertionResult sweepBandReachesBothEdges(X11Session& screen, Window window);

}  // namespace x11test
