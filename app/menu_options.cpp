// The options level of the softkey menu: simulators, colours and widths, the
// user map, the second and third options pages, airspace colours and the
// languages, with their page tables.
#include "app/softkey_menu.h"
#include "app/softkey_page_tables.h"

#include "app/click_zones.h"
#include "app/command_table.h"
#include "app/display_modes.h"
#include "display/keypad.h"
#include "config/language.h"
#include "app/main_window.h"
#include "app/file_dialogs.h"
#include "app/helper_dialogs.h"
#include "maps/terrain_data.h"
#include "maps/local_maps.h"
#include "app/program_root.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "config/status_message.h"
#include "app/sim_commands.h"
#include "simlink/simulator_window.h"
#include "app/window_placement.h"
#include "platform/log.h"
#include "display/airport_view.h"
#include "display/chart_view.h"
#include "display/map_view.h"
#include "display/screen_buttons.h"
#include "display/softkey_pages.h"
#include "display/text_boxes.h"
#include "maps/tile_cache.h"
#include "maps/tile_grid.h"
#include "maps/tile_sources.h"
#include "maps/weather_radar.h"
#include "navdata/nav_tables.h"
#include "simlink/route_navigation.h"
#include "config/simulators.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_sections.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "render/snapshot.h"
#include "simlink/pilot_log.h"
#include "simlink/sim_link.h"
#include "display/chart_view.h"
#include "maps/airport_charts.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {


// The line the WIDTH page steps. It is set by the WIDTH keys, by colour keys 0 to 3 and by
// NEAREST, and goes back to WidthFlightPlan when ESC leaves the colour page.
int WidthTarget = WidthFlightPlan;
// The simulator taken by the last simulator key that actually changed the choice.
int LastSimulator = 0;
// The custom colours of the colour dialog, kept while the program runs.
COLORREF CustomColours[16] = {};
// The simulator's own window while it is switched to full screen.
HWND FullscreenWindow = nullptr;
// The simulator window's style before it went full screen; it is cleared when the window is
// restored.
LONG SavedSimulatorStyle = 0;

// Sublevel of the options level that lists the languages.
constexpr int FirstLanguagePage = 8;
// Third string passed into the about text.
const char BuildText[] = "Linux";

// The colour dialog from colour (0xAABBGGRR); true with the choice, alpha
// made opaque, when the user took one.
bool PickColour(uint32_t* colour)
{
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = GetMainWindow();
    // The dialog starts from the low 24 bits. Example: 0x80112233 opens at 0x112233, and taking
    // 0x445566 stores 0xFF445566. On cancel the function returns false and the colour is
    // untouched.
    cc.rgbResult = *colour & 0x00FFFFFFu;
    // The custom colours live across calls, so colours the user added reappear in the next dialog.
    cc.lpCustColors = CustomColours;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&cc))
        return false;
    *colour = (cc.rgbResult & 0x00FFFFFFu) | 0xFF000000u;
    return true;
}

void WriteMainFlag(const char* key, uint8_t value)
{
    // Stored as "1" or "0" under MainSection in IniFilePath.
    WritePrivateProfileStringA(MainSection, key, value ? "1" : "0", IniFilePath);
}

// ---- sublevel 0: the first options page ----

void FlipWindowFrame(int)
{
    Settings.WindowFrame = !Settings.WindowFrame;
    // WindowFrame 1 applies the borderless style, and the FRAME key is lit while the flag is 0.
    // Each flip is written to the ini file at once.
    if (Settings.WindowFrame)
        SetBorderlessStyle();
    else
        SetFramedStyle();
    WriteMainFlag("WindowFrame", Settings.WindowFrame);
}

void FlipTopMost(int)
{
    // The window state changes first and the flag follows; the title is rebuilt afterwards in both
    // directions.
    if (Settings.TopMost.load()) {
        SetWindowNotTopmost();
        Settings.TopMost = 0;
    } else {
        SetWindowTopmost();
        Settings.TopMost = 1;
    }
    SetMainWindowTitle();
}

// Greyed, with a tooltip saying why, while no terrain data is installed.
void TerrainSettingsFace(SoftkeyFace& face, int)
{
    // Only the tooltip and tint change; the TERRAIN action checks the data again before opening
    // its level.
    if (!IsTerrainDataAvailable()) {
        face.tooltip = 154;
        face.tint = SoftkeyGrey;
    }
}

// A Softkeysublevel to go to, as a key's action.
template <int Level, int Sublevel>
void GoTo(int)
{
    SetSoftkeyLevel(Level, Sublevel);
}

