#pragma once

// The Platform the program runs on: SDL2 for the window, drawing, input and
// sound, the steady clock for time, and a Mersenne Twister for random numbers.

#include <SDL_events.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/display_options.h"
#include "platform/frame_timer.h"
#include "platform/platform.h"
#include "platform/track.h"
#include "platform/video.h"

namespace platform {

// Makes the program's data folder the working directory (see findDataFolder:
// the program's own folder in a build, share/coderain once installed), so
// that `wantedFile` and its neighbours resolve wherever the program was
// started from. False when that folder is unknown or cannot be entered.
bool enterDataFolder(const char* wantedFile);

class SdlPlatform final : public Platform {
public:
    // Brings up SDL's timer and event handling only: the video comes with
    // openWindow and the audio with the first sound, so a machine without a
    // display or a sound card fails only where those are needed.
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Closes the window first, then stops the sound, then SDL; once only.
    void shutdown();

    // The size openWindow will be asked for, when the program knows it early:
    // the window is then made, hidden, while the track decodes, and opening
    // it only shows it. Any other size is still opened the ordinary way.
    void expectWindow(int width, int height) { expectedWindow_ = WindowSize{width, height}; }

    // Fullscreen, monitor, scale and muting as the user asked; before the
    // window opens and the music starts.
    void useDisplayOptions(const DisplayOptions& options);
    // How many monitors the window system has, as SDL numbers them; -1
    // without a window system. Connects to it to ask.
    int displayCount() { return video_.displayCount(); }

    std::uint32_t millisecs() override;
    TimerHandle createTimer(float ticksPerSecond) override;
    int waitTimer(TimerHandle timer) override;

    void seedRandom(std::uint32_t seed) override;
    int randomInt(int lo, int hi) override;

    SoundHandle loadSound(const char* path, int flags) override;
    void playSound(SoundHandle sound) override;

    bool openWindow(int width, int height) override;
    PictureSize pictureSize() override;
    // Until a window is open there is nothing to draw on: the drawing calls
    // and the drawing state are ignored, and a new window starts as white,
    // opaque and solid.
    void setBlend(BlendMode mode) override;
    void setColor(int red, int green, int blue) override;
    void setAlpha(float alpha) override;
    void drawRect(float x, float y, float width, float height) override;
    void drawText(std::string_view text, float x, float y) override;
    void present() override;
    void clear() override;

    // Both count what the last waitTimer found in the window system, and
    // what was queued since (SDL_PushEvent); they do not look again.
    // F11 and Alt+Enter toggle fullscreen, and M mutes and unmutes, whenever
    // they are taken; they are counted like any other key.
    int keyHits(int keyCode) override;
    bool closeRequested() override;

private:
    struct WindowSize {
        int width = 0;
        int height = 0;
    };
    struct Sound {
        std::shared_ptr<const Track> track;
        bool loop = false;
    };

    // Asks the window system for what it has, then takes the queue.
    void processPendingEvents();
    void takeQueuedEvents();
    void handleEvent(const SDL_Event& event);
    void handleCommandKey(const SDL_Keysym& key);

    // The window is made (or the video started) while the track decodes.
    void prepareVideo();

    bool sdlStarted_ = false;
    bool silent_ = false;
    std::optional<WindowSize> expectedWindow_;
    Video video_;
    AudioOutput audio_;
    std::vector<FrameTimer> timers_;  // handle = index + 1
    std::vector<Sound> sounds_;       // handle = index + 1
    std::mt19937 random_;
    std::unordered_map<int, int> keyHits_;  // SDL keycode -> presses not yet queried
    bool closeRequested_ = false;
};

}  // namespace platform
