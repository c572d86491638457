#pragma once

// The program's one window: a plain window framebuffer (no GPU renderer), a
// Canvas composing each frame into it, and presents that hand the window
// system only the areas that changed.
//
// The picture is a grid of small cells of which a few hundred change a
// frame. Composing those on the CPU and sending only them costs less than a
// GPU renderer, which would redraw and send all 480,000 pixels every frame,
// and it starts in a few milliseconds without loading a GL driver.

#include <memory>
#include <string>
#include <vector>

#include <SDL_rect.h>

#include "platform/canvas.h"

struct SDL_Surface;
struct SDL_Window;

namespace platform {

class Video {
public:
    Video() = default;
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Connects to the window system (SDL's video subsystem), the slow part of
    // opening a window, so that it can be done while something else is under
    // way; open does it itself when needed. Says nothing on failure: open
    // reports it. Idempotent.
    bool start();

    // Opens a centred, fixed-size window whose client area is width x height
    // and shows it black. On failure says why in one line on stderr, releases
    // what it had and returns false. A window already open is closed first.
    bool open(int width, int height);
    // The window, then the video subsystem; does nothing when closed.
    void close();

    bool isOpen() const { return canvas_ != nullptr; }
    Canvas* canvas() { return canvas_.get(); }  // null while closed
    SDL_Window* window() { return window_; }

    // Composes what was drawn since the last clear into the window's
    // framebuffer and shows it at once, sending only what changed (or the
    // whole picture after the window system lost it).
    void present();
    // The window system no longer shows what the framebuffer holds (the
    // window was uncovered, restored or shown): the next present sends all.
    void windowExposed() { presentWhole_ = true; }

private:
    void closeWindow();
    bool attachFramebuffer();
    PixelView framebufferView();

    bool videoStarted_ = false;
    std::string startFailure_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* framebuffer_ = nullptr;  // owned by the window
    // The picture when the framebuffer's pixels are not 32-bit XRGB: composed
    // here and converted on the way out.
    std::vector<std::uint32_t> picture_;
    std::unique_ptr<Canvas> canvas_;
    std::vector<SDL_Rect> sent_;
    bool presentWhole_ = true;
};

}  // namespace platform
