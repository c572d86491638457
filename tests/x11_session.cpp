/*
 * Helpers that let tests drive and observe programs on an X server. ChildProcess launches a
 * program with a given environment and working directory, sends its stdout and stderr to temporary
 * files, and reaps it with a timeout. X11Session opens a display and replaces Xlib's error handler
 * with one that ignores errors, restoring the old one on destruction. It finds a program's window
 * by _NET_WM_PID, reads its geometry, pixels, title, class and icon, and sends it keys and close
 * requests. It can also cover windows or paint the root to force repaints. Most requests end in
 * XSync, so the server has handled them before the call returns.
 */
#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The test's own environment is the starting point that environmentWith copies from.
extern char** environ;

namespace x11test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(20);

// The program's windows come and go under our feet (it may exit between a
// query of the tree and a look at one of its windows); Xlib's default handler
// would end the whole test run over such a BadWindow.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The pointers point into the strings' buffers, and a trailing nullptr ends the list as execve
// expects. They stay valid only while the strings live and are not resized.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads one 32-bit item of _NET_WM_PID. The result is empty when the property is missing or has
// another format or count, and with the ignoring error handler, also when the window has already
// gone.
std::optional<long> windowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    std::optional<long> pid;
    if (result == Success && data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);  // Xlib hands 32-bit items over as longs
    // Xlib allocated data, so it is freed whether or not the pid was taken from it.
    if (data != nullptr) XFree(data);
    return pid;
}

// IsViewable holds only when the window and all of its ancestors are mapped.
bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Depth first, so that a window manager's frame around the window is no
// obstacle either.
std::optional<Window> findViewableWindowOf(Display* display, Window parent, long pid) {
    Window root = None;
    Window parentOfParent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree fails for a window that disappeared meanwhile, and that branch then yields
    // nothing.
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0) return {};
    std::optional<Window> found;
    // The first child carrying the pid that is viewable wins. A child with the pid that is not
    // viewable is still searched below, like any other child.
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowPid(display, children[i]) == pid && isViewable(display, children[i]))
            found = children[i];
        else
            found = findViewableWindowOf(display, children[i], pid);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// All of a window property, as 8-bit bytes or, for 32-bit formats, as the
// longs Xlib hands them over in; empty when the window lacks it.
template <typename Item>
std::vector<Item> windowProperty(Display* display, Window window, const char* name, Atom type) {
    const Atom property = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Item> items;
    const int result = XGetWindowProperty(display, window, property, 0, ~0L >> 2, False, type, &actualType,
                                          &format, &count, &remaining, &data);
    // 8-bit format is accepted for char items and 32-bit format for long items. Any other
    // combination leaves the result empty, and count is the number of items in that format.
    if (result == Success && data != nullptr && format == (sizeof(Item) == 1 ? 8 : 32)) {
        const auto* first = reinterpret_cast<const Item*>(data);
        items.assign(first, first + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

// Spreads the masked bits of a pixel over 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask gives 0, which also keeps the shift loop below from running forever.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

// Writes the image with libpng's simplified API as 8-bit RGB, with a row stride of width * 3
// bytes. It returns whether the file was written.
bool savePng(const Image& image, const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(),
                                                image.width * 3, nullptr);
    png_image_free(&png);
    return written != 0;
}

// Copies the current environment, drops every entry whose name is in set or unset, then appends
// the set pairs. For example, setting DISPLAY replaces the inherited DISPLAY instead of adding a
// second one.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& set,
    const std::vector<std::string>& unset) {
    auto isReplaced = [&](const std::string& entry) {
        // An entry without '=' uses the whole entry as its name.
        const std::string name = entry.substr(0, entry.find('='));
        for (const auto& [setName, value] : set)
            if (setName == name) return true;
        for (const auto& unsetName : unset)
            if (unsetName == name) return true;
        return false;
    };
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!isReplaced(*entry)) result.emplace_back(*entry);
    for (const auto& [name, value] : set) result.push_back(name + "=" + value);
    return result;
}

