// The grid changing size under a running rain: what still fits keeps its
// exact state, what no longer fits is dropped with its flashes, new cells
// start unlit, and new columns join the sweep or start as reset columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/rain_field.h"
#include "demo/trail.h"
#include "grid_size_printer.h"
#include "recording_platform.h"
#include "started_demo.h"

namespace {

using demo::GridSize;

// A repeatable random source that walks through each range in turn.
struct CyclingRandom {
    int next = 0;
    // Draw n gives lo + n modulo the range's size, with one counter across all ranges: the 5..25
    // draw numbered 2i gives 5 + 2i mod 21.
    int operator()(int lo, int hi) { return lo + next++ % (hi - lo + 1); }
};

// A flash reduced to its cell and opacity; equality compares all three exactly, and the printer
// makes mismatches readable in failures.
struct Flash {
    int x, y;
    float alpha;
    friend bool operator==(const Flash&, const Flash&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Flash& f) {
        return out << "(" << f.x << "," << f.y << " at " << f.alpha << ")";
    }
};

std::vector<Flash> Flashes() {
    std::vector<Flash> flashes;
    // Copied in trailList order, so comparisons also check the order flashes are kept in.
    for (const auto& trail : demo::trailList) flashes.push_back({trail->_x, trail->_y, trail->_alpha});
    return flashes;
}

// Keeps, in order, the flashes whose cell lies inside `grid`; a flash on column 40 is outside a
// 40-column grid.
std::vector<Flash> Within(const std::vector<Flash>& flashes, GridSize grid) {
    std::vector<Flash> kept;
    for (const Flash& flash : flashes)
        if (flash.x < grid.columns && flash.y < grid.rows) kept.push_back(flash);
    return kept;
}

// One fade step as FadeRain applies it: minus 0.01 while above zero, unchanged at or below.
float FadedOnce(float alpha) { return alpha > 0.0f ? alpha - 0.01f : alpha; }

// Every cell of `after`: the same code and opacity as in `before` where it was
// on both grids (opacity passed through `fade`), unlit where it is new. Empty
// when all hold.
std::string CheckCells(const demo::RainField& before, const demo::RainField& after,
                       float (*fade)(float) = [](float alpha) { return alpha; }) {
    // Walks the new grid and reports the first cell that differs, with exact float comparison;
    // cells beyond the old grid must be code 0 at opacity 0.
    for (int c = 0; c < after.columns(); ++c)
        for (int r = 0; r < after.rows(); ++r) {
            const bool kept = c < before.columns() && r < before.rows();
            const int code = kept ? before.glyphs[c][r] : 0;
            const float alpha = kept ? fade(before.alphas[c][r]) : 0.0f;
            if (after.glyphs[c][r] != code || after.alphas[c][r] != alpha)
                return "cell " + std::to_string(c) + "," + std::to_string(r) + " holds " +
                       std::to_string(after.glyphs[c][r]) + " at " + std::to_string(after.alphas[c][r]) +
                       ", not " + std::to_string(code) + " at " + std::to_string(alpha);
        }
    return "";
}

// Gives every column and cell of the 80x40 steady rain its own state and
// scatters flashes over the grid, so that a value lost or moved to another
// place shows.
void MarkEverything(demo::RainField& field) {
    field.startupPhase = false;
    for (int c = 0; c < field.columns(); ++c) {
        // Each head gets a different height, so a head moved to another column shows; speed 0
        // keeps it from moving.
        field.heads[c] = {-1000.0f - static_cast<float>(c), 0.0f};  // parked far above: no landing, no reset
        for (int r = 0; r < field.rows(); ++r) {
            // Codes stay in 32..255: column 1, row 2 gets 32 + 13 = 45.
            field.glyphs[c][r] = 32 + (c * 7 + r * 3) % 224;
            // Unlit, lit, and rested just below zero, all mixed.
            field.alphas[c][r] = (c + r) % 5 == 0 ? -0.0099993f : static_cast<float>((c * 40 + r) % 101) / 100.0f;
        }
    }
    // The flashes take opacities 1.0, 0.9 and on down to about 0.2 in this order; shrinking to
    // 40x20 keeps only (0,0) and (39,19).
    const int cells[][2] = {{0, 0}, {79, 39}, {39, 19}, {40, 5}, {5, 20}, {45, 25}, {12, 30}, {70, 2}, {0, 39}};
    float alpha = 1.0f;
    for (const auto& cell : cells) {
        demo::TTrail::Create(cell[0], cell[1]);
        demo::trailList.back()->_alpha = alpha;
        alpha -= 0.1f;
    }
}

// A picture in pixels and the grid it should give at 10 by 15 pixels a cell: 1000x750 gives
// 100x50, and a 5x5 picture still gives one cell.
struct ResizeCase {
    const char* name;
    platform::PictureSize picture;
    GridSize grid;
    friend void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }
};

