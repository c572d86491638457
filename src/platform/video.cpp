#include "platform/video.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/given_window.h"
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

// Where a window of this size is centred: on the chosen monitor, or where
// SDL centres windows.
int centredOn(int display) {
    return display >= 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)) : SDL_WINDOWPOS_CENTERED;
}

int roundedUpDivision(int value, int divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

int automaticScale(int screenHeight, bool fullscreen) {
    constexpr int rowsPerStep = 1080;
    return fullscreen ? std::max(1, screenHeight / rowsPerStep) : 1;
}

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
    // Before SDL's own X error handling, which hands on to what was there
    // before it and puts that back when it ends: the errors that a window
    // destroyed under the program brings, some of them only as SDL lets go
    // of it, are then taken for its end wherever they arrive.
    if (drawsOnGivenWindow()) {
        watchForLossOf(options_.givenWindow);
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

int Video::displayCount() { return start() ? SDL_GetNumVideoDisplays() : -1; }

bool Video::prepare(int width, int height) {
    if (window_ != nullptr && !shown_ && openedWidth_ == width && openedHeight_ == height) {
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
    if (!(drawsOnGivenWindow() ? takeGivenWindow() : makeOwnWindow(width, height))) {
        return fail(SDL_GetError());
    }
    openedWidth_ = width;
    openedHeight_ = height;
    canvas_ = std::make_unique<Canvas>(width, height);
    if (!attachFramebuffer()) {
        return fail(std::string("no framebuffer: ") + SDL_GetError());
    }
    // Only now: a framebuffer that SDL emulates with OpenGL makes the window
    // again, as an OpenGL one. A given window keeps the background it has.
    blackBackground_ = !drawsOnGivenWindow() && giveBlackBackground(window_);
    // All black, as nothing has been drawn; the compose of nothing tells the
    // canvas so.
    SDL_FillRect(framebuffer_, nullptr, SDL_MapRGB(framebuffer_->format, 0, 0, 0));
    canvas_->compose(pictureView());
    framebufferBlack_ = true;
    failure_.clear();
    return true;
}

bool Video::makeOwnWindow(int width, int height) {
    // Titled with the program's name, as task bars and window switchers
    // expect; not resizable, so the window manager gives it a title bar with
    // close and minimise boxes, at exactly the requested client size. Hidden
    // until its framebuffer is black, so it never shows anything else.
    const Uint32 flags = SDL_WINDOW_HIDDEN | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    const int position = centredOn(options_.display);
    window_ = SDL_CreateWindow("coderain", position, position, width * windowedScale(), height * windowedScale(),
                               flags);
    if (window_ == nullptr) {
        return false;
    }
    setWindowIcon(window_);
    return true;
}

bool Video::takeGivenWindow() {
    givenWindowGone_ = false;
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(options_.givenWindow)));
    if (window_ == nullptr) {
        return false;
    }
    // SDL listens to nothing on a window it did not make: its size changes,
    // its uncovering and its end are asked for here, beside whatever this
    // connection already listens to there (SDL's own interest in the root
    // window, say). Other programs' interests in it are their own.
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, info.info.x11.window, &attributes) != 0) {
            XSelectInput(display, info.info.x11.window,
                         attributes.your_event_mask | StructureNotifyMask | ExposureMask);
        }
    }
#endif
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return !isGivenWindowGone();
}

bool Video::isGivenWindowGone() const {
    return drawsOnGivenWindow() && (givenWindowGone_ || watchedWindowLost());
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
    shown_ = true;
    if (drawsOnGivenWindow()) {
        // Used as it is: shown or not, and with the pointer its owner gave it.
        presentWhole_ = true;
        return true;
    }
    SDL_ShowWindow(window_);
    SDL_ShowCursor(isFullscreen() ? SDL_DISABLE : SDL_ENABLE);
    // On a black background the window already shows the black framebuffer,
    // and the first present sends only what it drew.
    presentWhole_ = !blackBackground_;
    return true;
}

int Video::windowedScale() const { return options_.scale > 0 ? options_.scale : 1; }

bool Video::isFullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Video::toggleFullscreen() {
    if (!shown_ || drawsOnGivenWindow()) {
        return;
    }
    const bool fullscreen = !isFullscreen();
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "coderain: cannot %s fullscreen: %s\n", fullscreen ? "enter" : "leave", SDL_GetError());
        return;
    }
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
    if (!fullscreen) {
        // Back to the window it opened as, centred on the monitor it is on,
        // whatever size a window manager gave it before.
        const int position = centredOn(std::max(0, SDL_GetWindowDisplayIndex(window_)));
        SDL_SetWindowSize(window_, openedWidth_ * windowedScale(), openedHeight_ * windowedScale());
        SDL_SetWindowPosition(window_, position, position);
    }
    framebufferStale_ = true;
}

