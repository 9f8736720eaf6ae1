// The message queue and the event pump: SDL events become window messages
// (keys with virtual-key codes, mouse and wheel in client coordinates, size,
// activation, close), and a user's resize becomes WM_ENTERSIZEMOVE ... and,
// once its size events have stopped for 300 ms, WM_EXITSIZEMOVE.
#include "platform/window_internal.h"

#include "platform/codepage.h"
#include "platform/event_script.h"
#include "platform/keymap.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

// EndQuietSizeMoves ends a size-move once this many milliseconds have passed since its last size
// or move event. With the last event at tick 1000, a pump at tick 1299 keeps it open and one at
// tick 1300 sends WM_EXITSIZEMOVE. The unsigned subtraction there stays right across the wrap of
// SDL's 32-bit tick count.
static const uint32_t SizeMoveQuietMs = 300;

// Posted from any thread, taken by the GUI thread.
static std::mutex QueueLock;
// Messages are kept in the order they were posted. TakeQueued returns the first one that matches,
// so a filtered peek can take a message ahead of older ones it does not match.
static std::deque<MSG> Queue;
// PostQuitMessage may be called from any thread; PeekMessageA reads it.
static std::atomic<bool> QuitPosted{false};
// PostQuitMessage writes this before it sets QuitPosted, so a PeekMessageA that sees the flag
// reads this code or a later one.
static std::atomic<int> QuitCode{0};
// Key and button states. AsyncKeys follow the events as the pump reads them;
// KeyStates follow the messages as the program takes them out of the queue,
// so that GetKeyState during a key message tells the state at that message.
// Both are written on the GUI thread; GetAsyncKeyState may read from any.
static std::atomic<uint8_t> AsyncKeys[256];
// Each entry is 0x80 for down and 0 for up, indexed by virtual-key code.
static std::atomic<uint8_t> KeyStates[256];
// lParam bit of our key messages that marks the right-hand modifier key.
static const uint32_t RightSideBit = 1u << 24;
// The thread that pumps; SendMessageA from another thread posts instead.
static std::atomic<std::thread::id> GuiThread{};

// PeekMessageA calls this on every peek, so the thread that peeked last counts as the GUI thread.
void NoteGuiThread() { GuiThread = std::this_thread::get_id(); }

bool IsGuiThread()
{
    std::thread::id gui = GuiThread.load();
    // Until some thread has peeked, every thread counts as the GUI thread.
    return gui == std::thread::id() || gui == std::this_thread::get_id();
}

static bool OnGuiThread() { return IsGuiThread(); }

static void PushMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The time stamp is SDL's tick count only once SDL's timer or video is up; before that it is
    // 0.
    MSG msg = {hwnd, message, wParam, lParam, SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_VIDEO) ? SDL_GetTicks() : 0, {0, 0}};
    std::lock_guard<std::mutex> lock(QueueLock);
    Queue.push_back(msg);
}

void DropMessagesFor(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(QueueLock);
    // erase returns the next element, so the loop advances only when it keeps a message, and the
    // remaining messages keep their order.
    for (auto it = Queue.begin(); it != Queue.end();)
        it = it->hwnd == hwnd ? Queue.erase(it) : it + 1;
}

void ResetMessageQueue()
{
    std::lock_guard<std::mutex> lock(QueueLock);
    Queue.clear();
    QuitPosted = false;
    QuitCode = 0;
    for (auto& key : KeyStates)
        key = 0;
    for (auto& key : AsyncKeys)
        key = 0;
}

// A null hwnd is never refused here.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Other threads cannot look at the window table; their messages are
    // checked when they are dispatched.
    if (hwnd && OnGuiThread() && !FindWindowRecord(hwnd))
        return FALSE;
    PushMessage(hwnd, message, wParam, lParam);
    return TRUE;
}

// Off the GUI thread the message is queued and 0 is returned, so the caller never sees the window
// procedure's result.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!OnGuiThread()) {
        PushMessage(hwnd, message, wParam, lParam);
        return 0;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->proc)
        return 0;
    return record->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    QuitCode = exitCode;
    QuitPosted = true;
}