const auto resizeCases = ::testing::Values(ResizeCase{"Grows", {1000, 750}, {100, 50}},
                                           ResizeCase{"Shrinks", {400, 300}, {40, 20}},
                                           ResizeCase{"NarrowerAndTaller", {400, 750}, {40, 50}},
                                           ResizeCase{"WiderAndShorter", {1000, 300}, {100, 20}},
                                           ResizeCase{"ToOneCell", {5, 5}, {1, 1}},
                                           ResizeCase{"FullHd", {1920, 1080}, {192, 72}});

// Uses each case's name as its test name suffix.
const auto caseName = [](const auto& info) { return std::string(info.param.name); };

class ResizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::trailList.clear();
        demo::InitRainField(field);
    }
    void TearDown() override { demo::trailList.clear(); }

    demo::RainField field;
    RecordingPlatform fake;
};

class ResizeTableTest : public ResizeTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTableTest, KeepsTheHeadsCellsAndFlashesThatStillFitExactlyAndStartsNewCellsUnlit) {
    MarkEverything(field);
    // A full copy taken before the resize, to compare against afterwards.
    const demo::RainField before = field;
    const std::vector<Flash> flashesBefore = Flashes();
    const GridSize grid = GetParam().grid;

    demo::ResizeRainField(field, grid, fake);

    // Both the field's grid and the sizes of its arrays must follow the request.
    ASSERT_EQ(field.grid(), grid);
    ASSERT_EQ(field.heads.size(), static_cast<std::size_t>(grid.columns));
    ASSERT_EQ(field.glyphs.columns(), grid.columns);
    ASSERT_EQ(field.alphas.rows(), grid.rows);
    // Only surviving columns are compared here; the new columns are checked by the tests below.
    for (int c = 0; c < std::min(grid.columns, before.columns()); ++c) EXPECT_EQ(field.heads[c], before.heads[c]);
    EXPECT_EQ(CheckCells(before, field), "");
    EXPECT_EQ(Flashes(), Within(flashesBefore, grid));
}

INSTANTIATE_TEST_SUITE_P(Resize, ResizeTableTest, resizeCases, caseName);

// Three new columns in the steady rain each draw a height and then a speed, left to right. Heights
// are -15 times the draw: 5 gives -75, 25 gives -375, 12 gives -180.
TEST_F(ResizeTest, NewColumnsAfterTheSweepDrawAHeightThenASpeedColumnByColumnFromTheLeft) {
    MarkEverything(field);
    int next = 0;
    const int heights[] = {5, 25, 12};
    const int speeds[] = {3, 1, 5};
    // Draw n belongs to column n / 2; even draws must come from 5..25 and odd ones from 1..5, and
    // a draw from a wrong range answers -1 so the head comes out wrong.
    fake.random = [&](int lo, int) {
        const int column = next / 2;
        return next++ % 2 == 0 ? (lo == 5 ? heights[column] : -1) : (lo == 1 ? speeds[column] : -1);
    };

    demo::ResizeRainField(field, {83, 40}, fake);

    const std::vector<std::string> expected = {"randomInt 5 25", "randomInt 1 5", "randomInt 5 25",
                                               "randomInt 1 5",  "randomInt 5 25", "randomInt 1 5"};
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(field.heads[80], (std::array<float, 2>{-75.0f, 3.0f}));
    EXPECT_EQ(field.heads[81], (std::array<float, 2>{-375.0f, 1.0f}));
    EXPECT_EQ(field.heads[82], (std::array<float, 2>{-180.0f, 5.0f}));
}

