// Test helper: a virtual X server (Xvfb) that a test owns, with the user's
// pointer and keys through xdotool, for runs that need real windows (zenity,
// yad, the map window). The server picks a free display itself.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/screenshot.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// Whether program is an executable on the PATH.
bool OnPath(const std::string& program);
// Runs a tool to its end (bounded) and gives its output.
std::string RunTool(const std::vector<std::string>& args);

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server (width x height, 24 bits) and points DISPLAY at it,
    // with GTK's accessibility bus off; false when it gave no display.
    bool Start(int width = 1024, int height = 768);
    // Starts a window manager (openbox) on the server and waits until it
    // manages windows (bounded); false when none is installed or it did not
    // come up.
    bool StartWindowManager();
    // Ends the server, which also ends every window still open on it.
    void Stop();
    // Ends a program still running on the display (SIGTERM, bounded), then
    // the server, and leaves the environment headless again.
    void StopWith(Child* program);
    const std::string& Name() const { return name_; }
    // The first visible window whose title holds title, looked for until it
    // shows (bounded); empty when none came.
    std::string FindWindow(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // Gives the window the keyboard, types text and presses the keys.
    void Keys(const std::string& window, const std::string& text, const std::vector<std::string>& keys) const;

    // The whole screen as it is now (xwd), written to path as a PNG and read
    // into *out; false when it could not be taken.
    bool Screenshot(const std::string& path, Picture* out) const;
    // The client windows from the bottom of the stack to its top, as the
    // window manager keeps them (ids as xdotool gives them).
    std::vector<std::string> Stacking() const;
    // A left click of a user's speed (the button held 120 ms) at a point of
    // the screen.
    void Click(int x, int y) const;
    // A window's place and size on the screen; false when it has none.
    bool Geometry(const std::string& window, int* x, int* y, int* width, int* height) const;

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
};
