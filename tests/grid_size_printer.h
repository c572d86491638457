#pragma once

// Failure messages that show a grid as "80x40" rather than as raw bytes.

#include <ostream>

#include "demo/geometry.h"

namespace demo {

inline void PrintTo(const GridSize& grid, std::ostream* out) { *out << grid.columns << "x" << grid.rows; }

}  // namespace demo
