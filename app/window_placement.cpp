// Where the main window stands: wpl.bin, the window keys, the monitors, the
// aspect after a resize and the display re-creation on a new client size.
#include "app/window_placement.h"

#include "app/frame_driver.h"
#include "platform/log.h"
#include "app/main_window.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/ini_sections.h"
#include "platform/profile.h"
#include "simlink/sim_link.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Larger than any screen: a rectangle beyond it is not a placement of ours.
static const int64_t MaxPlacementExtent = 32767;
// Room for eight characters and the terminator. GetPrivateProfileStringA cuts a longer key text to
// eight characters before atoi reads it; "None" and any number of up to eight characters, such as
// -32768, fit.
static const int KeyTextSize = 9;
// With one monitor, at least this many pixels of the window must overlap the screen on each axis,
// or KeepPositionOnScreen centres it.
static const int SingleMonitorMargin = 100;

// ---- wpl.bin ----

static uint32_t ReadLe32(const uint8_t* p)
{
    // Builds the value byte by byte, least significant first, so wpl.bin reads the same on any
    // host byte order and p needs no alignment.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The mirror of ReadLe32: the lowest byte goes first.
static void WriteLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads eleven 32-bit little-endian fields in the struct's own order. *out is written only when
// every check passes, so a failed parse leaves the caller's placement untouched.
bool ParseWindowPlacement(const uint8_t* data, size_t size, WINDOWPLACEMENT* out)
{
    // The size must match exactly. RestoreWindowPlacement reads one byte more than this, so a
    // longer file fails here instead of passing on its first bytes.
    if (!data || size != sizeof(WINDOWPLACEMENT))
        return false;
    WINDOWPLACEMENT wp;
    wp.length = ReadLe32(data);
    wp.flags = ReadLe32(data + 4);
    wp.showCmd = ReadLe32(data + 8);
    wp.ptMinPosition = POINT{static_cast<LONG>(ReadLe32(data + 12)), static_cast<LONG>(ReadLe32(data + 16))};
    wp.ptMaxPosition = POINT{static_cast<LONG>(ReadLe32(data + 20)), static_cast<LONG>(ReadLe32(data + 24))};
    wp.rcNormalPosition = RECT{static_cast<LONG>(ReadLe32(data + 28)), static_cast<LONG>(ReadLe32(data + 32)),
                               static_cast<LONG>(ReadLe32(data + 36)), static_cast<LONG>(ReadLe32(data + 40))};
    // The show command must lie from SW_SHOWNORMAL to SW_SHOWMAXIMIZED (1 to 3), so a hidden
    // window or any other command is refused.
    if (wp.length != sizeof(WINDOWPLACEMENT) || wp.showCmd < SW_SHOWNORMAL || wp.showCmd > SW_SHOWMAXIMIZED)
        return false;
    const RECT& r = wp.rcNormalPosition;
    // The subtraction is done in 64 bits, so it cannot overflow for any two LONGs: right
    // 2147483647 and left -2147483648 give 4294967295, which the extent test then refuses.
    int64_t width = static_cast<int64_t>(r.right) - r.left;
    int64_t height = static_cast<int64_t>(r.bottom) - r.top;
    if (width <= 0 || height <= 0 || width > MaxPlacementExtent || height > MaxPlacementExtent)
        return false;
    // The top-left corner must also lie within ±32767. With the size test, the far corner then
    // stays within ±65534.
    if (r.left < -MaxPlacementExtent || r.left > MaxPlacementExtent || r.top < -MaxPlacementExtent ||
        r.top > MaxPlacementExtent)
        return false;
    *out = wp;
    return true;
}

// The inverse of ParseWindowPlacement: the same eleven fields in the same order. Signed
// coordinates are stored as their 32-bit pattern.
void EncodeWindowPlacement(const WINDOWPLACEMENT& wp, uint8_t out[44])
{
    const uint32_t values[11] = {wp.length,
                                 wp.flags,
                                 wp.showCmd,
                                 static_cast<uint32_t>(wp.ptMinPosition.x),
                                 static_cast<uint32_t>(wp.ptMinPosition.y),
                                 static_cast<uint32_t>(wp.ptMaxPosition.x),
                                 static_cast<uint32_t>(wp.ptMaxPosition.y),
                                 static_cast<uint32_t>(wp.rcNormalPosition.left),
                                 static_cast<uint32_t>(wp.rcNormalPosition.top),
                                 static_cast<uint32_t>(wp.rcNormalPosition.right),
                                 static_cast<uint32_t>(wp.rcNormalPosition.bottom)};
    for (int i = 0; i < 11; ++i)
        WriteLe32(out + 4 * i, values[i]);
}

// Moves one axis of [start, end) into [areaStart, areaEnd), the start first.
static void MoveInto(LONG* start, LONG* end, LONG areaStart, LONG areaEnd)
{
    // The size is kept. The end is pulled back first and the start pushed forward second, so a
    // span wider than the area starts on the area's start and overhangs its end. Example:
    // [900,1300) in [0,1000) becomes [600,1000); [-50,1200) becomes [-200,1000) and then [0,1250).
    LONG size = *end - *start;
    if (*end > areaEnd) {
        *start = areaEnd - size;
        *end = areaEnd;
    }
    if (*start < areaStart) {
        *start = areaStart;
        *end = areaStart + size;
    }
}

// Shrinks the window only when it is larger than the area on some axis and the area is larger than
// the frame. Example: area 1920x1080, frame 16x39, outer 2000x1200 and aspect 1.6 give a client of
// 1904x1041. The width is cut to 1665, giving an outer size of 1681x1080, which is then moved into
// the area.
RECT FitWindowOnScreen(RECT outer, RECT area, SIZE frame, double aspectValue, bool keepAspect)
{
    LONG areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
    if ((width > areaWidth || height > areaHeight) && areaWidth > frame.cx && areaHeight > frame.cy) {
        LONG clientWidth = std::min(width, areaWidth) - frame.cx;
        LONG clientHeight = std::min(height, areaHeight) - frame.cy;
        // Aspect here is width over height: the height times the aspect gives the width.
        if (keepAspect && aspectValue > 0) {
            // The side that fits decides; the other follows the aspect.
            LONG fromHeight = static_cast<LONG>(clientHeight * aspectValue);
            if (fromHeight <= clientWidth)
                clientWidth = fromHeight;
            else
                clientHeight = static_cast<LONG>(clientWidth / aspectValue);
        }
        // The client size stays at least 1 pixel, even when the aspect division truncates to 0.
        width = std::max<LONG>(1, clientWidth) + frame.cx;
        height = std::max<LONG>(1, clientHeight) + frame.cy;
    }
    // The top-left corner is kept, and the MoveInto calls then pull the rectangle inside the area
    // axis by axis.
    RECT fitted = {outer.left, outer.top, outer.left + width, outer.top + height};
    MoveInto(&fitted.left, &fitted.right, area.left, area.right);
    MoveInto(&fitted.top, &fitted.bottom, area.top, area.bottom);
    return fitted;
}

// The frame around the client area of the main window.
static SIZE WindowFrameSize(HWND window)
{
    // The rectangles start zeroed, so failing calls give a frame of 0x0 rather than garbage.
    RECT client = {0, 0, 0, 0}, outer = {0, 0, 0, 0};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    return SIZE{(outer.right - outer.left) - (client.right - client.left),
                (outer.bottom - outer.top) - (client.bottom - client.top)};
}

// A window partly off the screen (a resize past its edge, a larger screen
// before) comes whole onto it.
static RECT FitMainWindowOnScreen(HWND window, RECT outer, RECT area)
{
    // An empty area, for example from screen metrics of zero, leaves the rectangle as it is.
    if (area.right <= area.left || area.bottom <= area.top)
        return outer;
    // The aspect is kept unless ScreenAspect.ratio is 4, the same test that OnExitSizeMove and
    // FitWindowToAspect use.
    return FitWindowOnScreen(outer, area, WindowFrameSize(window), ScreenAspect.value, ScreenAspect.ratio != 4);
}

// The one screen, or the virtual screen of several monitors.
static RECT PlacementArea()
{
    // A monitorCount of 0 or 1 uses the primary screen from the origin. Otherwise the virtual
    // screen is used, whose left or top can be negative.
    if (MainWindowState.monitorCount <= 1)
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{vx, vy, vx + GetSystemMetrics(SM_CXVIRTUALSCREEN), vy + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool RestoreWindowPlacement()
{
    FILE* f = std::fopen(PlacementFileName, "rb");
    if (!f)
        return false;
    // One byte of slack, so a file longer than a placement gives n = sizeof(WINDOWPLACEMENT) + 1
    // and fails the exact-size test. A shorter file fails it too.
    uint8_t data[sizeof(WINDOWPLACEMENT) + 1];
    size_t n = std::fread(data, 1, sizeof(data), f);
    std::fclose(f);
    WINDOWPLACEMENT wp;
    if (!ParseWindowPlacement(data, n, &wp)) {
        WriteLogF("%s ignored: not a window placement of %u bytes", PlacementFileName,
                  static_cast<unsigned>(sizeof(WINDOWPLACEMENT)));
        return false;
    }
    // A window closed while minimised comes back shown.
    if (wp.showCmd == SW_SHOWMINIMIZED)
        wp.showCmd = SW_SHOWNORMAL;
    // Only the normal rectangle is fitted. A maximised window keeps SW_SHOWMAXIMIZED in showCmd.
    wp.rcNormalPosition = FitMainWindowOnScreen(MainWindowState.mainWindow, wp.rcNormalPosition, PlacementArea());
    // A false result makes StartUpProgram fall back to PlaceWindowFromIni.
    if (!SetWindowPlacement(MainWindowState.mainWindow, &wp))
        return false;
    MainWindowState.windowX = wp.rcNormalPosition.left;
    MainWindowState.windowY = wp.rcNormalPosition.top;
    int width = 0, height = 0;
    TakeClientSize(&width, &height);
    WriteLogF("Window placement restored: %d %d %d %d, show %u", static_cast<int>(wp.rcNormalPosition.left),
              static_cast<int>(wp.rcNormalPosition.top), static_cast<int>(wp.rcNormalPosition.right),
              static_cast<int>(wp.rcNormalPosition.bottom), wp.showCmd);
    return true;
}

void SaveWindowPlacement()
{
    // length must be set before GetWindowPlacement. When there is no window or the call fails,
    // nothing is written and the old wpl.bin stays.
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    if (!MainWindowState.mainWindow || !GetWindowPlacement(MainWindowState.mainWindow, &wp))
        return;
    uint8_t data[sizeof(WINDOWPLACEMENT)];
    EncodeWindowPlacement(wp, data);
    // A failed write is only logged; shutdown goes on.
    if (!ReplaceFileContents(PlacementFileName, data, sizeof(data)))
        WriteLogF("%s cannot be written", PlacementFileName);
}

// ---- the window keys ----

static int ReadWindowKey(const char* key, int noneValue)
{
    char text[KeyTextSize];
    // "None" marks a missing key and returns noneValue. A present but non-numeric text gives
    // atoi's 0.
    GetPrivateProfileStringA(WindowSection, key, "None", text, sizeof(text), LocalIniFile);
    return std::strcmp(text, "None") == 0 ? noneValue : std::atoi(text);
}

static void WriteWindowKey(const char* key, int value)
{
    // 16 bytes hold any int: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    WritePrivateProfileStringA(WindowSection, key, text, LocalIniFile);
}

// The position is kept while at least margin pixels overlap [screenStart, screenEnd). Example:
// position -1900, size 800, screen 0 to 1920, margin 100: -1100 is below 100, so the window is
// centred at (1920-800)/2 = 560.
int KeepPositionOnScreen(int position, int size, int screenStart, int screenEnd, int margin, int primaryExtent)
{
    if (position + size >= screenStart + margin && position <= screenEnd - margin)
        return position;
    // Centred on the primary screen (half the difference of the sizes).
    int centred = (primaryExtent - size) / 2;
    // A window larger than the primary extent goes to 0 rather than a negative coordinate.
    return centred > 0 ? centred : 0;
}

void PlaceWindowFromIni(HWND window, bool apply)
{
    MainWindowStateBlock& s = MainWindowState;
    int x = ReadWindowKey("WindowPosX", NoWindowKey);
    int y = ReadWindowKey("WindowPosY", NoWindowKey);
    int width = ReadWindowKey("WindowSizeX", NoWindowKey);
    int height = ReadWindowKey("WindowSizeY", NoWindowKey);
    // All keys are stored in MainWindowState even when nothing is applied. SaveWindowKeys later
    // writes normalX and normalY back from here.
    s.windowX = x;
    s.windowY = y;
    s.windowWidth = width;
    s.windowHeight = height;
    s.normalX = ReadWindowKey("WindowPosXNorm", NoWindowKey);
    s.normalY = ReadWindowKey("WindowPosYNorm", NoWindowKey);
    // A missing WindowShowCmd reads as 1, SW_SHOWNORMAL.
    s.showCommand = ReadWindowKey("WindowShowCmd", 1);
    // A size that no window can have is as good as no key at all.
    bool usable = x != NoWindowKey && y != NoWindowKey && width > 0 && height > 0 && width <= MaxPlacementExtent &&
                  height <= MaxPlacementExtent;
    if (!apply || !usable) {
        int w = 0, h = 0;
        TakeClientSize(&w, &h);
        return;
    }
    RECT area = {0, 0, 0, 0};
    // With one monitor the area is the primary screen, and both axes need 100 pixels on it.
    if (s.monitorCount <= 1) {
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        x = KeepPositionOnScreen(x, width, 0, sw, SingleMonitorMargin, sw);
        y = KeepPositionOnScreen(y, height, 0, sh, SingleMonitorMargin, sh);
        area = RECT{0, 0, sw, sh};
    } else if (x == -1 && s.normalX != NoWindowKey && s.normalY != NoWindowKey) {
        // Saved maximised: back on the monitor of its normal rectangle.
        SnapWindowToMonitor();
        x = s.windowX;
        y = s.windowY;
    } else {
        int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        int vy = GetSystemMetrics(SM_YVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // With a margin of 0, any touch of the virtual screen keeps the position. Otherwise the
        // window is centred on the primary screen.
        x = KeepPositionOnScreen(x, width, vx, vx + vw, 0, GetSystemMetrics(SM_CXSCREEN));
        y = KeepPositionOnScreen(y, height, vy, vy + vh, 0, GetSystemMetrics(SM_CYSCREEN));
        area = RECT{vx, vy, vx + vw, vy + vh};
    }
    // Only the first and last branches set an area.
    if (area.right > area.left) {
        RECT fitted = FitMainWindowOnScreen(window, RECT{x, y, x + width, y + height}, area);
        x = fitted.left;
        y = fitted.top;
        width = fitted.right - fitted.left;
        height = fitted.bottom - fitted.top;
        // The fitted size goes into the state only; the keys are not rewritten here.
        s.windowWidth = width;
        s.windowHeight = height;
    }
    s.windowX = x;
    s.windowY = y;
    SetWindowPos(window, HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    // The window is maximised after the normal rectangle is set, so a restore returns to that
    // rectangle.
    if (s.showCommand == SW_SHOWMAXIMIZED)
        ShowWindow(window, SW_MAXIMIZE);
    // Records the new client size and re-creates the display once windowReady is set.
    ApplyWindowSize(window);
}

void SaveWindowKeys(int x, int y, int width, int height, int showCommand)
{
    WriteWindowKey("WindowPosX", x);
    WriteWindowKey("WindowPosY", y);
    WriteWindowKey("WindowSizeX", width);
    WriteWindowKey("WindowSizeY", height);
    // The normal-position keys come from the state, not from the parameters.
    WriteWindowKey("WindowPosXNorm", MainWindowState.normalX);
    WriteWindowKey("WindowPosYNorm", MainWindowState.normalY);
    WriteWindowKey("WindowShowCmd", showCommand);
    // Every save of the window keys also writes the aspect and borderless keys.
    SaveWindowLayoutKeys();
}

void SaveWindowLayoutKeys()
{
    WriteWindowKey("AspectRatio", ScreenAspect.ratio);
    WritePrivateProfileStringA(WindowSection, "borderless", IsBorderless() ? "1" : "0", LocalIniFile);
}

// ---- aspect keeping ----

void FitClientToAspect(int* width, int* height, bool widthChanged, double aspectValue)
{
    // The side that changed leads and the other is truncated to the aspect. Example: aspect 1.6
    // and width 1600 give a height of 1000; height 900 gives a width of 1440.
    if (widthChanged)
        *height = static_cast<int>(*width / aspectValue);
    else
        *width = static_cast<int>(*height * aspectValue);
}

// The keys hold the outer size: the frame around the fitted client area is
// added, so that the client area keeps the aspect and does not shrink by the
// frame at every resize.
static void SaveFittedKeys(int clientWidth, int clientHeight)
{
    HWND hwnd = MainWindowState.mainWindow;
    RECT client = {0, 0, 0, 0}, outer = {0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    // The normal rectangle gives the restored position even while the window is maximised.
    GetWindowPlacement(hwnd, &wp);
    int frameWidth = (outer.right - outer.left) - (client.right - client.left);
    int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    // The last placement: the normal window comes back here from the small
    // windows.
    MainWindowState.windowX = wp.rcNormalPosition.left;
    MainWindowState.windowY = wp.rcNormalPosition.top;
    // Example: a client of 1600x900 in a 16x39 frame stores 1616x939.
    SaveWindowKeys(wp.rcNormalPosition.left, wp.rcNormalPosition.top, clientWidth + frameWidth,
                   clientHeight + frameHeight, MainWindowState.showCommand);
}

void OnExitSizeMove()
{
    MainWindowStateBlock& s = MainWindowState;
    // Clears fullScreen and paused before measuring, so the paused IdlePass sleep stops.
    s.fullScreen = false;
    s.paused = false;
    RECT client = {0, 0, 0, 0};
    GetClientRect(s.mainWindow, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    // Compared with the size that ApplyWindowSize last recorded. When both sides changed, the
    // width leads the aspect fit.
    bool widthChanged = width != s.clientWidth;
    if (!widthChanged && height == s.clientHeight) {
        // Only moved: remember where.
        SaveFittedKeys(width, height);
        return;
    }
    if (ScreenAspect.ratio != 4)
        FitClientToAspect(&width, &height, widthChanged, ScreenAspect.value);
    SaveFittedKeys(width, height);
    // Applies the keys just written, so the window takes the fitted size. Its ApplyWindowSize
    // records the new client size for the next comparison.
    PlaceWindowFromIni(s.mainWindow, true);
}

void FitWindowToAspect()
{
    MainWindowStateBlock& s = MainWindowState;
    if (ScreenAspect.ratio == 4)
        return;
    RECT client = {0, 0, 0, 0};
    GetClientRect(s.mainWindow, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    // Here the height always leads.
    FitClientToAspect(&width, &height, false, ScreenAspect.value);
    SaveFittedKeys(width, height);
    PlaceWindowFromIni(s.mainWindow, true);
}

void ResetWindowSize()
{
    ScreenAspect.ratio = 1;
    ApplyAspectLayout();
    int frameX = GetSystemMetrics(SM_CXSIZEFRAME), frameY = GetSystemMetrics(SM_CYSIZEFRAME);
    // The window is 480 client pixels high, and the width follows the aspect, plus a sizing frame
    // on each side and a caption. Example: a value of 1.5 with 4-pixel frames gives 728 pixels
    // wide.
    int width = static_cast<int>(ScreenAspect.value * 480 + 2 * frameX);
    int height = 480 + 2 * frameY + GetSystemMetrics(SM_CYCAPTION);
    // Centred on the primary screen; a window larger than the screen gets a negative coordinate.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(MainWindowState.mainWindow, HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    ApplyWindowSize(MainWindowState.mainWindow);
}

void ApplyWindowSize(HWND window, int)
{
    MainWindowStateBlock& s = MainWindowState;
    int width = 0, height = 0;
    TakeClientSize(&width, &height);
    // Before StartUpProgram sets windowReady, only the client size is recorded.
    if (s.windowReady) {
        WriteLogF("Display re-created for %d x %d", width, height);
        // The resetting flag brackets the tear-down (stage 3) and the rebuild (stage 1).
        SetDisplayResetting(1);
        RunFrameStage(window, s.instance, 3, width, height);
        RunFrameStage(window, s.instance, 1, width, height);
        SetDisplayResetting(0);
    }
    // OnExitSizeMove compares the next size against these values.
    s.clientWidth = width;
    s.clientHeight = height;
}

// ---- monitors ----

void EnumerateMonitors()
{
    MainWindowStateBlock& s = MainWindowState;
    // The count comes from the system. The sizes fill slots by device index, and the loop stops at
    // the first index with no device.
    s.monitorCount = GetSystemMetrics(SM_CMONITORS);
    for (int i = 0; i < MaxRecordedMonitors; ++i) {
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(i), &device, 0))
            break;
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        // A device without current settings leaves its slot as it was.
        if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
            s.monitorSizes[i] = SIZE{static_cast<LONG>(mode.dmPelsWidth), static_cast<LONG>(mode.dmPelsHeight)};
    }
}

void GetMonitorBounds(int* left, int* top, int* right, int* bottom, int x)
{
    const MainWindowStateBlock& s = MainWindowState;
    // The count is clamped to 1 through MaxRecordedMonitors, so slot 0 is always read.
    int count = s.monitorCount < 1 ? 1 : (s.monitorCount > MaxRecordedMonitors ? MaxRecordedMonitors : s.monitorCount);
    int start = 0;
    // Monitors are laid side by side from x = 0 in slot order, all with a top of 0. Example:
    // widths 1920 and 2560 and x = 2000 give [1920, 4480). An x outside every span, such as a
    // negative one, falls back to slot 0.
    for (int i = 0; i < count; ++i) {
        int end = start + s.monitorSizes[i].cx;
        if (start <= x && x < end) {
            *left = start;
            *top = 0;
            *right = end;
            *bottom = s.monitorSizes[i].cy;
            return;
        }
        start = end;
    }
    *left = 0;
    *top = 0;
    *right = s.monitorSizes[0].cx;
    *bottom = s.monitorSizes[0].cy;
}

void SnapWindowToMonitor()
{
    MainWindowStateBlock& s = MainWindowState;
    int normalLeft = s.normalX;
    // The saved normalX is used only for a window saved maximised (windowX -1) with a known key.
    // Otherwise the live normal rectangle's left edge is used.
    if (s.windowX != -1 || s.normalX == NoWindowKey) {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof(wp);
        GetWindowPlacement(s.mainWindow, &wp);
        normalLeft = wp.rcNormalPosition.left;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    GetMonitorBounds(&left, &top, &right, &bottom, normalLeft);
    // Only the state is set; PlaceWindowFromIni uses it for the SetWindowPos call.
    s.windowX = left;
    s.windowY = 0;
}