ChildProcess::ChildProcess(const std::string& executable,
                           const std::vector<std::string>& environment,
                           const std::string& workingDirectory,
                           const std::vector<std::string>& arguments) {
    char stdoutTemplate[] = "/tmp/coderain-stdout-XXXXXX";
    // mkstemp replaces the XXXXXX and opens the file. The resulting path is kept, so the output
    // can be read later and the file unlinked in the destructor.
    const int stdoutFile = mkstemp(stdoutTemplate);
    if (stdoutFile < 0) throw std::runtime_error("cannot create a file for the child's stdout");
    stdoutPath_ = stdoutTemplate;
    char stderrTemplate[] = "/tmp/coderain-stderr-XXXXXX";
    const int stderrFile = mkstemp(stderrTemplate);
    if (stderrFile < 0) {
        close(stdoutFile);
        throw std::runtime_error("cannot create a file for the child's stderr");
    }
    stderrPath_ = stderrTemplate;

    // Everything execve needs is made before the fork, so that the child only
    // calls async-signal-safe functions.
    std::vector<std::string> commandLine{executable};
    // The executable path also serves as argv[0].
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentCopy = environment;
    const auto argv = pointersTo(commandLine);
    const auto envp = pointersTo(environmentCopy);

    pid_ = fork();
    if (pid_ < 0) {
        close(stdoutFile);
        close(stderrFile);
        throw std::runtime_error("fork failed");
    }
    // In the child, stdin reads /dev/null, while stdout and stderr go to the temporary files.
    if (pid_ == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(stdoutFile, STDOUT_FILENO);
        dup2(stderrFile, STDERR_FILENO);
        // Our X connection and other descriptors must not leak into the program.
        close_range(3, ~0U, 0);
        // Exit status 126 means the working directory could not be entered, and 127 means execve
        // returned. waitForExit reports both like any other exit code.
        if (chdir(workingDirectory.c_str()) != 0) _exit(126);
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its copies of the descriptors, since the child holds its own after fork.
    close(stdoutFile);
    close(stderrFile);
}

// A child that was never reaped is killed and then reaped, so it neither outlives the test nor
// stays a zombie. The temporary output files are removed in every case.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exitStatus_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!stdoutPath_.empty()) unlink(stdoutPath_.c_str());
    if (!stderrPath_.empty()) unlink(stderrPath_.c_str());
}

// Polls waitpid with WNOHANG every 20 ms until the deadline. Death by a signal maps to 128 plus
// the signal number, so SIGKILL gives 137. The result is empty on timeout or on a waitpid error,
// and once the status is known, later calls return it without waiting.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exitStatus_) {
        int status = 0;
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (result < 0 || Clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(pollInterval);
        }
    }
    return exitStatus_;
}

namespace {

// A file that cannot be opened gives empty text.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string ChildProcess::stdoutText() const { return fileText(stdoutPath_); }

std::string ChildProcess::stderrText() const { return fileText(stderrPath_); }

X11Session::X11Session(const std::string& displayName) {
    display_ = XOpenDisplay(displayName.c_str());
    // The error handler is replaced only when the connection opened, so the destructor's restore
    // always pairs with it.
    if (display_ != nullptr) previousErrorHandler_ = XSetErrorHandler(ignoreXError);
}

// With DISPLAY unset, display_ stays null and no error handler is installed.
X11Session::X11Session() {
    if (std::getenv("DISPLAY") == nullptr) return;
    // The server resets itself when its last client leaves, as the previous
    // test's did, and turns connections away meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((display_ = XOpenDisplay(nullptr)) == nullptr && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (display_ != nullptr) previousErrorHandler_ = XSetErrorHandler(ignoreXError);
}

X11Session::~X11Session() {
    if (display_ == nullptr) return;
    // The connection is closed first and Xlib's previous error handler restored afterwards.
    XCloseDisplay(display_);
    XSetErrorHandler(previousErrorHandler_);
}

int X11Session::screenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }

int X11Session::screenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

std::optional<Window> X11Session::findWindowOf(pid_t pid) {
    return findViewableWindowOf(display_, DefaultRootWindow(display_), pid);
}

// Polls the window tree every 20 ms. The window appears only once the program has mapped it with
// its pid set.
std::optional<Window> X11Session::waitForWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (const std::optional<Window> window = findWindowOf(pid)) return window;
        if (Clock::now() >= deadline) return {};
        std::this_thread::sleep_for(pollInterval);
    }
}

std::optional<WindowGeometry> X11Session::clientGeometry(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    // Width and height come from the attributes. The position is the client area's origin
    // translated into root coordinates, so any window manager frame is left out.
    WindowGeometry geometry{0, 0, attributes.width, attributes.height};
    Window child = None;
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                               &geometry.y, &child))
        return {};
    return geometry;
}

