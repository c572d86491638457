#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace x11test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto startTimeout = 10s;

// A display number nobody holds now. Another test may take it first; the
// server then fails to start and the next number is tried.
int freeDisplayNumber(int from) {
    for (int number = from;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) return number;
    }
}

// Whether an EWMH window manager runs on the display: it names its own window
// on the root window.
bool windowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

template <typename Condition>
bool waitFor(Condition ready, ChildProcess& process) {
    const auto deadline = Clock::now() + startTimeout;
    while (Clock::now() < deadline) {
        if (ready()) return true;
        if (process.waitForExit(0ms)) return false;  // it gave up
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace

OwnXServer::OwnXServer(int width, int height, int depth, bool withWindowManager) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    Display* connection = nullptr;
    for (int attempt = 0, number = 200 + static_cast<int>(getpid() % 100) * 10; attempt < 5 && connection == nullptr;
         ++attempt, ++number) {
        number = freeDisplayNumber(number);
        display_ = ":" + std::to_string(number);
        server_ = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", environmentWith({}),
            "/", std::vector<std::string>{display_, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        waitFor([&] { return (connection = XOpenDisplay(display_.c_str())) != nullptr; }, *server_);
    }
    if (connection == nullptr) return;
    if (withWindowManager) {
        windowManager_ = std::make_unique<ChildProcess>("/usr/bin/openbox", environmentWith({{"DISPLAY", display_}}),
                                                        "/", std::vector<std::string>{"--sm-disable"});
        if (!waitFor([&] { return windowManagerRuns(connection); }, *windowManager_)) {
            XCloseDisplay(connection);
            return;
        }
    }
    XCloseDisplay(connection);
    running_ = true;
}

// The window manager goes first, then the server; each is killed by its
// ChildProcess.
OwnXServer::~OwnXServer() {
    windowManager_.reset();
    server_.reset();
}

}  // namespace x11test
