// The map window's place on a desktop with a window manager (Xvfb and
// openbox): the window stands where its keys say, the small corner windows
// that Space steps through lie whole on the screen, and the normal window
// comes back where the user dragged it, after the small windows and after a
// restart. Openbox frames a window after it is shown and then moves it by its
// frame; the placement must hold against that. Skipped where Xvfb, openbox,
// xdotool or the X tools are missing.
#include "tests/support/program_end_to_end.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int ScreenWidth = 1280, ScreenHeight = 800;
// The client area of a 648 x 387 window in the program's frame.
constexpr int NormalWidth = 640, NormalHeight = 356;

struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Place& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Place& p)
{
    return out << p.width << " x " << p.height << " at " << p.x << ", " << p.y;
}

class WindowPlaceOnDesktopTest : public ProgramEndToEnd {
protected:
    VirtualDisplay x;

    void SetUp() override
    {
        ProgramEndToEnd::SetUp();
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xwd"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(x.Start(ScreenWidth, ScreenHeight)) << "Xvfb gave no display";
        ASSERT_TRUE(x.StartWindowManager()) << "openbox did not come up";
        unsetenv("TVL_MONITORS");
        // No box about the navigation data.
        CopyShippedFolder("Navdata");
        Set("TopMost", "1");
        Set("MenuState", "2");
        // The lower right of the screen: a 640 x 360 client in its frame.
        for (auto [key, value] : {std::pair{"WindowPosX", "600"}, {"WindowPosY", "380"}, {"WindowSizeX", "648"},
                                  {"WindowSizeY", "387"}, {"WindowShowCmd", "1"}})
            SetIn(WindowSection, key, value);
    }
    void TearDown() override
    {
        x.StopWith(&program);
        ProgramEndToEnd::TearDown();
    }

