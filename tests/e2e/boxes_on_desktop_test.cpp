// The map program's boxes on a desktop with a window manager (Xvfb and
// openbox), answered as a user does, with the pointer: the map window keeps
// above other windows, and its boxes must still come in front of it and get
// the pointer after the click that opened them. Skipped where Xvfb, openbox,
// zenity, xdotool or the X tools are missing.
#include "tests/support/program_end_to_end.h"
#include "tests/support/virtual_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Title patterns: the map window's title goes on with the simulator's name.
constexpr const char* MapTitle = "^TABRIX Tervalingo";
constexpr const char* BoxTitle = "^Zorizeruverovu$";
constexpr const char* ExitTitle = "^Zorizeruverovu Plovik$";

class BoxesOnDesktopTest : public ProgramEndToEnd {
protected:
    VirtualDisplay x;

    void SetUp() override
    {
        ProgramEndToEnd::SetUp();
        for (const char* tool : {"Xvfb", "openbox", "zenity", "xdotool", "xprop", "xwininfo", "xwd"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(x.Start(1280, 800)) << "Xvfb gave no display";
        ASSERT_TRUE(x.StartWindowManager()) << "openbox did not come up";
        unsetenv("TVL_MONITORS");
        // The map window keeps above the others, as it does by default.
        Set("TopMost", "1");
    }
    void TearDown() override
    {
        x.StopWith(&program);
        ProgramEndToEnd::TearDown();
    }

    // The first visible window whose title matches the pattern, looked for
    // until it shows or the time is up; empty then.
    std::string Window(const std::string& pattern, std::chrono::seconds limit = 60s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        do {
            std::string id = RunTool({"xdotool", "search", "--onlyvisible", "--name", pattern});
            if (!id.empty())
                return id.substr(0, id.find('\n'));
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        return "";
    }
    // Whether the window manager stacks window above other (waited for a
    // while: it restacks when the map gives up its keep-above state).
    bool StackedAbove(const std::string& window, const std::string& other)
    {
        for (int i = 0; i < 100; i++) {
            std::vector<std::string> stack = x.Stacking();
            auto top = std::find(stack.begin(), stack.end(), window);
            auto below = std::find(stack.begin(), stack.end(), other);
            if (top != stack.end() && below != stack.end() && top > below)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // A click on a box's last button (OK, or Yes of Yes/No): zenity puts it
    // at the bottom right.
    void ClickLastButton(const std::string& box)
    {
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(x.Geometry(box, &left, &top, &width, &height));
        x.Click(left + width - 45, top + height - 25);
    }
    // A point of the map window's client area, given as shares of its size.
    void ClickMap(double across, double down)
    {
        std::string map = Window(MapTitle, 5s);
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(x.Geometry(map, &left, &top, &width, &height));
        x.Click(left + static_cast<int>(width * across), top + static_cast<int>(height * down));
    }
    // The screen now, kept in /tmp with TVL_KEEP_SCREENSHOTS=1.
    void Shoot(const std::string& name)
    {
        std::string path = root / (name + ".png");
        Picture picture;
        EXPECT_TRUE(x.Screenshot(path, &picture)) << name;
        KeepScreenshot(path, "boxes_" + name + ".png");
    }
    // Answers with the pointer every start-up box that opens until the
    // program's first frame shot is written (bounded); false when it never
    // came: a box that takes no click holds the start up.
    bool AnswerBoxesUntilTheMapComes()
    {
        std::string shot = root / "frame.png";
        auto end = std::chrono::steady_clock::now() + 90s;
        while (ReadFileText(shot).empty() && std::chrono::steady_clock::now() < end && program.Wait(0) < 0) {
            std::string box = Window(BoxTitle, 0s);
            if (!box.empty())
                ClickLastButton(box);
            std::this_thread::sleep_for(200ms);
        }
        return !ReadFileText(shot).empty();
    }
    // Starts the program (with an event script, when given) and answers the
    // start-up boxes with the pointer until its first frame.
    bool StartAnsweringBoxesWithThePointer(const std::string& script = "")
    {
        setenv("TVL_SCREENSHOT", (root / "frame.png").c_str(), 1);
        setenv("TVL_SCREENSHOT_FRAME", "20", 1);
        return StartProgram({}, script) && AnswerBoxesUntilTheMapComes();
    }
};

// A first start without network: the catalogue warning opens over the
// splash (the map window, keeping above) in front of it, and a click on its
// OK answers it; the map comes once the start-up boxes are answered so.
TEST_F(BoxesOnDesktopTest, TheFirstStartWarningLiesInFrontOfTheSplashAndTakesThePointer)
{
    setenv("TVL_SCREENSHOT", (root / "frame.png").c_str(), 1);
    setenv("TVL_SCREENSHOT_FRAME", "20", 1);
    ASSERT_TRUE(StartProgram());
    std::string box = Window(BoxTitle);
    ASSERT_FALSE(box.empty()) << "the catalogue warning never showed\n" << Log();
    std::string map = Window(MapTitle, 10s);
    ASSERT_FALSE(map.empty()) << "no splash";
    EXPECT_TRUE(StackedAbove(box, map)) << "the warning lies behind the splash";
    Shoot("first_start_warning");
    ASSERT_TRUE(AnswerBoxesUntilTheMapComes()) << "a box took no click and the map never came\n" << Log();
    Shoot("first_start_map");
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(60), 0) << Log();
}

// EXIT clicked as a user clicks (the button held 120 ms): the question comes
// in front of the map and takes the pointer, though the map had it while the
// button was down. Clicks on the map meanwhile are not run afterwards: MENU
// clicked twice while the question is open leaves the top bar as it was.
TEST_F(BoxesOnDesktopTest, ExitIsAnsweredWithThePointer)
{
    Set("Softkeys", "0");
    ASSERT_TRUE(StartAnsweringBoxesWithThePointer()) << Log();
    ClickMap(0.18, 0.725);  // EXIT
    std::string question = Window(ExitTitle, 30s);
    ASSERT_FALSE(question.empty()) << "EXIT asked nothing\n" << Log();
    std::string map = Window(MapTitle, 5s);
    EXPECT_TRUE(StackedAbove(question, map)) << "the question lies behind the map";
    Shoot("exit_question");
    ClickMap(0.82, 0.725);  // MENU, on the frozen map
    ClickMap(0.82, 0.725);
    ClickLastButton(question);  // Yes
    int code = program.Wait(120);
    EXPECT_EQ(code, 0) << "the question took no click\n" << Log();
    if (code == 0) {
        EXPECT_EQ(Get("Softkeys"), "0") << "a click made while the question was open ran afterwards";
    }
}

// MOVE MAP clicked on the main page: the map stays where the aircraft is
// (the home position, no simulator answers) and does not jump to 0 N 0 E;
// the program's shot after the click and the centre it keeps at its end
// tell.
TEST_F(BoxesOnDesktopTest, MoveMapStartsAtTheAircraft)
{
    Set("Softkeys", "1");
    Set("Softkeylevel", "0");
    Set("Softkeysublevel", "0");
    Set("latitude", "53.63");
    Set("longitude", "9.99");
    std::string clicked = root / "clicked.txt";
    std::string after = root / "move_map_frame.png";
    ASSERT_TRUE(StartAnsweringBoxesWithThePointer("await " + clicked + " clicked\nwait 10\nshot " + after +
                                                  "\nquit\n"))
        << Log();
    ClickMap(0.709, 0.675);  // MOVE MAP
    ASSERT_TRUE(WriteFileText(clicked, "clicked\n"));
    ASSERT_EQ(program.Wait(120), 0) << Log();
    KeepScreenshot(after, "boxes_move_map.png");
    EXPECT_TRUE(std::filesystem::exists(after));
    EXPECT_NEAR(std::atof(Get("latitude").c_str()), 53.63, 0.5) << Log();
    EXPECT_NEAR(std::atof(Get("longitude").c_str()), 9.99, 0.5);
}

}  // namespace
