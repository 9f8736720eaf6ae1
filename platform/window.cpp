// Window classes and windows on SDL2: creation and destruction, outer and
// client geometry, show states, styles, topmost, placement and the borderless
// hit test. Outer rectangles add a fixed frame (GetSystemMetrics) around the
// SDL window's client area, the same way in both directions, so that stored
// placements come back where they were.
#include "platform/window_internal.h"

#include "platform/codepage.h"
#include "platform/modal_box.h"
#include "platform/termination.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#ifdef TVL_HAVE_X11
#include <X11/Xlib.h>
#endif
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// The window table is indexed through the low byte of each handle (slot plus one), so this count
// must stay below 256.
static const int MaxWindows = 16;
static const int MaxClasses = 16;
static const int MaxRetired = 32;

// A registered class keeps only what windows copy at creation: the procedure and the icon. A
// class's slot index also fixes its atom.
struct ClassRecord {
    bool used = false;
    char name[64] = {};
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
};

static ClassRecord Classes[MaxClasses];
// A slot is live while its used flag is set, and its generation tells a current handle from one
// left over by an earlier window in that slot.
static WindowRecord Windows[MaxWindows];
// This value is taken and masked to 24 bits for each new window, so a reused slot gets a new
// generation and old handles to it stop matching.
static uint32_t NextGeneration = 1;
// SDL windows of destroyed windows: kept (hidden) until CloseWindowLayer,
// because a renderer may still hold objects made for them.
static SDL_Window* Retired[MaxRetired];
// This is set only when this layer initialised SDL video itself, so CloseWindowLayer shuts down
// only what it started.
static bool VideoStartedHere = false;

// ---- records and handles ----

HWND HandleOf(const WindowRecord* record)
{
    // The handle packs the generation above the slot number plus one. For example, slot 2 with
    // generation 5 gives 0x503. The plus one keeps a null HWND from naming slot 0.
    uintptr_t index = static_cast<uintptr_t>(record - Windows);
    return reinterpret_cast<HWND>((static_cast<uintptr_t>(record->generation) << 8) | (index + 1));
}

// This reverses HandleOf. For 0x503 the low byte 3 gives slot 2, and 0x503 >> 8 = 5 must equal
// that slot's generation. A low byte of 0, a slot past the table, a free slot or a stale
// generation all give null.
WindowRecord* FindWindowRecord(HWND hwnd)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    uintptr_t index = (value & 0xFF) - 1;
    if ((value & 0xFF) == 0 || index >= static_cast<uintptr_t>(MaxWindows))
        return nullptr;
    WindowRecord* record = &Windows[index];
    if (!record->used || record->generation != (value >> 8))
        return nullptr;
    return record;
}

// SDL events name windows by SDL's id. This linear search over the small table finds the record,
// and it ignores free slots, whose ids are left from their last window.
WindowRecord* FindWindowRecordBySdlId(uint32_t sdlId)
{
    for (WindowRecord& record : Windows) {
        if (record.used && record.sdlId == sdlId)
            return &record;
    }
    return nullptr;
}

// Slots are tried in table order, so "first" means the lowest used slot, not the window that was
// created first.
WindowRecord* FirstWindowRecord()
{
    for (WindowRecord& record : Windows) {
        if (record.used)
            return &record;
    }
    return nullptr;
}

// The count is the table size, not the number of live windows. Callers walking WindowRecordAt must
// check each record's used flag.
int WindowRecordCount() { return MaxWindows; }

WindowRecord* WindowRecordAt(int index) { return index >= 0 && index < MaxWindows ? &Windows[index] : nullptr; }

// ---- SDL video ----

bool EnsureSdlVideo()
{
    // If video is already running, this returns without setting the hints or marking
    // VideoStartedHere, so the layer never shuts down a subsystem it did not start.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // The program decides what a close means (WM_CLOSE), not SDL.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A click that activates the window is also a click, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // No grab of the pointer beyond the display's own while a button is
    // held: a box opened by a click must have the pointer.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The hints above only take effect when they are set before the video subsystem starts.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    VideoStartedHere = true;
    // After SDL's own handlers, which queue the quit event ours hands on.
    WatchTerminationSignals();
    return true;
}

bool IsHeadlessVideo()
{
    // With video not yet initialised the answer is headless too, so geometry code falls back to
    // its own bookkeeping until a window exists.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

// This yields null when the video is headless, so callers that reach into the native window only
// do so when a real display backs it.
SDL_Window* GetSdlWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || IsHeadlessVideo())
        return nullptr;
    return record->sdl;
}

