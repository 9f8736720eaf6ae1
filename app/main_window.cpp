// The main window: creation, the window procedure, styles, topmost, cursors,
// title and the borderless hit test.
#include "app/main_window.h"

#include "app/click_zones.h"
#include "app/display_modes.h"
#include "app/frame_driver.h"
#include "app/helper_dialogs.h"
#include "platform/ini_sections.h"
#include "platform/log.h"
#include "platform/win32.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "simlink/simulator_window.h"
#include "app/softkey_menu.h"
#include "app/window_placement.h"
#include "display/map_view.h"
#include "display/screen_buttons.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "render/device.h"

#include <cstring>

// The flags fullScreen, styleChanged and relayoutRequest carry state between OnSize, WM_NCCALCSIZE
// and the style setters.
MainWindowStateBlock MainWindowState;

static const char ClassName[] = "Tervalingo";
static const char FirstTitle[] = "Tabrix Plovik";
static const DWORD FramedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;  // 0x10CF0000
static const DWORD BorderlessStyle = WS_POPUP | WS_VISIBLE;        // 0x90000000
static const int ProgramIcon = 101;
static const int AboutCommand = 1;
static const int CursorKnobUpDown = 114;
static const int CursorKnobTurn = 115;

HWND GetMainWindow() { return MainWindowState.mainWindow; }
bool IsRelayoutPending() { return MainWindowState.relayoutRequest != 0; }

int GetDisplayMode() { return MainWindowState.wantedDisplayMode; }

// Gives the size cached by the last TakeClientSize, not a fresh query.
void GetClientSize(int* width, int* height)
{
    *width = MainWindowState.clientWidth;
    *height = MainWindowState.clientHeight;
}

void SetMouseButtonHeld(bool held) { MainWindowState.leftButtonHeld = held; }

// Compares the cached client size with the primary screen. A framed window at least as large as
// that screen also counts.
bool IsFullScreen()
{
    return MainWindowState.clientWidth >= GetSystemMetrics(SM_CXSCREEN) &&
           MainWindowState.clientHeight >= GetSystemMetrics(SM_CYSCREEN);
}

bool IsBorderless() { return Settings.WindowFrame != 0; }

// Example: a 1280 x 720 client gives scale x 2.0, scale y 1.5 and min 1.5.
void TakeClientSize(int* width, int* height)
{
    RECT rc = {0, 0, 0, 0};
    GetClientRect(MainWindowState.mainWindow, &rc);
    *width = rc.right - rc.left;
    *height = rc.bottom - rc.top;
    MainWindowState.clientWidth = *width;
    MainWindowState.clientHeight = *height;
    MainWindowState.screenScaleX = static_cast<float>(*width) / 640.0f;
    MainWindowState.screenScaleY = static_cast<float>(*height) / 480.0f;
    MainWindowState.screenScaleMin =
        MainWindowState.screenScaleX < MainWindowState.screenScaleY ? MainWindowState.screenScaleX
                                                                     : MainWindowState.screenScaleY;
}

// ---- creation ----

static bool RegisterMainClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // Repaints the whole client on any width or height change.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ProgramIcon));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = ClassName;
    return RegisterClassExA(&wc) != 0;
}

