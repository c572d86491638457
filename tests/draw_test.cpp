// The drawing layer, checked pixel by pixel against the font table and the
// blend model: the canvas composing into plain memory (always), and the real
// window presenting it, read back from the X server (when there is a display).

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font8x16.h"
#include "platform/video.h"
#include "shown_window.h"
#include "x11_session.h"

namespace {

using platform::BlendMode;
using platform::Canvas;

// A 144 by 112 target fits 18 glyphs of 8 pixels across and 7 rows of 16 pixels down.
constexpr int targetWidth = 144;
constexpr int targetHeight = 112;

struct Rgb {
    // Channels are plain ints so differences can subtract them and pass the result to std::abs
    // without wrapping.
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb black{0, 0, 0};
constexpr Rgb grey{100, 100, 100};
constexpr Rgb rainGreen{64, 255, 32};

// Lets gtest print colours in its failure messages.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Row-major pixels at index y * targetWidth + x, with no bounds check, so callers must pass
// coordinates inside the target.
struct Image {
    std::vector<Rgb> pixels = std::vector<Rgb>(targetWidth * targetHeight);
    Rgb& at(int x, int y) { return pixels[y * targetWidth + x]; }
    const Rgb& at(int x, int y) const { return pixels[y * targetWidth + x]; }
};

Image filled(Rgb color) {
    Image image;
    for (Rgb& p : image.pixels) {
        p = color;
    }
    return image;
}

// Paints the glyph of `code` straight from the font table, the independent
// reference for what the canvas must produce.
void paintGlyph(Image& image, unsigned char code, int left, int top, Rgb color) {
    // A code outside the font's range draws nothing, the same rule the canvas is expected to keep.
    if (code < platform::fontFirstCode || code > platform::fontLastCode) {
        return;
    }
    for (int row = 0; row < platform::fontGlyphHeight; ++row) {
        for (int column = 0; column < platform::fontGlyphWidth; ++column) {
            const int x = left + column;
            const int y = top + row;
            // Each glyph row is one byte whose bit 7 is the leftmost column, so column 0 tests bit
            // 7 and column 7 tests bit 0.
            const bool set = (platform::font8x16[code - platform::fontFirstCode][row] >> (7 - column)) & 1;
            // Pixels outside the target are dropped, so a glyph placed partly off the image is
            // clipped here as well.
            if (set && x >= 0 && x < targetWidth && y >= 0 && y < targetHeight) {
                image.at(x, y) = color;
            }
        }
    }
}

// Counts the pixels where any channel differs by more than `tolerance`, appends a line for each of
// the first five to firstFew, and returns the full count.
int differences(const Image& actual, const Image& expected, int tolerance, std::string& firstFew) {
    int count = 0;
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            const Rgb& a = actual.at(x, y);
            const Rgb& e = expected.at(x, y);
            if (std::abs(a.r - e.r) > tolerance || std::abs(a.g - e.g) > tolerance ||
                std::abs(a.b - e.b) > tolerance) {
                if (++count <= 5) {
                    std::ostringstream line;
                    line << " at (" << x << "," << y << ") got " << a << " want " << e << "\n";
                    firstFew += line.str();
                }
            }
        }
    }
    return count;
}

// Compares with zero tolerance. The do-while(false) makes the macro a single statement, so it
// still works after an unbraced if.
#define EXPECT_IMAGE(actual, expected)                                              \
    do {                                                                            \
        std::string firstFew;                                                       \
        EXPECT_EQ(differences((actual), (expected), 0, firstFew), 0) << firstFew;   \
    } while (false)

// `pitch` counts 32-bit pixels, not bytes. Only the first targetWidth pixels of each row are read,
// so any padding is skipped. Red comes from bits 16 to 23, green from bits 8 to 15 and blue from
// bits 0 to 7.
Image imageOf(const std::uint32_t* xrgb, std::ptrdiff_t pitch) {
    Image image;
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            const std::uint32_t p = xrgb[y * pitch + x];
            image.at(x, y) = Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        }
    }
    return image;
}