// The field is still in the sweep; every head is set to the band's height and speed.
TEST_F(ResizeTest, NewColumnsDuringTheSweepJoinTheBandWithoutDrawingAnything) {
    for (int c = 0; c < field.columns(); ++c) field.heads[c] = {290.0f, 1.0f};

    demo::ResizeRainField(field, {100, 50}, fake);

    // No draws at all, not even a threshold: new columns just copy the band.
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(field.startupPhase);
    for (int c = 0; c < 100; ++c) EXPECT_EQ(field.heads[c], (std::array<float, 2>{290.0f, 1.0f})) << "column " << c;
}

// The default random answers the low end, so columns 40 to 79 come back reset at -75 with speed 1.
TEST_F(ResizeTest, ShrinkingThenGrowingBackBringsTheDroppedCellsBackUnlitAndTheirColumnsReset) {
    MarkEverything(field);
    const demo::RainField before = field;
    const std::vector<Flash> flashesBefore = Flashes();

    demo::ResizeRainField(field, {40, 20}, fake);
    demo::ResizeRainField(field, {80, 40}, fake);

    demo::RainField expected = before;
    // Cutting the copy to 40x20 makes CheckCells expect everything outside it unlit.
    expected.glyphs.resize(40, 20);
    expected.alphas.resize(40, 20);
    EXPECT_EQ(CheckCells(expected, field), "");
    for (int c = 0; c < 40; ++c) EXPECT_EQ(field.heads[c], before.heads[c]);
    for (int c = 40; c < 80; ++c) EXPECT_EQ(field.heads[c], (std::array<float, 2>{-75.0f, 1.0f})) << "column " << c;
    EXPECT_EQ(Flashes(), Within(flashesBefore, {40, 20}));
}

// The demo's frames across a size change.
class FrameResizeTest : public StartedDemoTest {
protected:
    // A reference into the running demo's field.
    demo::RainField& rain = state->rain;
};

// 820 pixels give 82 columns: both new ones draw their height and speed right after waitTimer and
// before millisecs, so the new size is handled in the frame it arrives in.
TEST_F(FrameResizeTest, ASizeGivenDuringTheWaitIsFollowedInThatFrameBeforeTheClockIsRead) {
    MarkEverything(rain);
    fake.pictureAfterWait = platform::PictureSize{820, 600};

    demo::RunFrame(*state, fake);

    ASSERT_GE(fake.log.size(), 6u);
    const std::vector<std::string> start(fake.log.begin(), fake.log.begin() + 6);
    const std::vector<std::string> expected = {"waitTimer",      "randomInt 5 25", "randomInt 1 5",
                                               "randomInt 5 25", "randomInt 1 5",  "millisecs"};
    EXPECT_EQ(start, expected);
    EXPECT_EQ(rain.grid(), (GridSize{82, 40}));
}

class NoAreaTest : public FrameResizeTest, public ::testing::WithParamInterface<platform::PictureSize> {};

TEST_P(NoAreaTest, APictureWithNoAreaLeavesTheGridAndItsDrawingAsTheyAre) {
    // 1920x1080 gives 192x72; the zero-area picture then arrives in the second frame, still in the
    // sweep and before any row lights at step 10, so no cell changes.
    fake.picture = {1920, 1080};
    demo::RunFrame(*state, fake);
    ASSERT_EQ(rain.grid(), (GridSize{192, 72}));
    const demo::RainField before = rain;
    fake.picture = GetParam();
    fake.forget();

    demo::RunFrame(*state, fake);

    EXPECT_EQ(rain.grid(), (GridSize{192, 72}));
    EXPECT_EQ(CheckCells(before, rain), "");
    // 192 heads, 192 × 72 cells and one more draw, the sweep's caption: the old grid is still
    // drawn whole.
    EXPECT_EQ(fake.draws.size(), 192u + 192u * 72u + 1u);
}