// Retirement hides the window and removes the hit-test callback, whose data is an HWND that is
// about to go stale.
static void Retire(SDL_Window* window)
{
    if (!window)
        return;
    SDL_HideWindow(window);
    SDL_SetWindowHitTest(window, nullptr, nullptr);
    // The window goes into the first empty slot. When all 32 are taken, it is destroyed at once
    // instead of being kept.
    for (SDL_Window*& slot : Retired) {
        if (!slot) {
            slot = window;
            return;
        }
    }
    SDL_DestroyWindow(window);
}

// Every slot is reset here, used or not, so after this call no old handle resolves and the
// generation check starts from clean records.
void CloseWindowLayer()
{
    for (WindowRecord& record : Windows) {
        if (record.used && record.sdl)
            SDL_DestroyWindow(record.sdl);
        record = WindowRecord();
    }
    for (SDL_Window*& window : Retired) {
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
    }
    FreeCursors();
    ResetMessageQueue();
    // Video is shut down last, after every SDL window has been destroyed and the cursors freed.
    if (VideoStartedHere) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoStartedHere = false;
    }
}

// ---- geometry ----

RECT FrameInsets(DWORD style)
{
    // All four insets are zero for a window with no caption, thick frame or border, so its outer
    // and client rectangles coincide.
    RECT insets = {0, 0, 0, 0};
    // WS_CAPTION is two style bits (border and dialog frame), so both must be set for a title bar.
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    if (!caption && !(style & WS_THICKFRAME) && !(style & WS_BORDER))
        return insets;
    LONG frameX = GetSystemMetrics(SM_CXFRAME);
    LONG frameY = GetSystemMetrics(SM_CYFRAME);
    insets.left = frameX;
    insets.right = frameX;
    insets.bottom = frameY;
    // Only the top inset carries the caption. For example, with a frame of 4 and a caption of 23,
    // a captioned window gets insets {4, 27, 4, 4}.
    insets.top = frameY + (caption ? GetSystemMetrics(SM_CYCAPTION) : 0);
    return insets;
}

// The client area's place as the X server has it where there is one: SDL's
// own lags when the window manager moves the frame without telling the
// client.
static bool ServerClientOrigin(const WindowRecord* record, int* x, int* y)
{
#ifdef TVL_HAVE_X11
    // No X query is made without a real display. The caller then falls back to SDL's own position.
    if (IsHeadlessVideo())
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(record->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    ::Window child = 0;
    // The translation of the client's (0,0) to root coordinates gives its current place on screen,
    // wherever the window manager has framed it.
    return XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
#else
    (void)record, (void)x, (void)y;
    return false;
#endif
}

// The origin comes from the X server when it can be asked, and from SDL otherwise. The size always
// comes from SDL.
RECT ClientScreenRect(const WindowRecord* record)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!ServerClientOrigin(record, &x, &y))
        SDL_GetWindowPosition(record->sdl, &x, &y);
    SDL_GetWindowSize(record->sdl, &w, &h);
    return RECT{x, y, x + w, y + h};
}

// The outer rectangle grows the client one by the insets. For example, a client at (100,200) of
// 640x480 with insets {4,27,4,4} gives {96,173,744,684}.
RECT OuterRect(const WindowRecord* record)
{
    RECT client = ClientScreenRect(record);
    RECT insets = FrameInsets(record->style);
    return RECT{client.left - insets.left, client.top - insets.top, client.right + insets.right,
                client.bottom + insets.bottom};
}

// This reads the layer's own state, which SDL events keep current on a real display and Maximize
// sets itself when headless.
bool IsMaximizedNow(const WindowRecord* record) { return record->state == ShowState::Maximized; }

// A resize that SDL reports within this many milliseconds of the layer's own move or resize counts
// as caused by the program.
static const uint32_t CausedResizeAnswerMs = 250;
// How long a placement is held against the window manager, and how often it
// is put back in that time.
static const uint32_t PlacementHoldMs = 1500;
static const int MaxPlacementTries = 4;

// SDL's tick counter is used so that CausedResizeJustNow can measure the answer window. Its
// unsigned subtraction stays correct across the counter wrapping.
void MarkCausedResize(WindowRecord* record)
{
    record->causedResize = true;
    record->causedResizeTick = SDL_GetTicks();
}

