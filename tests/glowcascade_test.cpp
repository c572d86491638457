// The track the build makes: its shape, its headroom, its loop seam, and that
// the build makes the same bytes every time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "glowcascade.h"
#include "platform/track.h"
#include "temp_folder.h"

namespace {

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GlowcascadeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string reason;
        ASSERT_TRUE(platform::decodeTrack(GLOWCASCADE_TRACK, track, reason)) << reason;
    }
    static platform::Track track;
};
platform::Track GlowcascadeTest::track;

TEST_F(GlowcascadeTest, IsStereoAtCdRateAndWholeBarsLongBetweenOneAndOneAndAHalfMinutes) {
    EXPECT_EQ(track.channels, 2);
    EXPECT_EQ(track.sampleRate, 44100);
    const auto frames = static_cast<std::int64_t>(track.samples.size() / 2);
    EXPECT_EQ(frames, glowcascade::loopFrames);
    EXPECT_EQ(frames % glowcascade::framesPerBar, 0);
    EXPECT_GE(frames, 60 * 44100);
    EXPECT_LE(frames, 90 * 44100);
}

TEST_F(GlowcascadeTest, PeaksAtOrBelowMinusOneDecibelFullScale) {
    const auto [low, high] = std::minmax_element(track.samples.begin(), track.samples.end());
    const int peak = std::max(-static_cast<int>(*low), static_cast<int>(*high));
    EXPECT_LE(peak, 29204);  // 32767 * 10^(-1/20)
    EXPECT_GT(peak, 16384);  // and is not needlessly quiet
}

TEST_F(GlowcascadeTest, EndJoinsTheStartWithoutAJumpBiggerThanTheMusicMakesItself) {
    // Compare the step from the last frame to the first with the steps inside
    // the music: a click would stand far above nearly all of them.
    const std::size_t frames = track.samples.size() / 2;
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<int> steps;
        for (std::size_t i = 1; i < frames; ++i)
            steps.push_back(std::abs(track.samples[i * 2 + channel] - track.samples[(i - 1) * 2 + channel]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        const int ordinary = steps[steps.size() * 99 / 100];
        const int seam = std::abs(track.samples[channel] - track.samples[(frames - 1) * 2 + channel]);
        EXPECT_LE(seam, ordinary) << "channel " << channel;
    }
}

TEST_F(GlowcascadeTest, DecodesTheSameInPartsAsInOnePass) {
    // The suite's track came from the decode the program uses, which splits
    // it on a machine of several cores; here it is made both ways on purpose.
    std::string reason;
    unsigned used = 0;
    platform::Track onePass;
    ASSERT_TRUE(platform::decodeTrack(GLOWCASCADE_TRACK, onePass, reason, {.parts = 1, .partsUsed = &used}))
        << reason;
    ASSERT_EQ(used, 1u);
    platform::Track split;
    ASSERT_TRUE(platform::decodeTrack(GLOWCASCADE_TRACK, split, reason, {.parts = 2, .partsUsed = &used})) << reason;
    EXPECT_EQ(used, 2u);
    EXPECT_TRUE(split.samples == onePass.samples);
    EXPECT_TRUE(track.samples == onePass.samples);
}

TEST(GlowcascadeBuildTest, MakesTheSameBytesEveryTime) {
    const TempFolder folder;
    const std::string again = (folder / "Glowcascade.ogg").string();
    ASSERT_EQ(std::system((std::string(MAKE_TRACK) + " " + again).c_str()), 0);
    const std::vector<char> first = ReadBytes(GLOWCASCADE_TRACK);
    const std::vector<char> second = ReadBytes(again);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
}

}  // namespace
