#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/data_folder.h"

namespace platform {

namespace {

// Set by the handler of the signals that end a run on a given window, which
// can do nothing else safely; read by the close query.
volatile sig_atomic_t endingSignalReceived = 0;

std::chrono::nanoseconds steadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

bool enterDataFolder(const char* wantedFile) {
    char* programFolder = SDL_GetBasePath();  // the program's real folder, links resolved
    if (programFolder == nullptr) {
        return false;
    }
    const std::filesystem::path folder = findDataFolder(programFolder, wantedFile);
    SDL_free(programFolder);
    std::error_code failure;
    std::filesystem::current_path(folder, failure);
    return !failure;
}

SdlPlatform::SdlPlatform() {
    // The program takes no text, only keys such as Escape, so it needs no
    // compose sequences; without this, Xlib's input method parses the
    // locale's table of thousands of them as the video starts, 15 to 20 ms
    // of CPU on the way to the first frame. Set before any thread starts.
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "coderain: cannot start SDL: %s\n", SDL_GetError());
        return;
    }
    sdlStarted_ = true;
}

SdlPlatform::~SdlPlatform() { shutdown(); }

void SdlPlatform::shutdown() {
    // The window goes first so that the picture is gone before the music
    // stops; both are safe to repeat.
    video_.close();
    audio_.shutdown();
    if (sdlStarted_) {
        SDL_Quit();
        sdlStarted_ = false;
    }
}

std::uint32_t SdlPlatform::millisecs() {
    // Time since boot rather than since start-up: the rain is seeded from this
    // clock, and one that read 0 at every start would replay the same rain.
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow());
    return static_cast<std::uint32_t>(sinceBoot.count());  // wraps at 2^32
}

TimerHandle SdlPlatform::createTimer(float ticksPerSecond) {
    const std::chrono::milliseconds period = timerPeriod(ticksPerSecond);
    if (period.count() <= 0) {
        return 0;
    }
    timers_.push_back(startFrameTimer(period, steadyNow()));
    return static_cast<TimerHandle>(timers_.size());
}

int SdlPlatform::waitTimer(TimerHandle handle) {
    if (handle <= 0 || static_cast<std::size_t>(handle) > timers_.size()) {
        processPendingEvents();
        return 0;
    }
    FrameTimer& timer = timers_[static_cast<std::size_t>(handle) - 1];
    int ticks = takeTicks(timer, steadyNow());
    while (ticks == 0) {
        // Sleeping in the event wait keeps the window responsive while the
        // next tick is still to come; the last fraction of a millisecond is
        // slept precisely. Either may wake early; the tick arithmetic decides.
        const TickWait wait = planTickWait(timeToNextTick(timer, steadyNow()));
        if (wait.eventWaitMs > 0 && sdlStarted_) {
            // The wait has looked at the window system already; what it found
            // is taken off the queue, or it would end the next wait at once.
            if (SDL_WaitEventTimeout(nullptr, wait.eventWaitMs) == 1) {
                takeQueuedEvents();
            }
        } else if (wait.eventWaitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds{wait.eventWaitMs});
        } else {
            std::this_thread::sleep_for(wait.sleep);
        }
        ticks = takeTicks(timer, steadyNow());
    }
    // The frame's one look at the window system, ticks piled up or not: the
    // queries of the frame read what it found.
    processPendingEvents();
    return ticks;
}

void SdlPlatform::useDisplayOptions(const DisplayOptions& options) {
    video_.useOptions(options);
    audio_.setMuted(options.muted);
    silent_ = options.silent;
    if (options.givenWindow != 0) {
        // Whoever gave the window ends the program with SIGTERM, SIGINT or
        // SIGHUP, and expects it to go at once and cleanly. Taken here for
        // all three, whatever was made of them before (a program started in
        // the background may have SIGINT ignored).
        struct sigaction ending {};
        ending.sa_handler = [](int) { endingSignalReceived = 1; };
        sigemptyset(&ending.sa_mask);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &ending, nullptr);
    }
}

void SdlPlatform::seedRandom(std::uint32_t seed) { random_.seed(seed); }

int SdlPlatform::randomInt(int lo, int hi) {
    if (lo > hi) {
        std::swap(lo, hi);
    }
    return std::uniform_int_distribution<int>(lo, hi)(random_);
}