// Not while the user drags the window (the left button down), and not once
// the window has another size than the program gave it: a manager that
// frames the window late moves it but keeps its size, so that is a resize
// by the user (or another program), which the window then follows.
static bool PlacementHeld(const WindowRecord* record)
{
    // A placeTick of 0 means the hold's clock has not started yet, so the hold cannot expire
    // before the event pump's first pass.
    if (!record->placing || (record->placeTick != 0 && SDL_GetTicks() - record->placeTick >= PlacementHoldMs) ||
        (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    const RECT& want = record->wantedClient;
    // The hold lasts only while the SDL size is still exactly the client size the program asked
    // for.
    return w == want.right - want.left && h == want.bottom - want.top;
}

// Starting a hold resets the clock to "not started" and the count of tries, so each new placement
// gets its full time and tries.
static void HoldAt(WindowRecord* record, const RECT& client)
{
    record->wantedClient = client;
    record->placing = true;
    record->placeTick = 0;
    record->placeTries = 0;
}

// This is true in the short answer window after a move made by the layer, or for as long as a
// placement is still being held.
bool CausedResizeJustNow(const WindowRecord* record)
{
    return (record->causedResize && SDL_GetTicks() - record->causedResizeTick < CausedResizeAnswerMs) ||
           PlacementHeld(record);
}

// Any state other than maximised or minimised, including normal, reports as restored.
int SizeKindOf(const WindowRecord* record)
{
    switch (record->state) {
    case ShowState::Maximized: return SIZE_MAXIMIZED;
    case ShowState::Minimized: return SIZE_MINIMIZED;
    default: return SIZE_RESTORED;
    }
}

// Only a normal window's live rectangle is stored. A maximised or minimised one keeps the
// rectangle it had before leaving the normal state.
void RememberNormalRect(WindowRecord* record)
{
    if (record->state == ShowState::Normal)
        record->normalRect = OuterRect(record);
}

// WM_SIZE is sent or posted only when the size or kind changed since the last report. Every report
// also asks for a repaint.
void ReportSize(WindowRecord* record, int kind, bool send)
{
    int w = 0, h = 0;
    // A minimised window reports 0x0, so restoring it always differs from the last report and
    // sends a fresh WM_SIZE.
    if (kind != SIZE_MINIMIZED)
        SDL_GetWindowSize(record->sdl, &w, &h);
    if (w == record->reportedWidth && h == record->reportedHeight && kind == record->reportedKind)
        return;
    record->reportedWidth = w;
    record->reportedHeight = h;
    record->reportedKind = kind;
    record->paintPending = true;
    HWND hwnd = HandleOf(record);
    if (send)
        SendMessageA(hwnd, WM_SIZE, static_cast<WPARAM>(kind), MAKELPARAM(w, h));
    else
        PostMessageA(hwnd, WM_SIZE, static_cast<WPARAM>(kind), MAKELPARAM(w, h));
}

// Moves and sizes the SDL window so that its outer rectangle is the one given.
static void PlaceOuterRect(WindowRecord* record, const RECT& outer, bool move, bool size)
{
    // The current client rectangle supplies whichever of position or size is not being changed.
    RECT insets = FrameInsets(record->style);
    RECT client = ClientScreenRect(record);
    int w = client.right - client.left, h = client.bottom - client.top;
    // The client size is the outer size less the insets, and is at least 1. For example,
    // {96,173,744,684} with insets {4,27,4,4} gives 640x480 at (100,200).
    if (size) {
        w = std::max<LONG>(1, outer.right - outer.left - insets.left - insets.right);
        h = std::max<LONG>(1, outer.bottom - outer.top - insets.top - insets.bottom);
        SDL_SetWindowSize(record->sdl, w, h);
    }
    if (move) {
        client.left = outer.left + insets.left;
        client.top = outer.top + insets.top;
        SDL_SetWindowPosition(record->sdl, client.left, client.top);
    }
    // The move is marked even when headless, so the SDL events it causes read as the program's own
    // and not the user's.
    MarkCausedResize(record);
    if (!IsHeadlessVideo())
        HoldAt(record, RECT{client.left, client.top, client.left + w, client.top + h});
}

// This runs on each pass of the event pump, and puts the window back where the program placed it
// while the hold lasts.
void HoldPlacement(WindowRecord* record)
{
    if (!record->placing)
        return;
    // The time runs from the first pass of the event pump after the
    // placement: the start-up may keep the pump waiting for seconds.
    if (record->placeTick == 0)
        record->placeTick = std::max<uint32_t>(1, SDL_GetTicks());
    // The hold ends for good once it is no longer held, or once the window has left the normal
    // state, since a maximised or minimised window is placed by its state.
    if (!PlacementHeld(record) || record->state != ShowState::Normal) {
        record->placing = false;
        return;
    }
    RECT now = ClientScreenRect(record);
    const RECT& want = record->wantedClient;
    // Nothing is done when the window already stands where wanted. At most MaxPlacementTries
    // corrections are made, so a window manager that insists wins in the end.
    if ((now.left == want.left && now.top == want.top) || record->placeTries >= MaxPlacementTries)
        return;
    record->placeTries++;
    SDL_SetWindowPosition(record->sdl, want.left, want.top);
    MarkCausedResize(record);
}

// The work area is used for the nearest monitor. If there is no monitor information, the whole
// primary screen is used.
static RECT MonitorWorkRect(HWND hwnd)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcWork;
}

// ---- show states ----

static void ShowSdl(WindowRecord* record)
{
    // Showing an already visible window does nothing, so repeated show commands do not keep asking
    // for a paint.
    if (record->visible)
        return;
    SDL_ShowWindow(record->sdl);
    record->visible = true;
    record->paintPending = true;
}

// Without a window manager (headless) the layer itself moves the window into
// the monitor's work area; with one, SDL's events report the outcome.
static void Maximize(WindowRecord* record)
{
    // The normal rectangle is saved first so that Restore and GetWindowPlacement can bring it
    // back.
    if (record->state == ShowState::Maximized)
        return;
    RememberNormalRect(record);
    if (!IsHeadlessVideo()) {
        SDL_MaximizeWindow(record->sdl);
        return;
    }
    // When headless, no event will report the change, so the state is set here and followed by the
    // messages a real maximise would cause.
    record->state = ShowState::Maximized;
    // As on Windows the side frames hang over the monitor's edges: the client
    // area is the work area less the caption.
    RECT work = MonitorWorkRect(HandleOf(record));
    RECT insets = FrameInsets(record->style);
    // For example, with work area {0,0,1920,1040} and insets {4,27,4,4}, the client goes to y=23
    // with a height of 1017. The outer rectangle is then {-4,-4,1924,1044}.
    SDL_SetWindowPosition(record->sdl, work.left, work.top + insets.top - insets.bottom);
    SDL_SetWindowSize(record->sdl, std::max<LONG>(1, work.right - work.left),
                      std::max<LONG>(1, work.bottom - work.top - insets.top + insets.bottom));
    MarkCausedResize(record);
    // WM_NCCALCSIZE is sent before WM_SIZE so that the procedure learns of the new frame before it
    // lays out for the new size.
    SendMessageA(HandleOf(record), WM_NCCALCSIZE, TRUE, 0);
    ReportSize(record, SIZE_MAXIMIZED, true);
}

// On a real display only the request is made. The minimised state and its WM_SIZE come later from
// SDL's events.
static void Minimize(WindowRecord* record)
{
    if (record->state == ShowState::Minimized)
        return;
    RememberNormalRect(record);
    if (!IsHeadlessVideo()) {
        SDL_MinimizeWindow(record->sdl);
        return;
    }
    record->state = ShowState::Minimized;
    ReportSize(record, SIZE_MINIMIZED, true);
}

// The state becomes normal before SDL is asked, so the events SDL's restore causes already find a
// normal window.
static void Restore(WindowRecord* record)
{
    if (record->state == ShowState::Normal)
        return;
    bool fromMaximized = record->state == ShowState::Maximized;
    record->state = ShowState::Normal;
    if (!IsHeadlessVideo()) {
        SDL_RestoreWindow(record->sdl);
        return;
    }
    // Only a headless window leaving maximised needs its stored normal rectangle put back. A
    // minimised one keeps its SDL geometry.
    if (fromMaximized) {
        PlaceOuterRect(record, record->normalRect, true, true);
        SendMessageA(HandleOf(record), WM_NCCALCSIZE, TRUE, 0);
    }
    ReportSize(record, SIZE_RESTORED, true);
}

// ---- classes ----

static ClassRecord* FindClass(LPCSTR name)
{
    // Integer atoms are not looked up. Names match without regard to case.
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (ClassRecord& c : Classes) {
        if (c.used && strcasecmp(c.name, name) == 0)
            return &c;
    }
    return nullptr;
}

// Registration fails (returns 0) on a missing name or procedure, a name of 64 or more characters,
// a name already registered, or a full table.
static ATOM AddClass(LPCSTR name, WNDPROC proc, HICON icon)
{
    if (!name || IS_INTRESOURCE(name) || !proc || std::strlen(name) >= sizeof(ClassRecord::name) || FindClass(name))
        return 0;
    for (int i = 0; i < MaxClasses; ++i) {
        if (!Classes[i].used) {
            Classes[i].used = true;
            std::strcpy(Classes[i].name, name);
            Classes[i].proc = proc;
            Classes[i].icon = icon;
            // The atom is 0xC000 plus the slot, so slot 3 gives 0xC003. A later class in a freed
            // slot gets the same atom.
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    return 0;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass)
        return 0;
    return AddClass(windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->hIcon);
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    // The extended form is refused unless cbSize matches this build's structure.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    return AddClass(windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->hIcon);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    ClassRecord* c = FindClass(className);
    if (!c)
        return FALSE;
    *c = ClassRecord();
    return TRUE;
}

// ---- windows ----

static WindowRecord* AllocateRecord()
{
    // A reused slot is cleared completely before use, so nothing from its last window survives.
    for (WindowRecord& record : Windows) {
        if (!record.used) {
            record = WindowRecord();
            record.used = true;
            // The generation is cut to 24 bits. A zero result is skipped, so a reused slot's
            // handles never come out with generation 0.
            record.generation = NextGeneration++ & 0xFFFFFF;
            if (record.generation == 0)
                record.generation = NextGeneration++;
            return &record;
        }
    }
    return nullptr;
}

// The parent, menu, instance and creation-parameter arguments are accepted and ignored.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    ClassRecord* windowClass = FindClass(className);
    if (!windowClass || !EnsureSdlVideo())
        return nullptr;
    NoteGuiThread();
    WindowRecord* record = AllocateRecord();
    if (!record)
        return nullptr;
    RECT insets = FrameInsets(style);
    // Width and height are outer sizes. A default or non-positive width or height gives a 640x480
    // client area plus the frame.
    if (width == CW_USEDEFAULT || width <= 0)
        width = 640 + insets.left + insets.right;
    if (height == CW_USEDEFAULT || height <= 0)
        height = 480 + insets.top + insets.bottom;
    int clientW = std::max<LONG>(1, width - insets.left - insets.right);
    int clientH = std::max<LONG>(1, height - insets.top - insets.bottom);
    // A given position is the outer corner, so the client starts the insets further in.
    // CW_USEDEFAULT lets SDL centre the window.
    int clientX = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x + static_cast<int>(insets.left);
    int clientY = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y + static_cast<int>(insets.top);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // A borderless popup is made resizable so that its hit test can offer resize edges.
    if (style & (WS_THICKFRAME | WS_POPUP))
        flags |= SDL_WINDOW_RESIZABLE;
    // Without a full caption, SDL draws no decorations, and the frame is left to the hit test.
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    char utf8[1024];
    Cp1252ToUtf8(title ? title : "", utf8, sizeof(utf8));
    record->sdl = SDL_CreateWindow(utf8, clientX, clientY, clientW, clientH, flags);
    if (!record->sdl) {
        *record = WindowRecord();
        return nullptr;
    }
    record->sdlId = SDL_GetWindowID(record->sdl);
    record->keptAbove = (flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
    record->proc = windowClass->proc;
    record->icon = windowClass->icon;
    // The visible, maximised and minimised bits are not stored. They are worked out from the
    // record's state whenever the style is read.
    record->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    record->exStyle = exStyle;
    std::snprintf(record->title, sizeof(record->title), "%s", title ? title : "");
    // This first normal rectangle uses the window as created, before any message could move it.
    record->normalRect = OuterRect(record);
    ApplyClassIcon(record);
    // The hit test is installed only after the record is complete, since its callback looks the
    // window up by handle.
    ApplyHitTest(record);

    HWND hwnd = HandleOf(record);
    // The creation messages follow the Windows order: non-client creation, frame calculation, then
    // WM_CREATE.
    SendMessageA(hwnd, WM_NCCREATE, 0, 0);
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, 0);
    // A procedure that answers WM_CREATE with -1 refuses the window, which is then destroyed and
    // null is returned.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A procedure may destroy the window during creation. The handle is checked again before the
    // record is used.
    if (!FindWindowRecord(hwnd))
        return nullptr;
    ReportSize(record, SIZE_RESTORED, true);
    if (style & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_MAXIMIZE);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    // Showing can run the procedure again, so the handle is returned only if the window still
    // exists.
    return FindWindowRecord(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    // An unknown or stale handle fails before any message is sent.
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    // The procedure may have destroyed the window itself meanwhile.
    if (FindWindowRecord(hwnd) == record) {
        Retire(record->sdl);
        *record = WindowRecord();
    }
    // Messages still queued for the dead handle are dropped so that none reach a later window in
    // this slot.
    DropMessagesFor(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }

// A stale handle is still answered for the messages that do not touch a record.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        if (record)
            record->paintPending = false;
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before the command is compared.
        switch (wParam & 0xFFF0u) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks to close, as the system's own handling does.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}

// ---- geometry calls ----

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    // The client rectangle always starts at (0,0) and takes its size from SDL, whatever the
    // window's state.
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !rect)
        return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !rect)
        return FALSE;
    *rect = OuterRect(record);
    return TRUE;
}