INSTANTIATE_TEST_SUITE_P(Resize, NoAreaTest,
                         ::testing::Values(platform::PictureSize{0, 1080}, platform::PictureSize{1920, 0},
                                           platform::PictureSize{0, 0}));

TEST_F(FrameResizeTest, KeepsItsMemoryWhileThePictureKeepsItsSize) {
    fake.picture = {1920, 1080};
    // Records are off so that 1300 frames pile up no log.
    fake.keepRecords = false;
    CyclingRandom random;
    fake.random = std::ref(random);
    demo::RunFrame(*state, fake);
    // Storage addresses after the first frame's resize to 192x72; they must not change while the
    // size holds.
    const void* heads = rain.heads.data();
    const void* glyphs = rain.glyphs[0];
    const void* alphas = rain.alphas[0];

    // Through the rest of the sweep, its end and well into the rain.
    for (int frame = 0; frame < 1300; ++frame) {
        demo::RunFrame(*state, fake);
        ASSERT_EQ(rain.heads.data(), heads) << "frame " << frame;
        ASSERT_EQ(static_cast<const void*>(rain.glyphs[0]), glyphs) << "frame " << frame;
        ASSERT_EQ(static_cast<const void*>(rain.alphas[0]), alphas) << "frame " << frame;
    }
    // The sweep of 72 rows ends at step 72 × 15 + 11 = 1091, well within the 1301 frames run.
    EXPECT_FALSE(rain.startupPhase);
}

// In the steady rain, with every column parked so that the frame's step
// lights nothing and resets nothing: the cells only fade.
class RainResizeTest : public FrameResizeTest, public ::testing::WithParamInterface<ResizeCase> {};

// The resize arrives during the wait, so the new columns are set up before the step; since
// MarkEverything parks every old column, the step only moves the new ones and fades cells.
TEST_P(RainResizeTest, SurvivorsKeepTheirStateDroppedFlashesAreGoneAndNewColumnsStartAsResetColumns) {
    const ResizeCase& c = GetParam();
    MarkEverything(rain);
    const demo::RainField before = rain;
    const std::vector<Flash> flashesBefore = Flashes();
    CyclingRandom random;
    fake.random = std::ref(random);
    fake.pictureAfterWait = c.picture;

    demo::RunFrame(*state, fake);

    ASSERT_EQ(rain.grid(), c.grid);
    const int newColumns = std::max(0, c.grid.columns - 80);
    std::vector<std::string> expectedDraws;
    // Each new column draws a height and a speed first, then every column, old and new, draws its
    // threshold in the step.
    for (int i = 0; i < newColumns; ++i) {
        expectedDraws.push_back("randomInt 5 25");
        expectedDraws.push_back("randomInt 1 5");
    }
    expectedDraws.insert(expectedDraws.end(), c.grid.columns, "randomInt 2 5");
    EXPECT_EQ(RandomDraws(fake.log), expectedDraws);

    for (int column = 0; column < c.grid.columns; ++column) {
        if (column < 80) {
            EXPECT_EQ(rain.heads[column], before.heads[column]) << "column " << column;
        } else {
            // Its height and speed came from draws 2i and 2i + 1, and the
            // frame's step has moved it once.
            const int i = column - 80;
            // Example: column 81 (i = 1) draws 7 for its height, giving -105, and 4 for its speed,
            // so after one step it sits at -101.
            const float height = -15.0f * static_cast<float>(5 + (2 * i) % 21);
            const float speed = static_cast<float>(1 + (2 * i + 1) % 5);
            EXPECT_EQ(rain.heads[column], (std::array<float, 2>{height + speed, speed})) << "column " << column;
        }
    }
    EXPECT_EQ(CheckCells(before, rain, FadedOnce), "");

    // The flashes that still fit are drawn, in their order and at their
    // opacity, and go on fading; the others are neither drawn nor kept.
    const std::vector<Flash> kept = Within(flashesBefore, c.grid);
    ASSERT_GE(fake.draws.size(), kept.size());
    std::vector<Flash> drawn;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const DrawCall& draw = fake.draws[i];
        // A draw's pixel position maps back to its cell: x / 10, y / 15.
        drawn.push_back({static_cast<int>(draw.x) / 10, static_cast<int>(draw.y) / 15, draw.alpha});
    }
    EXPECT_EQ(drawn, kept);
    std::vector<Flash> aged;
    for (Flash flash : kept) {
        flash.alpha = flash.alpha - 0.05f;
        if (flash.alpha > 0.0f) aged.push_back(flash);
    }
    EXPECT_EQ(Flashes(), aged);
    // Kept flashes plus, per column, one head and one draw per row: shrinking to 40x20 keeps 2
    // flashes and makes 2 + 40 × 21 = 842 draws.
    EXPECT_EQ(fake.draws.size(), kept.size() + static_cast<std::size_t>(c.grid.columns * (1 + c.grid.rows)));
}

