// The program's side of what the subsystems below it ask of it.
#include "app/program_calls.h"

#include "app/click_zones.h"
#include "app/command_table.h"
#include "app/file_dialogs.h"
#include "app/frame_driver.h"
#include "app/helper_dialogs.h"
#include "app/indicator_lamps.h"
#include "app/main_window.h"
#include "app/settings_reader.h"
#include "app/settings_writer.h"
#include "app/sim_commands.h"
#include "app/softkey_menu.h"
#include "app/winmain.h"
#include "config/layout_tables.h"
#include "config/settings.h"
#include "display/airport_view.h"
#include "display/chart_view.h"
#include "display/frame_renderer.h"
#include "display/frame_update.h"
#include "display/keypad.h"
#include "display/map_georeference.h"
#include "display/map_projection.h"
#include "display/map_types.h"
#include "display/map_view.h"
#include "display/onscreen_keyboard.h"
#include "display/screen_buttons.h"
#include "display/softkey_pages.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "display/status_layer.h"
#include "display/text_boxes.h"
#include "display/track_traffic_layer.h"
#include "maps/airport_charts.h"
#include "maps/local_maps.h"
#include "maps/terrain_awareness.h"
#include "maps/terrain_data.h"
#include "maps/weather_radar.h"
#include "navdata/airport_details.h"
#include "navdata/flight_plan_files.h"
#include "navdata/missing_file.h"
#include "navdata/nav_tables.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "simlink/aerofly_link.h"
#include "simlink/p3d_link.h"
#include "simlink/route_navigation.h"
#include "simlink/simulator_window.h"
#include "simlink/traffic_advisory.h"
#include "simlink/udp_link.h"

namespace {

// The simulator may have pushed the map out of the topmost band; not while a
// helper's dialog must stay in front of it.
void KeepWindowTopmost()
{
    HWND window = GetMainWindow();
    // Returns without a call when the map already is the foreground window, so a frame that finds
    // it in front makes no window change.
    if (!Settings.TopMost || !window || !IsHelperIdle() || GetForegroundWindow() == window)
        return;
    // GetLastError is read straight after the failing call, before the logging can change it.
    if (!SetWindowTopmost())
        WriteLogF("Topmost error %d", static_cast<int>(GetLastError()));
}

// Moving over the buttons keeps their tooltips from the 5-second clear.
void KeepTooltips() { SetLastSlowTickTime(SecondOfDayUtc()); }

// Copies the window's two scale factors out through the pointers, the form the screen buttons
// take.
void ScreenScale(float* sx, float* sy)
{
    *sx = MainWindowState.screenScaleX;
    *sy = MainWindowState.screenScaleY;
}

} // namespace