// Monitors are enumerated and the borderless flag read before the window exists. The aspect layout
// is applied before the size is derived from it. The client size is taken only after the window is
// shown.
bool CreateMainWindow(HINSTANCE instance)
{
    MainWindowState.instance = instance;
    EnumerateMonitors();
    // Only exactly 1 turns borderless on; a missing key or any other value keeps the frame.
    Settings.WindowFrame = GetPrivateProfileIntA(WindowSection, "borderless", 0, LocalIniFile) == 1 ? 1 : 0;
    if (!RegisterMainClass(instance)) {
        WriteLog("The main window class cannot be registered");
        return false;
    }
    ScreenAspect.ratio = static_cast<int>(GetPrivateProfileIntA(WindowSection, "AspectRatio", 1, LocalIniFile));
    ApplyAspectLayout();
    int frameX = GetSystemMetrics(SM_CXSIZEFRAME), frameY = GetSystemMetrics(SM_CYSIZEFRAME);
    // The outer size fits a 640-pixel-wide client inside the sizing frame, and the height follows
    // the aspect. Example: value 1.3333 gives 480 client rows plus two frame heights and the
    // caption.
    int width = 640 + 2 * frameX;
    int height = static_cast<int>(640.0 / ScreenAspect.value + 2 * frameY + GetSystemMetrics(SM_CYCAPTION));
    // Centred on the primary screen; a window larger than the screen gets negative coordinates.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND hwnd = CreateWindowExA(0, ClassName, FirstTitle, FramedStyle, x, y, width, height, nullptr, nullptr, instance,
                                nullptr);
    if (!hwnd) {
        WriteLog("The main window cannot be created");
        return false;
    }
    MainWindowState.mainWindow = hwnd;
    // The window is always created framed and switched afterwards. The switch sets styleChanged,
    // so the next WM_NCCALCSIZE requests a relayout.
    if (IsBorderless())
        SetBorderlessStyle();
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    int w = 0, h = 0;
    // The sizes are cached in MainWindowState; the local copies are not used further.
    TakeClientSize(&w, &h);
    // FALSE gives the window's own copy of the system menu. WM_SYSCOMMAND handles the appended
    // item's id.
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, AboutCommand, "&About\x85");
    return true;
}

// ---- styles, topmost, cursor, title ----

void SetBorderlessStyle()
{
    // WS_MAXIMIZE is kept while full screen so the style swap does not lose the maximised state.
    DWORD style = BorderlessStyle | (MainWindowState.fullScreen ? WS_MAXIMIZE : 0u);
    SetWindowLongA(MainWindowState.mainWindow, GWL_STYLE, static_cast<LONG>(style));
    // WM_NCCALCSIZE consumes this flag and turns it into a relayout request. OnSize also reads it
    // to skip its restore handling.
    MainWindowState.styleChanged = true;
}