INSTANTIATE_TEST_SUITE_P(Resize, RainResizeTest, resizeCases, caseName);

// Mid-sweep, at a step that lands on no row, so that the frame's step
// changes no cell.
struct SweepResizeCase {
    const char* name;
    int stepsBefore;
    platform::PictureSize picture;
    GridSize grid;
    friend void PrintTo(const SweepResizeCase& c, std::ostream* out) { *out << c.name; }
};

class SweepResizeTest : public FrameResizeTest, public ::testing::WithParamInterface<SweepResizeCase> {};

TEST_P(SweepResizeTest, TheBandTakesInTheNewColumnsAndRunsToTheNewBottomLightingEveryRowItReaches) {
    const SweepResizeCase& c = GetParam();
    // Row r lights at step 10 + 15 r; for 100 the resizing step 101 gives 91, not a multiple of
    // 15.
    ASSERT_NE((c.stepsBefore + 1 - 10) % 15, 0) << "the resizing frame's step must land on no row";
    CyclingRandom random;
    fake.random = std::ref(random);
    fake.keepRecords = false;
    for (int step = 1; step <= c.stepsBefore; ++step) demo::RunFrame(*state, fake);
    const demo::RainField before = rain;
    const std::vector<Flash> flashesBefore = Flashes();
    // Rows already lit have made flashes, so the flash check has something to compare.
    ASSERT_FALSE(flashesBefore.empty());
    fake.pictureAfterWait = c.picture;
    fake.keepRecords = true;

    demo::RunFrame(*state, fake);

    ASSERT_EQ(rain.grid(), c.grid);
    ASSERT_TRUE(rain.startupPhase);
    EXPECT_TRUE(RandomDraws(fake.log).empty());
    for (int column = 0; column < c.grid.columns; ++column)
        EXPECT_EQ(rain.heads[column], (std::array<float, 2>{-10.0f + c.stepsBefore + 1, 1.0f})) << "column " << column;
    EXPECT_EQ(CheckCells(before, rain), "");
    std::vector<Flash> aged = Within(flashesBefore, c.grid);
    for (Flash& flash : aged) flash.alpha = flash.alpha - 0.05f;
    std::erase_if(aged, [](const Flash& flash) { return !(flash.alpha > 0.0f); });
    EXPECT_EQ(Flashes(), aged);

    // The band passes the bottom y = 15 × rows in step 15 × rows + 11; with 50 rows that is 761,
    // after it lit row 49 at step 745.
    const int sweepEnd = c.grid.rows * 15 + 11;
    fake.keepRecords = false;
    for (int step = c.stepsBefore + 2; step < sweepEnd; ++step) {
        demo::RunFrame(*state, fake);
        ASSERT_TRUE(rain.startupPhase) << "step " << step;
    }
    // The rows the band reached after the change are lit edge to edge; above
    // them only the columns that were there already.
    for (int column = 0; column < c.grid.columns; ++column)
        for (int row = 0; row < c.grid.rows; ++row) {
            // A row the band reached after the change is lit in every column, a row reached
            // earlier only where its cell already existed: growing to 100x50 at step 100 leaves
            // rows 0 to 6 of columns 80 to 99 unlit.
            const bool litAfter = 10 + 15 * row > c.stepsBefore;
            const bool litBefore = column < before.columns() && row < before.rows();
            // Nothing fades during the sweep, so lit cells are exactly 1.
            ASSERT_EQ(rain.alphas[column][row], litAfter || litBefore ? 1.0f : 0.0f)
                << "cell " << column << "," << row;
        }
    demo::RunFrame(*state, fake);
    EXPECT_FALSE(rain.startupPhase) << "the sweep must end at step " << sweepEnd;
}

