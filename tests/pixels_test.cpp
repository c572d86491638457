// The pixel arithmetic under the canvas, against the blend model written out
// plainly: source * a + destination * (1 - a) per channel, a = opacity / 255,
// rounded to the nearest level.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/pixels.h"

namespace {

int modelChannel(int source, int destination, int opacity) {
    return static_cast<int>(std::lround((source * opacity + destination * (255 - opacity)) / 255.0));
}

TEST(BlendPixel, MatchesTheBlendModelForEveryLevelAndOpacity) {
    // Every source level against every destination level at every opacity,
    // with the three channels carrying different pairs, so that a carry from
    // one channel into the next shows up as well.
    int mismatches = 0;
    for (int opacity = 0; opacity <= 255; ++opacity) {
        for (int source = 0; source <= 255; ++source) {
            for (int destination = 0; destination <= 255; ++destination) {
                const std::uint32_t src = platform::packColor(source, destination, 255 - source, opacity);
                const std::uint32_t dst = platform::packColor(destination, source, destination, 0);
                const std::uint32_t got = platform::blendPixel(dst, src);
                const std::uint32_t want =
                    platform::packColor(modelChannel(source, destination, opacity),
                                        modelChannel(destination, source, opacity),
                                        modelChannel(255 - source, destination, opacity), 255);
                if (got != want && ++mismatches <= 5) {
                    ADD_FAILURE() << std::hex << "source " << src << " over " << dst << ": got " << got << " want "
                                  << want;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