// The conversion uses the server's client origin where there is one, the same origin the hit test
// uses.
BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !point)
        return FALSE;
    RECT client = ClientScreenRect(record);
    point->x += client.left;
    point->y += client.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !point)
        return FALSE;
    RECT client = ClientScreenRect(record);
    point->x -= client.left;
    point->y -= client.top;
    return TRUE;
}

// This changes the SDL always-on-top band and records it, whether or not the topmost extended
// style says so.
void KeepAbove(WindowRecord* record, bool above)
{
    // A window manager may move the window by its frame when its band
    // changes: where it stands is held.
    bool hold = !IsHeadlessVideo() && record->visible && record->state == ShowState::Normal && !record->inSizeMove;
    // The position is read before the band changes, since the change itself may move the window.
    RECT where = hold ? ClientScreenRect(record) : RECT{};
    SDL_SetWindowAlwaysOnTop(record->sdl, above ? SDL_TRUE : SDL_FALSE);
    record->keptAbove = above;
    // A placement already being held keeps its own target instead of this one.
    if (hold && !record->placing)
        HoldAt(record, where);
}

static void SetTopmost(WindowRecord* record, bool topmost)
{
    // The extended style records the request even when the band change has to wait.
    record->exStyle = topmost ? (record->exStyle | WS_EX_TOPMOST) : (record->exStyle & ~WS_EX_TOPMOST);
    // While a box is open the box stays in front; the window takes the band
    // when the box closes.
    if (!topmost || !IsModalBoxOpen())
        KeepAbove(record, topmost);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    // Any insertAfter other than the two topmost markers only raises the window. The handle it
    // names is not used.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            SetTopmost(record, true);
        else if (insertAfter == HWND_NOTOPMOST)
            SetTopmost(record, false);
        else
            SDL_RaiseWindow(record->sdl);
    }
    bool move = !(flags & SWP_NOMOVE);
    bool size = !(flags & SWP_NOSIZE);
    // The client rectangle before the change decides whether a resize happened, and so whether
    // frame and size messages follow.
    RECT before = ClientScreenRect(record);
    if (move || size) {
        // A window moved or sized by the program leaves its maximised or
        // minimised state, so the new rectangle is what the user sees.
        if (record->state != ShowState::Normal) {
            record->state = ShowState::Normal;
            if (!IsHeadlessVideo())
                SDL_RestoreWindow(record->sdl);
        }
        // Any part the flags leave unchanged comes from the current outer rectangle.
        RECT outer = OuterRect(record);
        // For example, with SWP_NOSIZE set, a move to (50,60) of outer {96,173,744,684} gives the
        // target {50,60,698,571}.
        RECT target = {move ? x : outer.left, move ? y : outer.top, (move ? x : outer.left) + (size ? width : outer.right - outer.left),
                       (move ? y : outer.top) + (size ? height : outer.bottom - outer.top)};
        PlaceOuterRect(record, target, move, size);
        RememberNormalRect(record);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowSdl(record);
    if ((flags & SWP_HIDEWINDOW) && record->visible) {
        SDL_HideWindow(record->sdl);
        record->visible = false;
    }
    RECT after = ClientScreenRect(record);
    // Only a change of client size counts as a resize. A pure move leaves this false.
    bool resized = (after.right - after.left) != (before.right - before.left) ||
                   (after.bottom - after.top) != (before.bottom - before.top);
    if ((flags & SWP_FRAMECHANGED) || resized)
        SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, 0);
    // WM_NCCALCSIZE may have destroyed the window. The call still succeeds, but nothing more is
    // done with the record.
    if (!FindWindowRecord(hwnd))
        return TRUE;
    ReportSize(record, SizeKindOf(record), true);
    if (!(flags & SWP_NOREDRAW) && (resized || (flags & SWP_FRAMECHANGED)))
        record->paintPending = true;
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // The z-order is always left alone, and repaint=FALSE becomes SWP_NOREDRAW.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int command)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    // The return value is the visibility before the command, as ShowWindow reports on Windows.
    BOOL wasVisible = record->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        if (record->visible) {
            SDL_HideWindow(record->sdl);
            record->visible = false;
        }
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        ShowSdl(record);
        Minimize(record);
        break;
    case SW_MAXIMIZE:
        ShowSdl(record);
        Maximize(record);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        ShowSdl(record);
        Restore(record);
        break;
    default:
        ShowSdl(record);
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    // The flag is cleared before WM_PAINT is sent, so a procedure that invalidates again while
    // painting leaves it set for the next pass.
    if (record->paintPending) {
        record->paintPending = false;
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    // A null window marks every live window for painting and clears the flag in free slots.
    if (!hwnd) {
        for (WindowRecord& record : Windows)
            record.paintPending = record.used;
        return TRUE;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    record->paintPending = true;
    return TRUE;
}

BOOL IsZoomed(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    return record && record->state == ShowState::Maximized ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    return record && record->state == ShowState::Minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    return record && record->visible ? TRUE : FALSE;
}

// ---- styles and the hit test ----

int HitTestToSdl(LRESULT hit)
{
    // Anything not listed, HTCLIENT among them, is ordinary client area to SDL.
    switch (hit) {
    case HTCAPTION: return SDL_HITTEST_DRAGGABLE;
    case HTLEFT: return SDL_HITTEST_RESIZE_LEFT;
    case HTRIGHT: return SDL_HITTEST_RESIZE_RIGHT;
    case HTTOP: return SDL_HITTEST_RESIZE_TOP;
    case HTTOPLEFT: return SDL_HITTEST_RESIZE_TOPLEFT;
    case HTTOPRIGHT: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HTBOTTOM: return SDL_HITTEST_RESIZE_BOTTOM;
    case HTBOTTOMLEFT: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    default: return SDL_HITTEST_NORMAL;
    }
}

// SDL asks with a client point; the window procedure answers WM_NCHITTEST for
// the same point in screen coordinates.
static SDL_HitTestResult SDLCALL HitTestCallback(SDL_Window*, const SDL_Point* area, void* data)
{
    // The callback data is the HWND, not the record. A window destroyed since the callback was
    // installed fails the generation check and gets the normal answer.
    HWND hwnd = reinterpret_cast<HWND>(data);
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !area)
        return SDL_HITTEST_NORMAL;
    RECT client = ClientScreenRect(record);
    // The screen point is packed into lParam the way WM_NCHITTEST expects it.
    LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(client.left + area->x, client.top + area->y));
    return static_cast<SDL_HitTestResult>(HitTestToSdl(hit));
}