// Returns TRUE for key-down messages only, as the Windows call reports when it would have produced
// characters.
BOOL TranslateMessage(const MSG* msg)
{
    // Characters come from SDL's text input (WM_CHAR), so nothing is made here.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    WindowRecord* record = FindWindowRecord(msg->hwnd);
    if (!record || !record->proc)
        return 0;
    return record->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- keys ----

static bool KeyDown(int vk) { return (KeyStates[vk & 0xFF].load() & 0x80) != 0; }
static bool AsyncKeyDown(int vk) { return (AsyncKeys[vk & 0xFF].load() & 0x80) != 0; }

// vk 0 is ignored, and SidedKey gives 0 for every key that is not Shift, Ctrl or Alt, so callers
// can pass its result without checking it.
static void SetKey(std::atomic<uint8_t>* table, int vk, bool down)
{
    if (vk > 0 && vk < 256)
        table[vk] = down ? 0x80 : 0;
}

static int SidedKey(int vk, bool right)
{
    switch (vk) {
    case VK_SHIFT: return right ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return right ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return right ? VK_RMENU : VK_LMENU;
    default: return 0;
    }
}

// The key state as the program sees it moves on with each message taken.
static void ApplyToKeyStates(const MSG& msg)
{
    // Called only when TakeQueued removes a message, so a PM_NOREMOVE peek leaves GetKeyState
    // unchanged.
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        int vk = static_cast<int>(msg.wParam & 0xFF);
        SetKey(KeyStates, vk, down);
        // Example: right Ctrl down comes as wParam VK_CONTROL with RightSideBit set in lParam, so
        // both VK_CONTROL and VK_RCONTROL become 0x80.
        SetKey(KeyStates, SidedKey(vk, (static_cast<uint32_t>(msg.lParam) & RightSideBit) != 0), down);
        break;
    }
    case WM_LBUTTONDOWN: SetKey(KeyStates, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKey(KeyStates, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: SetKey(KeyStates, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKey(KeyStates, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: SetKey(KeyStates, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKey(KeyStates, VK_MBUTTON, false); break;
    default: break;
    }
}

BOOL GetKeyboardState(BYTE* state256)
{
    if (!state256)
        return FALSE;
    for (int i = 0; i < 256; ++i)
        state256[i] = KeyStates[i];
    return TRUE;
}

SHORT GetKeyState(int virtualKey) { return KeyDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetAsyncKeyState(int virtualKey) { return AsyncKeyDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0; }

// The flags come from AsyncKeys, the state at the time the pump read the event, not from the state
// of the message being taken.
static WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (AsyncKeyDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (AsyncKeyDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (AsyncKeyDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (AsyncKeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (AsyncKeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Synthetic events may name no window: they go to the first one.
static WindowRecord* EventWindow(uint32_t windowId)
{
    WindowRecord* record = FindWindowRecordBySdlId(windowId);
    return record ? record : FirstWindowRecord();
}

// lParam follows the Windows layout: a repeat count of 1, the low byte of the scancode in bits
// 16-23, the right-side mark in bit 24, Alt in 29, the previous state in 30 and release in 31.
static void TranslateKey(const SDL_KeyboardEvent& e)
{
    WindowRecord* record = EventWindow(e.windowID);
    int vk = SdlKeyToVirtualKey(e.keysym.sym);
    if (!record || !vk)
        return;
    bool down = e.type == SDL_KEYDOWN;
    // This is read before SetKey changes the table. A release therefore gets bit 30 set, because
    // the key was down, and a first press gets it clear.
    bool wasDown = AsyncKeyDown(vk) || e.repeat;
    int sided = SdlKeyToSidedVirtualKey(e.keysym.sym);
    SetKey(AsyncKeys, vk, down);
    SetKey(AsyncKeys, sided, down);
    // The Alt key itself, any key held with Alt, and F10 are all sent as system key messages.
    bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
    UINT message = alt || vk == VK_F10 ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    uint32_t flags = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFFu) << 16);
    if (alt)
        flags |= 1u << 29;
    if (wasDown)
        flags |= 1u << 30;
    if (!down)
        flags |= 1u << 31;
    if (sided == VK_RSHIFT || sided == VK_RCONTROL || sided == VK_RMENU)
        flags |= RightSideBit;
    // The flags pass through int32_t, so with bit 31 set the LPARAM is negative, as a 32-bit
    // lParam would be.
    PostMessageA(HandleOf(record), message, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<int32_t>(flags)));
}

static void TranslateText(const SDL_TextInputEvent& e)
{
    WindowRecord* record = EventWindow(e.windowID);
    if (!record)
        return;
    uint32_t cp = 0;
    // Each UTF-8 code point becomes one WM_CHAR holding its code page 1252 byte. Code points with
    // no byte (result 0 or less) are dropped, and the loop stops when DecodeUtf8 returns 0.
    for (const char* p = e.text; size_t len = DecodeUtf8(p, &cp); p += len) {
        int byte = CodePointToCp1252(cp);
        if (byte > 0)
            PostMessageA(HandleOf(record), WM_CHAR, static_cast<WPARAM>(byte), 1);
    }
}

// ---- mouse ----

static void TranslateButton(const SDL_MouseButtonEvent& e)
{
    WindowRecord* record = EventWindow(e.windowID);
    if (!record)
        return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        SetKey(AsyncKeys, VK_LBUTTON, down);
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        SetKey(AsyncKeys, VK_RBUTTON, down);
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        SetKey(AsyncKeys, VK_MBUTTON, down);
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    PostMessageA(HandleOf(record), message, MouseKeyFlags(), MAKELPARAM(e.x, e.y));
}

static void TranslateWheel(const SDL_MouseWheelEvent& e)
{
    WindowRecord* record = EventWindow(e.windowID);
    // Flipped wheel events are negated so the sign matches an unflipped wheel.
    int steps = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    if (!record || steps == 0)
        return;
    // The delta is clamped to the 16-bit signed range because MAKEWPARAM keeps only 16 bits of it
    // in the high word.
    int delta = std::max(-32768, std::min(32767, steps * WHEEL_DELTA));
    PostMessageA(HandleOf(record), WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), delta), MAKELPARAM(e.mouseX, e.mouseY));
}

// ---- size and placement ----

// A state change whose event is still queued behind the size event at hand:
// window managers report the new size and the new state in either order.
static bool StateEventPending(const WindowRecord* record, Uint8 event)
{
    SDL_Event pending[32];
    // The events are only peeked and stay queued. At most 32 pending window events are looked at,
    // so a state event further back is not seen.
    int n = SDL_PeepEvents(pending, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
        if (pending[i].window.windowID == record->sdlId && pending[i].window.event == event)
            return true;
    }
    return false;
}

// Every call refreshes the quiet timer, but only the first call of a size-move posts
// WM_ENTERSIZEMOVE.
static void BeginSizeMove(WindowRecord* record)
{
    record->lastResizeTick = SDL_GetTicks();
    if (record->inSizeMove)
        return;
    record->inSizeMove = true;
    PostMessageA(HandleOf(record), WM_ENTERSIZEMOVE, 0, 0);
}

// A minimized window reports nothing. A maximized window with a restore still queued waits for
// that restore to report. A maximized window, or one with a maximize queued, reports
// SIZE_MAXIMIZED. A normal window extends a running size-move, ignores an unchanged size, starts a
// size-move for a change the program did not cause, and reports SIZE_RESTORED.
static void OnSizeEvent(WindowRecord* record)
{
    if (record->state == ShowState::Minimized)
        return;
    if (record->state == ShowState::Maximized && StateEventPending(record, SDL_WINDOWEVENT_RESTORED))
        return;
    if (record->state == ShowState::Maximized || StateEventPending(record, SDL_WINDOWEVENT_MAXIMIZED)) {
        record->state = ShowState::Maximized;
        ReportSize(record, SIZE_MAXIMIZED, false);
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(record->sdl, &w, &h);
    bool changed = w != record->reportedWidth || h != record->reportedHeight;
    RememberNormalRect(record);
    if (record->inSizeMove) {
        record->lastResizeTick = SDL_GetTicks();
    } else if (!changed) {
        return;
    } else if (!CausedResizeJustNow(record)) {
        BeginSizeMove(record);
    }
    ReportSize(record, SIZE_RESTORED, false);
}

static void OnMoveEvent(WindowRecord* record, int x, int y)
{
    if (record->state != ShowState::Normal || StateEventPending(record, SDL_WINDOWEVENT_MAXIMIZED))
        return;
    RECT before = record->normalRect;
    RememberNormalRect(record);
    // The position is compared with normalRect as it was before RememberNormalRect updated it.
    bool moved = before.left != record->normalRect.left || before.top != record->normalRect.top;
    if (moved && (record->inSizeMove || !CausedResizeJustNow(record)))
        BeginSizeMove(record);
    // WM_MOVE is posted for every move event of a normal window, even when normalRect did not
    // change.
    PostMessageA(HandleOf(record), WM_MOVE, 0, MAKELPARAM(x, y));
}

static void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    // Unlike EventWindow, an unknown window id here drops the event instead of sending it to the
    // first window.
    WindowRecord* record = FindWindowRecordBySdlId(e.windowID);
    if (!record)
        return;
    HWND hwnd = HandleOf(record);
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
        record->visible = true;
        record->paintPending = true;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        record->visible = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        record->paintPending = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        OnMoveEvent(record, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        OnSizeEvent(record);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        record->state = ShowState::Minimized;
        ReportSize(record, SIZE_MINIMIZED, false);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        record->state = ShowState::Maximized;
        // This marks the record so that CausedResizeJustNow, checked by OnSizeEvent and
        // OnMoveEvent, does not start a size-move for the size events this change brings.
        MarkCausedResize(record);
        ReportSize(record, SIZE_MAXIMIZED, false);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // A restore for a window already in normal state is ignored, so no second SIZE_RESTORED is
        // reported.
        if (record->state != ShowState::Normal) {
            record->state = ShowState::Normal;
            MarkCausedResize(record);
            ReportSize(record, SIZE_RESTORED, false);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        record->active = true;
        PostMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        record->active = false;
        PostMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box is the system command, as on Windows.
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void TranslateSdlEvent(const void* sdlEvent)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    case SDL_QUIT:
        // SIGINT or SIGTERM: end like the program's own quit.
        PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(e.text);
        break;
    case SDL_MOUSEMOTION: {
        WindowRecord* record = EventWindow(e.motion.windowID);
        if (record)
            PostMessageA(HandleOf(record), WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(e.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(e.wheel);
        break;
    default:
        break;
    }
}

// ---- the pump ----

static void PumpSdlEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // FollowModalBoxes runs before the events are read. Events DropWhileModal takes are never
    // translated.
    FollowModalBoxes();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!DropWhileModal(&e))
            TranslateSdlEvent(&e);
    for (int i = 0; i < WindowRecordCount(); ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (record->used && record->sdl)
            HoldPlacement(record);
    }
}

static void EndQuietSizeMoves()
{
    uint32_t now = SDL_GetTicks();
    for (int i = 0; i < WindowRecordCount(); ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (record->used && record->inSizeMove && now - record->lastResizeTick >= SizeMoveQuietMs) {
            record->inSizeMove = false;
            // On the GUI thread SendMessageA calls the window procedure at once, so
            // WM_EXITSIZEMOVE arrives before any queued message this peek returns.
            SendMessageA(HandleOf(record), WM_EXITSIZEMOVE, 0, 0);
        }
    }
}

// A null hwnd matches every window. Both filters 0 match every message; otherwise the range
// includes both ends, so min 0x100 and max 0x108 take 0x100 through 0x108.
static bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && msg.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Returns a copy of the first matching message in queue order. Only a removal updates KeyStates.
static bool TakeQueued(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> lock(QueueLock);
    for (auto it = Queue.begin(); it != Queue.end(); ++it) {
        if (Matches(*it, hwnd, filterMin, filterMax)) {
            *msg = *it;
            if (remove) {
                Queue.erase(it);
                ApplyToKeyStates(*msg);
            }
            return true;
        }
    }
    return false;
}

// WM_PAINT is never queued. It is made here for a visible window whose paint is pending, so it
// comes only after the queue and WM_QUIT have nothing that matches.
static bool TakePaint(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    for (int i = 0; i < WindowRecordCount(); ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (!record->used || !record->paintPending || !record->visible)
            continue;
        MSG paint = {HandleOf(record), WM_PAINT, 0, 0, SDL_GetTicks(), {0, 0}};
        if (!Matches(paint, hwnd, filterMin, filterMax))
            continue;
        // Taken once; the window is painted again when something invalidates it.
        record->paintPending = false;
        *msg = paint;
        return true;
    }
    return false;
}

// Each round pumps SDL, ends quiet size-moves, and then tries queued messages, then WM_QUIT, then
// a paint. The second round lets events a test script fed in the first round be pumped and
// returned by the same call.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    NoteGuiThread();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    for (int round = 0; round < 2; ++round) {
        PumpSdlEvents();
        EndQuietSizeMoves();
        if (TakeQueued(msg, hwnd, filterMin, filterMax, remove))
            return TRUE;
        // WM_QUIT is returned only to a peek with no window filter whose message range takes it
        // in. A peek that does not remove it leaves the flag set for the next peek.
        if (QuitPosted && (!hwnd) && Matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}}, nullptr, filterMin, filterMax)) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(QuitCode.load()), 0, 0, {0, 0}};
            if (remove)
                QuitPosted = false;
            return TRUE;
        }
        if (TakePaint(msg, hwnd, filterMin, filterMax))
            return TRUE;
        // Nothing waits: a test script may feed its next events now.
        if (!StepEventScript())
            break;
    }
    return FALSE;
}