// key, label, tooltip, label offset, action, lit when, face rule, choice
constexpr SoftkeyRow FirstOptionsRows[] = {
    {0, "SIM", 10, 16, GoTo<MenuOptions, 1>},
    {1, "TERRAIN", 65, 4,
     [](int) {
         // Without terrain data the key does nothing.
         if (IsTerrainDataAvailable())
             SetSoftkeyLevel(MenuTerrain, 0);
     },
     nullptr, TerrainSettingsFace},
    {2, "COLOR", 59, 7, GoTo<MenuOptions, 2>},
    {3, "NAV SIZE", 186, 0, [](int) { RunSymbolSizeDialog(); }},
    {4, "TOOLTIP", 66, 5, [](int) { Settings.Tooltips = !Settings.Tooltips; },
     [](int) { return Settings.Tooltips != 0; }},
    {5, "FRAME", 147, 0, FlipWindowFrame, [](int) { return Settings.WindowFrame == 0; }},
    {6, "ESC", BackTooltip, 16, [](int) { SoftkeyBack(); }},
    {7, "NEXT", 146, 7, GoTo<MenuOptions, 4>},
    {8, "USR MAP", 88, 1, GoTo<MenuOptions, 3>},
    {9, "ON TOP", 9, 4, FlipTopMost, [](int) { return Settings.TopMost.load() != 0; }},
    {10, "HDG MAG", 134, 16,
     [](int) {
         // The key flips between true and magnetic heading and redraws; its face shows "HDG TRUE"
         // while true is set.
         Settings.HeadingIsTrue = !Settings.HeadingIsTrue;
         InvalidateSnapshot();
     },
     nullptr,
     [](SoftkeyFace& face, int) {
         if (Settings.HeadingIsTrue)
             face.label = "HDG TRUE";
     }},
    {11, "SOUND", 148, 4, [](int) { RunVolumeDialog(); }, [](int) { return Settings.Sound.load() != 0; }},
    {12, "MIN ON TOP ", 184, 1, [](int) { StepSmallWindowMode(); }, [](int) { return GetDisplayMode() != 0; }},
    {13, "ICON", 226, 16, [](int) { Settings.AircraftIcon = (Settings.AircraftIcon + 1) % 6; }},
};

// A key beyond the page's rows opens it again.
void ReopenFirstOptions(int key)
{
    // Keys 0 to 13 are the page's own; only a higher key reopens sublevel 0.
    if (key > 13)
        SetSoftkeyLevel(MenuOptions, 0);
}

// ---- sublevel 1: the simulators ----

// A simulator's bits of InstalledSimulators.
int InstalledBitsOf(int simulator)
{
    // SimulatorFsx has two bits (0x03), so either one counts as installed. Any simulator not
    // listed maps to 0 and is greyed unless lit.
    switch (simulator) {
    case SimulatorXPlane: return 0x08;
    case SimulatorAerofly: return 0x80;
    case SimulatorFsx: return 0x03;
    case SimulatorPrepar3d: return 0x04;
    case SimulatorFlightGear: return 0x20;
    case SimulatorMsfs: return 0x40;
    case SimulatorFs2004: return 0x10;
    default: return 0;
    }
}

void ChooseSimulator(int simulator)
{
    // SimulatorFlightGear gets a pilot log created before the switch.
    if (simulator == SimulatorFlightGear)
        CreatePilotLog();
    Settings.UseSimulator = simulator;
    RunConnectCommand(simulator);
    // Choosing a simulator also sets its database, overriding any database chosen on the
    // navigation data page.
    Settings.NavDatabase = NavDatabaseForSimulator(simulator);
}

bool IsSimulatorInUse(int simulator) { return IsChosenSimulator(Settings.UseSimulator.load(), simulator); }

// The simulator chosen stays lit, installed here or not: greyed it looked as
// if the choice had not been taken.
void GreyUninstalled(SoftkeyFace& face, int simulator)
{
    // Greyed only when none of the simulator's bits is set in InstalledSimulators and the key is
    // not lit.
    if (!(InstalledSimulators.load() & InstalledBitsOf(simulator)) && !face.lit)
        face.tint = SoftkeyGrey;
}

constexpr SoftkeyRow SimulatorRows[] = {
    {0, "X-PLANE", 7, 6, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorXPlane},
    {1, "Aerofly FS2 ", 212, 6, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorAerofly},
    {2, "FSX", 2, 16, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorFsx},
    {3, "P3D", 4, 6, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorPrepar3d},
    {4, "FlightGear", 183, 6, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorFlightGear},
    {5, "MSFS ", 194, 16, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorMsfs},
    {6, "ESC", BackTooltip, 16, [](int) { SoftkeyBack(); }},
    {7, "FS9", 6, 16, ChooseSimulator, IsSimulatorInUse, GreyUninstalled, SimulatorFs2004},
};

