// The pixel arithmetic under the canvas, against the blend model written out
// plainly: source * a + destination * (1 - a) per channel, a = opacity / 255,
// rounded to the nearest level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

namespace {

using platform::PixelBox;
using platform::PixelView;

// Each picture pixel becomes a scale x scale block on screen, and the screen
// is changed only inside the box's blocks and never outside its own edges.
TEST(ScaleBox, EnlargesEachPixelToABlockInsideTheBoxAndTheScreenOnly) {
    constexpr int pictureWidth = 7, pictureHeight = 5;
    std::vector<std::uint32_t> picture(pictureWidth * pictureHeight);
    for (int i = 0; i < pictureWidth * pictureHeight; ++i) picture[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    const PixelView from{picture.data(), pictureWidth, pictureHeight, pictureWidth};

    const struct {
        int scale;
        PixelBox box;
        int screenWidth, screenHeight;  // smaller than the picture enlarged: the last blocks are cut
    } cases[] = {
        {1, {0, 0, 7, 5}, 7, 5},
        {2, {0, 0, 7, 5}, 14, 10},
        {2, {2, 1, 5, 4}, 14, 10},
        {3, {0, 0, 7, 5}, 19, 13},   // the last column and row of blocks cut short
        {3, {5, 3, 9, 9}, 19, 13},   // a box reaching past the picture
        {4, {-2, -2, 3, 2}, 28, 20}, // and before it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", box " << c.box.left << "," << c.box.top << " "
                                        << c.box.right << "," << c.box.bottom);
        const std::uint32_t untouched = 0xFFABCDEFu;
        const std::ptrdiff_t pitch = c.screenWidth + 3;
        std::vector<std::uint32_t> screen(pitch * (c.screenHeight + 1), untouched);  // a row beyond, as a guard
        platform::scaleBox(from, c.box, PixelView{screen.data(), c.screenWidth, c.screenHeight, pitch}, c.scale);

        int wrong = 0;
        for (int y = 0; y < c.screenHeight + 1; ++y) {
            for (int x = 0; x < pitch; ++x) {
                const int px = x / c.scale, py = y / c.scale;
                const bool inside = x < c.screenWidth && y < c.screenHeight && px >= std::max(c.box.left, 0) &&
                                    px < std::min(c.box.right, pictureWidth) && py >= std::max(c.box.top, 0) &&
                                    py < std::min(c.box.bottom, pictureHeight);
                const std::uint32_t want = inside ? picture[py * pictureWidth + px] : untouched;
                wrong += screen[y * pitch + x] != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
