/*
 * Checks the rain field one step at a time: the opening sweep through whole frames of a started
 * demo, and the steady rain's landing, reset, fade and drawing through StepRain, FadeRain,
 * DrawHeads and DrawGlyphs called directly on a field. A RecordingPlatform stands in for the
 * platform, scripting each random draw through its `random` function and recording every call, so
 * tests check both the values drawn and their order. Flashes land in the global demo::trailList,
 * so tests clear it before and after, or they would leak from one test into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/rain_field.h"
#include "demo/trail.h"
#include "recording_platform.h"

using demo::columnCount;
using demo::rowCount;

namespace {

// Counts the log entries equal to `call` in full, so "randomInt 32 255" matches no other range.
int CountCalls(const std::vector<std::string>& log, const std::string& call) {
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}

// A repeatable random source that walks through each range in turn.
struct CyclingRandom {
    int next = 0;
    // Returns lo plus a counter taken modulo the range's size, then bumps the counter, which all
    // ranges share: a first draw from 5..25 and then one from 1..5 give 5 and 2.
    int operator()(int lo, int hi) { return lo + next++ % (hi - lo + 1); }
};

class RainTest : public ::testing::Test {
protected:
    // Clears flashes left by earlier tests before InitRainField sets up the grid.
    void SetUp() override {
        demo::trailList.clear();
        demo::InitRainField(field);
    }
    void TearDown() override { demo::trailList.clear(); }

    // The steady rain with every column parked far above the window at rest,
    // so that only the columns a test sets up do anything.
    void StartSteadyRain() {
        field.startupPhase = false;
        for (int c = 0; c < columnCount; ++c) {
            // Index 0 is the head's height and 1 its speed; at -1000 with speed 0 a column never
            // moves, so it neither lands nor resets, though StepRain still draws a threshold for
            // it.
            field.heads[c][0] = -1000.0f;
            field.heads[c][1] = 0.0f;
        }
    }

    demo::RainField field;
    RecordingPlatform fake;
};

// In the sweep every head starts at -10 and moves down 1 per frame, so after step s it is at -10 +
// s; frame 611 takes it past 600 and ends the sweep.
TEST(SweepTest, LightsTheGridRowByRowThenResetsEveryColumnAndStartsTheFade) {
    RecordingPlatform fake;
    CyclingRandom random;
    // std::ref makes the fake call this very object, so resetting random.next later restarts the
    // cycle the fake sees.
    fake.random = std::ref(random);
    // Drawing calls stay out of the log but are still kept in draws, where the caption is checked.
    fake.logDrawing = false;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));
    const demo::RainField& rain = state->rain;

    for (int step = 1; step <= 610; ++step) {
        fake.forget();
        demo::RunFrame(*state, fake);
        ASSERT_TRUE(rain.startupPhase) << "step " << step;
        ASSERT_EQ(rain.heads[0][0], -10.0f + step);
        ASSERT_EQ(rain.heads[79][0], -10.0f + step);

        // Row r lights in all 80 columns at once, in step 10 + 15 r; y = 600
        // would be row 40 and lights nothing.
        const bool landsInGrid = step >= 10 && (step - 10) % 15 == 0 && step < 610;
        ASSERT_EQ(CountCalls(fake.log, "randomInt 32 255"), landsInGrid ? 80 : 0) << "step " << step;
        if (landsInGrid) {
            // Example: step 25 puts the heads at y = 15 and lights row 1.
            const int row = (step - 10) / 15;
            for (int c = 0; c < columnCount; ++c) {
                ASSERT_EQ(rain.alphas[c][row], 1.0f);
                ASSERT_GE(rain.glyphs[c][row], 32);
                ASSERT_LE(rain.glyphs[c][row], 255);
            }
            // The row below is still unlit, so rows light only as the band reaches them.
            if (row + 1 < rowCount) {
                ASSERT_EQ(rain.alphas[0][row + 1], 0.0f);
            }
        }
        // The caption rides with the heads in every frame of the sweep.
        ASSERT_FALSE(fake.draws.empty());
        ASSERT_EQ(fake.draws.back().text, "Scanning Matrix Data");
        ASSERT_EQ(fake.draws.back().y, rain.heads[0][0]);
    }
    // Nothing has faded yet: every cell is lit at full opacity.
    for (int c = 0; c < columnCount; ++c)
        for (int r = 0; r < rowCount; ++r) ASSERT_EQ(rain.alphas[c][r], 1.0f);

    fake.forget();
    // Restarting the cycle makes the reset draws repeatable.
    random.next = 0;
    demo::RunFrame(*state, fake);

    EXPECT_FALSE(rain.startupPhase);
    // Each column draws its new height, then its speed, and nothing else.
    const std::vector<std::string> draws = RandomDraws(fake.log);
    // 160 draws: a height and a speed for each of the 80 columns, with no glyph codes and no
    // thresholds.
    ASSERT_EQ(draws.size(), 160u);
    for (std::size_t i = 0; i < draws.size(); i += 2) {
        EXPECT_EQ(draws[i], "randomInt 5 25");
        EXPECT_EQ(draws[i + 1], "randomInt 1 5");
    }
    for (int c = 0; c < columnCount; ++c) {
        // A reset height is -15 times a draw from 5..25, so a whole number of rows above the
        // window, from -75 to -375.
        EXPECT_EQ(static_cast<int>(rain.heads[c][0]) % 15, 0);
        EXPECT_LE(rain.heads[c][0], -75.0f);
        EXPECT_GE(rain.heads[c][1], 1.0f);
    }
    // The fade starts in the very frame that ends the sweep, and the caption is gone.
    EXPECT_EQ(rain.alphas[0][0], 1.0f - 0.01f);
    EXPECT_EQ(rain.alphas[79][39], 1.0f - 0.01f);
    for (const DrawCall& draw : fake.draws) ASSERT_NE(draw.text, "Scanning Matrix Data");
}

// One landing pattern: a head starting at `start` and moving `speed` per step should light rows
// firstRow, firstRow + rowStride, and so on down the grid.
struct LandingCase {
    const char* name;
    float speed;
    float start;
    int firstRow;
    int rowStride;
};

class LandingTest : public RainTest, public ::testing::WithParamInterface<LandingCase> {};

// A row r lights only when the head lands exactly on y = 15 r. For speed 4 from -75 the head
// reaches 15 r after n steps when 4 n = 15 (r + 5), which needs r + 5 divisible by 4: rows 3, 7,
// 11 and on, as the Speed4 case expects.
TEST_P(LandingTest, LightsExactlyTheRowsWhoseBoundaryTheHeadLandsOn) {
    const LandingCase& c = GetParam();
    StartSteadyRain();
    field.heads[0][0] = c.start;
    field.heads[0][1] = c.speed;
    fake.random = [](int lo, int hi) { return lo == 32 ? 77 : hi; };  // high thresholds: no reset on the way

    while (field.heads[0][0] <= 600.0f) demo::StepRain(field, fake);

    // Code 77 is what the scripted random gives only to glyph draws, so it marks the cells lit in
    // this run.
    std::vector<int> lit;
    for (int r = 0; r < rowCount; ++r)
        if (field.glyphs[0][r] == 77) lit.push_back(r);
    std::vector<int> expected;
    for (int r = c.firstRow; r < rowCount; r += c.rowStride) expected.push_back(r);
    EXPECT_EQ(lit, expected);
    // Landings above the window (negative rows) and on the bottom edge light nothing.
    EXPECT_EQ(CountCalls(fake.log, "randomInt 32 255"), static_cast<int>(expected.size()));
    // Each lit cell also starts exactly one flash.
    EXPECT_EQ(demo::TTrail::Count(), static_cast<int>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Rain, LandingTest,
                         ::testing::Values(LandingCase{"Speed1", 1, -75, 0, 1},
                                           LandingCase{"Speed3", 3, -90, 0, 1},
                                           LandingCase{"Speed5", 5, -375, 0, 1},
                                           LandingCase{"Speed2FromOddMultiple", 2, -75, 1, 2},
                                           LandingCase{"Speed2FromEvenMultiple", 2, -90, 0, 2},
                                           LandingCase{"Speed4", 4, -75, 3, 4},
                                           LandingCase{"Speed4FromAnotherHeight", 4, -90, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the default random the threshold draw is 2, so both steps compare against 630: 628 + 2
// reaches it exactly and stays, and the next step's 632 goes beyond it.
TEST_F(RainTest, AHeadExactlyAtTheDrawnThresholdStaysAndOneBeyondItIsReset) {
    StartSteadyRain();
    field.heads[0][0] = 628.0f;
    field.heads[0][1] = 2.0f;  // k = 2: threshold 630

    demo::StepRain(field, fake);
    EXPECT_EQ(field.heads[0][0], 630.0f);
    EXPECT_EQ(field.heads[0][1], 2.0f);

    fake.random = [](int lo, int /*hi*/) { return lo == 5 ? 12 : lo == 1 ? 4 : lo; };
    demo::StepRain(field, fake);
    // The reset column takes height -15 times 12 and speed 4, and is not moved again in that step.
    EXPECT_EQ(field.heads[0][0], -180.0f);
    EXPECT_EQ(field.heads[0][1], 4.0f);
}