SoundHandle SdlPlatform::loadSound(const char* path, int flags) {
    if (silent_) {
        // No music was asked for: nothing to decode, and no sound device to
        // hold; the window is still made while nothing else is under way.
        prepareVideo();
        return 0;
    }
    auto track = std::make_shared<Track>();
    std::string reason;
    const auto decode = [&] { return decodeTrack(path, *track, reason); };
    // The track decodes on other threads while this one brings up the audio
    // output (the first sound does; without a device the sound still loads
    // and playing it does nothing) and the window system, and makes the
    // window when its size is known: most of start-up happens at once. The
    // window is only shown once opened, after the track is whole.
    std::future<bool> decoding;
    try {
        decoding = std::async(std::launch::async, decode);
    } catch (const std::system_error&) {
        // No thread to be had: decode here, after the rest.
    }
    audio_.start();
    prepareVideo();
    const bool decoded = decoding.valid() ? decoding.get() : decode();
    if (!decoded) {
        std::fprintf(stderr, "coderain: no music: %s: %s\n", path, reason.c_str());
        return 0;
    }
    sounds_.push_back(Sound{std::move(track), (flags & soundLoop) != 0});
    return static_cast<SoundHandle>(sounds_.size());
}

void SdlPlatform::prepareVideo() {
    if (expectedWindow_) {
        video_.prepare(expectedWindow_->width, expectedWindow_->height);
    } else {
        video_.start();
    }
}

void SdlPlatform::playSound(SoundHandle handle) {
    if (handle <= 0 || static_cast<std::size_t>(handle) > sounds_.size()) {
        return;
    }
    const Sound& sound = sounds_[static_cast<std::size_t>(handle) - 1];
    audio_.play(sound.track, sound.loop);
}

bool SdlPlatform::openWindow(int width, int height) { return video_.open(width, height); }

PictureSize SdlPlatform::pictureSize() {
    const Canvas* canvas = video_.canvas();
    return canvas != nullptr ? PictureSize{canvas->width(), canvas->height()} : PictureSize{};
}

void SdlPlatform::setBlend(BlendMode mode) {
    if (Canvas* canvas = video_.canvas()) {
        canvas->setBlend(mode);
    }
}

void SdlPlatform::setColor(int red, int green, int blue) {
    if (Canvas* canvas = video_.canvas()) {
        canvas->setColor(red, green, blue);
    }
}

void SdlPlatform::setAlpha(float alpha) {
    if (Canvas* canvas = video_.canvas()) {
        canvas->setAlpha(alpha);
    }
}

void SdlPlatform::drawRect(float x, float y, float width, float height) {
    if (Canvas* canvas = video_.canvas()) {
        canvas->drawRect(x, y, width, height);
    }
}

void SdlPlatform::drawText(std::string_view text, float x, float y) {
    if (Canvas* canvas = video_.canvas()) {
        canvas->drawText(text, x, y);
    }
}

void SdlPlatform::present() { video_.present(); }

void SdlPlatform::clear() {
    if (Canvas* canvas = video_.canvas()) {
        canvas->clear();
    }
}

int SdlPlatform::keyHits(int keyCode) {
    takeQueuedEvents();
    const auto found = keyHits_.find(keyCode);
    if (found == keyHits_.end()) {
        return 0;
    }
    return std::exchange(found->second, 0);
}

bool SdlPlatform::closeRequested() {
    takeQueuedEvents();
    // A window that was given and is gone ends the run like a close request.
    const bool ended = endingSignalReceived != 0 || video_.isGivenWindowGone();
    return std::exchange(closeRequested_, false) || ended;
}

void SdlPlatform::processPendingEvents() {
    SDL_PumpEvents();
    takeQueuedEvents();
    // The frame about to be drawn is drawn for the window's size of now.
    video_.followWindow();
}

void SdlPlatform::takeQueuedEvents() {
    // Without asking the window system again, as each SDL_PollEvent would.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        handleEvent(event);
    }
}

void SdlPlatform::handleCommandKey(const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
        video_.toggleFullscreen();
    } else if (key.sym == SDLK_m && (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
        audio_.setMuted(!audio_.muted());
    }
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // On a window it was given, the keyboard is its owner's.
            if (event.key.repeat == 0 && !video_.drawsOnGivenWindow()) {  // a held key's auto-repeat is no new press
                ++keyHits_[event.key.keysym.sym];
                handleCommandKey(event.key.keysym);
            }
            break;
        case SDL_QUIT:
            closeRequested_ = true;
            break;
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWMEVENT:
            // SDL passes over the end of a window it did not make.
            if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
                event.syswm.msg->msg.x11.event.type == DestroyNotify && video_.drawsOnGivenWindow()) {
                video_.givenWindowGone();
            }
            break;
#endif
        case SDL_WINDOWEVENT:
            // Only a request: the window stays open until the program ends.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeRequested_ = true;
            }
            // A window manager, fullscreen or the user gave it another size.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                video_.windowResized();
            }
            // The window system has dropped what the window showed.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                video_.windowExposed();
            }
            break;
        default:
            break;
    }
}

}  // namespace platform
