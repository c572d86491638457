#pragma once

// An X server of a test's own: Xvfb at the size and depth the test needs
// (16-bit and 30-bit screens are not what the shared one is), and, when
// asked, a window manager on it, which fullscreen needs. Both end with it.

#include <memory>
#include <string>

#include "x11_session.h"

namespace x11test {

class OwnXServer {
public:
    OwnXServer(int width, int height, int depth, bool withWindowManager);
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // False when Xvfb (or the window manager asked for) could not be started.
    bool isRunning() const { return running_; }
    // What DISPLAY names it by: ":N".
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::string display_;
    bool running_ = false;
};

}  // namespace x11test