// Column 0 moves from 14 to 15 and lands on row 1, so it draws a glyph code before its threshold;
// column 1 at 681 resets and draws a height and a speed after its threshold.
TEST_F(RainTest, DrawsGlyphCodeThresholdThenResetHeightThenSpeedPerColumn) {
    StartSteadyRain();
    field.heads[0][0] = 14.0f;  // lands on row 1
    field.heads[0][1] = 1.0f;
    field.heads[1][0] = 680.0f;  // beyond every threshold: reset
    field.heads[1][1] = 1.0f;

    demo::StepRain(field, fake);

    std::vector<std::string> expected = {"randomInt 32 255", "randomInt 2 5",  // column 0
                                         "randomInt 2 5", "randomInt 5 25", "randomInt 1 5"};  // column 1
    expected.insert(expected.end(), columnCount - 2, "randomInt 2 5");  // a threshold for every other column
    EXPECT_EQ(fake.log, expected);
}

// Each fade subtracts 0.01 only while the opacity is above zero; float rounding leaves it a hair
// above zero after 100 frames, the 101st takes it to about -0.0099993, and there it stays.
TEST_F(RainTest, LitCellFadesForAHundredFramesThenRestsJustBelowZero) {
    field.startupPhase = false;
    field.alphas[3][4] = 1.0f;
    for (int frame = 1; frame <= 100; ++frame) {
        demo::FadeRain(field);
        ASSERT_GT(field.alphas[3][4], 0.0f) << "frame " << frame;
    }
    EXPECT_LT(field.alphas[3][4], 1e-6f);

    demo::FadeRain(field);
    EXPECT_NEAR(field.alphas[3][4], -0.0099993f, 1e-7f);
    const float rested = field.alphas[3][4];
    for (int frame = 0; frame < 10; ++frame) demo::FadeRain(field);
    EXPECT_EQ(field.alphas[3][4], rested);
}

