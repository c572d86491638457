#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Whether the window manager lists the window as one it manages.
bool isManaged(Display* display, Window window) {
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clients, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = windows[i] == window;
    }
    if (data != nullptr) XFree(data);
    return found;
}

// Openbox names itself on the root window before it takes the windows that
// ask to be shown, and a map asked for in between is lost: until a window of
// our own is managed, the window manager is not ready for the program's.
bool managesNewWindows(Display* display) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    const auto deadline = Clock::now() + startTimeout;
    bool managed = false;
    while (!managed && Clock::now() < deadline) {
        XMapWindow(display, probe);
        XSync(display, False);
        for (int wait = 0; wait < 10 && !(managed = isManaged(display, probe)); ++wait)
            std::this_thread::sleep_for(20ms);
        if (!managed) XUnmapWindow(display, probe);  // and ask again
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

// Whether the server on display `number` is the one we started: a server
// that found the number taken gives up, and its display is another test's.
bool serverIsOurs(int number, pid_t server) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    long owner = 0;
    return lock >> owner && owner == server;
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
    for (int attempt = 0, number = 200 + static_cast<int>(getpid() % 100) * 10; attempt < 10 && connection == nullptr;
         ++attempt, ++number) {
        number = freeDisplayNumber(number);
        // Appended rather than ":" + number, which g++ 12 warns of wrongly (-Wrestrict).
        display_ = ":";
        display_ += std::to_string(number);
        server_ = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", environmentWith({}),
            "/", std::vector<std::string>{display_, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        waitFor([&] { return (connection = XOpenDisplay(display_.c_str())) != nullptr; }, *server_);
        if (connection != nullptr && !serverIsOurs(number, server_->pid())) {
            XCloseDisplay(connection);
            connection = nullptr;
        }
    }
    if (connection == nullptr) return;
    if (withWindowManager) {
        windowManager_ = std::make_unique<ChildProcess>("/usr/bin/openbox", environmentWith({{"DISPLAY", display_}}),
                                                        "/", std::vector<std::string>{"--sm-disable"});
        if (!waitFor([&] { return windowManagerRuns(connection); }, *windowManager_) || !managesNewWindows(connection)) {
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