    // Answers a message box shown (no map catalogue can be had here, and
    // every display start says so) with the pointer; false when none is up.
    bool AnswerBox()
    {
        std::string box = RunTool({"xdotool", "search", "--onlyvisible", "--name", "^Zorizeruverovu$"});
        Place b;
        if (box.empty() || !x.Geometry(box.substr(0, box.find('\n')), &b.x, &b.y, &b.width, &b.height))
            return false;
        x.Click(b.x + b.width - 45, b.y + b.height - 25);
        return true;
    }
    // Starts the program and answers the start-up boxes until its first
    // frame; the map window then, empty when it never came.
    std::string StartAndAnswerBoxes()
    {
        std::string shot = root / "frame.png";
        std::filesystem::remove(shot);
        setenv("TVL_SCREENSHOT", shot.c_str(), 1);
        setenv("TVL_SCREENSHOT_FRAME", "20", 1);
        if (!StartProgram())
            return "";
        auto end = std::chrono::steady_clock::now() + 90s;
        while (ReadFileText(shot).empty() && std::chrono::steady_clock::now() < end && program.Wait(0) < 0) {
            AnswerBox();
            std::this_thread::sleep_for(200ms);
        }
        return x.FindWindow("TABRIX Tervalingo", 10s);
    }
    Place Now(const std::string& window)
    {
        Place p;
        x.Geometry(window, &p.x, &p.y, &p.width, &p.height);
        return p;
    }
    // The window's place once it has kept it for a second (bounded).
    Place Settled(const std::string& window)
    {
        Place last = Now(window);
        auto end = std::chrono::steady_clock::now() + 20s;
        int still = 0;
        while (still < 10 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            Place p = Now(window);
            still = p == last ? still + 1 : 0;
            last = p;
        }
        return last;
    }
    // The place the window settles at with the given size (bounded).
    Place SettledAt(const std::string& window, int width, int height)
    {
        auto end = std::chrono::steady_clock::now() + 30s;
        Place p = Settled(window);
        while (!(p.width == width && p.height == height) && std::chrono::steady_clock::now() < end)
            p = Settled(window);
        return p;
    }
    // The next display mode; the display made for it says that there is no
    // map catalogue, and that box is answered before anything else.
    // A key that reached no window (the window manager still handing the
    // focus back from the box) is pressed again, as a user would, once no
    // box has come for a long while.
    void Space(const std::string& window)
    {
        auto end = std::chrono::steady_clock::now() + 60s;
        bool answered = false;
        for (int press = 0; press < 3 && !answered; press++) {
            RunTool({"xdotool", "windowactivate", "--sync", window});
            RunTool({"xdotool", "key", "space"});
            auto again = std::min(end, std::chrono::steady_clock::now() + 20s);
            while (!(answered = AnswerBox()) && std::chrono::steady_clock::now() < again)
                std::this_thread::sleep_for(100ms);
        }
        while (AnswerBox() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(300ms);
    }
    // Drags the window by its title bar as a user does.
    void Drag(const Place& from, int dx, int dy)
    {
        int gx = from.x + 120, gy = from.y - 8;
        RunTool({"xdotool", "mousemove", std::to_string(gx), std::to_string(gy), "mousedown", "1"});
        for (int i = 1; i <= 10; i++) {
            std::this_thread::sleep_for(30ms);
            RunTool({"xdotool", "mousemove", std::to_string(gx + dx * i / 10), std::to_string(gy + dy * i / 10)});
        }
        RunTool({"xdotool", "mouseup", "1"});
    }
    void Shoot(const std::string& name)
    {
        std::string path = root / (name + ".png");
        Picture picture;
        EXPECT_TRUE(x.Screenshot(path, &picture)) << name;
        KeepScreenshot(path, "window_place_" + name + ".png");
    }
};

// The frame that openbox draws is at most this wide round the client area
// (its title bar above it).
void ExpectWholeOnScreen(const Place& p, const char* what)
{
    EXPECT_GE(p.x, 0) << what << ": " << p;
    EXPECT_GE(p.y - 20, 0) << what << ": " << p;
    EXPECT_LE(p.x + p.width, ScreenWidth) << what << ": " << p;
    EXPECT_LE(p.y + p.height, ScreenHeight) << what << ": " << p;
}

TEST_F(WindowPlaceOnDesktopTest, SmallWindowsLieOnTheScreenAndTheWindowComesBackWhereTheUserLeftIt)
{
    std::string window = StartAndAnswerBoxes();
    ASSERT_FALSE(window.empty()) << Log();
    // The client area where the keys put the window's frame.
    Place start = SettledAt(window, NormalWidth, NormalHeight);
    EXPECT_EQ(start, (Place{604, 407, NormalWidth, NormalHeight})) << "the keys' place";

    // From the lower right the small windows take that corner.
    Space(window);
    Place mini = SettledAt(window, 80, 80);
    Shoot("mini_lower_right");
    ExpectWholeOnScreen(mini, "80 x 80");
    EXPECT_GT(mini.x, ScreenWidth / 2);
    EXPECT_GT(mini.y, ScreenHeight / 2);
    Space(window);
    Place wide = SettledAt(window, 500, 100);
    Shoot("wide_lower_right");
    ExpectWholeOnScreen(wide, "500 x 100");
    EXPECT_GT(wide.y, ScreenHeight / 2);
    Space(window);
    EXPECT_EQ(SettledAt(window, NormalWidth, NormalHeight), start) << "back from the small windows";

    // Dragged to the upper left by the user, the window comes back there.
    Drag(start, -450, -300);
    Place dragged = Settled(window);
    ASSERT_LT(dragged.x, 300) << "the drag did not move the window";
    Space(window);
    mini = SettledAt(window, 80, 80);
    ExpectWholeOnScreen(mini, "80 x 80 upper left");
    EXPECT_LT(mini.x, ScreenWidth / 2);
    EXPECT_LT(mini.y, ScreenHeight / 2);
    Space(window);
    wide = SettledAt(window, 500, 100);
    Shoot("wide_upper_left");
    ExpectWholeOnScreen(wide, "500 x 100 upper left");
    Space(window);
    EXPECT_EQ(SettledAt(window, NormalWidth, NormalHeight), dragged) << "not back where the user left it";
    Shoot("back_where_left");

    // Ended and started again: still there.
    kill(program.Pid(), SIGTERM);
    ASSERT_EQ(program.Wait(120), 0) << Log();
    window = StartAndAnswerBoxes();
    ASSERT_FALSE(window.empty()) << Log();
    EXPECT_EQ(SettledAt(window, NormalWidth, NormalHeight), dragged) << "not back after the restart";
    Shoot("after_restart");
}

}  // namespace