// The simulator before the key, to see whether the key changed it.
int SimulatorBeforeKey = 0;

void ReloadForSimulator(int)
{
    ReloadNavdata();
    InvalidateSnapshot();
    ResetSimulatorWindowCache();
}

// A simulator of its own drops the route and the plan of the one before.
void AfterSimulatorKey(int key)
{
    ReloadForSimulator(key);
    // ESC never touches the route. Other keys reset it only when UseSimulator differs from the
    // value saved by the page's before hook. With SimulatorFsx in use, pressing FSX again only
    // reloads, and the route and flight plan stay.
    if (key != BackSoftkey && Settings.UseSimulator.load() != SimulatorBeforeKey) {
        LastSimulator = Settings.UseSimulator.load();
        ResetRoute();
        SetFlightPlanState(0);
        ClearDeparturePassed();
    }
}

// ---- sublevel 2: colours ----

uint32_t* AircraftColourEntry(int entry)
{
    switch (entry) {
    // Entries 0 to 2 have their own colours; 3 and any other entry pick the track plot colour.
    case 0: return &Settings.AircraftColor;
    case 1: return &Settings.FlightPlanColor;
    case 2: return &Settings.TrackColor;
    default: return &Settings.TrackPlotColor;
    }
}

// The colour column of the navigation colour tables, kept inside them.
int NavColourColumn()
{
    int column = GetSelectedIndex();
    // A selection outside the table's columns falls back to column 0, so a -1 meaning no selection
    // stays in range.
    return column >= 0 && column < NavColourCount ? column : 0;
}

uint32_t* NavColourFamily(int family)
{
    switch (family) {
    // Families 0 to 3 have their own tables; 4 and any other value pick the ILS colours.
    case 0: return Settings.NDBColor;
    case 1: return Settings.VORColor;
    case 2: return Settings.FIXColor;
    case 3: return Settings.AWYColor;
    default: return Settings.ILSColor;
    }
}

const uint32_t* NavColourFactoryFamily(int family)
{
    // The factory table has four families, and anything from 3 up gets the airway colours.
    switch (family) {
    case 0: return NavColourFactory.NDBColor;
    case 1: return NavColourFactory.VORColor;
    case 2: return NavColourFactory.FIXColor;
    default: return NavColourFactory.AWYColor;
    }
}

// Keys 0..3: the width target of their number and its colour.
void PickAircraftColour(int key)
{
    // The key becomes the width target before the dialog opens, so it stays even when the dialog
    // is cancelled.
    WidthTarget = key;
    PickColour(AircraftColourEntry(key));
}

bool IsWidthTarget(int key) { return WidthTarget == key; }

// NDB, VOR, FIX, airways and ILS in the selected colour column.
void PickNavColour(int family)
{
    // The column is read at the moment of the key, and the redraw follows even after a cancel.
    PickColour(&NavColourFamily(family)[NavColourColumn()]);
    InvalidateSnapshot();
}

void ResetNavColours(int)
{
    int column = NavColourColumn();
    // Only families 0 to 3 are restored, and only in the selected column; the ILS colours and
    // other columns keep their values.
    for (int family = 0; family < 4; ++family)
        NavColourFamily(family)[column] = NavColourFactoryFamily(family)[column];
}

constexpr SoftkeyRow ColourRows[] = {
    {0, "AC COL", 59, 5, PickAircraftColour},
    {1, "FP COL", 60, 5, PickAircraftColour, IsWidthTarget},
    {2, "VC COL", 61, 5, PickAircraftColour, IsWidthTarget},
    {3, "TRK COL", 64, 0, PickAircraftColour, IsWidthTarget},
    {4, "AIRSPACE", 62, 5, GoTo<MenuOptions, 7>},
    {5, "WIDTH", 62, 5, GoTo<MenuOptions, 5>},
    {6, "ESC", BackTooltip, 16,
     [](int) {
         SoftkeyBack();
         // Leaving the colour page resets the width target to the flight plan line.
         WidthTarget = WidthFlightPlan;
     }},
    {7, "NDB", 120, 16, PickNavColour, nullptr, nullptr, 0},
    {8, "VOR", 121, 16, PickNavColour, nullptr, nullptr, 1},
    {9, "FIX", 122, 16, PickNavColour, nullptr, nullptr, 2},
    {10, "AIRWAYS", 123, 1, PickNavColour, nullptr, nullptr, 3},
    {11, "ILS", 156, 4, PickNavColour, nullptr, nullptr, 4},
    {12, "NEAREST", 168, 4,
     [](int) {
         // NEAREST makes the DirTo line the width target and edits its colour.
         WidthTarget = WidthDirTo;
         PickColour(&Settings.DirToColor);
     }},
    {13, "RESET", 124, 4, ResetNavColours},
};