// Opens a fresh X11 session for each grab and reads only the top-left target area of what the
// window shows.
Image grabWindow(SDL_Window* window) {
    x11test::X11Session screen;
    const std::optional<x11test::Image> shown = x11test::grabShown(window, screen);
    if (!shown || shown->width < targetWidth || shown->height < targetHeight) {
        ADD_FAILURE() << "cannot read the window back";
        // A colour no test expects, so a failed grab also fails the image comparison that follows.
        return filled({1, 2, 3});
    }
    Image image;
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            const x11test::Rgb p = shown->at(x, y);
            image.at(x, y) = Rgb{p.red, p.green, p.blue};
        }
    }
    return image;
}

enum class Target { memory, window };

// Gives gtest a readable name for the parameter in its messages.
void PrintTo(Target target, std::ostream* out) { *out << (target == Target::memory ? "memory" : "window"); }

// Each test runs on a fresh black picture, through the real Canvas: composed
// into plain memory (with a pitch wider than a row), or presented in a real
// window and read back from the X server.
class DrawTest : public ::testing::TestWithParam<Target> {
protected:
    // Seven spare pixels per row, so a compose that ignored the pitch would shear every row after
    // the first.
    static constexpr std::ptrdiff_t memoryPitch = targetWidth + 7;

    void SetUp() override {
        if (GetParam() == Target::memory) {
            ownCanvas_ = std::make_unique<Canvas>(targetWidth, targetHeight);
            canvas_ = ownCanvas_.get();
            memory_.assign(memoryPitch * targetHeight, 0xDEADBEEF);  // anything: the first compose paints all
        } else {
            if (std::getenv("DISPLAY") == nullptr) {
                // The window target needs an X display, so it is skipped without one.
                GTEST_SKIP() << "no display";
            }
            ASSERT_TRUE(video_.open(targetWidth, targetHeight));
            canvas_ = video_.canvas();
        }
        // Each test starts from a black picture with nothing pending.
        canvas_->clear();
    }

    void TearDown() override { video_.close(); }

    // What the picture holds now: composed in memory, or what the window
    // shows after a present.
    Image read() {
        if (GetParam() == Target::memory) {
            // Composes everything drawn since the last clear into memory_, which is then read back
            // with the same wide pitch.
            canvas_->compose(platform::PixelView{memory_.data(), targetWidth, targetHeight, memoryPitch});
            return imageOf(memory_.data(), memoryPitch);
        }
        // In a window, read() presents, so a test can draw more afterwards and read again.
        video_.present();
        return grabWindow(video_.window());
    }

    // The whole target in one opaque colour, under alpha blending.
    void paintBackground(Rgb color) {
        canvas_->setBlend(BlendMode::alpha);
        // Full opacity makes the background opaque whatever opacity was set before.
        canvas_->setAlpha(1.0f);
        canvas_->setColor(color.r, color.g, color.b);
        canvas_->drawRect(0, 0, targetWidth, targetHeight);
    }

    Canvas& canvas() { return *canvas_; }

    platform::Video video_;

private:
    // Set only for the memory target, where the test owns its canvas.
    std::unique_ptr<Canvas> ownCanvas_;
    // Points at the owned canvas or at the window's canvas, so the tests draw the same way on
    // either target.
    Canvas* canvas_ = nullptr;
    std::vector<std::uint32_t> memory_;
};

