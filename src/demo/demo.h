#pragma once

// The demo's process: start-up, one frame per timer tick, and the way out.

#include <cstdint>
#include <string>

#include "demo/rain_field.h"
#include "platform/platform.h"

namespace demo {

inline constexpr float frameRate = 60.0f;  // asked of the timer; its 16 ms period gives 62.5 frames a second
inline constexpr char musicPath[] = "media/Glowcascade.ogg";

struct Demo {
    platform::TimerHandle frameTimer = 0;
    platform::SoundHandle music = 0;
    std::string musicFile = musicPath;  // the track to play; another one when the user names it
    bool quitRequested = false;
    std::int32_t lastStepTime = 0;  // clock reading taken just after the last rain step
    RainField rain;
};

// Everything up to the first frame: seeds the random draws, creates the timer
// and the rain field, loads the music, opens the window and starts the music.
// False when the window cannot be opened.
bool StartUp(Demo& demo, platform::Platform& platform);

// One tick's work: wait, the grid fitted to the picture, exit tests, the gated
// rain step, fade, drawing, present.
void RunFrame(Demo& demo, platform::Platform& platform);

// Start-up, then frames until Escape or a close request. Returns the exit status.
int RunDemo(Demo& demo, platform::Platform& platform);

}  // namespace demo
