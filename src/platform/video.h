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

    // Makes the window that open(width, height) will show, hidden and black,
    // so that it can be made while something else is under way; open then
    // only shows it. Says nothing on failure: open tries again and reports.
    bool prepare(int width, int height);
    // Opens a centred, fixed-size window whose client area is width x height
    // and shows it black. On failure says why in one line on stderr, releases
    // what it had and returns false. A window already open is closed first.
    bool open(int width, int height);
    // The window, then the video subsystem; does nothing when closed.
    void close();

    bool isOpen() const { return shown_; }
    Canvas* canvas() { return shown_ ? canvas_.get() : nullptr; }  // null while closed
    SDL_Window* window() { return shown_ ? window_ : nullptr; }

    // Composes what was drawn since the last clear into the window's
    // framebuffer and shows it at once, sending only what changed (or the
    // whole picture after the window system lost it).
    void present();
    // The window system has repainted the window, or some of it, with its
    // background (it was uncovered, restored or shown): unless that shows
    // what the framebuffer holds, the next present sends all.
    void windowExposed() { presentWhole_ = presentWhole_ || !(blackBackground_ && framebufferBlack_); }

private:
    void closeWindow();
    bool attachFramebuffer();
    PixelView framebufferView();

    bool videoStarted_ = false;
    std::string failure_;  // why the last start or prepare failed
    SDL_Window* window_ = nullptr;
    bool shown_ = false;
    // The window system paints black wherever the window shows nothing of
    // ours yet, and the framebuffer still holds only black: then a window
    // just shown or exposed already shows the framebuffer.
    bool blackBackground_ = false;
    bool framebufferBlack_ = false;
    SDL_Surface* framebuffer_ = nullptr;  // owned by the window
    // The picture when the framebuffer's pixels are not 32-bit XRGB: composed
    // here and converted on the way out.
    std::vector<std::uint32_t> picture_;
    std::unique_ptr<Canvas> canvas_;
    std::vector<SDL_Rect> sent_;
    bool presentWhole_ = true;
};

}  // namespace platform
