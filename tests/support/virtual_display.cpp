// A virtual X server for tests, and xdotool as the user's hands on it.
#include "tests/support/virtual_display.h"

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed unchanged to every spawned tool, so the DISPLAY that Start sets reaches them.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts a program with its output (fd target) on a pipe; -1 when it
// cannot start.
pid_t Spawn(const std::vector<std::string>& args, int* outputFd, int target = STDOUT_FILENO)
{
    // Close-on-exec, so that a program started meanwhile on another thread
    // does not hold the pipe open after the tool has ended.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // When either pipe end already sits on target, the write end is moved to a descriptor of 10 or
    // above before the dup2 onto target below.
    if (ends[1] == target || ends[0] == target) {
        int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], target);
    // The program's standard error goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The server outlives many tests: none of their sockets may go with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, target < 3 ? 3 : target + 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on the PATH; a program that cannot be started gives a nonzero
    // result and -1 is returned.
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so reading reaches end of file once the program closes its
    // output.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return -1;
    }
    *outputFd = ends[0];
    return pid;
}

// Reads what the fd gives until it closes or the time is up.
std::string ReadFor(int fd, std::chrono::milliseconds limit, bool untilNewline = false)
{
    std::string text;
    auto end = std::chrono::steady_clock::now() + limit;
    // Each poll waits at most the time left; a timeout, a poll error or a read of zero bytes ends
    // the loop.
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0) <= 0)
            break;
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        // untilNewline stops at the first line, as for the display number the server writes while
        // it goes on running.
        if (untilNewline && text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

}  // namespace

bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing ':' or an empty entry be checked as folder "": "/usr/bin:" checks
    // "/usr/bin/xprop" and then "/xprop".
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string RunTool(const std::vector<std::string>& args)
{
    int fd = -1;
    pid_t pid = Spawn(args, &fd);
    if (pid < 0)
        return "";
    // Up to 30 s of output; a tool still running after that is killed.
    std::string out = ReadFor(fd, 30s);
    close(fd);
    int status = 0;
    // WNOHANG reaps a tool that has already ended without blocking; one still running is killed
    // and then reaped.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return out;
}

VirtualDisplay::~VirtualDisplay()
{
    Stop();
}

