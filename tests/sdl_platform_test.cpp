// SdlPlatform's own logic over SDL's real event queue: key and close counts,
// the timer wait handling events, random ranges. No display is needed.

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ogg_writer.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sdl_platform.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "x11_session.h"

// The order in which windows are destroyed and audio devices closed, seen
// from outside: these stand in for SDL's own functions for everything linked
// into this test program, write down each call while asked to, and hand it
// on to SDL.
namespace {
std::vector<std::string>* teardownCalls = nullptr;
}

extern "C" void SDL_DestroyWindow(SDL_Window* window) {
    if (teardownCalls != nullptr) teardownCalls->push_back("destroy window");
    static const auto real = reinterpret_cast<void (*)(SDL_Window*)>(dlsym(RTLD_NEXT, "SDL_DestroyWindow"));
    real(window);
}

extern "C" void SDL_CloseAudioDevice(SDL_AudioDeviceID device) {
    if (teardownCalls != nullptr) teardownCalls->push_back("close audio device");
    static const auto real = reinterpret_cast<void (*)(SDL_AudioDeviceID)>(dlsym(RTLD_NEXT, "SDL_CloseAudioDevice"));
    real(device);
}

namespace {

using platform::SdlPlatform;

void pushKeyDown(SDL_Keycode key, bool repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushWindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(SdlPlatformInput, KeyHitsCountPressesPerKeyWithoutRepeatsAndReset) {
    SdlPlatform machine;
    pushKeyDown(SDLK_ESCAPE, false);
    pushKeyDown(SDLK_ESCAPE, true);  // auto-repeat of the held key
    pushKeyDown(SDLK_a, false);
    pushKeyDown(SDLK_ESCAPE, false);
    EXPECT_EQ(machine.keyHits(platform::keyEscape), 2);
    EXPECT_EQ(machine.keyHits(platform::keyEscape), 0) << "a query resets the count";
    EXPECT_EQ(machine.keyHits(SDLK_a), 1) << "other keys keep their own count";
    EXPECT_EQ(machine.keyHits(SDLK_SPACE), 0);
}

TEST(SdlPlatformInput, CloseRequestsComeFromTheCloseBoxOrQuitAndReset) {
    SdlPlatform machine;
    EXPECT_FALSE(machine.closeRequested());
    pushWindowClose();
    EXPECT_TRUE(machine.closeRequested());
    EXPECT_FALSE(machine.closeRequested()) << "a query resets the request";
    pushQuit();
    EXPECT_TRUE(machine.closeRequested());
    EXPECT_FALSE(machine.closeRequested());
}

TEST(SdlPlatformInput, AnEscapeQueryLeavesTheCloseRequestForTheCloseQuery) {
    SdlPlatform machine;
    pushKeyDown(SDLK_ESCAPE, false);
    pushWindowClose();
    EXPECT_EQ(machine.keyHits(platform::keyEscape), 1);
    EXPECT_TRUE(machine.closeRequested());
}

TEST(SdlPlatformTimer, TheWaitHandlesEventsThroughTheSameCounts) {
    SdlPlatform machine;
    const platform::TimerHandle timer = machine.createTimer(60.0f);
    ASSERT_NE(timer, 0);
    pushKeyDown(SDLK_ESCAPE, false);
    pushWindowClose();
    EXPECT_GE(machine.waitTimer(timer), 1);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
        << "the wait leaves no event behind";
    EXPECT_EQ(machine.keyHits(platform::keyEscape), 1);
    EXPECT_TRUE(machine.closeRequested());
}

TEST(SdlPlatformTimer, RatesWithoutAPeriodGiveNoTimerAndNoTimerNeverBlocks) {
    SdlPlatform machine;
    EXPECT_EQ(machine.createTimer(0.0f), 0);
    EXPECT_EQ(machine.createTimer(5000.0f), 0);
    EXPECT_EQ(machine.waitTimer(0), 0);
    EXPECT_EQ(machine.waitTimer(42), 0);
    EXPECT_NE(machine.createTimer(60.0f), machine.createTimer(60.0f)) << "each timer has its own handle";
}

TEST(SdlPlatformRandom, DrawsCoverTheWholeInclusiveRangeAndRepeatPerSeed) {
    SdlPlatform machine;
    machine.seedRandom(12345);
    std::set<int> seen;
    std::vector<int> first;
    for (int i = 0; i < 2000; ++i) {
        const int value = machine.randomInt(2, 5);
        ASSERT_GE(value, 2);
        ASSERT_LE(value, 5);
        seen.insert(value);
        if (i < 20) {
            first.push_back(value);
        }
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(machine.randomInt(7, 7), 7);

    machine.seedRandom(12345);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(machine.randomInt(2, 5), first[i]) << "draw " << i;
    }
}

TEST(SdlPlatformWindow, DrawingWithoutAWindowIsHarmless) {
    // Drawing before a window is open (or after it failed to open) is
    // ignored: it neither starts the video nor makes a window.
    x11test::X11Session screen;
    SdlPlatform machine;
    machine.setBlend(platform::BlendMode::alpha);
    machine.setColor(64, 255, 32);
    machine.setAlpha(1.0f);
    machine.drawRect(0, 0, 10, 15);
    machine.drawText("A", 0, 0);
    machine.present();
    machine.clear();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(machine.pictureSize(), (platform::PictureSize{0, 0})) << "no picture without a window";
    if (screen.isOpen()) {
        EXPECT_FALSE(screen.findWindowOf(getpid()));
    }
    machine.shutdown();
    machine.shutdown();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// The picture is gone before the music stops: with a window open and a
// track playing, shutting down destroys the window before it closes the
// audio device, and leaves nothing of SDL running.
TEST(SdlPlatformWindow, OpensAndShutsDownWindowFirst) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    const TempFolder folder;
    std::vector<std::int16_t> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(0.1 * static_cast<double>(i)));
    ASSERT_EQ(oggwriter::writeOggVorbis((folder / "tone.ogg").string(), tone, 1, 22050, 0.4f), "");
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv output("SDL_DISKAUDIOFILE", (folder / "output.raw").string());

    std::vector<std::string> calls;
    {
        SdlPlatform machine;
        const platform::SoundHandle sound = machine.loadSound((folder / "tone.ogg").c_str(), platform::soundLoop);
        ASSERT_NE(sound, 0);
        ASSERT_TRUE(machine.openWindow(200, 150));
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        machine.playSound(sound);
        machine.drawText("coderain", 0, 0);
        machine.present();

        teardownCalls = &calls;
        machine.shutdown();
        teardownCalls = nullptr;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy window", "close audio device"}));
}

// A window whose size is known early is made while the track loads, but
// shown only when opened, and then at the size asked for.
TEST(SdlPlatformWindow, AnExpectedWindowIsShownOnlyWhenOpenedAtTheSizeAsked) {
    x11test::X11Session screen;
    if (!screen.isOpen()) {
        GTEST_SKIP() << "no display";
    }
    const struct {
        int expectedWidth, expectedHeight, openedWidth, openedHeight;
    } cases[] = {{320, 200, 320, 200}, {320, 200, 200, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.expectedWidth << "x" << c.expectedHeight
                                        << ", opened " << c.openedWidth << "x" << c.openedHeight);
        SdlPlatform machine;
        machine.expectWindow(c.expectedWidth, c.expectedHeight);
        testing::internal::CaptureStderr();
        EXPECT_EQ(machine.loadSound("no such track.ogg", platform::soundLoop), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(screen.findWindowOf(getpid())) << "shown while the track loaded";

        ASSERT_TRUE(machine.openWindow(c.openedWidth, c.openedHeight));
        const std::optional<Window> shown = screen.findWindowOf(getpid());
        ASSERT_TRUE(shown) << "not shown when opened";
        const std::optional<x11test::WindowGeometry> geometry = screen.clientGeometry(*shown);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->width, c.openedWidth);
        EXPECT_EQ(geometry->height, c.openedHeight);
        machine.shutdown();
    }
}

}  // namespace