void X11Session::pressKey(Window window, KeySym key) {
    // Focus is set first, so the faked press and release reach this window. The XSync makes sure
    // both were sent before returning.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

std::optional<Window> X11Session::makePlainWindow(int width, int height) {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                              BlackPixel(display_, DefaultScreen(display_)));
    XSelectInput(display_, window, StructureNotifyMask);
    XMapWindow(display_, window);
    XEvent event{};
    // XWindowEvent blocks, so this returns only after MapNotify, when the window is really mapped.
    do XWindowEvent(display_, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    // Input is deselected again, so no further structure events queue up on this connection.
    XSelectInput(display_, window, NoEventMask);
    XSync(display_, False);
    return window;
}

void X11Session::destroyWindow(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

// These are only the root's direct children, in XQueryTree's stacking order from bottom to top.
// The list is empty when the query fails.
std::vector<Window> X11Session::topLevelWindows() {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0)
        windows.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return windows;
}

void X11Session::resize(Window window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

// Sends the WM_DELETE_WINDOW client message that a window manager would send. With an empty event
// mask, X delivers the event to the client that created the window.
void X11Session::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

// Maps a window of the given colour exactly over the client area, syncs, then destroys it and
// syncs again. Uncovering the client area makes the server expose it again, so the program must
// repaint it.
bool X11Session::coverAndUncover(Window window, Rgb colour) {
    const auto geometry = clientGeometry(window);
    if (!geometry) return false;
    const std::optional<unsigned long> pixel = pixelOf(colour);
    if (!pixel) return false;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly, with or without a window manager
    attributes.background_pixel = *pixel;
    const Window cover = XCreateWindow(display_, DefaultRootWindow(display_), geometry->x, geometry->y,
                                       static_cast<unsigned>(geometry->width),
                                       static_cast<unsigned>(geometry->height), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, cover);
    XSync(display_, False);
    XDestroyWindow(display_, cover);
    XSync(display_, False);
    return true;
}

bool X11Session::paintBareScreen(Rgb colour) {
    const std::optional<unsigned long> pixel = pixelOf(colour);
    if (!pixel) return false;
    // Only the root's bare area changes. clearBareScreen restores its background afterwards.
    const Window root = DefaultRootWindow(display_);
    GC gc = XCreateGC(display_, root, 0, nullptr);  // clipped by the windows on it
    XSetForeground(display_, gc, *pixel);
    XFillRectangle(display_, root, gc, 0, 0, static_cast<unsigned>(screenWidth()),
                   static_cast<unsigned>(screenHeight()));
    XFreeGC(display_, gc);
    XSync(display_, False);
    return true;
}

void X11Session::clearBareScreen() {
    // XClearWindow repaints the root with its own background, undoing paintBareScreen.
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
}

std::optional<unsigned long> X11Session::pixelOf(Rgb colour) {
    XColor pixel{};
    // Each 8-bit value is widened to 16 bits by multiplying by 257, so 255 becomes 65535 and 128
    // becomes 32896.
    pixel.red = static_cast<unsigned short>(colour.red * 257);
    pixel.green = static_cast<unsigned short>(colour.green * 257);
    pixel.blue = static_cast<unsigned short>(colour.blue * 257);
    // XAllocColor picks the nearest colour the colormap offers. When it fails, the result is
    // empty, and the callers then paint nothing.
    if (!XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &pixel)) return {};
    return pixel.pixel;
}

// Takes the whole window from its origin. Each pixel goes through the image's own masks, so both
// 24-bit and 16-bit screens come out as 8-bit RGB.
std::optional<Image> X11Session::grab(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    XImage* shot = XGetImage(display_, window, 0, 0, attributes.width, attributes.height,
                             AllPlanes, ZPixmap);
    if (shot == nullptr) return {};
    Image image{attributes.width, attributes.height, {}};
    image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.rgb.push_back(channel(pixel, shot->red_mask));
            image.rgb.push_back(channel(pixel, shot->green_mask));
            image.rgb.push_back(channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

std::string X11Session::title(Window window) {
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    // The UTF-8 _NET_WM_NAME is preferred, with WM_NAME as a STRING as the fallback.
    auto name = windowProperty<char>(display_, window, "_NET_WM_NAME", utf8);
    if (name.empty()) name = windowProperty<char>(display_, window, "WM_NAME", XA_STRING);
    return {name.begin(), name.end()};
}

std::string X11Session::windowClass(Window window) {
    // Two strings, each ending in a NUL: the instance name, then the class.
    const auto hint = windowProperty<char>(display_, window, "WM_CLASS", XA_STRING);
    const std::string both(hint.begin(), hint.end());
    const auto split = both.find('\0');
    if (split == std::string::npos) return {};
    // For "inst\0Cls\0" this returns "Cls". If the second NUL is missing, find returns npos and
    // the large count makes substr take the rest of the string.
    return both.substr(split + 1, both.find('\0', split + 1) - split - 1);
}

std::optional<RgbaImage> X11Session::icon(Window window) {
    // Width, height, then width * height pixels of ARGB, one per item.
    const auto items = windowProperty<long>(display_, window, "_NET_WM_ICON", XA_CARDINAL);
    // The property holds at least one icon, and only the first one is read. Its size is checked
    // against the number of items before any pixel is copied.
    if (items.size() < 2) return {};
    RgbaImage image{static_cast<int>(items[0]), static_cast<int>(items[1]), {}};
    const auto pixelCount = static_cast<std::size_t>(image.width) * image.height;
    if (image.width <= 0 || image.height <= 0 || items.size() < 2 + pixelCount) return {};
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const auto argb = static_cast<unsigned long>(items[2 + i]);
        // The shifts 16, 8, 0 and 24 turn ARGB into R, G, B, A bytes. For example, 0x80FF0000
        // becomes 255, 0, 0, 128, and only the low 32 bits of each long are used.
        for (const int shift : {16, 8, 0, 24}) image.rgba.push_back(static_cast<std::uint8_t>(argb >> shift));
    }
    return image;
}

}  // namespace x11test