// Every key leaves the airport diagram following the map.
void FollowMapAfterColourKey(int)
{
    // This also runs for keys the page does not list.
    AirportDiagramView.panning = 1;
    InvalidateSnapshot();
}

// ---- sublevel 3: the user map ----

void StartGeoreferenceEditor()
{
    Settings.GeorefEdit = 1;
    // Whether the frame was shown is recorded before it is switched off. The button panel and
    // softkeys stay off while the editor runs.
    RememberFrameForEditor(Settings.ShowFrame != 0);
    if (Settings.ShowFrame)
        SetShowFrameOff();
    Settings.ButtonPanelOn = 0;
    Settings.Softkeys = 0;
    ShowEditHelpMessage();
}

void OpenGeoreferenceEditor(int)
{
    // The editor needs a loaded chart; without one, error text 0 appears and nothing changes.
    if (Settings.AirportChart)
        StartGeoreferenceEditor();
    else
        MessageBoxA(nullptr, GetErrorText(0), "TABRIX", MB_TASKMODAL | MB_TOPMOST);
}

// OVERLAY only while a referenced map is loaded; a blank key else.
void OverlayFace(SoftkeyFace& face, int)
{
    // The whole face is replaced by a blank one: label, lit state, tooltip and offset. The key's
    // action still tests ReferencedAirportMap itself.
    if (!Settings.ReferencedAirportMap)
        face = {" ", false, BlankTooltip, 16, 0};
}

constexpr SoftkeyRow UserMapRows[] = {
    {0, "LOAD", 44, 12, [](int) { OpenPngChart(); }},
    {1, "EDITOR", 119, 5, OpenGeoreferenceEditor},
    {2, "ROTATE-", 40, 4, [](int) { Settings.AirportChartRotate -= 1.5708f; }},
    {3, "ROTATE+", 42, 4, [](int) { Settings.AirportChartRotate += 1.5708f; }},
    {4, "RESET", 46, 12, [](int) { FitChartToScreen(); }},
    {5, "OVERLAY", 48, 4,
     [](int) {
         if (Settings.ReferencedAirportMap)
             FlipReferencedAirportMap(true);
     },
     [](int) { return Settings.AirportOverlay != 0; }, OverlayFace},
    {6, "ESC", BackTooltip, 16, [](int) { SoftkeyBack(); }},
};

}  // namespace

void ToggleWeatherStations()
{
    // Only simulators from SimulatorP3dFirst to SimulatorP3dLast toggle the stations and notify
    // the radar; for every other simulator the state is forced to 0.
    int simulator = Settings.UseSimulator.load();
    if (simulator >= SimulatorP3dFirst && simulator <= SimulatorP3dLast) {
        Settings.WeatherStationState = Settings.WeatherStationState.load() ? 0 : 1;
        NotifyRadarStateChanged();
    } else {
        Settings.WeatherStationState = 0;
    }
}

namespace {

void StepAspectRatio()
{
    // Cycles 1 to 4: from 4 the next value, 5, wraps to 1. Layout and window size are then
    // refitted to the new ratio.
    int ratio = GetAspectRatio() + 1;
    SetAspectRatio(ratio >= 5 ? 1 : ratio);
    ApplyAspectLayout();
    FitWindowToAspect();
}

void ResetWindowAndLayout()
{
    char path[600];
    std::snprintf(path, sizeof(path), "%s/wpl.bin", SystemFolder);
    // The file wpl.bin in SystemFolder is deleted before anything else is reset.
    DeleteFileA(path);
    // A set WindowFrame is cleared and the framed style applied; this change is not written to the
    // ini file here.
    if (Settings.WindowFrame) {
        Settings.WindowFrame = 0;
        SetFramedStyle();
    }
    // Tiles are released and the default source set before any refresh, and the map is refreshed
    // only while TileMapFlag is set.
    ReleaseAllTileResources();
    SetDefaultMapSource();
    if (TileMapFlag.load())
        RefreshMapAtMapCentre();
    Settings.TaxiwayZoomfactor = 1.0;
    ResetWindowSize();
}

// Finds the simulator's own window by its class or title.
HWND FindSimulatorMainWindow()
{
    int simulator = Settings.UseSimulator.load();
    // SimulatorXPlane is found by window class and SimulatorFlightGear by title; every other
    // simulator is found by one fixed class name.
    if (simulator == SimulatorXPlane)
        return FindWindowA("X-System", nullptr);
    if (simulator == SimulatorFlightGear)
        return FindWindowA(nullptr, "FlightGear");
    return FindWindowA("FS98MAIN", nullptr);
}

void ToggleSimulatorFullscreen()
{
    HWND window = FindSimulatorMainWindow();
    // When no window is found nothing changes, FullscreenWindow included.
    if (!window)
        return;
    // A null FullscreenWindow means the window is not switched. The first call saves the current
    // style, writes a fixed style and maximises. The next call restores, writes another fixed
    // style, drops topmost and clears both variables.
    if (!FullscreenWindow) {
        SavedSimulatorStyle = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x90000000u));
        ShowWindow(window, SW_MAXIMIZE);
        FullscreenWindow = window;
    } else {
        ShowWindow(window, SW_RESTORE);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x14CF0000u));
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, 35);
        FullscreenWindow = nullptr;
        SavedSimulatorStyle = 0;
    }
}

