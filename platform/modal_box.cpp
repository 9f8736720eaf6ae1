// Boxes in front of the windows: the windows give up their keep-above state
// and the pointer while a box is open, and drop the input that reached them
// meanwhile. The GUI thread does the window work; a box opened on another
// thread is followed at the GUI thread's next pump.
#include "platform/modal_box.h"

#include "platform/window_internal.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::atomic<int> OpenBoxes{0};
// GUI thread only: the boxes it opened itself.
int GuiBoxes = 0;

std::atomic<unsigned long> OwnerId{0};
std::atomic<bool> OwnerCentreKnown{false};
std::atomic<int> OwnerCentreX{0}, OwnerCentreY{0};
unsigned long ExportedOwner = 0;

bool IsInput(const SDL_Event& e)
{
    return e.type >= SDL_KEYDOWN && e.type <= SDL_MOUSEWHEEL;
}

// A key or button let go is kept, so that no key or button stays held in the
// windows' view; everything else a box's owner takes in is dropped.
bool IsDroppedInput(const SDL_Event& e)
{
    return IsInput(e) && e.type != SDL_KEYUP && e.type != SDL_MOUSEBUTTONUP;
}

void NoteOwner()
{
    WindowRecord* owner = nullptr;
    for (int i = 0; i < WindowRecordCount() && !owner; ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (record->used && record->sdl && record->visible)
            owner = record;
    }
    if (!owner)
        return;
    RECT client = ClientScreenRect(owner);
    OwnerCentreX = static_cast<int>((client.left + client.right) / 2);
    OwnerCentreY = static_cast<int>((client.top + client.bottom) / 2);
    OwnerCentreKnown = true;
    unsigned long id = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(owner->sdl, &info) && info.subsystem == SDL_SYSWM_X11)
        id = static_cast<unsigned long>(info.info.x11.window);
#endif
    OwnerId = id;
    // The helper programs' dialogs belong to this window too.
    if (id != 0 && id != ExportedOwner) {
        ExportedOwner = id;
        setenv("TVL_DIALOG_OWNER", std::to_string(id).c_str(), 1);
    }
}

void LowerWindows()
{
    SDL_CaptureMouse(SDL_FALSE);
    for (int i = 0; i < WindowRecordCount(); ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (record->used && record->sdl && record->keptAbove)
            KeepAbove(record, false);
    }
}

// Every window whose style keeps it above takes that state back.
void RaiseWindows()
{
    for (int i = 0; i < WindowRecordCount(); ++i) {
        WindowRecord* record = WindowRecordAt(i);
        if (record->used && record->sdl && (record->exStyle & WS_EX_TOPMOST) && !record->keptAbove)
            KeepAbove(record, true);
    }
}

bool Lowering = false;

// Input events waiting in SDL's queue, taken out of it.
std::vector<SDL_Event> TakeQueuedInput()
{
    SDL_PumpEvents();
    std::vector<SDL_Event> taken;
    SDL_Event events[64];
    for (int n; (n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL)) > 0;)
        taken.insert(taken.end(), events, events + n);
    return taken;
}

// GUI thread only: the input that came before the first box opened.
std::vector<SDL_Event> InputBeforeBox;

}  // namespace

void FollowModalBoxes()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    NoteOwner();
    bool open = OpenBoxes.load() > 0;
    if (open && !Lowering) {
        Lowering = true;
        LowerWindows();
    } else if (!open && Lowering) {
        Lowering = false;
        RaiseWindows();
    }
}

bool DropWhileModal(const void* sdlEvent)
{
    return OpenBoxes.load() > 0 && IsDroppedInput(*static_cast<const SDL_Event*>(sdlEvent));
}

void BeginModalBox()
{
    OpenBoxes++;
    if (!IsGuiThread() || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // What came before the box stays for after it.
    if (GuiBoxes++ == 0)
        InputBeforeBox = TakeQueuedInput();
    FollowModalBoxes();
}

void EndModalBox()
{
    if (IsGuiThread() && SDL_WasInit(SDL_INIT_VIDEO) && GuiBoxes > 0 && --GuiBoxes == 0) {
        std::vector<SDL_Event> kept = std::move(InputBeforeBox);
        InputBeforeBox.clear();
        for (const SDL_Event& e : TakeQueuedInput())
            if (!IsDroppedInput(e))
                kept.push_back(e);
        if (!kept.empty())
            SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
    }
    OpenBoxes--;
    if (IsGuiThread())
        FollowModalBoxes();
}

bool IsModalBoxOpen() { return OpenBoxes.load() > 0; }

unsigned long DialogOwnerXWindow()
{
    unsigned long id = OwnerId.load();
    if (id != 0)
        return id;
    const char* handed = getenv("TVL_DIALOG_OWNER");
    if (!handed || !*handed)
        return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(handed, &end, 10);
    return end && *end == '\0' ? value : 0;
}

bool DialogOwnerCentre(int* x, int* y)
{
    if (!OwnerCentreKnown.load())
        return false;
    *x = OwnerCentreX.load();
    *y = OwnerCentreY.load();
    return true;
}

void SetDialogOwnerCentre(int x, int y)
{
    OwnerCentreX = x;
    OwnerCentreY = y;
    OwnerCentreKnown = true;
}

std::vector<std::string> ZenityOwnerArguments()
{
    unsigned long owner = DialogOwnerXWindow();
    if (owner == 0)
        return {};
    // A modal dialog of the map window: the window manager keeps it above
    // the map and centres it there.
    return {"--modal", "--attach=" + std::to_string(owner)};
}

std::vector<std::string> YadOwnerArguments(int width, int height)
{
    std::vector<std::string> args = {"--on-top"};
    int x = 0, y = 0;
    if (DialogOwnerCentre(&x, &y)) {
        args.push_back("--posx=" + std::to_string(x - width / 2 > 0 ? x - width / 2 : 0));
        args.push_back("--posy=" + std::to_string(y - height / 2 > 0 ? y - height / 2 : 0));
    } else {
        args.push_back("--center");
    }
    return args;
}
