// An hour of the demo, simulated: 225,000 frames (an hour at 62.5 a second)
// against the fake platform, with a seeded random source and a fake clock
// that wraps past 2^32 on the way and now and then stalls or hands out a
// piled-up tick. After every frame the whole state is held to the demo's rules.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "demo/demo.h"
#include "demo/trail.h"
#include "recording_platform.h"

namespace {

constexpr int framesInAnHour = 225'000;
constexpr int sweepSteps = 611;           // from y = -10, one pixel a step, until y passes 600
constexpr int flashFrames = 20;           // a flash is drawn in this many frames
constexpr std::size_t sweepFlashLimit = 160;
constexpr std::size_t rainFlashLimit = 560;

using Heads = std::array<std::array<float, 2>, demo::columnCount>;

Heads CopyHeads(const demo::RainField& field) {
    Heads heads;
    for (int c = 0; c < demo::columnCount; ++c) heads[c] = {field.heads[c][0], field.heads[c][1]};
    return heads;
}

bool IsWholeNumber(float value) { return std::floor(value) == value; }

// A head that has just been sent back: a whole number of rows, 5 to 25, above
// the window, at a whole speed of 1 to 5 pixels a step.
std::string CheckReset(float y, float speed) {
    const bool row = IsWholeNumber(y / 15.0f) && y >= -375.0f && y <= -75.0f;
    const bool pace = IsWholeNumber(speed) && speed >= 1.0f && speed <= 5.0f;
    return row && pace ? "" : "reset to y " + std::to_string(y) + " at speed " + std::to_string(speed);
}

// One column across one frame; empty when it kept to the rules.
std::string CheckHead(bool sweep, bool stepped, bool sweepEnds, const std::array<float, 2>& before, float y,
                      float speed) {
    if (!stepped)
        return y == before[0] && speed == before[1] ? "" : "moved without a step";
    const float fallen = before[0] + before[1];
    if (sweep) {
        if (sweepEnds)
            return fallen > 600.0f ? CheckReset(y, speed) : "sweep ended with a head at " + std::to_string(fallen);
        return y == fallen && speed == 1.0f && y <= 600.0f ? "" : "left the sweep's lockstep";
    }
    if (y == fallen && speed == before[1])
        return y <= 675.0f ? "" : "still at " + std::to_string(y) + ", more than 5 rows below the window";
    if (fallen <= 630.0f) return "sent back from " + std::to_string(fallen) + ", less than 2 rows below the window";
    return CheckReset(y, speed);
}

// Every cell: never lit (code 0, opacity 0) or a code 32..255; opacities
// stay whole during the sweep and within [-0.01, 1] as they fade afterwards.
std::string CheckCells(const demo::RainField& field) {
    for (int c = 0; c < demo::columnCount; ++c)
        for (int r = 0; r < demo::rowCount; ++r) {
            const int code = field.glyphs[c][r];
            const float alpha = field.alphas[c][r];
            const bool codeOk = code == 0 ? alpha == 0.0f : code >= 32 && code <= 255;
            const bool alphaOk = field.startupPhase ? alpha == 0.0f || alpha == 1.0f
                                                    : alpha >= -0.01f && alpha <= 1.0f;
            if (!codeOk || !alphaOk)
                return "cell " + std::to_string(c) + "," + std::to_string(r) + " holds code " +
                       std::to_string(code) + " at opacity " + std::to_string(alpha);
        }
    return "";
}

// Every flash on a grid cell, still showing, and linked to its own entry.
std::string CheckFlashes() {
    for (const auto& flash : demo::trailList) {
        const bool cell = flash->_x >= 0 && flash->_x < demo::columnCount && flash->_y >= 0 &&
                          flash->_y < demo::rowCount;
        const bool showing = flash->_alpha > 0.0f && flash->_alpha <= 1.0f;
        if (!cell || !showing || *flash->_trailLink != flash)
            return "flash on " + std::to_string(flash->_x) + "," + std::to_string(flash->_y) + " at opacity " +
                   std::to_string(flash->_alpha);
    }
    return "";
}

TEST(SoakTest, AnHourOfFramesKeepsHeadsCellsAndFlashesWithinTheRules) {
    RecordingPlatform fake;
    fake.keepRecords = false;
    fake.clock = 0xFFFFFFFFu - 1'800'000u;  // wraps half an hour in
    std::mt19937 engine(20261216);
    int lightsThisFrame = 0;
    std::string strangeDraw;
    fake.random = [&](int lo, int hi) {
        if (lo == 32 && hi == 255) ++lightsThisFrame;
        else if (!(lo == 2 && hi == 5) && !(lo == 5 && hi == 25) && !(lo == 1 && hi == 5))
            strangeDraw = std::to_string(lo) + ".." + std::to_string(hi);
        return std::uniform_int_distribution<int>(lo, hi)(engine);
    };

    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));

    // Flashes lit in each of the last frames a flash can live through.
    std::array<std::size_t, flashFrames - 1> recentLights{};
    std::size_t sweepPeak = 0, rainPeak = 0;
    int steps = 0;
    for (int frame = 1; frame <= framesInAnHour; ++frame) {
        // Mostly the timer's steady 16 ms; sometimes a tick that piled up
        // (no time passed), a near miss, or a stall of a few ticks.
        const int wait = std::uniform_int_distribution<int>(0, 99)(engine);
        fake.clockPerWait = wait < 90 ? 16 : wait < 94 ? 0 : wait < 97 ? 2 : 48;
        const Heads before = CopyHeads(state->rain);
        const bool sweep = state->rain.startupPhase;
        const std::int32_t lastStep = state->lastStepTime;
        lightsThisFrame = 0;

        demo::RunFrame(*state, fake);

        const bool stepped = state->lastStepTime != lastStep;
        if (stepped) ++steps;
        const bool sweepEnds = sweep && !state->rain.startupPhase;
        ASSERT_EQ(sweepEnds, sweep && steps == sweepSteps) << "frame " << frame << ", step " << steps;
        for (int c = 0; c < demo::columnCount; ++c) {
            const std::string broken = CheckHead(sweep, stepped, sweepEnds, before[c], state->rain.heads[c][0],
                                                 state->rain.heads[c][1]);
            ASSERT_EQ(broken, "") << "column " << c << ", frame " << frame;
        }
        ASSERT_EQ(CheckCells(state->rain), "") << "frame " << frame;
        ASSERT_EQ(CheckFlashes(), "") << "frame " << frame;
        ASSERT_EQ(strangeDraw, "") << "random range asked for in frame " << frame;

        // The list holds exactly the flashes of the last 19 frames: no more
        // (nothing outlives its fade), no fewer.
        recentLights[static_cast<std::size_t>(frame) % recentLights.size()] = lightsThisFrame;
        std::size_t live = 0;
        for (const std::size_t lights : recentLights) live += lights;
        ASSERT_EQ(static_cast<std::size_t>(demo::TTrail::Count()), live) << "frame " << frame;
        std::size_t& peak = state->rain.startupPhase ? sweepPeak : rainPeak;
        if (live > peak) peak = live;
    }

    EXPECT_FALSE(state->rain.startupPhase);
    EXPECT_GT(steps, framesInAnHour * 9 / 10);
    EXPECT_LE(sweepPeak, sweepFlashLimit);  // two rows of flashes may overlap, never three
    EXPECT_GE(sweepPeak, 80u);
    EXPECT_LE(rainPeak, rainFlashLimit);
    EXPECT_GT(rainPeak, sweepFlashLimit);
    demo::TTrail::Clear();
}

}  // namespace
