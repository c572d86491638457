// The canvas keeps what did not change from one frame to the next and repaints
// only the rest. Here a seeded run of the real demo (the sweep, its end, every
// cell lit and fading, and the steady rain, with frames whose step the gate
// refuses) is composed frame after frame into one picture, and every frame is
// compared pixel for pixel with the same frame painted from black by the blend
// model written out plainly below.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/trail.h"
#include "platform/canvas.h"
#include "platform/font8x16.h"

namespace {

constexpr int defaultWidth = 800;
constexpr int defaultHeight = 600;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// One frame painted from black, an operation at a time, straight from the
// drawing rules: a pixel belongs to a rectangle when its centre lies inside;
// a glyph sets the pixels its font row bits say; opacity is clamped to 0..1
// and truncated to a byte; each channel becomes round((s*a + d*(255-a)) / 255).
class ReferencePicture {
public:
    void resize(int w, int h) {
        width = w;
        height = h;
        clear();
    }
    void clear() { pixels_.assign(width * height, Rgb{}); }
    void setColor(int r, int g, int b) { color_ = Rgb{r, g, b}; }
    void setAlpha(float alpha) {
        const float clamped = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
        opacity_ = static_cast<int>(clamped * 255.0f);
    }
    void setSolid(bool solid) { solid_ = solid; }

    void rect(float x, float y, float w, float h) {
        for (int py = std::max(0, static_cast<int>(std::floor(y)) - 1); py < height && py <= y + h; ++py) {
            for (int px = std::max(0, static_cast<int>(std::floor(x)) - 1); px < width && px <= x + w; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                if (cx >= x && cx < x + w && cy >= y && cy < y + h) blend(px, py);
            }
        }
    }

    void text(std::string_view text, float x, float y) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int code = static_cast<unsigned char>(text[i]);
            if (code < platform::fontFirstCode || code > platform::fontLastCode) continue;
            const int left = static_cast<int>(x) + static_cast<int>(i) * 8;
            for (int row = 0; row < 16; ++row) {
                for (int column = 0; column < 8; ++column) {
                    const bool set = platform::font8x16[code - platform::fontFirstCode][row] >> (7 - column) & 1;
                    const int px = left + column, py = static_cast<int>(y) + row;
                    if (set && px >= 0 && px < width && py >= 0 && py < height) blend(px, py);
                }
            }
        }
    }

    const Rgb& at(int x, int y) const { return pixels_[y * width + x]; }

    int width = defaultWidth;
    int height = defaultHeight;

private:
    void blend(int x, int y) {
        const int a = solid_ ? 255 : opacity_;
        Rgb& d = pixels_[y * width + x];
        const auto mix = [a](int s, int t) { return static_cast<int>(std::lround((s * a + t * (255 - a)) / 255.0)); };
        d = Rgb{mix(color_.r, d.r), mix(color_.g, d.g), mix(color_.b, d.b)};
    }

    std::vector<Rgb> pixels_ = std::vector<Rgb>(width * height);
    Rgb color_{255, 255, 255};
    int opacity_ = 255;
    bool solid_ = true;
};

// A new size for the picture from a given frame on, as a window manager or
// fullscreen gives the window.
struct SizeChange {
    int frame;
    int width, height;
};

// The demo's platform for this test: a clock that moves 16 ms a frame (and
// now and then not at all, so that the gate refuses the step), seeded random
// numbers, and drawing that goes both to the canvas and to the reference.
// The canvas composes into a picture, and a "screen" takes from that picture
// only the areas compose reports, as the window system does from the
// framebuffer; the screen must equal the reference after every frame. A size
// change brings a new picture and a new screen, both holding junk, as a new
// framebuffer and a newly exposed window may.
class TwinDrawingPlatform final : public platform::Platform {
public:
    explicit TwinDrawingPlatform(std::vector<SizeChange> sizeChanges = {}) : sizeChanges_(std::move(sizeChanges)) {}