// ---- sublevel 4: the second options page ----

void AltitudeUnitFace(SoftkeyFace& face, int)
{
    if (Settings.MetricAltitude) {
        face.label = "ALT METER";
        face.tooltip = 162;
    }
}

void TemperatureFace(SoftkeyFace& face, int)
{
    static char label[16];
    bool celsius = Settings.CelsiusTemperature != 0;
    // The label buffer is static because the face keeps pointing at it after the call returns;
    // each call rewrites it.
    std::snprintf(label, sizeof label, "TEMP %c%c", static_cast<char>(0xB0), celsius ? 'C' : 'F');
    face.label = label;
    face.tooltip = celsius ? 68 : 163;
}

// Only the Prepar3D/FSX companion has weather stations; FS2004 shows no key.
void WeatherStationFace(SoftkeyFace& face, int)
{
    int sim = Settings.UseSimulator.load();
    // SimulatorFs2004 gets an empty label. Any simulator other than SimulatorSimConnectConfig and
    // SimulatorPrepar3d is greyed.
    if (sim == SimulatorFs2004)
        face.label = "";
    else if (sim != SimulatorSimConnectConfig && sim != SimulatorPrepar3d)
        face.tint = SoftkeyGrey;
}

bool IsWeatherStationLit(int)
{
    int sim = Settings.UseSimulator.load();
    // Lit only for those two simulators, and only with a non-zero state.
    return (sim == SimulatorSimConnectConfig || sim == SimulatorPrepar3d) && Settings.WeatherStationState.load() != 0;
}

void AspectFace(SoftkeyFace& face, int)
{
    static const char* const Aspects[4] = {"ASPECT 16:9", "ASPECT 16:10", "ASPECT 4:3", "ASPECT -:-"};
    int aspect = GetAspectRatio();
    // Example: ratio 2 shows "ASPECT 16:10", while 0 or 4 falls to "ASPECT -:-".
    face.label = Aspects[aspect >= 1 && aspect <= 3 ? aspect - 1 : 3];
}

void OptimiseFace(SoftkeyFace& face, int)
{
    static const char* const Optimise[3] = {"OPT OFF", "OPT MIN", "OPT MAX"};
    int mode = Settings.RenderToTexture;
    // Out-of-range modes are clamped, so -1 shows "OPT OFF" and 5 shows "OPT MAX".
    face.label = Optimise[mode < 0 ? 0 : mode > 2 ? 2 : mode];
}

// Greyed where the simulator's window cannot be switched.
void FullscreenFace(SoftkeyFace& face, int)
{
    int sim = Settings.UseSimulator.load();
    // SimulatorXPlane and SimulatorFlightGear get tooltip 171, every other simulator 170.
    face.tooltip = sim == SimulatorXPlane || sim == SimulatorFlightGear ? 171 : 170;
    if (sim == SimulatorMsfs || sim == SimulatorAerofly)
        face.tint = SoftkeyGrey;
}

void FullscreenKey(int)
{
    int simulator = Settings.UseSimulator.load();
    // The same two simulators that FullscreenFace greys are skipped here.
    if (simulator != SimulatorMsfs && simulator != SimulatorAerofly)
        ToggleSimulatorFullscreen();
}

