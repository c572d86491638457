#include "demo/demo.h"

#include "demo/trail.h"

namespace demo {
namespace {

std::int32_t ReadClock(platform::Platform& platform) {
    return static_cast<std::int32_t>(platform.millisecs());
}

// The clock wraps at 2^32; the wrapped difference stays right across the wrap.
std::int32_t MillisecondsSince(std::int32_t earlier, std::int32_t now) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(earlier));
}

// The sweep waits a little longer between steps, so a burst of piled-up ticks
// after a stall cannot rush it.
bool StepIsDue(const Demo& demo, std::int32_t now) {
    const std::int32_t minimumGap = demo.rain.startupPhase ? 2 : 0;
    return MillisecondsSince(demo.lastStepTime, now) > minimumGap;
}

}  // namespace

bool StartUp(Demo& demo, platform::Platform& platform) {
    // Flashes still held elsewhere must forget their place in the list too.
    TTrail::Clear();
    platform.seedRandom(platform.millisecs());
    demo.frameTimer = platform.createTimer(frameRate);
    InitRainField(demo.rain);
    demo.quitRequested = false;
    demo.music = platform.loadSound(demo.musicFile.c_str(), platform::soundLoop);
    demo.lastStepTime = ReadClock(platform);
    if (!platform.openWindow(screenWidth, screenHeight)) return false;
    platform.setBlend(platform::BlendMode::alpha);
    platform.playSound(demo.music);
    return true;
}

void RunFrame(Demo& demo, platform::Platform& platform) {
    platform.waitTimer(demo.frameTimer);
    // The wait is where the window system reports a new size, so the grid
    // follows it before this frame steps or draws anything.
    const GridSize grid = GridCovering(platform.pictureSize(), demo.rain.grid());
    if (grid != demo.rain.grid()) ResizeRainField(demo.rain, grid, platform);
    const std::int32_t now = ReadClock(platform);

    // A frame that sets the flag still runs to its end.
    if (platform.keyHits(platform::keyEscape) != 0 || platform.closeRequested()) demo.quitRequested = true;

    if (StepIsDue(demo, now)) {
        StepRain(demo.rain, platform);
        demo.lastStepTime = ReadClock(platform);
    }
    FadeRain(demo.rain);

    TTrail::Draw(platform, cellWidth, cellHeight);
    DrawHeads(demo.rain, platform);
    DrawGlyphs(demo.rain, platform);
    if (demo.rain.startupPhase) DrawCaption(demo.rain, platform);

    platform.present();
    platform.clear();
}

int RunDemo(Demo& demo, platform::Platform& platform) {
    if (!StartUp(demo, platform)) return 1;
    do {
        RunFrame(demo, platform);
    } while (!demo.quitRequested);
    return 0;
}

}  // namespace demo