// The field stays in the sweep InitRainField leaves it in, and a lit cell keeps full opacity.
TEST_F(RainTest, NothingFadesDuringTheSweep) {
    field.alphas[0][0] = 1.0f;
    demo::FadeRain(field);
    EXPECT_EQ(field.alphas[0][0], 1.0f);
}

// The head moves from 44 to 45, which is row 3, so the cell is relit although it is still partly
// visible.
TEST_F(RainTest, RelitCellTakesANewCodeAndFullOpacityAtOnce) {
    StartSteadyRain();
    field.glyphs[2][3] = 40;
    field.alphas[2][3] = 0.3f;
    field.heads[2][0] = 44.0f;
    field.heads[2][1] = 1.0f;
    fake.random = [](int lo, int) { return lo == 32 ? 90 : lo; };

    demo::StepRain(field, fake);

    EXPECT_EQ(field.glyphs[2][3], 90);
    EXPECT_EQ(field.alphas[2][3], 1.0f);
    ASSERT_EQ(demo::TTrail::Count(), 1);
    EXPECT_EQ(demo::trailList.front()->_x, 2);
    EXPECT_EQ(demo::trailList.front()->_y, 3);
}

// The cell lit in this frame is drawn at 0.99, so the frame fades cells after lighting and before
// drawing them, while the flash drawn first is not faded in that frame. The cell sits at x = 6 ×
// 10 = 60, y = 2 × 15 = 30.
TEST(SteadyRainFrameTest, ACellLitInAFrameIsFirstDrawnAtNinetyNineHundredthsWithItsFlashBelow) {
    RecordingPlatform fake;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));
    demo::RainField& rain = state->rain;
    rain.startupPhase = false;
    for (int c = 0; c < columnCount; ++c) {
        rain.heads[c][0] = -1000.0f;
        rain.heads[c][1] = 0.0f;
    }
    rain.heads[6][0] = 29.0f;  // lands on row 2
    rain.heads[6][1] = 1.0f;
    fake.random = [](int lo, int /*hi*/) { return lo == 32 ? 'Q' : lo; };
    fake.forget();

    demo::RunFrame(*state, fake);

    const auto glyph = std::find_if(fake.draws.begin(), fake.draws.end(), [](const DrawCall& d) {
        return d.kind == DrawKind::text && d.x == 60.0f && d.y == 30.0f;
    });
    ASSERT_NE(glyph, fake.draws.end());
    EXPECT_EQ(glyph->text, "Q");
    EXPECT_EQ(glyph->alpha, 1.0f - 0.01f);
    EXPECT_EQ(glyph->red, 64);
    EXPECT_EQ(glyph->green, 255);
    EXPECT_EQ(glyph->blue, 32);
    // The flash goes down first, at full opacity, on exactly the cell.
    const DrawCall& flash = fake.draws.front();
    EXPECT_EQ(flash.kind, DrawKind::rect);
    EXPECT_EQ(flash.x, 60.0f);
    EXPECT_EQ(flash.y, 30.0f);
    EXPECT_EQ(flash.alpha, 1.0f);
    // There is no fixture here to clear the flash this frame created.
    demo::trailList.clear();
}

