#pragma once

// A fake platform that records every call the demo makes, in order, and
// answers from a script: a clock the test moves by hand, Escape presses and
// close requests queued up front, and random draws from a function.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class DrawKind { rect, text };

// The random draws in a log, in order: "randomInt 5 25", "randomInt 1 5", ...
std::vector<std::string> RandomDraws(const std::vector<std::string>& log);

struct DrawCall {
    DrawKind kind;
    float x, y, width, height;  // width and height only for rects
    std::string text;
    int red, green, blue;
    float alpha;  // the opacity set when the call was made
};

class RecordingPlatform final : public platform::Platform {
public:
    // What the demo asked for, in order: "waitTimer", "millisecs", "keyHits 27",
    // "closeRequested", "randomInt 32 255", "drawRect", "present", ...
    std::vector<std::string> log;
    std::vector<DrawCall> draws;

    std::uint32_t clock = 1000;       // what millisecs() answers
    std::uint32_t clockPerWait = 16;  // how far each waitTimer moves the clock
    std::uint32_t clockPerRead = 0;   // how far each millisecs() moves it afterwards
    int escapeHits = 0;               // handed out by the next keyHits(27)
    bool closePending = false;        // handed out by the next closeRequested()
    bool windowOpens = true;
    // What pictureSize() answers. A question without an effect, so it is not
    // logged: the log stays the frame's skeleton of effects.
    platform::PictureSize picture{800, 600};
    // A size the window is given during the next wait, the way a window
    // manager's resize arrives: it becomes `picture` there, once.
    std::optional<platform::PictureSize> pictureAfterWait;
    // Answers randomInt; the default answers the low end of the range.
    std::function<int(int lo, int hi)> random = [](int lo, int) { return lo; };
    bool logDrawing = true;  // turn off for long runs that only count draws
    // Turn off for runs of hours: the fake answers as before but keeps no log
    // and no draws.
    bool keepRecords = true;

    void forget() {
        log.clear();
        draws.clear();
    }

    std::uint32_t millisecs() override;
    platform::TimerHandle createTimer(float ticksPerSecond) override;
    int waitTimer(platform::TimerHandle timer) override;
    void seedRandom(std::uint32_t seed) override;
    int randomInt(int lo, int hi) override;
    platform::SoundHandle loadSound(const char* path, int flags) override;
    void playSound(platform::SoundHandle sound) override;
    bool openWindow(int width, int height) override;
    platform::PictureSize pictureSize() override { return picture; }
    void setBlend(platform::BlendMode mode) override;
    void setColor(int red, int green, int blue) override;
    void setAlpha(float alpha) override;
    void drawRect(float x, float y, float width, float height) override;
    void drawText(std::string_view text, float x, float y) override;
    void present() override;
    void clear() override;
    int keyHits(int keyCode) override;
    bool closeRequested() override;

private:
    int red_ = 255, green_ = 255, blue_ = 255;
    float alpha_ = 1.0f;
};