bool VirtualDisplay::Start(int width, int height)
{
    int fd = -1;
    // Xvfb picks a free display and writes its number on fd 3. Without
    // -noreset it resets each time its last client goes (a probing xdotool),
    // and a program connecting just then is refused the display.
    server_ = Spawn({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                    &fd, 3);
    if (server_ <= 0)
        return false;
    // Up to 60 s for the display number; "1\n" becomes the name ":1".
    std::string number = ReadFor(fd, 60s, true);
    close(fd);
    if (number.empty())
        return false;
    name_ = ":" + number.substr(0, number.find('\n'));
    // Drops the headless SDL driver that StopWith sets and any Wayland display, so programs
    // started now use this X server.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", name_.c_str(), 1);
    // No accessibility bus here: asking for it only holds GTK up.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    return true;
}

bool VirtualDisplay::StartWindowManager()
{
    // Needs a display from Start, and xprop for the readiness check below.
    if (name_.empty() || !OnPath("openbox") || !OnPath("xprop"))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The window manager keeps no descriptor of the test beyond the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {program, noSession, nullptr};
    int failed = posix_spawnp(&manager_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        manager_ = -1;
        return false;
    }
    // It manages windows once it names itself on the root window.
    auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        // Asks every 50 ms, for up to 30 s, whether the root window names a window manager.
        if (RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::vector<std::string> VirtualDisplay::Stacking() const
{
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400008, 0x600003"
    std::string line = RunTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<std::string> ids;
    size_t at = line.find('#');
    while (at != std::string::npos) {
        // Each "0x..." after the '#' is one window id, turned to decimal: 0x400008 becomes
        // "4194312".
        at = line.find("0x", at);
        if (at == std::string::npos)
            break;
        // At the line's end find_first_not_of gives npos, so substr takes the rest and the loop
        // ends.
        size_t end = line.find_first_not_of("0123456789abcdefx", at);
        ids.push_back(std::to_string(std::stoul(line.substr(at, end - at), nullptr, 16)));
        at = end;
    }
    return ids;
}

void VirtualDisplay::Click(int x, int y) const
{
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    RunTool({"xdotool", "mousedown", "1"});
    // The button is held 120 ms between press and release.
    std::this_thread::sleep_for(120ms);
    RunTool({"xdotool", "mouseup", "1"});
}

bool VirtualDisplay::Geometry(const std::string& window, int* x, int* y, int* width, int* height) const
{
    // xwininfo tells where the window lies under the window manager's frame.
    std::string info = RunTool({"xwininfo", "-id", window});
    auto value = [&](const char* key, int* out) {
        size_t at = info.find(key);
        if (at == std::string::npos)
            return false;
        *out = std::atoi(info.c_str() + at + std::strlen(key));
        return true;
    };
    return value("Absolute upper-left X:", x) && value("Absolute upper-left Y:", y) && value("Width:", width) &&
           value("Height:", height);
}

bool VirtualDisplay::Screenshot(const std::string& path, Picture* out) const
{
    // xwd's dump: a header of big-endian 32-bit fields, the colour map, then
    // the pixels; a 24-bit screen comes as 32 bits a pixel.
    std::string dump = RunTool({"xwd", "-root", "-silent"});
    auto field = [&](size_t index) -> uint32_t {
        // A field beyond the end of the dump reads as 0, which the check below rejects through a
        // zero width, height or pixel size.
        if (dump.size() < (index + 1) * 4)
            return 0;
        const auto* b = reinterpret_cast<const unsigned char*>(dump.data() + index * 4);
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    };
    uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    // Pixels begin after the header and 12 bytes for each colour-map entry: a 100-byte header with
    // 256 colours starts them at 3172.
    size_t start = headerSize + static_cast<size_t>(colours) * 12;
    size_t bytes = bitsPerPixel / 8;
    // Only 3- or 4-byte pixels pass, and the dump must hold every row in full before any pixel is
    // read.
    if (width == 0 || height == 0 || (bytes != 3 && bytes != 4) || bytesPerLine < width * bytes ||
        dump.size() < start + size_t{bytesPerLine} * height)
        return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgb.assign(size_t{width} * height, 0);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const auto* p = reinterpret_cast<const unsigned char*>(dump.data() + start + size_t{y} * bytesPerLine +
                                                                   x * bytes);
            // Least significant byte first: blue, green, red.
            uint32_t r = byteOrder == 0 ? p[2] : p[bytes - 3];
            uint32_t g = byteOrder == 0 ? p[1] : p[bytes - 2];
            uint32_t b = byteOrder == 0 ? p[0] : p[bytes - 1];
            // Packed as 0xRRGGBB, row by row from the top of the screen.
            out->rgb[size_t{y} * width + x] = r << 16 | g << 8 | b;
        }
    return SavePicture(*out, path);
}

void VirtualDisplay::StopWith(Child* program)
{
    if (program->Pid() > 0 && program->Wait(0) < 0) {
        kill(program->Pid(), SIGTERM);
        program->Wait(120);
    }
    // After the program and the server are gone, SDL is pointed at its dummy driver and DISPLAY
    // removed, so later tests run headless.
    Stop();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
}

void VirtualDisplay::Stop()
{
    // The window manager goes before the server; each is reaped and set to -1, so a second Stop,
    // as from the destructor, does nothing.
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        int status = 0;
        waitpid(manager_, &status, 0);
        manager_ = -1;
    }
    if (server_ > 0) {
        kill(server_, SIGTERM);
        int status = 0;
        waitpid(server_, &status, 0);
        server_ = -1;
    }
}

std::string VirtualDisplay::FindWindow(const std::string& title, std::chrono::seconds limit) const
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // xdotool prints the matching ids one per line and the first is taken; it is asked again
        // every 100 ms until limit.
        std::string id = RunTool({"xdotool", "search", "--onlyvisible", "--name", title});
        if (!id.empty())
            return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(100ms);
    }
    return "";
}

void VirtualDisplay::Keys(const std::string& window, const std::string& text, const std::vector<std::string>& keys) const
{
    // --sync waits until the window has focus; typing then puts 15 ms between keys, and "--" keeps
    // text that starts with '-' from being read as an option.
    RunTool({"xdotool", "windowfocus", "--sync", window});
    if (!text.empty())
        RunTool({"xdotool", "type", "--delay", "15", "--", text});
    if (keys.empty())
        return;
    // All keys go to one xdotool call, pressed in the given order.
    std::vector<std::string> args = {"xdotool", "key"};
    args.insert(args.end(), keys.begin(), keys.end());
    RunTool(args);
}