bool Video::attachFramebuffer() {
    framebuffer_ = SDL_GetWindowSurface(window_);
    if (framebuffer_ == nullptr) {
        attached_ = Framebuffer{};
        return false;
    }
    attached_ = Framebuffer{framebuffer_->pixels, framebuffer_->w, framebuffer_->h, framebuffer_->pitch,
                            framebuffer_->format->format};
    framebufferStale_ = false;
    framebufferLostReported_ = false;

    // A given window is a screensaver's full screen, or its preview.
    scale_ = options_.scale > 0 ? options_.scale
                                : automaticScale(attached_.height, isFullscreen() || drawsOnGivenWindow());
    const int pictureWidth = roundedUpDivision(attached_.width, scale_);
    const int pictureHeight = roundedUpDivision(attached_.height, scale_);
    canvas_->resize(pictureWidth, pictureHeight);
    // Kept where the framebuffer cannot take the canvas's pixels as they are.
    if (isXrgb(*framebuffer_)) {
        screen_.clear();
    } else {
        screen_.assign(static_cast<std::size_t>(attached_.width) * attached_.height, opaqueBlack);
    }
    if (scale_ > 1) {
        picture_.assign(static_cast<std::size_t>(pictureWidth) * pictureHeight, opaqueBlack);
    } else {
        picture_.clear();
    }
    presentWhole_ = true;
    return true;
}

bool Video::framebufferIsCurrent() {
    if (framebufferStale_ || framebuffer_ == nullptr) {
        return false;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != attached_.width || height != attached_.height) {
        return false;
    }
    const SDL_Surface* current = SDL_GetWindowSurface(window_);
    return current == framebuffer_ &&
           Framebuffer{current->pixels, current->w, current->h, current->pitch, current->format->format} == attached_;
}

void Video::followWindow() {
    if (!shown_ || isGivenWindowGone() || framebufferIsCurrent()) {
        return;
    }
    if (!attachFramebuffer() && !framebufferLostReported_) {
        // Said once; every later frame tries again.
        std::fprintf(stderr, "coderain: cannot draw: the window has no framebuffer: %s\n", SDL_GetError());
        framebufferLostReported_ = true;
    }
}

PixelView Video::screenView() {
    if (screen_.empty()) {
        return PixelView{static_cast<std::uint32_t*>(framebuffer_->pixels), attached_.width, attached_.height,
                         attached_.pitch / 4};
    }
    return PixelView{screen_.data(), attached_.width, attached_.height, attached_.width};
}

PixelView Video::pictureView() {
    if (picture_.empty()) {
        return screenView();
    }
    return PixelView{picture_.data(), canvas_->width(), canvas_->height(), canvas_->width()};
}

void Video::present() {
    if (!shown_) {
        return;
    }
    // Followed once a frame, after the look at the window system that may
    // bring a new size (followWindow); a framebuffer left stale since is not
    // drawn on, and a missing one is asked for again by the next frame.
    if (framebuffer_ == nullptr || framebufferStale_ || isGivenWindowGone()) {
        return;
    }
    if (SDL_MUSTLOCK(framebuffer_) && SDL_LockSurface(framebuffer_) != 0) {
        return;
    }
    const PixelView picture = pictureView();
    const std::vector<PixelBox>& changed = canvas_->compose(picture);
    framebufferBlack_ = framebufferBlack_ && changed.empty();
    const PixelView screen = screenView();
    sent_.clear();
    const auto send = [&](const PixelBox& pictureBox) {
        if (scale_ > 1) {
            scaleBox(picture, pictureBox, screen, scale_);
        }
        const PixelBox box = intersect(PixelBox{pictureBox.left * scale_, pictureBox.top * scale_,
                                                pictureBox.right * scale_, pictureBox.bottom * scale_},
                                       screen.bounds());
        if (box.empty()) {
            return;
        }
        const SDL_Rect rect{box.left, box.top, box.right - box.left, box.bottom - box.top};
        if (!screen_.empty()) {
            // Only what is sent needs converting; the rest is there from before.
            const std::uint32_t* from = screen.row(box.top) + box.left;
            auto* to = static_cast<std::uint8_t*>(framebuffer_->pixels) + rect.y * framebuffer_->pitch +
                       rect.x * framebuffer_->format->BytesPerPixel;
            SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB888, from, static_cast<int>(screen.pitch) * 4,
                              framebuffer_->format->format, to, framebuffer_->pitch);
        }
        sent_.push_back(rect);
    };
    if (presentWhole_) {
        send(PixelBox{0, 0, canvas_->width(), canvas_->height()});
        presentWhole_ = false;
    } else {
        for (const PixelBox& box : changed) {
            send(box);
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
    attached_ = Framebuffer{};
    picture_.clear();
    screen_.clear();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void Video::close() {
    closeWindow();
    if (videoStarted_) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

}  // namespace platform
