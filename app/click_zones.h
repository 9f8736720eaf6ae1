// What the click zones of the bezel do (their handlers are named in the
// click-zone table of the layout), the router of clicks, drags and wheel
// steps on the map area, the zoom steps, the scale bar, flight-plan edits on
// the map, the NEAREST page and small services of the screen buttons.
// GUI thread only.
#pragma once

#include "display/airport_view.h"
#include "display/map_view.h"

#include <cstdint>

// Mouse events of the click zones.
enum : int32_t {
    ZoneLeftClick = 1,
    ZoneRightClick = 2,
    ZoneDrag = 3,
    ZoneWheelForward = 4,
    ZoneWheelBack = 8,
};

// A point packed as the click zones receive it: x low, y high (i16 each).
uint32_t PackZonePoint(int x, int y);
int ZonePointX(uint32_t point);
int ZonePointY(uint32_t point);

// The map-area router: clicks, drags and wheel steps on the map.
bool MapAreaMouse(uint32_t point, int32_t event);
void ZoomOutStep(uint32_t point, int32_t event);
void ZoomInStep(uint32_t point, int32_t event);
// True when (x, y) was on the scale bar (the zoom then follows the row hit).
bool ScaleBarClick(int x, int y);
// The map click of the flight-plan page; true when it took the click.
bool EditFlightPlanAtPoint(int x, int y, int clickX, int clickY);
// Forgets the manual position's drag anchor while that mode is on.
void ClearClickAnchor();
void ForgetClickAnchor();
// The NEAREST page: display/airport_view.h.
void ToggleDirToNearest();
// The direct-to-nearest line is on.
bool IsDirToNearestOn();
// No drag, anchor, direct-to-nearest or saved NEAREST view, as at the
// start (tests).
void ResetClickZones();
// event 1 lowers GPSMode (not below 0), event 2 raises it (not above 4).
void StepGpsMode(uint32_t point, int32_t event);

// Tooltip text and value of softkey n (0..20), kept in screen button 18 + n.
void SetSoftkeyTooltip(int n, const char* text, int value);
int GetSoftkeyTooltipValue(int n);
// The point where a screen button was last released.
void GetLastReleasePoint(int* x, int* y);
void SetLastReleasePoint(int x, int y);
void ClearParkPosition();
int32_t GetDimLevel();
uint8_t IsBezelVisible();

// TransparencyControls, the options' switch of the transparency zones:
// display/map_view.h.

// Set by the zoom, windrose, flight plan, map-type, track-up and track zones,
// the back zone and the map area; the frame update takes it.
bool TakeUserActivity();

// The handlers of the click zones, named to the layout tables at start-up.
bool OnMapAreaClick(uint32_t point, int32_t event);
bool OnZoomOut(uint32_t point, int32_t event);
bool OnZoomIn(uint32_t point, int32_t event);
bool CycleWindrose(uint32_t point, int32_t event);
bool ToggleDynamicSoftkeys(uint32_t point, int32_t event);
bool OnDeclutter(uint32_t point, int32_t event);
bool SoftkeyBackHotspot(uint32_t point, int32_t event);
bool FlightPlanZone(uint32_t point, int32_t event);
bool ToggleTerrainZone(uint32_t point, int32_t event);
bool ToggleMapTypeMenu(uint32_t point, int32_t event);
bool NoAction(uint32_t point, int32_t event);
bool OnBrightnessDown(uint32_t point, int32_t event);
bool OnTerrainTransparency(uint32_t point, int32_t event);
bool ToggleDirToNearestZone(uint32_t point, int32_t event);
bool ToggleTrackUp(uint32_t point, int32_t event);
bool CycleTrack(uint32_t point, int32_t event);
bool ToggleDirToNearestFlag(uint32_t point, int32_t event);
bool OnBrightnessUp(uint32_t point, int32_t event);
bool OnTerrainTransparencyUp(uint32_t point, int32_t event);
bool OnAirportMapTransparency(uint32_t point, int32_t event);
bool OnAirportMapTransparencyUp(uint32_t point, int32_t event);
