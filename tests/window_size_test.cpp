// The window at any size it is given: shrunk, grown, fullscreen and back, on
// 24- and 16-bit screens, and at an integer scale. Each case runs on an X
// server of its own at the depth it needs, and reads the window back from it.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/video.h"
#include "scoped_env.h"
#include "shown_window.h"
#include "x11_session.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using x11test::Rgb;

constexpr Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};

// A picture that reaches every edge: black, a green block near the top-left
// corner, and a red frame one picture pixel wide along all four edges.
void drawFramedPicture(platform::Canvas& canvas) {
    const float width = static_cast<float>(canvas.width()), height = static_cast<float>(canvas.height());
    canvas.setColor(green.red, green.green, green.blue);
    canvas.drawRect(4, 4, 6, 6);
    canvas.setColor(red.red, red.green, red.blue);
    canvas.drawRect(0, 0, width, 1);
    canvas.drawRect(0, height - 1, width, 1);
    canvas.drawRect(0, 0, 1, height);
    canvas.drawRect(width - 1, 0, 1, height);
}

// What the window must show for that picture at `scale`: the frame is cut
// where the last picture pixels reach past the window's edge.
Rgb expectedAt(int x, int y, int windowWidth, int windowHeight, int scale) {
    const int px = x / scale, py = y / scale;
    const int lastColumn = (windowWidth + scale - 1) / scale - 1, lastRow = (windowHeight + scale - 1) / scale - 1;
    if (px == 0 || py == 0 || px == lastColumn || py == lastRow) return red;
    if (px >= 4 && px < 10 && py >= 4 && py < 10) return green;
    return black;
}

// Presents the framed picture and checks every pixel of the window.
testing::AssertionResult showsFramedPicture(platform::Video& video, x11test::X11Session& screen) {
    platform::Canvas& canvas = *video.canvas();
    canvas.clear();
    drawFramedPicture(canvas);
    video.present();
    const std::optional<x11test::Image> shot = x11test::grabShown(video.window(), screen);
    if (!shot) return testing::AssertionFailure() << "cannot read the window back";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            if (shot->at(x, y) == expectedAt(x, y, shot->width, shot->height, video.scale())) continue;
            if (wrong++ == 0) first = "first at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    if (wrong > 0)
        return testing::AssertionFailure() << wrong << " wrong pixels in " << shot->width << "x" << shot->height
                                           << ", " << first;
    return testing::AssertionSuccess();
}

// Waits until the window has the size and the video has followed it, as the
// platform does after each look at the window system.
bool settlesAt(platform::Video& video, int width, int height) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        SDL_PumpEvents();
        video.followWindow();
        int w = 0, h = 0;
        SDL_GetWindowSize(video.window(), &w, &h);
        if (w == width && h == height) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class WindowSizeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    }
};