constexpr SoftkeyRow SecondOptionsRows[] = {
    {0, "ALT FEET", 67, 10,
     [](int) {
         Settings.MetricAltitude = !Settings.MetricAltitude;
         RequestSnapshotRefresh();
     },
     nullptr, AltitudeUnitFace},
    {1, "TEMP", 68, 2, [](int) { Settings.CelsiusTemperature = !Settings.CelsiusTemperature; }, nullptr,
     TemperatureFace},
    {2, "MANUAL", 36, 8, [](int) { OpenManual(); }},
    {3, "", 69, 2, [](int) { RunCpuUsageDialog(); }},
    {4, "TRANSP.", 131, 12, [](int) { TransparencyControls = !TransparencyControls; },
     [](int) { return TransparencyControls != 0; }},
    {5, "WX STATION", 185, 16, [](int) { ToggleWeatherStations(); }, IsWeatherStationLit, WeatherStationFace},
    {6, "ESC", BackTooltip, 16, [](int) { SoftkeyBack(); }},
    {7, "NEXT", 146, 7, GoTo<MenuOptions, 6>},
    {8, "ASPECT", 38, 5, [](int) { StepAspectRatio(); }, nullptr, AspectFace},
    {9, "RESET", 151, 4, [](int) { ResetWindowAndLayout(); }},
    {10, "OPT", 155, 5,
     [](int) {
         // Cycles 0, 1, 2 and back to 0; OptimiseFace names each step.
         Settings.RenderToTexture = (Settings.RenderToTexture + 1) % 3;
         InvalidateSnapshot();
     },
     nullptr, OptimiseFace},
    {11, "NRST LIMIT", 164, 6, [](int) { RunRunwayFilterDialog(); }},
    {12, "FULLSCRN", 170, 12, FullscreenKey, nullptr, FullscreenFace},
    {13, "BTN ASSGN", 80, 6, [](int) { RunButtonAssignment(); }},
};

// ---- sublevel 5: line widths ----

double* WidthOfTarget()
{
    // WidthDirTo and any other target step the DirTo width.
    switch (WidthTarget) {
    case WidthFlightPlan: return &Settings.FlightplanWidth;
    case WidthVector: return &Settings.VectorWidth;
    case WidthTrackPlot: return &Settings.TrackPlotWidth;
    default: return &Settings.DirToWidth;
    }
}

// A line is at least one pixel wide (as the settings reader keeps it).
constexpr double MinLineWidth = 1.0;

void StepWidth(int step)
{
    double* width = WidthOfTarget();
    // Example: 1.0 with WIDTH - gives 0.0, which is held at 1.0; 2.5 gives 1.5. There is no upper
    // bound.
    double value = *width + step;
    *width = value < MinLineWidth ? MinLineWidth : value;
}

// Keys 0..3 are the width targets of their own number.
void ChooseWidthTarget(int key) { WidthTarget = key; }

constexpr SoftkeyRow WidthRows[] = {
    {0, "FPLAN", 172, 5, ChooseWidthTarget, IsWidthTarget},
    {1, "VECTOR", 174, 5, ChooseWidthTarget, IsWidthTarget},
    {2, "TRACK", 176, 5, ChooseWidthTarget, IsWidthTarget},
    {3, "DIR TO", 178, 5, ChooseWidthTarget, IsWidthTarget},
    {4, "WIDTH +", 173, 5, StepWidth, nullptr, nullptr, +1},
    {5, "WIDTH -", 175, 5, StepWidth, nullptr, nullptr, -1},
    {6, "ESC", BackTooltip, 16, [](int) { SoftkeyBack(); }},
};

// ---- sublevel 6: the third options page ----

// The transaction counter of the MapQuest tiles, or else the frame rate.
void CounterFace(SoftkeyFace& face, int)
{
    // In this mode the label, tooltip, lit state and action all switch to the transaction counter.
    if (IsMapQuestMode()) {
        face.label = "TXCNT";
        face.tooltip = 71;
    }
}

bool IsCounterOn(int) { return IsMapQuestMode() ? Settings.Transactioncounter != 0 : Settings.ShowFPS != 0; }

void FlipCounter(int)
{
    if (IsMapQuestMode())
        Settings.Transactioncounter = !Settings.Transactioncounter;
    else
        Settings.ShowFPS = !Settings.ShowFPS;
}

void FlipKeySize(int)
{
    Settings.TouchMode = !Settings.TouchMode;
    // Softkeys and screen buttons are laid out again, so their sizes follow the new TouchMode.
    LayoutSoftkeys();
    LayoutScreenButtons();
}

// The clean-up runs at once and shows nothing of its own: the status line
// says what it did.
void CleanCachesAndSaySo(int)
{
    char text[96];
    // The number of tiles removed, as returned by CleanTypeCaches, goes into the status line.
    std::snprintf(text, sizeof text, "Map cache cleaned: %d tiles removed", CleanTypeCaches());
    ShowStatusMessage(text);
}