void ApplyHitTest(WindowRecord* record)
{
    // A captioned window is framed by the system and needs no callback. Any other window hands its
    // hit test to the procedure.
    bool framed = (record->style & WS_CAPTION) == WS_CAPTION;
    if (framed)
        SDL_SetWindowHitTest(record->sdl, nullptr, nullptr);
    else
        SDL_SetWindowHitTest(record->sdl, HitTestCallback, reinterpret_cast<void*>(HandleOf(record)));
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return 0;
    // Indexes other than the two style indexes read as 0.
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(record->exStyle);
    if (index != GWL_STYLE)
        return 0;
    // The stored style lacks the state bits, so they are added back here from the visibility and
    // the show state.
    DWORD style = record->style | (record->visible ? WS_VISIBLE : 0u);
    if (record->state == ShowState::Maximized)
        style |= WS_MAXIMIZE;
    if (record->state == ShowState::Minimized)
        style |= WS_MINIMIZE;
    return static_cast<LONG>(style);
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return 0;
    // The previous value is read through GetWindowLongA, so a returned style includes the derived
    // state bits.
    LONG old = GetWindowLongA(hwnd, index);
    if (index == GWL_EXSTYLE) {
        record->exStyle = static_cast<DWORD>(value);
        return old;
    }
    if (index != GWL_STYLE)
        return 0;
    DWORD style = static_cast<DWORD>(value);
    // The state bits in the new value are dropped, so setting WS_MAXIMIZE this way does not
    // maximise the window.
    record->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    bool framed = (style & WS_CAPTION) == WS_CAPTION;
    // A captioned style turns SDL's decorations back on. Any other style removes them.
    SDL_SetWindowBordered(record->sdl, framed ? SDL_TRUE : SDL_FALSE);
    // A borderless window sizes through the hit test, which needs a resizable window.
    SDL_SetWindowResizable(record->sdl, (style & (WS_THICKFRAME | WS_POPUP)) ? SDL_TRUE : SDL_FALSE);
    ApplyHitTest(record);
    return old;
}

