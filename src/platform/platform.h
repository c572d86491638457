#pragma once

// The demo's whole view of the machine: window, drawing, input, time, random
// numbers and sound. The demo's logic talks only to this interface, so it runs
// in tests against a recording fake; the program itself uses SdlPlatform.

#include <cstdint>
#include <string_view>

namespace platform {

using TimerHandle = int;  // 0 means no timer
using SoundHandle = int;  // 0 means no sound (the track could not be loaded)

enum class BlendMode { solid, alpha };

// The picture's size in its own pixels: the window's client area divided by
// the scale, rounded up, so that the picture covers the window edge to edge.
struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

inline constexpr int soundLoop = 1;  // flag for loadSound
inline constexpr int keyEscape = 27;

class Platform {
public:
    virtual ~Platform() = default;

    // A 32-bit millisecond count that wraps at 2^32; only differences matter.
    virtual std::uint32_t millisecs() = 0;
    // A periodic timer ticking every trunc(1000 / ticksPerSecond) ms.
    virtual TimerHandle createTimer(float ticksPerSecond) = 0;
    // Blocks until a tick has passed since the previous wait, processing window
    // events meanwhile; returns at once when ticks piled up. Returns the ticks.
    virtual int waitTimer(TimerHandle timer) = 0;

    virtual void seedRandom(std::uint32_t seed) = 0;
    // Uniform over lo..hi, both ends included.
    virtual int randomInt(int lo, int hi) = 0;

    // Decodes the whole track before returning; 0 when it cannot be loaded.
    virtual SoundHandle loadSound(const char* path, int flags) = 0;
    // Starts the sound from its first sample on a channel of its own.
    virtual void playSound(SoundHandle sound) = 0;

    // Opens the centred window with both buffers black; false when it cannot.
    virtual bool openWindow(int width, int height) = 0;
    // What the picture measures now. The window may be given another size at
    // any time (a window manager, fullscreen); the answer follows it, as of
    // the last look at the window system (the timer wait).
    virtual PictureSize pictureSize() = 0;
    virtual void setBlend(BlendMode mode) = 0;
    virtual void setColor(int red, int green, int blue) = 0;
    // Clamped to 0..1; the drawing uses trunc(alpha * 255).
    virtual void setAlpha(float alpha) = 0;
    virtual void drawRect(float x, float y, float width, float height) = 0;
    // One line in the built-in 8x16 font; each char is a code 0..255.
    virtual void drawText(std::string_view text, float x, float y) = 0;
    // Shows the back buffer at once, without waiting for the vertical blank.
    virtual void present() = 0;
    // Clears the back buffer to black.
    virtual void clear() = 0;

    // Presses of the key since the last query (auto-repeat excluded); resets.
    virtual int keyHits(int keyCode) = 0;
    // Whether a close request arrived since the last query; resets.
    virtual bool closeRequested() = 0;
};

}  // namespace platform