// LANGUAGE takes its label from note text 12. ESC goes straight to sublevel 4 instead of calling
// SoftkeyBack.
constexpr SoftkeyRow ThirdOptionsRows[] = {
    {0, "LANGUAGE", 201, 2, GoTo<MenuOptions, FirstLanguagePage>, nullptr,
     [](SoftkeyFace& face, int) { face.label = GetNoteText(12); }},
    {1, "FPS", 72, 16, FlipCounter, IsCounterOn, CounterFace},
    {2, "KEY SIZE", 139, 0, FlipKeySize, [](int) { return Settings.TouchMode != 0; }},
    {3, "CLR CACHE", 181, 0, CleanCachesAndSaySo},
    {4, "SND/TASK", 160, 6, [](int) { SetSimulatorFocusEnabled(!IsSimulatorFocusEnabled()); },
     [](int) { return IsSimulatorFocusEnabled(); }},
    {5, "ABOUT", 81, 7, [](int) { ShowAboutBox(); }},
    {6, "ESC", BackTooltip, 16, GoTo<MenuOptions, 4>},
    {7, "POSITION", 230, 5, [](int) { Settings.Position = !Settings.Position; },
     [](int) { return Settings.Position != 0; }},
    {8, "C-VECTOR", 231, 5, [](int) { Settings.CurvedVector = !Settings.CurvedVector; },
     [](int) { return Settings.CurvedVector != 0; }},
};

// ---- sublevel 7: airspace colours ----

// A name too long for the setting is not cut into another file's name: the
// colours stay loaded, the setting keeps the file it named before.
static void KeepAirspaceColourFileName(const char* path)
{
    // A length equal to the buffer size is rejected, while one less still fits with its
    // terminator. The memcpy copies length plus one, terminator included.
    if (std::strlen(path) >= sizeof(Settings.AirspaceFilename)) {
        WriteLogF("Airspace colour file name too long to keep: %s", path);
        return;
    }
    std::memcpy(Settings.AirspaceFilename, path, std::strlen(path) + 1);
}

void ChooseAirspaceColourFile()
{
    char folder[600], path[512] = "";
    // The dialog opens in ProgramRoot/bin. Its filter is a pair of zero-terminated strings, closed
    // by the literal's own terminator.
    std::snprintf(folder, sizeof(folder), "%s/bin", ProgramRoot);
    // The name is kept only after both the dialog and the load succeed; a failed load leaves the
    // colours and the setting as they were.
    if (OpenFileDialog("Airspace Color", path, "Airspace color *.bin\0*.bin\0", "BIN", folder) &&
        LoadAirspaceColourFile(path))
        KeepAirspaceColourFileName(path);
}

void SaveAirspaceColourFileAs()
{
    // The save dialog proposes AirspaceDefaultColor.bin in the same folder.
    char folder[600], path[512] = "AirspaceDefaultColor.bin";
    std::snprintf(folder, sizeof(folder), "%s/bin", ProgramRoot);
    // The name is kept only once the file was written.
    if (SaveFileDialog("Airspace Color", path, "Airspace color file *.bin\0*.bin\0", "BIN", folder) &&
        SaveAirspaceColourFile(path))
        KeepAirspaceColourFileName(path);
}

// The colour of a class's entry: A to F, then R as the table's last.
void PickAirspaceColour(int entry) { PickColour(&AirspaceColours[entry]); }

// CLASS G shows but chooses nothing.
constexpr SoftkeyRow AirspaceColourRows[] = {
    {0, "CLASS A", 172, 5, PickAirspaceColour},
    {1, "CLASS B", 174, 5, PickAirspaceColour},
    {2, "CLASS C", 176, 5, PickAirspaceColour},
    {3, "CLASS D", 178, 5, PickAirspaceColour},
    {4, "CLASS E", 173, 5, PickAirspaceColour},
    {5, "CLASS F", 175, 5, PickAirspaceColour},
    {6, "ESC", BackTooltip, 16, GoTo<MenuOptions, 4>},
    {7, "CLASS G", 175, 5},
    {8, "CLASS R", 175, 5, PickAirspaceColour, nullptr, nullptr, 7},
    {9, "LOAD", BlankTooltip, 2, [](int) { ChooseAirspaceColourFile(); }},
    {10, "SAVE", BlankTooltip, 2, [](int) { SaveAirspaceColourFileAs(); }},
    {11, " ", BlankTooltip, 2},
    {12, " ", BlankTooltip, 2},
    {13, " ", BlankTooltip, 2},
};

// ---- sublevel 8: the languages ----

// The page lists the languages on every key but the back key.
int LanguageEntryOfKey(int key) { return key > BackSoftkey ? key - 1 : key; }

void ChooseLanguage(int entry)
{
    const char* code = GetLanguageEntryCode(entry);
    // Only a load returning 0 stores the code, cut to four characters, and writes it to the ini
    // file. The page returns to sublevel 6 in every case.
    if (code && LoadLanguage(code) == 0) {
        std::snprintf(Settings.Language, sizeof(Settings.Language), "%.4s", code);
        WritePrivateProfileStringA(MainSection, "Language", Settings.Language, IniFilePath);
    }
    SetSoftkeyLevel(MenuOptions, 6);
}

