// Boxes and the windows behind them on the dummy video driver: the input
// that reaches a window while a box is open is dropped (what came before
// stays), a keep-above window gives that state up meanwhile, and the dialog
// tools are told whose dialog they are and where it opens.
#include "platform/messagebox.h"
#include "platform/modal_box.h"
#include "platform/window.h"
#include "platform/window_internal.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::vector<UINT> Seen;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN || message == WM_KEYUP ||
        message == WM_MOUSEWHEEL || message == WM_MOUSEMOVE)
        Seen.push_back(message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int Count(UINT message)
{
    int n = 0;
    for (UINT m : Seen)
        n += m == message;
    return n;
}

void Pump()
{
    MSG msg;
    for (int idle = 0; idle < 3;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            idle = 0;
        } else {
            ++idle;
        }
    }
}

class ModalBoxTest : public ::testing::Test {
protected:
    HWND window = nullptr;
    uint32_t sdlId = 0;

    void SetUp() override
    {
        Seen.clear();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "ModalBoxTest";
        ASSERT_NE(RegisterClassA(&wc), 0);
        window = CreateWindowExA(WS_EX_TOPMOST, "ModalBoxTest", "Map", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 648,
                                 511, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        sdlId = FindWindowRecord(window)->sdlId;
        Pump();
        Seen.clear();
    }
    void TearDown() override
    {
        CloseWindowLayer();
        UnregisterClassA("ModalBoxTest", nullptr);
        unsetenv("TVL_DIALOG_OWNER");
    }
    void Button(bool down, int x, int y)
    {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void Key(bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = sdlId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_A;
        e.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&e);
    }
    void Wheel()
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = sdlId;
        e.wheel.y = 1;
        SDL_PushEvent(&e);
    }
    bool KeptAbove() const { return FindWindowRecord(window)->keptAbove; }
};

// Clicks made on the frozen map once ran after the box: the box's owner
// takes no presses, keys or wheel meanwhile. A release still comes, so no
// button stays held; what came before the box is not lost.
TEST_F(ModalBoxTest, InputWhileABoxIsOpenIsDroppedAndWhatCameBeforeStays)
{
    Key(true);
    Key(false);
    BeginModalBox();
    Button(true, 20, 20);
    Key(true);
    Wheel();
    Button(false, 20, 20);
    EndModalBox();
    Pump();
    EXPECT_EQ(Count(WM_KEYDOWN), 1);
    EXPECT_EQ(Count(WM_KEYUP), 1);
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(WM_MOUSEWHEEL), 0);
    EXPECT_EQ(Count(WM_LBUTTONUP), 1);
    // After the box the window takes input again.
    Button(true, 30, 30);
    Pump();
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
}

// A headless box (answered at once, and from any thread) leaves the
// window's input alone.
TEST_F(ModalBoxTest, AHeadlessMessageBoxKeepsTheInput)
{
    setenv("TVL_MESSAGEBOX_ANSWER", "IDYES", 1);
    Button(true, 5, 5);
    EXPECT_EQ(MessageBoxA(nullptr, "Exit?", "Test", MB_YESNO | MB_TASKMODAL | MB_TOPMOST), IDYES);
    std::thread([] { MessageBoxA(nullptr, "Note", "Test", MB_OK); }).join();
    EXPECT_FALSE(IsModalBoxOpen());
    unsetenv("TVL_MESSAGEBOX_ANSWER");
    Pump();
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
}

// A box another thread opens (the start-up's catalogue warning): the window
// thread's pump drops the input until it closes.
TEST_F(ModalBoxTest, ABoxOfAnotherThreadDropsInputAtThePump)
{
    std::thread([] { BeginModalBox(); }).join();
    EXPECT_TRUE(IsModalBoxOpen());
    Button(true, 20, 20);
    Pump();
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 0);
    EXPECT_FALSE(KeptAbove()) << "the box must lie in front of the map";
    std::thread([] { EndModalBox(); }).join();
    Button(true, 20, 20);
    Pump();
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
    EXPECT_TRUE(KeptAbove());
}

// The map window is keep-above: while a box is open it gives that up, so
// that the window manager puts the box in front, and takes it back after;
// the program's own setting stays as it was.
TEST_F(ModalBoxTest, AKeepAboveWindowStepsBackWhileABoxIsOpen)
{
    ASSERT_TRUE(KeptAbove());
    BeginModalBox();
    BeginModalBox();
    EXPECT_FALSE(KeptAbove());
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EndModalBox();
    EXPECT_FALSE(KeptAbove()) << "the outer box is still open";
    EndModalBox();
    EXPECT_TRUE(KeptAbove());
    // The program putting the window back into the band (as it does every
    // half second) waits for the box; one it took out stays out.
    BeginModalBox();
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(KeptAbove());
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EndModalBox();
    EXPECT_FALSE(KeptAbove());
}

// zenity becomes the modal dialog of the map window that the map handed on
// to its helpers; yad keeps above and is placed with its middle on the map
// window's centre, never off the screen's top-left.
TEST_F(ModalBoxTest, TheDialogToolsAreToldWhoseDialogTheyAreAndWhere)
{
    unsetenv("TVL_DIALOG_OWNER");
    EXPECT_TRUE(ZenityOwnerArguments().empty()) << "no X window here";
    setenv("TVL_DIALOG_OWNER", "4242", 1);
    EXPECT_EQ(ZenityOwnerArguments(), (std::vector<std::string>{"--modal", "--attach=4242"}));
    setenv("TVL_DIALOG_OWNER", "42x", 1);
    EXPECT_TRUE(ZenityOwnerArguments().empty());
    SetDialogOwnerCentre(700, 500);
    EXPECT_EQ(YadOwnerArguments(400, 200), (std::vector<std::string>{"--on-top", "--posx=500", "--posy=400"}));
    SetDialogOwnerCentre(100, 50);
    EXPECT_EQ(YadOwnerArguments(400, 200), (std::vector<std::string>{"--on-top", "--posx=0", "--posy=0"}));
}

}  // namespace