TEST_P(DrawTest, AlphaBlendingMixesSourceByOpacityWithTheTarget) {
    const struct {
        Rgb background, color;
        float alpha;
        Rgb blended;
    } cases[] = {
        {black, {255, 255, 255}, 0.5f, {127, 127, 127}},
        {{255, 0, 0}, {0, 255, 0}, 0.5f, {128, 127, 0}},
        {{200, 100, 50}, rainGreen, 0.25f, {166, 138, 45}},  // opacity byte 63
    };
    for (const auto& c : cases) {
        canvas().clear();
        paintBackground(c.background);
        canvas().setColor(c.color.r, c.color.g, c.color.b);
        canvas().setAlpha(c.alpha);
        canvas().drawRect(10, 10, 20, 20);
        Image expected = filled(c.background);
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 30; ++x) {
                expected.at(x, y) = c.blended;
            }
        }
        std::string firstFew;
        // A tolerance of 1 accepts either rounding of a fractional result such as 45.55.
        EXPECT_EQ(differences(read(), expected, 1, firstFew), 0)
            << c.color << " at " << c.alpha << " over " << c.background << "\n" << firstFew;
    }
}

TEST_P(DrawTest, OpacityIsClampedThenTruncatedToAByte) {
    // White over black gives back the opacity byte itself, so the values are
    // exact and 0.999 tells truncation (254) from rounding (255).
    const struct {
        float alpha;
        int level;
    } cases[] = {
        {1.5f, 255}, {1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {0.0f, 0}, {-0.2f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        canvas().clear();
        canvas().setBlend(BlendMode::alpha);
        canvas().setColor(255, 255, 255);
        canvas().setAlpha(c.alpha);
        canvas().drawRect(4, 4, 6, 6);
        // The glyph is drawn too, so the check that invisible draws are dropped covers text as
        // well as rectangles.
        canvas().drawText("#", 20, 4);
        if (c.level == 0) {
            // Invisible draws are dropped before they cost anything.
            EXPECT_EQ(canvas().pendingDraws(), 0u) << "alpha " << c.alpha;
        }
        const Image image = read();
        // (6, 6) lies inside the rectangle at (4, 4), while (3, 3) lies just outside it and must
        // stay black.
        EXPECT_EQ(image.at(6, 6), (Rgb{c.level, c.level, c.level})) << "alpha " << c.alpha;
        EXPECT_EQ(image.at(3, 3), black) << "alpha " << c.alpha;
    }
}

TEST_P(DrawTest, RectanglesCoverExactlyTheirPixelsAndClipAtTheEdges) {
    const struct {
        const char* name;
        float x, y, width, height;
        int left, top, right, bottom;  // covered pixels, right and bottom exclusive
    } cases[] = {
        {"inside", 5, 6, 10, 15, 5, 6, 15, 21},
        {"one pixel", 40, 30, 1, 1, 40, 30, 41, 31},
        {"over the top-left corner", -4, -3, 10, 8, 0, 0, 6, 5},
        {"head above the top edge", 20, -10, 10, 15, 20, 0, 30, 5},
        {"over the bottom-right corner", targetWidth - 3, targetHeight - 2, 10, 10, targetWidth - 3,
         targetHeight - 2, targetWidth, targetHeight},
        {"all around the target", -10, -10, targetWidth + 20, targetHeight + 20, 0, 0, targetWidth, targetHeight},
        {"wholly outside", targetWidth + 5, 0, 10, 10, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        canvas().clear();
        canvas().setBlend(BlendMode::alpha);
        canvas().setAlpha(1.0f);
        canvas().setColor(rainGreen.r, rainGreen.g, rainGreen.b);
        canvas().drawRect(c.x, c.y, c.width, c.height);
        Image expected = filled(black);
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = c.left; x < c.right; ++x) {
                expected.at(x, y) = rainGreen;
            }
        }
        SCOPED_TRACE(c.name);
        EXPECT_IMAGE(read(), expected);
    }
}

TEST_P(DrawTest, AGlyphSetsItsFontPixelsInTheColourAndLeavesTheRestAlone) {
    paintBackground(grey);
    canvas().setColor(rainGreen.r, rainGreen.g, rainGreen.b);
    canvas().drawText("A", 10, 15);
    Image expected = filled(grey);
    paintGlyph(expected, 'A', 10, 15, rainGreen);
    std::string unused;
    // The reference must differ from plain grey in more than 10 pixels, so an empty font entry
    // cannot pass by matching an untouched background.
    ASSERT_GT(differences(expected, filled(grey), 0, unused), 10) << "'A' must have set pixels";
    EXPECT_IMAGE(read(), expected);
}

TEST_P(DrawTest, EveryCodeFrom32To127DrawsItsOwnGlyph) {
    // Six lines of sixteen codes each, at an odd offset: a glyph taken from
    // the wrong place in the atlas, or shifted by a pixel, shows up here.
    paintBackground(black);
    canvas().setColor(255, 255, 255);
    Image expected = filled(black);
    for (int line = 0; line < 6; ++line) {
        std::string text;
        for (int i = 0; i < 16; ++i) {
            const int code = 32 + line * 16 + i;
            text += static_cast<char>(code);
            paintGlyph(expected, static_cast<unsigned char>(code), 3 + 8 * i, 5 + 16 * line, {255, 255, 255});
        }
        canvas().drawText(text, 3, static_cast<float>(5 + 16 * line));
    }
    EXPECT_IMAGE(read(), expected);
}

TEST_P(DrawTest, CodesWithoutAGlyphDrawNothing) {
    paintBackground(grey);
    canvas().setColor(255, 255, 255);
    // Draws already queued for the background, the baseline each glyph-less draw must leave
    // unchanged.
    const std::size_t background = canvas().pendingDraws();
    // 32 is the space, whose glyph is blank, while 0, 128, 200 and 255 are outside the font.
    for (const int code : {32, 0, 128, 200, 255}) {
        canvas().drawText(std::string(1, static_cast<char>(code)), 10, 10);
        EXPECT_EQ(canvas().pendingDraws(), background) << "code " << code;
    }
    EXPECT_IMAGE(read(), filled(grey));
}

TEST_P(DrawTest, TextAdvancesEightPixelsPerCharIncludingBlankOnes) {
    paintBackground(black);
    canvas().setColor(rainGreen.r, rainGreen.g, rainGreen.b);
    // The literal is split so that \x80 ends before the B, which would otherwise be read as part
    // of the hex escape. The characters then start at 7, 15, 23, 31 and 39, with nothing drawn at
    // 15 or 31.
    canvas().drawText("A\x80" "B !", 7, 20);
    Image expected = filled(black);
    paintGlyph(expected, 'A', 7, 20, rainGreen);
    paintGlyph(expected, 'B', 23, 20, rainGreen);
    paintGlyph(expected, '!', 39, 20, rainGreen);
    EXPECT_IMAGE(read(), expected);
}

TEST_P(DrawTest, SolidDrawsTheColourAsItIsAndStillKeepsGlyphBackgrounds) {
    paintBackground(grey);
    canvas().setBlend(BlendMode::solid);
    // Solid draws ignore opacity, so the block is expected in full green.
    canvas().setAlpha(0.5f);  // ignored when solid
    canvas().setColor(rainGreen.r, rainGreen.g, rainGreen.b);
    canvas().drawRect(50, 50, 10, 15);
    canvas().drawText("M", 10, 10);
    Image expected = filled(grey);
    for (int y = 50; y < 65; ++y) {
        for (int x = 50; x < 60; ++x) {
            expected.at(x, y) = rainGreen;
        }
    }
    // Only the glyph's set pixels change, and the grey around them stays.
    paintGlyph(expected, 'M', 10, 10, rainGreen);
    EXPECT_IMAGE(read(), expected);
}

TEST_P(DrawTest, ClearBlackensEverythingDrawnBeforeItComposedOrNot) {
    paintBackground(grey);
    // Composes or presents the grey first, so the clear must also blacken a picture that has
    // already been shown.
    read();
    canvas().setColor(255, 255, 255);
    canvas().drawText("Scanning", 0, 0);
    canvas().drawRect(30, 30, 10, 15);
    canvas().clear();
    EXPECT_EQ(canvas().pendingDraws(), 0u);
    EXPECT_IMAGE(read(), filled(black));
}

TEST_P(DrawTest, AFrameLargerThanTheReserveIsDrawnWhole) {
    // One 1x1 rectangle per pixel, each in its own colour: far more quads than
    // the batch reserves up front.
    canvas().setBlend(BlendMode::alpha);
    canvas().setAlpha(1.0f);
    Image expected;
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            // x is below 144 and y below 112, so each pixel's red and green pair is unique and a
            // misplaced quad shows up.
            const Rgb color{x, y, (x * 7 + y * 3) & 0xFF};
            canvas().setColor(color.r, color.g, color.b);
            // 144 × 112 = 16128 rectangles in one frame.
            canvas().drawRect(static_cast<float>(x), static_cast<float>(y), 1, 1);
            expected.at(x, y) = color;
        }
    }
    EXPECT_IMAGE(read(), expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, DrawTest, ::testing::Values(Target::memory, Target::window),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return info.param == Target::memory ? "Memory" : "Window";
                         });