// ---- placement ----

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !placement)
        return FALSE;
    // The structure's length is filled in here, since SetWindowPlacement later demands exactly
    // this length.
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = record->state == ShowState::Maximized   ? SW_SHOWMAXIMIZED
                         : record->state == ShowState::Minimized ? SW_SHOWMINIMIZED
                                                                  : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // A normal window reports its live outer rectangle. Otherwise the rectangle saved before it
    // was maximised or minimised is reported.
    placement->rcNormalPosition = record->state == ShowState::Normal ? OuterRect(record) : record->normalRect;
    return TRUE;
}

// A rectangle that no monitor shows any part of is moved onto the primary one.
static RECT KeepOnScreen(RECT r)
{
    // Monitors are tried as handles 1, 2 and so on, until GetMonitorInfoA fails.
    for (int i = 0;; ++i) {
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoA(reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(i + 1)), &info))
            break;
        const RECT& m = info.rcWork;
        // The overlap test is strict, so a rectangle that only touches a work area's edge counts
        // as off screen.
        if (r.left < m.right && r.right > m.left && r.top < m.bottom && r.bottom > m.top)
            return r;
    }
    // The rectangle keeps its size and goes to (0,0). For example, {5000,100,5640,580} with no
    // monitor there becomes {0,0,640,480}.
    LONG w = r.right - r.left, h = r.bottom - r.top;
    return RECT{0, 0, w, h};
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    // An empty or inverted rectangle is refused, as is a length that does not match.
    if (!record || !placement || placement->length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    RECT r = placement->rcNormalPosition;
    if (r.right <= r.left || r.bottom <= r.top)
        return FALSE;
    r = KeepOnScreen(r);
    UINT show = placement->showCmd;
    // An already maximised window stays as it is, and only the rectangle it will restore to
    // changes.
    if (show == SW_SHOWMAXIMIZED && record->state == ShowState::Maximized) {
        record->normalRect = r;
        return TRUE;
    }
    // The window is placed normal first. SetWindowPos takes it out of any other state before the
    // show command is applied.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!FindWindowRecord(hwnd))
        return FALSE;
    // The requested rectangle is stored after SetWindowPos has saved the live one, so the restore
    // target is exactly what was asked for.
    record->normalRect = r;
    if (show == SW_HIDE)
        ShowWindow(hwnd, SW_HIDE);
    else if (show == SW_SHOWMAXIMIZED)
        ShowWindow(hwnd, SW_MAXIMIZE);
    else if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == 7 /* minimised, not active */)
        ShowWindow(hwnd, SW_MINIMIZE);
    else
        ShowWindow(hwnd, SW_SHOW);
    return TRUE;
}