    std::uint32_t millisecs() override { return clock_; }
    platform::TimerHandle createTimer(float) override { return 1; }
    int waitTimer(platform::TimerHandle) override {
        ++frame_;
        clock_ += frame_ % 37 == 0 ? 0 : 16;  // a stalled frame: no time passed, no step
        for (const SizeChange& change : sizeChanges_)
            if (change.frame == frame_) resize(change.width, change.height);
        return 1;
    }
    void seedRandom(std::uint32_t) override { random_.seed(20261216); }
    int randomInt(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    platform::SoundHandle loadSound(const char*, int) override { return 0; }
    void playSound(platform::SoundHandle) override {}
    bool openWindow(int, int) override { return true; }
    platform::PictureSize pictureSize() override { return {width_, height_}; }
    void setBlend(platform::BlendMode mode) override {
        canvas_.setBlend(mode);
        reference_.setSolid(mode == platform::BlendMode::solid);
    }
    void setColor(int r, int g, int b) override {
        canvas_.setColor(r, g, b);
        reference_.setColor(r, g, b);
    }
    void setAlpha(float alpha) override {
        canvas_.setAlpha(alpha);
        reference_.setAlpha(alpha);
    }
    void drawRect(float x, float y, float w, float h) override {
        canvas_.drawRect(x, y, w, h);
        reference_.rect(x, y, w, h);
    }
    void drawText(std::string_view text, float x, float y) override {
        canvas_.drawText(text, x, y);
        reference_.text(text, x, y);
    }
    void present() override {
        for (const platform::PixelBox& box : canvas_.compose(platform::PixelView{picture_.data(), width_, height_, width_})) {
            ASSERT_FALSE(box.empty());
            ASSERT_GE(box.left, 0);
            ASSERT_GE(box.top, 0);
            ASSERT_LE(box.right, width_);
            ASSERT_LE(box.bottom, height_);
            for (int y = box.top; y < box.bottom; ++y)
                std::copy(picture_.begin() + y * width_ + box.left, picture_.begin() + y * width_ + box.right,
                          screen_.begin() + y * width_ + box.left);
        }
        ++presents_;
        compare();
    }
    void clear() override {
        canvas_.clear();
        reference_.clear();
    }
    int keyHits(int) override { return 0; }
    bool closeRequested() override { return false; }

    int presents() const { return presents_; }
    int framesDiffering() const { return framesDiffering_; }

private:
    void resize(int w, int h) {
        width_ = w;
        height_ = h;
        canvas_.resize(w, h);
        picture_.assign(static_cast<std::size_t>(w) * h, junk);
        screen_.assign(static_cast<std::size_t>(w) * h, junk);
        reference_.resize(w, h);
    }

    // Exact: the blend is exact, so any difference is a fault.
    void compare() {
        int differing = 0;
        std::ostringstream firstFew;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t p = screen_[y * width_ + x];
                const Rgb got{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
                const Rgb& want = reference_.at(x, y);
                if (got.r != want.r || got.g != want.g || got.b != want.b) {
                    if (++differing <= 3) {
                        firstFew << " (" << x << "," << y << ") got " << got.r << "," << got.g << "," << got.b
                                 << " want " << want.r << "," << want.g << "," << want.b;
                    }
                }
            }
        }
        if (differing > 0 && ++framesDiffering_ <= 3) {
            ADD_FAILURE() << "frame " << presents_ << " at " << width_ << "x" << height_ << ": " << differing
                          << " pixels differ:" << firstFew.str();
        }
    }

    static constexpr std::uint32_t junk = 0xFF123456u;
    std::vector<SizeChange> sizeChanges_;
    std::uint32_t clock_ = 1000;
    int frame_ = 0;
    std::mt19937 random_;
    int width_ = defaultWidth;
    int height_ = defaultHeight;
    platform::Canvas canvas_{defaultWidth, defaultHeight};
    std::vector<std::uint32_t> picture_ = std::vector<std::uint32_t>(defaultWidth * defaultHeight, junk);
    std::vector<std::uint32_t> screen_ = std::vector<std::uint32_t>(defaultWidth * defaultHeight, junk);
    ReferencePicture reference_;
    int presents_ = 0;
    int framesDiffering_ = 0;
};

TEST(CanvasAgainstTheBlendModel, EveryFrameOfASeededRunMatchesAFreshPaintingPixelForPixel) {
    TwinDrawingPlatform machine;
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, machine));
    int sweepEndedAt = 0;
    // The sweep (about 630 frames with the stalled ones), the 100 frames of
    // every cell fading, then steady rain.
    while (machine.presents() < 1000) {
        demo::RunFrame(*state, machine);
        if (sweepEndedAt == 0 && !state->rain.startupPhase) sweepEndedAt = machine.presents();
    }
    demo::TTrail::Clear();
    EXPECT_GT(sweepEndedAt, 600);
    EXPECT_LT(sweepEndedAt, 900) << "the run must reach well into the steady rain";
    EXPECT_EQ(machine.framesDiffering(), 0);
}

}  // namespace

// Shrunk, grown, at sizes that cut the last cells, in the sweep and in the
// rain: wherever the picture's size changes, the screen still ends up exactly
// as a fresh painting through nothing but the areas compose reports.
TEST(CanvasAgainstTheBlendModel, AScreenUpdatedOnlyWhereComposeSaysMatchesAFreshPaintingAcrossSizeChanges) {
    TwinDrawingPlatform machine({{40, 400, 300},
                                 {120, 1013, 707},
                                 {300, 7, 9},
                                 {320, 800, 600},
                                 {700, 1280, 720},
                                 {760, 333, 211},
                                 {820, 800, 600}});
    auto state = std::make_unique<demo::Demo>();
    ASSERT_TRUE(demo::StartUp(*state, machine));
    while (machine.presents() < 900) demo::RunFrame(*state, machine);
    demo::TTrail::Clear();
    EXPECT_EQ(machine.framesDiffering(), 0);
}