INSTANTIATE_TEST_SUITE_P(
    Resize, SweepResizeTest,
    ::testing::Values(SweepResizeCase{"GrowsWiderAndTaller", 100, {1000, 750}, {100, 50}},
                      SweepResizeCase{"GrowsOnlyTaller", 300, {800, 900}, {80, 60}},
                      SweepResizeCase{"GrowsToFullHdNearTheOldBottom", 590, {1920, 1080}, {192, 72}},
                      SweepResizeCase{"ShrinksAheadOfTheBand", 100, {400, 300}, {40, 20}},
                      SweepResizeCase{"NarrowsAtFortyRows", 200, {300, 600}, {30, 40}}),
    caseName);

// After 400 steps the band is at y = 390, below the 300-pixel bottom of the new 20 rows, so the
// next step ends the sweep: the 40 columns reset at -75 with speed 1 from the default random, and
// every cell, all lit earlier, fades once to 0.99.
TEST_F(FrameResizeTest, ABandAlreadyBelowAShrunkGridEndsTheSweepInTheNextStep) {
    fake.keepRecords = false;
    for (int step = 1; step <= 400; ++step) demo::RunFrame(*state, fake);  // the band at y = 390
    fake.pictureAfterWait = platform::PictureSize{400, 300};
    fake.keepRecords = true;

    demo::RunFrame(*state, fake);

    EXPECT_FALSE(rain.startupPhase);
    std::vector<std::string> expected;
    for (int column = 0; column < 40; ++column) {
        expected.push_back("randomInt 5 25");
        expected.push_back("randomInt 1 5");
    }
    EXPECT_EQ(RandomDraws(fake.log), expected);
    for (int column = 0; column < 40; ++column)
        EXPECT_EQ(rain.heads[column], (std::array<float, 2>{-75.0f, 1.0f})) << "column " << column;
    for (int column = 0; column < 40; ++column)
        for (int row = 0; row < 20; ++row) ASSERT_EQ(rain.alphas[column][row], 1.0f - 0.01f);
}

// Shrinks to 20 rows in step 101 and grows back to 40 in step 102; the band keeps its height, so
// it still passes 600 in step 611. The cap of 700 keeps the loop finite if the sweep never ends.
TEST_F(FrameResizeTest, ASweepThatShrinksAndGrowsBackToFortyRowsStillEndsAtStep611) {
    fake.keepRecords = false;
    for (int step = 1; step <= 100; ++step) demo::RunFrame(*state, fake);
    fake.pictureAfterWait = platform::PictureSize{400, 300};
    demo::RunFrame(*state, fake);
    fake.pictureAfterWait = platform::PictureSize{800, 600};
    int step = 102;
    for (; step <= 700 && rain.startupPhase; ++step) demo::RunFrame(*state, fake);
    // step has been bumped once past the last frame run.
    EXPECT_EQ(step - 1, 611);
    EXPECT_EQ(rain.grid(), (GridSize{80, 40}));
}

}  // namespace
