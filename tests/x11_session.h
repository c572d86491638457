#pragma once

// What the program tests need to drive the real program in a real X window:
// start it as a child process, find its window, press keys on it, ask it to
// close the way a window manager's close box does, and grab what it shows.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11test {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A screenshot: row-major, three bytes (red, green, blue) per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// An icon as a window carries it: row-major, four bytes (red, green, blue,
// alpha) per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Writes an 8-bit RGB PNG; false when the file cannot be written.
bool savePng(const Image& image, const std::string& path);

// Client area in root-window (screen) coordinates.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// This process's environment with `set` added or replaced and `unset` removed,
// as NAME=value strings ready for execve.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& set,
    const std::vector<std::string>& unset = {});

// A program started in its own working directory, with the arguments given
// after its name, and its stdout and stderr captured. It is killed when this
// goes out of scope, so a failed test never leaves it running.
class ChildProcess {
public:
    ChildProcess(const std::string& executable, const std::vector<std::string>& environment,
                 const std::string& workingDirectory, const std::vector<std::string>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, 128 + signal number when a signal ended it, or nothing
    // when it is still running after `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Everything written to stdout and to stderr so far.
    std::string stdoutText() const;
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    std::string stdoutPath_;
    std::string stderrPath_;
};

// A connection to the X server named by DISPLAY.
class X11Session {
public:
    X11Session();
    // A connection to the named server, such as a test's own.
    explicit X11Session(const std::string& displayName);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    static bool displayNamed() { return std::getenv("DISPLAY") != nullptr; }
    // False when DISPLAY is unset or the server cannot be reached.
    bool isOpen() const { return display_ != nullptr; }
    int screenWidth() const;
    int screenHeight() const;

    // The viewable window that the process marked with its pid, if it has one now.
    std::optional<Window> findWindowOf(pid_t pid);
    // The same, looked for until it shows or `timeout` passes.
    std::optional<Window> waitForWindowOf(pid_t pid, std::chrono::milliseconds timeout);
    std::optional<WindowGeometry> clientGeometry(Window window);

    // Gives the window the keyboard focus (no window manager does it here) and
    // presses and releases the key.
    void pressKey(Window window, KeySym key);
    // A plain window of the server's default depth, mapped and waited for, as
    // a screensaver makes the window its display mode draws on; not made by
    // SDL, and marked with no process. It lives until destroyed or until
    // this session ends.
    std::optional<Window> makePlainWindow(int width, int height);
    void destroyWindow(Window window);
    // The top-level windows there are now (the root window's children).
    std::vector<Window> topLevelWindows();

    // Gives the window another size, as a tiling window manager or the user
    // with `xdotool windowsize` does, whatever size hints it carries.
    void resize(Window window, int width, int height);
    // The WM_DELETE_WINDOW message that a window manager sends for its close box.
    void requestClose(Window window);
    // Lays a window of one colour over the client area of `window`, as another
    // program's window would, and takes it away again: the window system then
    // asks the program to show its picture again. Returns false when it
    // could not be done.
    bool coverAndUncover(Window window, Rgb colour);
    // Paints the bare screen (the root window, where no window covers it) in
    // one colour, as what other programs left on the screen would be, until
    // clearBareScreen or anything that makes the server repaint it there.
    // Returns false when it could not be done.
    bool paintBareScreen(Rgb colour);
    void clearBareScreen();
    // What the window's client area shows right now; nothing if it is gone.
    std::optional<Image> grab(Window window);

    // What task bars and window switchers show for the window: its title
    // (_NET_WM_NAME, else WM_NAME), the class half of WM_CLASS that desktops
    // match against a menu entry's StartupWMClass, and the first image of
    // _NET_WM_ICON. Empty when the window has none.
    std::string title(Window window);
    std::string windowClass(Window window);
    std::optional<RgbaImage> icon(Window window);

private:
    std::optional<unsigned long> pixelOf(Rgb colour);

    Display* display_ = nullptr;
    XErrorHandler previousErrorHandler_ = nullptr;
};

}  // namespace x11test