// Heads are drawn wherever they are, even above or below the window, at x = 10 × column.
TEST_F(RainTest, DrawsEveryHeadAsAWhiteCellBlockAtItsHeight) {
    field.heads[5][0] = -300.0f;
    field.heads[79][0] = 700.0f;
    demo::DrawHeads(field, fake);

    ASSERT_EQ(fake.draws.size(), 80u);
    for (int c = 0; c < columnCount; ++c) {
        const DrawCall& head = fake.draws[c];
        EXPECT_EQ(head.kind, DrawKind::rect);
        EXPECT_EQ(head.x, c * 10.0f);
        EXPECT_EQ(head.y, field.heads[c][0]);
        EXPECT_EQ(head.width, 10.0f);
        EXPECT_EQ(head.height, 15.0f);
        EXPECT_EQ(head.red + head.green + head.blue, 3 * 255);
        EXPECT_EQ(head.alpha, 1.0f);
    }
}

// Cells are drawn row by row, 80 × 40 = 3200 draws, so draw r × 80 + c is column c of row r; each
// keeps its stored opacity, negative included, and an unset cell is drawn with code 0.
TEST_F(RainTest, DrawsEveryCellRowByRowWithItsOwnCodeAndOpacity) {
    field.glyphs[1][0] = 'x';
    field.alphas[1][0] = 0.5f;
    field.glyphs[0][1] = 200;
    field.alphas[0][1] = -0.0099993f;
    demo::DrawGlyphs(field, fake);

    ASSERT_EQ(fake.draws.size(), 3200u);
    EXPECT_EQ(fake.draws[1].text, "x");
    EXPECT_EQ(fake.draws[1].x, 10.0f);
    EXPECT_EQ(fake.draws[1].y, 0.0f);
    EXPECT_EQ(fake.draws[1].alpha, 0.5f);
    const DrawCall& below = fake.draws[80];  // column 0, row 1
    EXPECT_EQ(below.y, 15.0f);
    // Code 200 becomes the one char with that value.
    EXPECT_EQ(below.text, std::string(1, static_cast<char>(200)));
    EXPECT_EQ(below.alpha, -0.0099993f);
    const DrawCall& last = fake.draws.back();
    EXPECT_EQ(last.x, 790.0f);
    EXPECT_EQ(last.y, 585.0f);
    EXPECT_EQ(last.text, std::string(1, '\0'));
}

}  // namespace