// ---- titles, focus, menus ----

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    std::snprintf(record->title, sizeof(record->title), "%s", text ? text : "");
    char utf8[1024];
    Cp1252ToUtf8(record->title, utf8, sizeof(utf8));
    SDL_SetWindowTitle(record->sdl, utf8);
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR out, int size)
{
    // The output is emptied before the handle is checked, so a stale handle yields an empty string
    // and 0.
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    if (!record)
        return 0;
    // The title is cut to fit the buffer. The return value is the length actually copied.
    std::snprintf(out, static_cast<size_t>(size), "%s", record->title);
    return static_cast<int>(std::strlen(out));
}

BOOL SetForegroundWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    SDL_RaiseWindow(record->sdl);
    return TRUE;
}

HWND GetForegroundWindow()
{
    // The first used slot marked active is returned. The layer itself never sets this flag here,
    // so the event handling must keep it current.
    for (WindowRecord& record : Windows) {
        if (record.used && record.active)
            return HandleOf(&record);
    }
    return nullptr;
}

HWND FindWindowA(LPCSTR, LPCSTR) { return nullptr; }

HMENU GetSystemMenu(HWND hwnd, BOOL)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    // The value comes from the slot alone, without the generation.
    return record ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x5000 + (record - Windows))) : nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT, UINT_PTR, LPCSTR) { return menu ? TRUE : FALSE; }

HANDLE GetStockObject(int object)
{
    // Indexes 0 through 19 each give a distinct non-null value. Any other index gives null.
    if (object < 0 || object > 19)
        return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x6000 + object));
}
