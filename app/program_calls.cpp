// The program's side of what the display asks of it.
#include "app/program_calls.h"

#include "app/click_zones.h"
#include "app/command_table.h"
#include "app/frame_driver.h"
#include "app/helper_dialogs.h"
#include "app/indicator_lamps.h"
#include "app/main_window.h"
#include "app/settings_reader.h"
#include "app/settings_writer.h"
#include "app/sim_commands.h"
#include "simlink/simulator_window.h"
#include "app/softkey_menu.h"
#include "config/settings.h"
#include "display/frame_update.h"
#include "display/screen_buttons.h"
#include "display/sprite_table.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

// The simulator may have pushed the map out of the topmost band; not while a
// helper's dialog must stay in front of it.
void KeepWindowTopmost()
{
    HWND window = GetMainWindow();
    if (!Settings.TopMost || !window || !IsHelperIdle() || GetForegroundWindow() == window)
        return;
    if (!SetWindowTopmost())
        WriteLogF("Topmost error %d", static_cast<int>(GetLastError()));
}

// Moving over the buttons keeps their tooltips from the 5-second clear.
void KeepTooltips() { SetLastSlowTickTime(SecondOfDayUtc()); }

void ScreenScale(float* sx, float* sy)
{
    *sx = MainWindowState.screenScaleX;
    *sy = MainWindowState.screenScaleY;
}

} // namespace

void RegisterProgramCalls()
{
    FrameUpdateCalls frame;
    frame.keepWindowTopmost = KeepWindowTopmost;
    frame.isRelayoutPending = IsRelayoutPending;
    frame.lastButton = GetLastButton;
    frame.updateIndicatorLamps = UpdateIndicatorLamps;
    frame.clearIndicatorLamps = ClearIndicatorLamps;
    frame.stopSimulatorLink = StopSimulatorLink;
    frame.saveSettings = SaveSettings;
    SetFrameUpdateCalls(frame);

    DisplayStartCalls start;
    start.readSettings = InitApplication;
    start.displayEnded = ClearDisplayStarted;
    start.mainWindow = GetMainWindow;
    SetDisplayStartCalls(start);

    ScreenButtonCalls buttons;
    buttons.mainWindow = GetMainWindow;
    buttons.clientSize = GetClientSize;
    buttons.screenScale = ScreenScale;
    buttons.setPointerCursor = SetPointerCursor;
    buttons.editFlightPlanAtPoint = EditFlightPlanAtPoint;
    buttons.clearClickAnchor = ClearClickAnchor;
    buttons.keepTooltips = KeepTooltips;
    buttons.bringSimulatorToFront = BringSimulatorToFront;
    buttons.softkeyCommand = SoftkeyCommand;
    buttons.stepSmallWindowMode = StepSmallWindowMode;
    buttons.nudgeMapCursor = NudgeMapCursor;
    SetScreenButtonCalls(buttons);
}
