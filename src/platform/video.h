#pragma once

// The program's one window: a plain window framebuffer (no GPU renderer), a
// Canvas composing each frame into it, and presents that hand the window
// system only the areas that changed.
//
// The picture is a grid of small cells of which a few hundred change a
// frame. Composing those on the CPU and sending only them costs less than a
// GPU renderer, which would redraw and send every pixel every frame, and it
// starts in a few milliseconds without loading a GL driver.
//
// The window may be given any size at any time (a window manager, fullscreen)
// and the picture follows: it is the window's size divided by the scale,
// rounded up, and each of its pixels covers scale x scale pixels on screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL_rect.h>

#include "platform/canvas.h"
#include "platform/display_options.h"

struct SDL_Surface;
struct SDL_Window;

namespace platform {

// Screen pixels per picture pixel when the user did not choose: 1 in a
// window, and in fullscreen one more for every whole 1080 rows of the
// screen (1 on 1920x1080, 2 on 3840x2160).
int automaticScale(int screenHeight, bool fullscreen);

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

    // Fullscreen, monitor and scale for the windows made from now on.
    void useOptions(const DisplayOptions& options) { options_ = options; }
    // How many monitors the window system has, as SDL numbers them; -1 when
    // there is no window system to ask. Starts the video to ask.
    int displayCount();

    // Makes the window that open(width, height) will show, hidden and black,
    // so that it can be made while something else is under way; open then
    // only shows it. Says nothing on failure: open tries again and reports.
    bool prepare(int width, int height);
    // Opens a centred, fixed-size window for a width x height picture (at the
    // scale asked for, 1 unless chosen; or fullscreen when asked for) and
    // shows it black. On failure says why in one line on stderr, releases
    // what it had and returns false. A window already open is closed first.
    bool open(int width, int height);
    // The window, then the video subsystem; does nothing when closed.
    void close();

    bool isOpen() const { return shown_; }
    Canvas* canvas() { return shown_ ? canvas_.get() : nullptr; }  // null while closed
    SDL_Window* window() { return shown_ ? window_ : nullptr; }
    int scale() const { return scale_; }

    // Between the desktop's full screen and the centred window of the size
    // opened, on the same monitor; the pointer is hidden in fullscreen.
    void toggleFullscreen();
    bool isFullscreen() const;

    // Whether the window is one it was given rather than its own.
    bool drawsOnGivenWindow() const { return options_.givenWindow != 0; }
    // The window it was given is gone (destroyed under it, as a screensaver
    // does): nothing is drawn any more.
    void givenWindowGone() { givenWindowGone_ = true; }
    bool isGivenWindowGone() const;

    // The window system says the window has a new size: the framebuffer SDL
    // gave for the old one is gone.
    void windowResized() { framebufferStale_ = true; }
    // Brings the framebuffer, the scale and the canvas up to the window's
    // present size, so that the next frame is drawn for it.
    void followWindow();

    // Composes what was drawn since the last clear into the window's
    // framebuffer and shows it at once, sending only what changed (or the
    // whole picture after the window system lost it, or a new size).
    void present();
    // The window system has repainted the window, or some of it, with its
    // background (it was uncovered, restored or shown): unless that shows
    // what the framebuffer holds, the next present sends all.
    void windowExposed() { presentWhole_ = presentWhole_ || !(blackBackground_ && framebufferBlack_); }

private:
    struct Framebuffer {
        void* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0;
        std::uint32_t format = 0;
        friend bool operator==(const Framebuffer&, const Framebuffer&) = default;
    };

    // The window's scale out of fullscreen: the one asked for, else 1.
    int windowedScale() const;
    bool makeOwnWindow(int width, int height);
    bool takeGivenWindow();
    void closeWindow();
    bool attachFramebuffer();
    bool framebufferIsCurrent();
    // The screen's pixels as 32-bit XRGB: the framebuffer itself, or a copy
    // converted into it as it is sent.
    PixelView screenView();
    // Where the canvas composes: the screen itself at scale 1.
    PixelView pictureView();

    DisplayOptions options_;
    bool videoStarted_ = false;
    std::string failure_;  // why the last start or prepare failed
    SDL_Window* window_ = nullptr;
    int openedWidth_ = 0;  // the picture size the window was opened for
    int openedHeight_ = 0;
    bool shown_ = false;
    // The window system paints black wherever the window shows nothing of
    // ours yet, and the framebuffer still holds only black: then a window
    // just shown or exposed already shows the framebuffer.
    bool blackBackground_ = false;
    bool framebufferBlack_ = false;
    // SDL's framebuffer is recognised by all it is made of, never by its
    // address alone: a new one may reuse the old one's memory.
    SDL_Surface* framebuffer_ = nullptr;  // owned by the window
    Framebuffer attached_;
    bool framebufferStale_ = false;
    bool framebufferLostReported_ = false;
    int scale_ = 1;
    // The picture at a scale above 1, enlarged on the way out.
    std::vector<std::uint32_t> picture_;
    // The screen when the framebuffer's pixels are not 32-bit XRGB (16- or
    // 30-bit visuals), converted on the way out.
    std::vector<std::uint32_t> screen_;
    std::unique_ptr<Canvas> canvas_;
    std::vector<SDL_Rect> sent_;
    bool presentWhole_ = true;
    bool givenWindowGone_ = false;
};

}  // namespace platform