bool IsCurrentLanguage(int entry)
{
    const char* code = GetLanguageEntryCode(entry);
    const char* name = GetLanguageEntryName(entry);
    // Matches case-insensitively on either the entry's name or its code.
    return (name && strcasecmp(name, Settings.Language) == 0) || (code && strcasecmp(code, Settings.Language) == 0);
}

// The languages read now, one to a key; blank keys after them.
std::span<const SoftkeyRow> LanguageRows()
{
    static SoftkeyRow rows[14];
    int count = GetLanguageCount();
    // The 14 static rows are rebuilt on each call. Entries past the language count become blank
    // keys, and an entry without a code shows " ".
    for (int key = 0; key <= 13; ++key) {
        SoftkeyRow& row = rows[key];
        int entry = LanguageEntryOfKey(key);
        if (key == BackSoftkey) {
            row = {key, "ESC", BackTooltip, 16, GoTo<MenuOptions, 6>};
        } else if (entry < count) {
            const char* code = GetLanguageEntryCode(entry);
            row = {key, code ? code : " ", 201, 2, ChooseLanguage, IsCurrentLanguage, nullptr, entry};
        } else {
            row = {key, " ", BlankTooltip, 2};
        }
    }
    return rows;
}

}  // namespace

// This page has no after hook, so its keys trigger no common redraw.
constinit const SoftkeyPage FirstOptionsPage = {
    .level = MenuOptions, .sublevel = 0, .rows = FirstOptionsRows, .unlisted = ReopenFirstOptions};
// Every key reads the navigation data anew, of the simulator it chose or not.
constinit const SoftkeyPage SimulatorPage = {.level = MenuOptions,
                                             .sublevel = 1,
                                             .rows = SimulatorRows,
                                             .before = [](int) { SimulatorBeforeKey = Settings.UseSimulator.load(); },
                                             .after = AfterSimulatorKey,
                                             .unlisted = ReloadForSimulator};
// Both listed and unlisted keys leave the diagram panning and redraw.
constinit const SoftkeyPage ColoursPage = {.level = MenuOptions,
                                           .sublevel = 2,
                                           .rows = ColourRows,
                                           .after = FollowMapAfterColourKey,
                                           .unlisted = FollowMapAfterColourKey};
constinit const SoftkeyPage UserMapPage = {.level = MenuOptions, .sublevel = 3, .rows = UserMapRows};
constinit const SoftkeyPage SecondOptionsPage = {.level = MenuOptions, .sublevel = 4, .rows = SecondOptionsRows};
constinit const SoftkeyPage WidthsPage = {.level = MenuOptions, .sublevel = 5, .rows = WidthRows};
constinit const SoftkeyPage ThirdOptionsPage = {.level = MenuOptions, .sublevel = 6, .rows = ThirdOptionsRows};
constinit const SoftkeyPage AirspaceColoursPage = {.level = MenuOptions, .sublevel = 7, .rows = AirspaceColourRows};
constinit const SoftkeyPage LanguagePage = {.level = MenuOptions, .sublevel = 8, .computed = LanguageRows};

// The key goes through the page tables of the options level, with the current sublevel choosing
// the page.
void OptionsMenuCommand(int key) { RunSoftkeyPageKey(MenuOptions, key); }

int GetWidthTarget() { return WidthTarget; }

void StepSmallWindowMode()
{
    // Without TopMost the small windows would vanish behind the simulator.
    if (Settings.TopMost.load())
        CycleDisplayMode();
}

void ShowAboutBox()
{
    char text[1024];
    // General text 13 is filled with three strings: the program name, VersionText and BuildText.
    FormatLanguageText(text, sizeof(text), LanguageSection::General, 13, "%s %s %s", "Tervalingo", VersionText,
                       BuildText);
    ShowScreenMessage(text, 12);
}

uint32_t GetAirspaceColour(int entry)
{
    // An entry out of range gives 0 instead of reading past the table.
    return entry >= 0 && entry < AirspaceColourCount ? AirspaceColours[entry] : 0;
}

bool LoadAirspaceColourFile(const char* path)
{
    if (!path || !path[0])
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint32_t colours[AirspaceColourCount];
    // The file is read into a local table first. Only a read of the table's full size replaces the
    // colours, so a short file leaves them unchanged.
    size_t n = std::fread(colours, 1, sizeof(colours), f);
    std::fclose(f);
    if (n != sizeof(colours))
        return false;
    std::memcpy(AirspaceColours, colours, sizeof(colours));
    return true;
}

bool SaveAirspaceColourFile(const char* path)
{
    // The whole colour table is written in one call through ReplaceFileContents.
    return ReplaceFileContents(path, AirspaceColours, sizeof(AirspaceColours));
}
