#include "platform/video.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/window_icon.h"

namespace platform {

namespace {

// 0xXXRRGGBB in a native 32-bit word: what the canvas writes.
bool isXrgb(const SDL_Surface& surface) {
    return surface.format->format == SDL_PIXELFORMAT_RGB888 || surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Has the window system paint the window black wherever it shows nothing of
// ours (when it is mapped, and where it is uncovered) instead of leaving
// there whatever was on the screen. True when it will.
bool giveBlackBackground(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XSetWindowBackground(display, info.info.x11.window, BlackPixel(display, DefaultScreen(display)));
        return true;
    }
#endif
    (void)window;
    return false;
}

}  // namespace

Video::~Video() { close(); }

bool Video::start() {
    if (videoStarted_) {
        return true;
    }
    // A window needs a window system. Without one SDL settles on a driver that
    // draws into memory, and the demo would run on unseen; say so instead.
    // Asking for such a driver by name (SDL_VIDEODRIVER) still gets it.
    const bool driverChosen = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverChosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        failure_ = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure_ = SDL_GetError();
        return false;
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        failure_ = "no display could be reached (SDL fell back to its " + std::string(driver) + " driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // On X11 the window's own framebuffer (shared memory with the server),
    // not one that SDL would emulate with a GPU renderer: the canvas composes
    // on the CPU anyway. Drivers without a framebuffer of their own (SDL 2's
    // Wayland, asked for by name) keep SDL's emulated one, which works too.
    if (driver == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    videoStarted_ = true;
    failure_.clear();
    return true;
}

bool Video::prepare(int width, int height) {
    if (window_ != nullptr && !shown_ && canvas_->width() == width && canvas_->height() == height) {
        return true;
    }
    closeWindow();
    const auto fail = [this](const std::string& why) {
        failure_ = why;
        closeWindow();
        return false;
    };
    if (!start()) {
        return false;  // with failure_ set by start
    }
    // Titled with the program's name, as task bars and window switchers
    // expect; not resizable, so the window manager gives it a title bar with
    // close and minimise boxes, at exactly the requested client size. Hidden
    // until its framebuffer is black, so it never shows anything else.
    window_ = SDL_CreateWindow("coderain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        return fail(SDL_GetError());
    }
    setWindowIcon(window_);
    canvas_ = std::make_unique<Canvas>(width, height);
    if (!attachFramebuffer()) {
        return fail(std::string("no framebuffer: ") + SDL_GetError());
    }
    // Only now: a framebuffer that SDL emulates with OpenGL makes the window
    // again, as an OpenGL one.
    blackBackground_ = giveBlackBackground(window_);
    canvas_->compose(framebufferView());  // all black: nothing has been drawn
    framebufferBlack_ = true;
    failure_.clear();
    return true;
}

bool Video::open(int width, int height) {
    if (shown_) {
        closeWindow();
    }
    if (!prepare(width, height)) {
        std::fprintf(stderr, "coderain: cannot open the window: %s\n", failure_.c_str());
        close();
        return false;
    }
    SDL_ShowWindow(window_);
    shown_ = true;
    // On a black background the window already shows the black framebuffer,
    // and the first present sends only what it drew.
    presentWhole_ = !blackBackground_;
    return true;
}

bool Video::attachFramebuffer() {
    framebuffer_ = SDL_GetWindowSurface(window_);
    if (framebuffer_ == nullptr) {
        return false;
    }
    if (isXrgb(*framebuffer_)) {
        picture_.clear();
    } else {
        picture_.assign(static_cast<std::size_t>(canvas_->width()) * canvas_->height(), opaqueBlack);
    }
    canvas_->repaintWhole();
    presentWhole_ = true;
    return true;
}

PixelView Video::framebufferView() {
    if (picture_.empty()) {
        return PixelView{static_cast<std::uint32_t*>(framebuffer_->pixels), framebuffer_->w, framebuffer_->h,
                         framebuffer_->pitch / 4};
    }
    return PixelView{picture_.data(), canvas_->width(), canvas_->height(), canvas_->width()};
}

void Video::present() {
    if (!shown_) {
        return;
    }
    // SDL makes a new framebuffer when the old one no longer fits the window.
    if (SDL_Surface* current = SDL_GetWindowSurface(window_); current != framebuffer_ || current == nullptr) {
        if (!attachFramebuffer()) {
            return;
        }
    }
    if (SDL_MUSTLOCK(framebuffer_) && SDL_LockSurface(framebuffer_) != 0) {
        return;
    }
    const std::vector<PixelBox>& changed = canvas_->compose(framebufferView());
    framebufferBlack_ = framebufferBlack_ && changed.empty();
    sent_.clear();
    if (presentWhole_) {
        sent_.push_back(SDL_Rect{0, 0, framebuffer_->w, framebuffer_->h});
        presentWhole_ = false;
    } else {
        for (const PixelBox& box : changed) {
            sent_.push_back(SDL_Rect{box.left, box.top, box.right - box.left, box.bottom - box.top});
        }
    }
    if (!picture_.empty()) {
        // Only what is sent needs converting; the rest is there from before.
        for (const SDL_Rect& rect : sent_) {
            const SDL_Rect area{rect.x, rect.y, std::min(rect.w, canvas_->width() - rect.x),
                                std::min(rect.h, canvas_->height() - rect.y)};
            if (area.w <= 0 || area.h <= 0) continue;
            const std::uint32_t* from = picture_.data() + area.y * canvas_->width() + area.x;
            auto* to = static_cast<std::uint8_t*>(framebuffer_->pixels) + area.y * framebuffer_->pitch +
                       area.x * framebuffer_->format->BytesPerPixel;
            SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGB888, from, canvas_->width() * 4,
                              framebuffer_->format->format, to, framebuffer_->pitch);
        }
    }
    if (SDL_MUSTLOCK(framebuffer_)) {
        SDL_UnlockSurface(framebuffer_);
    }
    if (!sent_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }
}

void Video::closeWindow() {
    shown_ = false;
    canvas_.reset();
    framebuffer_ = nullptr;
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void Video::close() {
    closeWindow();
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

}  // namespace platform