// Where the window opens, the screen shows magenta, as other programs may
// have left it. The window must still show black from the start, then exactly
// what is drawn, whether it was made when opened or beforehand (hidden, at
// that size or at another).
TEST(Window, OpensAtTheExactClientSizeShowingBlackTitledCoderain) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    x11test::X11Session screen;
    ASSERT_TRUE(screen.isOpen());
    // The bare screen is painted magenta, so any pixel the window fails to paint shows up as
    // magenta.
    const x11test::Rgb magenta{255, 0, 255}, green{0, 255, 0};
    const struct {
        const char* how;
        int preparedWidth, preparedHeight;
    } cases[] = {
        {"made when opened", 0, 0},
        {"made beforehand at that size", 320, 200},
        {"made beforehand at another size", 200, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(screen.paintBareScreen(magenta));
        platform::Video video;
        if (c.preparedWidth > 0) {
            // A prepared window must not be open, must have no canvas, and must not yet be visible
            // on screen.
            ASSERT_TRUE(video.prepare(c.preparedWidth, c.preparedHeight));
            EXPECT_FALSE(video.isOpen());
            EXPECT_EQ(video.canvas(), nullptr);
            EXPECT_FALSE(screen.findWindowOf(getpid())) << "shown before it was opened";
        }
        ASSERT_TRUE(video.open(320, 200));
        int width = 0, height = 0;
        SDL_GetWindowSize(video.window(), &width, &height);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 200);
        const SDL_Surface* framebuffer = SDL_GetWindowSurface(video.window());
        ASSERT_NE(framebuffer, nullptr) << SDL_GetError();
        EXPECT_EQ(framebuffer->w, 320);
        EXPECT_EQ(framebuffer->h, 200);
        // Neither resizable nor fullscreen, so the client area stays at exactly 320 by 200.
        EXPECT_EQ(SDL_GetWindowFlags(video.window()) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN), 0u);
        EXPECT_STREQ(SDL_GetWindowTitle(video.window()), "coderain");

        // Before anything was presented, after a present of nothing, and
        // after the first present of a picture: a green block on black.
        for (int present = 0; present < 3; ++present) {
            const std::optional<x11test::Image> shown = x11test::grabShown(video.window(), screen);
            ASSERT_TRUE(shown);
            ASSERT_EQ(shown->width * shown->height, 320 * 200);
            int wrong = 0;
            for (int y = 0; y < shown->height; ++y) {
                for (int x = 0; x < shown->width; ++x) {
                    const bool inBlock = present == 2 && x >= 10 && x < 30 && y >= 10 && y < 30;
                    wrong += shown->at(x, y) != (inBlock ? green : x11test::Rgb{});
                }
            }
            EXPECT_EQ(wrong, 0) << "after " << present << " presents";
            if (present == 1) {
                video.canvas()->setColor(green.red, green.green, green.blue);
                video.canvas()->drawRect(10, 10, 20, 20);
            }
            video.present();
        }
        video.close();
        EXPECT_FALSE(video.isOpen());
    }
    // Restores the bare screen that the test painted magenta.
    screen.clearBareScreen();
}

}  // namespace
