/*
 * Polls the window every tenth of a second, up to fifty times, for a row white at both outer
 * pixels, and fails at once if a grab cannot be read.
 */
#include "sweep_band.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace x11test {

testing::AssertionResult sweepBandReachesBothEdges(X11Session& screen, Window window) {
    constexpr Rgb white{255, 255, 255};
    std::string seen = "nothing";
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::optional<Image> shot = screen.grab(window);
        if (!shot) return testing::AssertionFailure() << "cannot read the window back";
        // One such row is enough: a 200-pixel-wide shot tests columns 0 and 199 of each row, top
        // to bottom.
        for (int y = 0; y < shot->height; ++y)
            if (shot->at(0, y) == white && shot->at(shot->width - 1, y) == white) return testing::AssertionSuccess();
        seen = std::to_string(shot->width) + "x" + std::to_string(shot->height);
    }
    return testing::AssertionFailure() << "no band of heads from edge to edge in " << seen;
}

}  // namespace x11test