// Each block fills one subsystem's table of calls and hands it over with that subsystem's setter.
// The hotspot list is read by position, so its order must match the click zone ids: moving an
// entry sends that zone's clicks to another handler.
void RegisterProgramCalls()
{
    // The click zones in id order, and the georeference keyboard's Enter keys
    // and map zone, which act as the zoom zones and the map area.
    SetHotspotHandlers({OnMapAreaClick, OnZoomOut, OnZoomIn, CycleWindrose, ToggleDynamicSoftkeys,
                        OnDeclutter, SoftkeyBackHotspot, FlightPlanZone, ToggleTerrainZone, ToggleMapTypeMenu,
                        NoAction, OnBrightnessDown, OnTerrainTransparency, ToggleDirToNearestZone,
                        ToggleTrackUp, CycleTrack, ToggleDirToNearestFlag, OnBrightnessUp,
                        OnTerrainTransparencyUp, OnAirportMapTransparency, OnAirportMapTransparencyUp});
    // Zoom in comes before zoom out here, the reverse of their order in the hotspot list, and the
    // map area handler comes last.
    SetGeorefKeyHandlers(OnZoomIn, OnZoomOut, OnMapAreaClick);

    // The frame update raises the window, drives the indicator lamps, stops the simulator link and
    // saves the settings only through these program functions.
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
    // Display start-up reads the settings through InitApplication, and the display's end calls
    // ClearDisplayStarted.
    start.readSettings = InitApplication;
    start.displayEnded = ClearDisplayStarted;
    start.mainWindow = GetMainWindow;
    SetDisplayStartCalls(start);

    ScreenButtonCalls buttons;
    buttons.mainWindow = GetMainWindow;
    buttons.clientSize = GetClientSize;
    // The screen buttons get the scale through the adapter above rather than reading
    // MainWindowState themselves.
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

    FrameRendererCalls renderer;
    // The renderer asks the program for the display mode and can leave the airport chart through
    // LeaveAirportChart.
    renderer.displayMode = GetDisplayMode;
    renderer.leaveAirportChart = LeaveAirportChart;
    SetFrameRendererCalls(renderer);

    GeoreferenceCalls georeference;
    georeference.quitRequested = IsQuitRequested;
    SetGeoreferenceCalls(georeference);

    MapTypeCalls mapTypes;
    mapTypes.mapTypeCommand = MapTypeMenuCommand;
    SetMapTypeCalls(mapTypes);

    SoftkeyPageCalls softkeys;
    softkeys.setTooltip = SetSoftkeyTooltip;
    softkeys.pressedSoftkey = GetPressedSoftkey;
    SetSoftkeyPageCalls(softkeys);

    StatusLayerCalls status;
    status.blinkPhaseVisible = IsBlinkPhaseVisible;
    SetStatusLayerCalls(status);

    TrackTrafficCalls track;
    track.widthTarget = GetWidthTarget;
    SetTrackTrafficCalls(track);

    KeypadCalls keypad;
    // The keypad takes a call without arguments; this one calls StepGpsMode with 0 and
    // ZoneLeftClick.
    keypad.stepGpsMode = [] { StepGpsMode(0, ZoneLeftClick); };
    keypad.setShowFrameOn = SetShowFrameOn;
    keypad.setSoftkeyLevel = SetSoftkeyLevel;
    SetKeypadCalls(keypad);

    AirportChartCalls charts;
    charts.openFileDialog = OpenFileDialog;
    charts.mainWindow = GetMainWindow;
    charts.setMouseButtonHeld = SetMouseButtonHeld;
    charts.setShowFrameOff = SetShowFrameOff;
    charts.setSoftkeyLevel = SetSoftkeyLevel;
    charts.loadChartImage = LoadChartImage;
    charts.fitChartToScreen = FitChartToScreen;
    // Thumbnails go through DrawTextureScaled with a fixed colour, fixed float arguments and map
    // pixel placement, so only the slot and position vary.
    charts.drawThumbnail = [](const SpriteSlot* slot, float x, float y) {
        DrawTextureScaled(slot, x, y, 0xFFFFFFFFu, 0.0f, 1.0f, QuadPlacement::MapPixels);
    };
    SetAirportChartCalls(charts);

    TerrainAwarenessCalls terrain;
    // Terrain awareness gets the screen's pixels per degree only through GetScreenPixelsPerDegree.
    terrain.screenPixelsPerDegree = GetScreenPixelsPerDegree;
    SetTerrainAwarenessCalls(terrain);

    LocalMapCalls localMaps;
    localMaps.refreshMapAtMapCentre = RefreshMapAtMapCentre;
    localMaps.showScreenMessage = ShowScreenMessage;
    localMaps.loadMapGeoreference = LoadMapGeoreference;
    // Reads StagingGeoreference at each call, so the local maps see the refusal state at that
    // moment, not at registration.
    localMaps.stagedGeoreferenceRefused = [] { return StagingGeoreference.kind == GeorefRefused; };
    localMaps.applyMapGeoreference = ApplyMapGeoreference;
    localMaps.loaderMapPixel = LatLonToLoaderMapPixel;
    SetLocalMapCalls(localMaps);

    WeatherRadarCalls radar;
    radar.toggleWeather = ToggleWeather;
    radar.mainWindow = GetMainWindow;
    SetWeatherRadarCalls(radar);

    AirportDetailCalls airports;
    airports.clearParkPosition = ClearParkPosition;
    airports.setAirportViewScale = SetAirportViewScale;
    SetAirportDetailCalls(airports);

    NavDownloadCalls download;
    // Both directions of the topmost state are handed over, so the navigation download can lower
    // the window and raise it again.
    download.setWindowTopmost = SetWindowTopmost;
    download.setWindowNotTopmost = SetWindowNotTopmost;
    SetNavDownloadCalls(download);

    P3dLinkCalls p3d;
    p3d.reassertTopmost = ReassertTopmost;
    // The reading is filled into a local that is then dropped; the call returns nothing to the
    // link.
    p3d.measureRain = [] {
        RainReading rain;
        GetRainAtPosition(&rain);
    };
    SetP3dLinkCalls(p3d);

    MissingFileCalls missing;
    missing.mainWindow = GetMainWindow;
    SetMissingFileCalls(missing);

    FlightPlanFileCalls planFiles;
    planFiles.departurePosition = GetDeparturePosition;
    planFiles.departureName = GetDepartureName;
    planFiles.destinationName = GetDestinationName;
    SetFlightPlanFileCalls(planFiles);

    RouteNavigationCalls route;
    route.terrainElevation = GetTerrainElevation;
    SetRouteNavigationCalls(route);

    TrafficAdvisoryCalls traffic;
    traffic.airportViewXY = LatLonToAirportViewXY;
    traffic.screenOffset = ProjectToScreenOffset;
    // These read MapPanning, FollowTrafficMode and FollowedTargetIndex at each call; any nonzero
    // MapPanning counts as panning.
    traffic.mapPanning = [] { return MapPanning != 0; };
    traffic.followTrafficMode = [] { return FollowTrafficMode; };
    traffic.followedTargetIndex = [] { return FollowedTargetIndex; };
    SetTrafficAdvisoryCalls(traffic);

    UdpLinkCalls udp;
    // The UDP link drives map loading only through these five calls: pending check, freeing
    // buffers, loading content, finding maps at a position and reselecting the current map.
    udp.isMapLoadPending = IsMapLoadPending;
    udp.freeMapBuffers = FreeMapBuffers;
    udp.loadMapContent = LoadMapContent;
    udp.findMapsAtPosition = FindMapsAtPosition;
    udp.reselectCurrentMap = ReselectCurrentMap;
    SetUdpLinkCalls(udp);

    P3dCompanionCalls companion;
    // Radar frame age, radar state requests and rain state reach the P3D companion only through
    // these five calls.
    companion.checkRadarFrameAge = CheckRadarFrameAge;
    companion.takeRadarStateRequest = TakeRadarStateRequest;
    companion.isWeatherStationOn = IsWeatherStationOn;
    companion.takeRainIntensityChanged = TakeRainIntensityChanged;
    companion.rainIntensity = GetRainIntensity;
    SetP3dCompanionCalls(companion);
}