void SetFramedStyle()
{
    HWND hwnd = MainWindowState.mainWindow;
    DWORD style = FramedStyle | (MainWindowState.fullScreen ? WS_MAXIMIZE : 0u);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
    // SWP_FRAMECHANGED makes the system recompute the non-client area for the new style. The same
    // call applies the TopMost setting.
    SetWindowPos(hwnd, Settings.TopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    MainWindowState.styleChanged = true;
}

BOOL SetWindowTopmost()
{
    return SetWindowPos(MainWindowState.mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

BOOL SetWindowNotTopmost()
{
    // Unlike SetWindowTopmost, this passes no SWP_SHOWWINDOW.
    return SetWindowPos(MainWindowState.mainWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void SetPointerCursor(int kind)
{
    // Any kind other than 1, including 0, gets cursor 115.
    int id = kind == 1 ? CursorKnobUpDown : CursorKnobTurn;
    SetCursor(LoadCursorA(MainWindowState.instance, MAKEINTRESOURCEA(id)));
}

void SetWindowTitle(const char* text) { SetWindowTextA(MainWindowState.mainWindow, text); }

void GetMainWindowPlacement(int out[11])
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    // On failure every value, length included, reads 0.
    if (!GetWindowPlacement(MainWindowState.mainWindow, &wp))
        std::memset(&wp, 0, sizeof(wp));
    const int values[11] = {static_cast<int>(wp.length), static_cast<int>(wp.flags), static_cast<int>(wp.showCmd),
                            wp.ptMinPosition.x, wp.ptMinPosition.y, wp.ptMaxPosition.x, wp.ptMaxPosition.y,
                            wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                            wp.rcNormalPosition.bottom};
    std::memcpy(out, values, sizeof(values));
}

void NudgeMapCursor(int direction)
{
    // Index 0 of the step tables is padding, so direction indexes them directly.
    if (!MapPanning || direction < 1 || direction > 4)
        return;
    static const int StepX[5] = {0, -20, 20, 0, 0};
    static const int StepY[5] = {0, 0, 0, -20, 20};
    int x = 0, y = 0;
    GetLastClickPos(&x, &y);
    // Example: direction 2 from (100, 50) stores (120, 50) and clicks there.
    x += StepX[direction];
    y += StepY[direction];
    SetLastClickPos(x, y);
    // MAKELONG puts x in the low word and y in the high word, the layout of a mouse message's
    // lParam.
    MapAreaMouse(static_cast<uint32_t>(MAKELONG(x, y)), 1);
}

// GET_WHEEL_DELTA_WPARAM is the signed high word: +120 gives 513 and -120 gives 516.
int WheelDirection(WPARAM wParam) { return GET_WHEEL_DELTA_WPARAM(wParam) >= 1 ? 513 : 516; }

// ---- the borderless hit test ----

int BorderlessHitTest(int px, int py, int w, int h, int mapLeft, int mapRight, int frameState)
{
    // The last 10 rows plus row h itself.
    bool bottomBand = h - 10 <= py && py <= h;
    // The first matching test wins, so overlapping bands resolve by this order. Example: (5, 3)
    // misses every test that requires x of at least 10 or a bottom row, and ends as HTTOPLEFT.
    if (10 <= px && px <= w - 10 && 0 <= py && py < 6)
        return HTTOP;
    // Row 5 belongs to HTTOP above, so the caption drag starts at row 6.
    if (10 <= px && px <= w - 10 && 5 <= py && py <= 40)
        return HTCAPTION;
    if (0 <= px && px < 11 && bottomBand)
        return HTBOTTOMLEFT;
    if (w - 10 <= px && px <= w && bottomBand)
        return HTBOTTOMRIGHT;
    if (w - 10 <= px && px <= w && 10 <= py && py <= h - 10)
        return HTRIGHT;
    // In frame state 0, the whole bottom width between the corners sizes the window.
    if (frameState == 0 && 10 <= px && px <= w - 10 && bottomBand)
        return HTBOTTOM;
    // With the button panel below the map, only the bottom edge beside the
    // map sizes the window.
    if (frameState == 1 && 10 <= px && px <= mapLeft) {
        if (bottomBand)
            return HTBOTTOM;
    } else if (mapRight < px && px < w - 10 && bottomBand) {
        return HTBOTTOM;
    }
    if (0 <= px && px < 11 && 0 <= py && py < 11)
        return HTTOPLEFT;
    if (w - 10 <= px && px <= w && 0 <= py && py <= 10)
        return HTTOPRIGHT;
    // OnHitTest then falls back to DefWindowProcA.
    return HTNOWHERE;
}

static LRESULT OnHitTest(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MainWindowStateBlock& s = MainWindowState;
    // Measured from where the window stands: window x and y hold -999 after
    // a first start without window keys.
    RECT outer = {0, 0, 0, 0};
    GetWindowRect(hwnd, &outer);
    // lParam holds screen coordinates. The sign-extending macros keep negative positions on other
    // monitors correct before the window origin is subtracted.
    int px = GET_X_LPARAM(lParam) - outer.left;
    int py = GET_Y_LPARAM(lParam) - outer.top;
    // The map edges are converted from 640-wide layout units to pixels with the cached x scale.
    int mapLeft = static_cast<int>(ScreenLayout.MapRectX * s.screenScaleX);
    int mapRight = static_cast<int>(mapLeft + ScreenLayout.MapRectW * s.screenScaleX);
    int hit = BorderlessHitTest(px, py, s.clientWidth, s.clientHeight, mapLeft, mapRight, Settings.FrameState);
    return hit != HTNOWHERE ? hit : DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- the window procedure ----

static void OnSize(HWND hwnd, WPARAM kind)
{
    MainWindowStateBlock& s = MainWindowState;
    // The !fullScreen guard acts on the first maximise only. A later SIZE_MAXIMIZED falls to the
    // last branch and just unpauses.
    if (IsZoomed(hwnd) && kind == SIZE_MAXIMIZED && !s.fullScreen) {
        s.fullScreen = true;
        s.relayoutRequest = 1;
        DetectAspectRatio(GetMainWindow());
        ApplyAspectLayout();
        s.paused = false;
        SnapWindowToMonitor();
    } else if (s.fullScreen && kind == SIZE_RESTORED) {
        // A restore caused by a style swap is left alone; the flag is consumed later by
        // WM_NCCALCSIZE.
        if (!s.styleChanged) {
            s.fullScreen = false;
            PlaceWindowFromIni(hwnd, true);
            ApplyAspectLayout();
            // Without window keys nothing was placed: the display still has
            // the full-screen size, so build it again for this one.
            RECT shown, client;
            GetClientRectCached(&shown);
            GetClientRect(hwnd, &client);
            // The display is rebuilt if either dimension differs from the new client.
            if (shown.right - shown.left != client.right || shown.bottom - shown.top != client.bottom)
                s.relayoutRequest = 1;
        }
        s.paused = false;
    } else {
        // Pause is set only when minimised; any other size kind resumes frames.
        s.paused = kind == SIZE_MINIMIZED;
    }
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MainWindowStateBlock& s = MainWindowState;
    switch (message) {
    case WM_DESTROY:
        // The placement is saved while the window still exists, and clearing running ends the
        // loop.
        SaveWindowPlacement();
        s.running = false;
        break;
    case WM_SIZE:
        // Size messages are ignored until windowReady, including those sent during creation and
        // the first ShowWindow.
        if (s.windowReady)
            OnSize(hwnd, wParam);
        break;
    case WM_PAINT:
        // DefWindowProcA still runs afterwards, and its BeginPaint and EndPaint validate the
        // region.
        PresentFrame();
        break;
    case WM_CLOSE:
        // Returning 1 skips DefWindowProcA, so the window stays open. Only a normal-mode window
        // confirmed with IDYES reaches DefWindowProcA and is destroyed.
        if (s.wantedDisplayMode > 0) {
            // A small window steps on to the next mode instead of closing.
            CycleDisplayMode();
            return 1;
        }
        if (AskExitConfirmation() != IDYES)
            return 1;
        break;
    case WM_NCCALCSIZE:
        if (s.styleChanged) {
            s.styleChanged = false;
            s.relayoutRequest = 1;
        }
        break;
    case WM_NCHITTEST:
        // Framed windows fall through to the system hit test.
        if (IsBorderless())
            return OnHitTest(hwnd, message, wParam, lParam);
        break;
    case WM_KEYDOWN:
        // A result of -1 means the softkeys did not take the key, so it is passed to the simulator
        // window.
        if (HandleSoftkeyKey(wParam, lParam) == -1)
            PostToSimulatorWindow(message, wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        if (wParam == AboutCommand) {
            ShowAboutBox();
            // Returning 0 keeps DefWindowProcA from also seeing the command.
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // While the left button is held, moves are reported as drags.
        OnMouseMessage(lParam, s.leftButtonHeld ? MouseDragMessage : message);
        break;
    case WM_LBUTTONDOWN:
        // In a small display mode, a click only steps the mode and records no held button.
        if (s.wantedDisplayMode > 0) {
            CycleDisplayMode();
        } else {
            s.leftButtonHeld = true;
            OnMouseMessage(lParam, message);
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        // The right button clears the held flag too.
        s.leftButtonHeld = false;
        OnMouseMessage(lParam, message);
        break;
    case WM_MOUSEWHEEL:
        OnMouseWheel(WheelDirection(wParam), lParam);
        break;
    case WM_ENTERMENULOOP:
        s.paused = true;
        break;
    case WM_EXITMENULOOP:
        s.paused = false;
        break;
    case WM_POWERBROADCAST:
        // Suspend saves then pauses; resume unpauses then restores, the reverse order.
        if (wParam == PBT_APMSUSPEND || wParam == PBT_APMSTANDBY) {
            SaveWindowPlacement();
            s.paused = true;
        } else if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMESTANDBY) {
            s.paused = false;
            RestoreWindowPlacement();
        }
        break;
    case WM_ENTERSIZEMOVE:
        // Frames stop for the whole move or size; OnExitSizeMove runs at its end.
        s.paused = true;
        break;
    case WM_EXITSIZEMOVE:
        OnExitSizeMove();
        break;
    default:
        break;
    }
    // Every message that did not return above still reaches DefWindowProcA.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// It never clears the topmost state; with TopMost off it does nothing.
void ReassertTopmost()
{
    // A running helper's dialog must stay in front of the map.
    if (Settings.TopMost && IsHelperIdle())
        SetWindowTopmost();
}