// Sizes that SDL may serve with a framebuffer at the old one's address, so
// a framebuffer told apart by its address alone would keep stale pixels.
TEST_P(WindowSizeTest, EverySizeTheWindowIsGivenShowsTheWholePictureEdgeToEdge) {
    x11test::OwnXServer server(1280, 1024, GetParam(), false);
    ASSERT_TRUE(server.isRunning());
    const ScopedEnv display("DISPLAY", server.display());
    x11test::X11Session screen(server.display());
    ASSERT_TRUE(screen.isOpen());

    platform::Video video;
    ASSERT_TRUE(video.open(320, 200));
    // In the corner, so that every size stays on the screen, where it can be read back.
    SDL_SetWindowPosition(video.window(), 0, 0);
    EXPECT_TRUE(showsFramedPicture(video, screen));
    const struct {
        int width, height;
    } sizes[] = {{200, 150}, {320, 200}, {1000, 700}, {333, 211}, {333, 211}, {7, 5}, {320, 200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        SDL_SetWindowSize(video.window(), size.width, size.height);
        ASSERT_TRUE(settlesAt(video, size.width, size.height));
        EXPECT_EQ(video.canvas()->width(), size.width);
        EXPECT_EQ(video.canvas()->height(), size.height);
        EXPECT_TRUE(showsFramedPicture(video, screen));
    }
    video.close();
}

TEST_P(WindowSizeTest, AScaledWindowShowsEachPicturePixelAsABlock) {
    x11test::OwnXServer server(1280, 1024, GetParam(), false);
    ASSERT_TRUE(server.isRunning());
    const ScopedEnv display("DISPLAY", server.display());
    x11test::X11Session screen(server.display());

    platform::Video video;
    video.useOptions(platform::DisplayOptions{.scale = 3});
    ASSERT_TRUE(video.open(160, 100));
    int width = 0, height = 0;
    SDL_GetWindowSize(video.window(), &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(video.scale(), 3);
    EXPECT_TRUE(showsFramedPicture(video, screen));

    // A size that is no multiple of the scale cuts the last blocks.
    SDL_SetWindowSize(video.window(), 500, 301);
    ASSERT_TRUE(settlesAt(video, 500, 301));
    EXPECT_EQ(video.canvas()->width(), 167);
    EXPECT_EQ(video.canvas()->height(), 101);
    EXPECT_TRUE(showsFramedPicture(video, screen));
    video.close();
}

// Fullscreen needs a window manager to grant it; here one runs on a 4K screen,
// where the picture is drawn at scale 2.
TEST_P(WindowSizeTest, FullscreenFillsTheScreenAtItsScaleWithoutThePointerAndReturnsToTheCentredWindow) {
    x11test::OwnXServer server(3840, 2160, GetParam(), true);
    ASSERT_TRUE(server.isRunning());
    const ScopedEnv display("DISPLAY", server.display());
    x11test::X11Session screen(server.display());

    platform::Video video;
    ASSERT_TRUE(video.open(320, 200));
    ASSERT_TRUE(settlesAt(video, 320, 200));

    video.toggleFullscreen();
    ASSERT_TRUE(settlesAt(video, 3840, 2160));
    EXPECT_TRUE(video.isFullscreen());
    EXPECT_EQ(video.scale(), 2);
    EXPECT_EQ(video.canvas()->width(), 1920);
    EXPECT_EQ(video.canvas()->height(), 1080);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(showsFramedPicture(video, screen));

    video.toggleFullscreen();
    ASSERT_TRUE(settlesAt(video, 320, 200));
    EXPECT_FALSE(video.isFullscreen());
    EXPECT_EQ(video.scale(), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Centred again, once the window manager has placed it: it may put its
    // frame, not the client area, in the middle, so the client may sit lower
    // by a title bar and aside by a border.
    const auto centred = [&] {
        int x = 0, y = 0;
        SDL_PumpEvents();
        SDL_GetWindowPosition(video.window(), &x, &y);
        const int dx = x - (3840 - 320) / 2, dy = y - (2160 - 200) / 2;
        return dx >= 0 && dx <= 4 && dy >= 0 && dy <= 32;
    };
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!centred() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    int x = 0, y = 0;
    SDL_GetWindowPosition(video.window(), &x, &y);
    EXPECT_TRUE(centred()) << "at " << x << "," << y;
    EXPECT_TRUE(showsFramedPicture(video, screen));
    video.close();
}

INSTANTIATE_TEST_SUITE_P(Depths, WindowSizeTest, ::testing::Values(24, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Depth" + std::to_string(info.param);
                         });

TEST(AutomaticScale, IsOneInAWindowAndAStepPerWhole1080RowsInFullscreen) {
    const struct {
        int screenHeight;
        bool fullscreen;
        int scale;
    } cases[] = {{600, false, 1}, {2160, false, 1}, {768, true, 1},  {1080, true, 1},
                 {1440, true, 1}, {2159, true, 1},  {2160, true, 2}, {4320, true, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::automaticScale(c.screenHeight, c.fullscreen), c.scale)
            << c.screenHeight << (c.fullscreen ? " fullscreen" : " windowed");
}

}  // namespace
