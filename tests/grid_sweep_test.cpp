// The grid the picture's size gives, and the start-up sweep on grids other
// than 80x40: the first frame fits the grid, the band lights every cell of it
// row by row and runs to its bottom edge, and the drawing covers it exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/geometry.h"
#include "demo/trail.h"
#include "grid_size_printer.h"
#include "recording_platform.h"

namespace {

using demo::GridSize;

struct CoverCase {
    const char* name;
    platform::PictureSize picture;
    GridSize grid;
    friend void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }
};

class GridCoveringTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(GridCoveringTest, CoversThePictureEdgeToEdgeWithTheLastCellsCutByTheEdge) {
    const CoverCase& c = GetParam();
    // Any grid that no case's picture gives would do here; the zero-sized cases show that
    // GridCovering then hands it back unchanged.
    const GridSize current{33, 44};
    EXPECT_EQ(demo::GridCovering(c.picture, current), c.grid);
}

// Cells are 10 by 15 pixels, and a partly covered cell still counts, so columns are width/10 and
// rows are height/15, both rounded up. For example 801x601 gives 81x41, while 799x599 stays 80x40.
// The widest case expects 214748365 columns for a width of INT_MAX, so that rounding must not
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Grid, GridCoveringTest,
    ::testing::Values(CoverCase{"TheDefaultWindowHoldsEightyByFortyExactly", {800, 600}, {80, 40}},
                      CoverCase{"OnePixelMoreAddsAColumnAndARow", {801, 601}, {81, 41}},
                      CoverCase{"OnePixelLessKeepsTheCutCell", {799, 599}, {80, 40}},
                      CoverCase{"FullHd", {1920, 1080}, {192, 72}},
                      CoverCase{"HalfTheDefault", {400, 300}, {40, 20}},
                      CoverCase{"ASinglePixelIsOneCell", {1, 1}, {1, 1}},
                      CoverCase{"FiveByFiveIsOneCell", {5, 5}, {1, 1}},
                      CoverCase{"ExactlyOneCell", {10, 15}, {1, 1}},
                      CoverCase{"JustOverOneCell", {11, 16}, {2, 2}},
                      CoverCase{"NoWidthKeepsTheGrid", {0, 600}, {33, 44}},
                      CoverCase{"NoHeightKeepsTheGrid", {800, 0}, {33, 44}},
                      CoverCase{"NothingAtAllKeepsTheGrid", {0, 0}, {33, 44}},
                      CoverCase{"TheWidestPictureDoesNotOverflow", {2147483647, 15}, {214748365, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A repeatable random source that walks through each range in turn.
struct CyclingRandom {
    int next = 0;
    // The one counter serves every range, so a picture starting at 32..255 yields 32, 33, 34 and
    // so on. A call with lo equal to hi always returns lo.
    int operator()(int lo, int hi) { return lo + next++ % (hi - lo + 1); }
};

int Count(const std::vector<std::string>& log, const std::string& call) {
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}

int CountTexts(const std::vector<DrawCall>& draws) {
    return static_cast<int>(
        std::count_if(draws.begin(), draws.end(), [](const DrawCall& d) { return d.kind == DrawKind::text; }));
}

// The heads, the glyphs of every cell row by row, and the caption while it
// shows: empty when the frame drew exactly those, in that order, after its flashes.
std::string CheckDrawing(const std::vector<DrawCall>& draws, const demo::RainField& rain) {
    const int columns = rain.columns();
    const int rows = rain.rows();
    const auto firstText = std::find_if(draws.begin(), draws.end(),
                                        [](const DrawCall& d) { return d.kind == DrawKind::text; });
    // The draws before the first text are flashes and then one head rect per column, so their
    // count minus the columns gives the number of flashes. With no text at all, firstText is end()
    // and the whole list counts.
    const auto heads = static_cast<int>(firstText - draws.begin()) - columns;
    if (heads < 0) return "fewer rects than heads";
    for (int c = 0; c < columns; ++c) {
        const DrawCall& head = draws[static_cast<std::size_t>(heads + c)];
        if (head.kind != DrawKind::rect || head.x != c * 10.0f || head.y != rain.heads[c][0])
            return "head " + std::to_string(c) + " drawn at " + std::to_string(head.x) + "," + std::to_string(head.y);
    }
    // One glyph per cell, plus the caption while the startup phase lasts; an 80x40 grid gives 3201
    // texts.
    const int texts = columns * rows + (rain.startupPhase ? 1 : 0);
    if (draws.end() - firstText != texts || CountTexts(draws) != texts)
        return std::to_string(CountTexts(draws)) + " texts for " + std::to_string(texts);
    // Glyphs run row by row, so the last one sits in the bottom-right cell, at ((columns-1)*10,
    // (rows-1)*15).
    const DrawCall& lastGlyph = *(firstText + columns * rows - 1);
    if (lastGlyph.x != (columns - 1) * 10.0f || lastGlyph.y != (rows - 1) * 15.0f)
        return "last glyph at " + std::to_string(lastGlyph.x) + "," + std::to_string(lastGlyph.y);
    if (rain.startupPhase && draws.back().text != "Scanning Matrix Data") return "no caption";
    return "";
}

struct SweepCase {
    const char* name;
    platform::PictureSize picture;
    GridSize grid;
    friend void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }
};

class OtherGridSweepTest : public ::testing::TestWithParam<SweepCase> {
protected:
    // trailList lives outside the Demo, so it is cleared to keep one case's trails out of the next
    // case's Count().
    void TearDown() override { demo::trailList.clear(); }
};

TEST_P(OtherGridSweepTest, TheFirstFrameFitsTheGridThenTheSweepLightsEveryCellAndEndsAtRowsTimesFifteenPlusEleven) {
    const SweepCase& c = GetParam();
    RecordingPlatform fake;
    fake.picture = c.picture;
    CyclingRandom random;
    // The reference lets the test keep its own counter and reset it at the end.
    fake.random = std::ref(random);
    fake.logDrawing = false;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, fake));
    const demo::RainField& rain = state->rain;
    // The band lands on row r at step 10 + 15r, so the last row lands at 15*rows - 5. The frame at
    // 15*rows + 11 is the first one out of the startup phase: 611 for 40 rows.
    const int sweepEnd = c.grid.rows * 15 + 11;

    for (int step = 1; step < sweepEnd; ++step) {
        // The counts and drawing checks below rely on holding only this frame's log and draws.
        fake.forget();
        demo::RunFrame(*state, fake);
        ASSERT_EQ(rain.grid(), c.grid) << "step " << step;
        ASSERT_EQ(rain.heads.size(), static_cast<std::size_t>(c.grid.columns));
        ASSERT_TRUE(rain.startupPhase) << "step " << step;
        // Every column of the grid is in the band, the ones the first frame added too.
        for (int column = 0; column < c.grid.columns; ++column) {
            // The heads start 10 pixels above the picture and move 1 pixel per frame, so step 1
            // puts them at -9.
            ASSERT_EQ(rain.heads[column][0], -10.0f + step) << "column " << column << ", step " << step;
            ASSERT_EQ(rain.heads[column][1], 1.0f);
        }
        // For example, step 25 gives row 1 and a landing, while step 26 gives none. Row can reach
        // rows only once the band has passed the bottom, and landsInGrid rejects that.
        const int row = (step - 10) / 15;
        const bool landsInGrid = step >= 10 && (step - 10) % 15 == 0 && row < c.grid.rows;
        // Each landing picks one glyph in 32..255 for every column of that row, and no other frame
        // picks any.
        ASSERT_EQ(Count(fake.log, "randomInt 32 255"), landsInGrid ? c.grid.columns : 0) << "step " << step;
        if (landsInGrid) {
            for (int column = 0; column < c.grid.columns; ++column) ASSERT_EQ(rain.alphas[column][row], 1.0f);
            ASSERT_EQ(demo::TTrail::Count() % c.grid.columns, 0);
        }
        ASSERT_EQ(CheckDrawing(fake.draws, rain), "") << "step " << step;
    }
    for (int column = 0; column < c.grid.columns; ++column)
        for (int row = 0; row < c.grid.rows; ++row) {
            ASSERT_EQ(rain.alphas[column][row], 1.0f) << "cell " << column << "," << row;
            ASSERT_GE(rain.glyphs[column][row], 32);
        }

    fake.forget();
    // This restarts the cycle, so the first frame after the sweep picks from each range's low end
    // whatever the grid.
    random.next = 0;
    demo::RunFrame(*state, fake);

    EXPECT_FALSE(rain.startupPhase);
    const std::vector<std::string> draws = RandomDraws(fake.log);
    // On leaving the startup phase, every column makes two picks in order: one in 5..25, then one
    // in 1..5.
    ASSERT_EQ(draws.size(), 2u * static_cast<std::size_t>(c.grid.columns));
    for (std::size_t i = 0; i < draws.size(); i += 2) {
        EXPECT_EQ(draws[i], "randomInt 5 25");
        EXPECT_EQ(draws[i + 1], "randomInt 1 5");
    }
    for (int column = 0; column < c.grid.columns; ++column)
        for (int row = 0; row < c.grid.rows; ++row) ASSERT_EQ(rain.alphas[column][row], 1.0f - 0.01f);
    EXPECT_EQ(CheckDrawing(fake.draws, rain), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, OtherGridSweepTest,
    ::testing::Values(SweepCase{"TheDefault", {800, 600}, {80, 40}},
                      SweepCase{"OneCellFromFiveByFive", {5, 5}, {1, 1}},
                      SweepCase{"TwoByTwoFromElevenBySixteen", {11, 16}, {2, 2}},
                      SweepCase{"OnePixelPastTheDefault", {801, 601}, {81, 41}},
                      SweepCase{"FullHd", {1920, 1080}, {192, 72}},
                      SweepCase{"HalfTheDefault", {400, 300}, {40, 20}},
                      // Forty rows, however wide and however cut, end at step 611 as always.
                      SweepCase{"WiderAtFortyRows", {1000, 600}, {100, 40}},
                      SweepCase{"NarrowerAtFortyRows", {300, 600}, {30, 40}},
                      SweepCase{"FortyRowsTheLastOneCut", {800, 586}, {80, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
