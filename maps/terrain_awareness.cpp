// Terrain awareness and GPWS (see terrain_awareness.h). The envelopes are
// pure functions of one frame's values, so that they can be checked apart
// from the smoothing that feeds them.
#include "maps/terrain_awareness.h"

#include "config/settings.h"
#include "config/settings_table.h"
#include "simlink/aircraft_values.h"
#include "maps/map_state.h"
#include "navdata/map_centre.h"
#include "render/picture_slot.h"
#include "maps/terrain_data.h"
#include "maps/tile_grid.h"
#include "navdata/airport_details.h"
#include "navdata/flight_plan.h"
#include "platform/ini_sections.h"
#include "platform/threads.h"
#include "platform/units.h"
#include "render/device.h"
#include "render/polylines.h"
#include "render/terrain_quad.h"
#include "simlink/sim_link.h"
#include "simlink/sound.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The look-ahead point cycles through steps 1..12, one per frame, each step five seconds of
// predicted flight.
constexpr int kLookAheadSteps = 12;
// A new raw alert replaces the shown one only after this many seconds since the last acceptance,
// unless its value is above 12.
constexpr double kAlertRepeatSeconds = 3.0;
// A profile base that would rise or a range that would shrink is held for this long after its last
// change.
constexpr double kScaleHoldSeconds = 30.0;

// Copied over Colours before the section is read, so a colour whose text fails to parse keeps its
// default.
const uint8_t DefaultColours[TerrainColourCount][3] = {
    {0, 240, 11}, {49, 152, 97}, {255, 255, 148}, {254, 0, 1}, {125, 1, 0}};
uint8_t Colours[TerrainColourCount][3] = {
    {0, 240, 11}, {49, 152, 97}, {255, 255, 148}, {254, 0, 1}, {125, 1, 0}};
// Limits ReadTerrainSettings to one read until ForgetTerrainSettings clears it.
bool SettingsRead = false;

// raw is the alert found this frame, shown the one UpdateAlertTimer accepted; played records that
// shown's sound was played, muted silences sound until no alert is accepted.
struct AlertState {
    int32_t raw = 0;
    int32_t shown = 0;
    bool played = false;
    bool muted = false;
    double lastAccepted = -1e9;
    int phase = PhaseDeparture;
    // smoothedA and smoothedB average vertical speed with 5% of each new value; aglRate averages
    // the frame-to-frame change of height above ground the same way.
    double smoothedA = 0, smoothedB = 0, aglRate = 0, previousAgl = 0;
    int lookAheadStep = 1;
    // Lowest height above ground seen in the current approach callout run.
    float lowestAgl = 0;
};
AlertState Alert;

// This frame's shader values, filled before the tiles are drawn.
TerrainShaderParams FrameParams{0, 1.0f, 1, 0, 1, 0, 0, 0, 0, 0, 1.0f, 255.0f};

// The airport whose runways the too-low envelope measures, and when it was
// last asked for: a frame does not reload it.
char ApproachIcao[8] = "";
// Far in the past, so the first request always loads the airport.
double ApproachLoadedAt = -1e9;

struct ProfileState {
    std::vector<int32_t> samples;
    // Start values sit outside the sampled range, so the first sample replaces both.
    double highest = -3000, lowest = 30000; // feet
    int length = 0;                          // profile length value (tenths of the view)
    // A base of -1000 fails the "> -500" test in ComputeProfileScale, so the first scale is never
    // held.
    int base = -1000, range = 0;
    double baseChanged = 0, rangeChanged = 0;
};
ProfileState Profile;

TerrainAwarenessCalls Calls;
// Replaceable through SetTerrainAwarenessClock; Seconds reads every time from it.
long (*ClockMs)() = ProgramClockMs;
double Seconds() { return ClockMs() / 1000.0; }

void ResetSmoothing()
{
    Alert.smoothedA = Alert.smoothedB = Alert.aglRate = Alert.previousAgl = 0;
    Alert.lookAheadStep = 1;
}

void UpdateAlertTimer()
{
    double t = Seconds();
    // Example: raw 3 accepted at t=10 stays shown until t passes 13, even if raw changes
    // meanwhile; after the window, raw 0 clears shown and lifts the mute.
    if (t - Alert.lastAccepted > kAlertRepeatSeconds || Alert.raw > 12) {
        if (Alert.raw >= 1) {
            Alert.shown = Alert.raw;
            Alert.played = false;
            Alert.lastAccepted = t;
        } else {
            Alert.shown = 0;
            Alert.muted = false;
        }
    }
    // Raw values in the callout range are cleared once the timer has seen them, so a callout is
    // offered once; other raw alerts are reset each frame in RunGpwsAlerts.
    if (Alert.raw >= AlertCallout500 && Alert.raw <= AlertCallout10)
        Alert.raw = 0;
}

void FormatColour(char* out, const uint8_t rgb[3])
{
    snprintf(out, TerrainColourTextSize, "%d,%d,%d", rgb[0], rgb[1], rgb[2]);
}

// Nautical miles to the nearest runway end of the plan's destination, when
// there is one to measure.
bool DestinationRunwayDistance(double* distance)
{
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    // An empty plan or a count above the waypoint array's size gives no destination.
    if (plan.count < 1 || plan.count > FlightPlanMaxWaypoints)
        return false;
    char icao[8];
    // The last waypoint's ident is taken as the destination, cut to seven characters and
    // terminated.
    memcpy(icao, plan.waypoints[plan.count - 1].ident, sizeof icao);
    icao[sizeof icao - 1] = 0;
    if (!icao[0])
        return false;
    double t = Seconds();
    // Details are reloaded when the destination changed, more than one second has passed, or none
    // are loaded; the time and ident are stamped before the load.
    if (strcmp(icao, ApproachIcao) != 0 || t - ApproachLoadedAt > 1.0 || !IsAirportDetailLoaded()) {
        ApproachLoadedAt = t;
        snprintf(ApproachIcao, sizeof ApproachIcao, "%s", icao);
        if (!LoadAirportDetails(icao))
            return false;
    }
    int32_t elevation = 0;
    *distance = GetNearestRunwayEndDistance(MapCenter.longitude.load(), MapCenter.latitude.load(), &elevation);
    // A non-finite distance counts as no runway to measure.
    return std::isfinite(*distance);
}

void FillShaderParams()
{
    double west = 0, north = 0;
    GetDisplayedTerrainWindow(&west, &north);
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    // The same byte offset is added to the altitude in the clearance of RunGpwsAlerts, so aircraft
    // and terrain heights share one datum.
    FrameParams.altitude = static_cast<float>(GetAircraftAltitude() + kTerrainByteOffsetFeet);
    // Without the overlay the terrain is drawn fully opaque.
    FrameParams.blendfactor = Settings.TerrainOverlay ? Settings.TerrainTransparency : 1.0f;
    FrameParams.mode = Settings.Terrainmap;
    FrameParams.warn = Settings.TAWS;
    FrameParams.zerolimit = Sealevel;
    // Subtracts the same 2.5 and 1.5 that GetTerrainShaderParams subtracts from a tile's column
    // and row, so both offsets share one origin.
    FrameParams.uextern = static_cast<float>(lon - west - 2.5);
    FrameParams.vextern = static_cast<float>(north - lat - 1.5);
    FrameParams.cosb = static_cast<float>(std::cos(lat * RadiansPerDegree5));
    FrameParams.brightness = static_cast<float>(Settings.Dimlevel);
}

void DrawTileQuads(int centreX, int centreY, float mapAngle)
{
    double px = 0, py = 0, west = 0, north = 0;
    Calls.screenPixelsPerDegree(&px, &py);
    GetDisplayedTerrainWindow(&west, &north);
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    for (int tile = 0; tile < kTerrainSlots; tile++) {
        const SpriteSlot* slot = GetDisplayedTerrainTexture(tile);
        if (!slot)
            continue;
        // Slot index to column k and row j; empty slots are skipped.
        int k = tile % kTerrainColumns, j = tile / kTerrainColumns;
        ScreenRect rect;
        // Each tile spans one degree: x0 is the column minus the centre's distance from the
        // window's west edge, times pixels per degree, e.g. px 100, lon-west 2.3, k 2 gives
        // centreX-30.
        rect.x0 = static_cast<float>(centreX + (k - (lon - west)) * px);
        // Rows grow southwards from the window's north edge.
        rect.y0 = static_cast<float>(centreY + (j - (north - lat)) * py);
        rect.x1 = static_cast<float>(rect.x0 + px);
        rect.y1 = static_cast<float>(rect.y0 + py);
        DrawTerrainQuadFrom(GetTerrainShaderParams, slot->texture, &rect, 0xFFFFFFFFu, mapAngle,
                            QuadPlacement::MapPixels, tile);
    }
}

// The ten-power step of a value (1, 10, 100 ...), 1 for values below 1.
double PowerStep(double v) { return v >= 1 ? std::pow(10.0, std::floor(std::log10(v))) : 1.0; }

int RangeFrom(double hi, double base)
{
    // Example: hi 3450, base 1000: span 2450, step 1000, floor(2.45)+1 = 3 gives 3000; anything
    // below 1000 becomes 1000.
    double span = hi - base;
    double s = PowerStep(span);
    double range = (std::floor(span / s) + 1) * s;
    return static_cast<int>(std::max(range, 1000.0));
}

} // namespace

// ---- settings and colours ----

bool ParseTerrainColour(const char* text, uint8_t rgb[3])
{
    // "0,0,0" is refused, so black in the file never replaces a colour; on failure rgb is left
    // untouched.
    if (!text || strcmp(text, "0,0,0") == 0)
        return false;
    const char* first = strchr(text, ',');
    const char* second = first ? strchr(first + 1, ',') : nullptr;
    if (!second)
        return false;
    // Each part goes through atoi and is clamped, e.g. "300,-5,12" gives 255,0,12.
    int v[3] = {atoi(text), atoi(first + 1), atoi(second + 1)};
    for (int k = 0; k < 3; k++)
        rgb[k] = static_cast<uint8_t>(std::clamp(v[k], 0, 255));
    return true;
}

void ReadTerrainSettings()
{
    if (SettingsRead)
        return;
    // Set before reading, so a failed read is not retried on the next call.
    SettingsRead = true;
    // Reset to 1 before the section is read; it keeps 1 whenever the section leaves it unchanged.
    Settings.TerrainOverlay = 1;
    for (int i = 0; i < TerrainColourCount; i++)
        memcpy(Colours[i], DefaultColours[i], 3);
    ReadSettingSection(TerrainSection, IniFilePath);
    for (int i = 0; i < TerrainColourCount; i++) {
        ParseTerrainColour(TerrainColourText[i], Colours[i]);
        // The text is rewritten from the colour, so it always ends as "r,g,b".
        FormatColour(TerrainColourText[i], Colours[i]);
    }
    ResetSmoothing();
    Profile.base = -1000;
    Profile.baseChanged = Profile.rangeChanged = 0;
    Profile.samples.clear();
}

// Only what was read is written back: the user's values stay when the
// section was never taken in.
void SaveTerrainSettings()
{
    if (!SettingsRead)
        return;
    for (int i = 0; i < TerrainColourCount; i++)
        FormatColour(TerrainColourText[i], Colours[i]);
    WriteSettingSection(TerrainSection, IniFilePath);
}

void ForgetTerrainSettings() { SettingsRead = false; }

bool GetTerrainColor(int index, uint8_t* r, uint8_t* g, uint8_t* b)
{
    ReadTerrainSettings();
    if (index < 0 || index >= TerrainColourCount)
        return false;
    *r = Colours[index][0];
    *g = Colours[index][1];
    *b = Colours[index][2];
    return true;
}

bool GetTerrainColorRgb(float* rgb, int index)
{
    uint8_t r = 0, g = 0, b = 0;
    // An index out of range yields black but still reports true.
    if (!GetTerrainColor(index, &r, &g, &b)) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return true;
    }
    rgb[0] = r / 255.0f;
    rgb[1] = g / 255.0f;
    rgb[2] = b / 255.0f;
    return true;
}

void LoadTerrainColors()
{
    // Colours 1..4 fill TerrainColors 0..3 with alpha 1; colour 0 is not used here.
    for (int i = 0; i < 4; i++) {
        float rgb[3] = {0, 0, 0};
        GetTerrainColorRgb(rgb, i + 1);
        TerrainColors[i][0] = rgb[0];
        TerrainColors[i][1] = rgb[1];
        TerrainColors[i][2] = rgb[2];
        TerrainColors[i][3] = 1.0f;
    }
}

int GetTerrainShaderParams(int tile, TerrainShaderParams* out)
{
    *out = FrameParams;
    // A tile out of range is placed as tile 0.
    int k = tile >= 0 && tile < kTerrainSlots ? tile : 0;
    out->uoff = static_cast<float>(k % kTerrainColumns - 2.5);
    out->voff = static_cast<float>(k / kTerrainColumns - 1.5);
    return 1;
}

// ---- envelopes ----

int32_t DescentRateAlert(double agl, double a)
{
    // a is the smoothed vertical speed in feet per minute, negative when descending; pull-up is
    // tested before sink-rate in each band, so it wins. Example: agl 500, a -1600 is below
    // -1454.5, giving pull-up.
    if (!(agl >= 30 && agl < 5500))
        return AlertNone;
    if (agl < 1100 && a < -1000 - agl * 1000 / 1100)
        return AlertPullUp;
    if (agl < 1500 && a < -1000 - agl * 1000 / 1500)
        return AlertSinkRate;
    // Middle bands: pull-up from 1100 to 2500 ft, sink-rate from 1500 to 3100 ft, each limit
    // starting at -2000.
    if (agl >= 1100 && agl < 2500 && a < -2000 - (agl - 1100) * 3000 / 1400)
        return AlertPullUp;
    if (agl >= 1500 && agl < 3100 && a < -2000 - (agl - 1500) * 3000 / 1600)
        return AlertSinkRate;
    // Upper bands start their limits at -7000, ending at 4500 ft for pull-up and 5500 ft for
    // sink-rate.
    if (agl > 2500 && agl < 4500 && a < -7000 - (agl - 2500) * 5000 / 2000)
        return AlertPullUp;
    if (agl > 3100 && agl < 5500 && a < -7000 - (agl - 3100) * 5000 / 2400)
        return AlertSinkRate;
    return AlertNone;
}

int32_t TooLowAlert(double d, double agl)
{
    // d is nautical miles to the nearest runway end. Floors: 400 rising to 700 ft over 12.5-15 nm,
    // flat 400 ft over 5-12.5, 250 to 400 over 2-5, 100 to 250 over 1-2; e.g. d 3.5 gives 325 ft.
    bool low = (d > 12.5 && d < 15 && agl < (d - 12.5) * 300 / 2.5 + 400) || (d > 5 && d <= 12.5 && agl < 400) ||
               (d > 2 && d <= 5 && agl < (d - 2) * 150 / 3 + 250) || (d > 1 && d < 2 && agl < (d - 1) * 150 + 100);
    return low ? AlertTooLowTerrain : AlertNone;
}

int32_t DontSinkAlert(double agl, double a)
{
    // Below 700 ft the second limit is always the looser, e.g. at 350 ft any descent faster than
    // 250 fpm alerts.
    if (agl >= 30 && agl < 700 && (a < -500 || a < -500 * agl / 700))
        return AlertDontSink;
    return AlertNone;
}

int32_t EvaluateGpwsEnvelopes(const GpwsInputs& in)
{
    int32_t alert = DescentRateAlert(in.agl, in.smoothedVs);
    // pilotMode -1 means automatic, where the tracked phase chooses the envelope; otherwise the
    // pilot's mode chooses it.
    bool automatic = in.pilotMode == -1;
    if (!alert && automatic && in.phase == PhaseApproach && in.approachChecked)
        alert = TooLowAlert(in.runwayDistance, in.agl);
    if (!alert && (in.pilotMode == PhaseDeparture || (automatic && in.phase == PhaseDeparture)))
        alert = DontSinkAlert(in.agl, in.smoothedVs);
    if (!alert && (in.pilotMode == PhaseEnroute || (automatic && in.phase == PhaseEnroute)) &&
        in.predictedClearance < 500 && in.agl >= 30)
        alert = AlertTerrainAhead;
    return alert;
}

int NextFlightPhase(int phase, double agl, double vs, double b, double aglRate, int departureEnroute,
                    int enrouteApproach)
{
    if (phase == PhaseDeparture && agl > departureEnroute)
        return PhaseEnroute;
    // Approach needs, below the limit, a descent whose smoothed rate is under -50 fpm and faster
    // than the averaged height loss. Departure is entered again only on the ground.
    if (phase == PhaseEnroute && agl < enrouteApproach && vs < 0 && b < -50 && b < -aglRate)
        return PhaseApproach;
    if (phase == PhaseApproach && agl > departureEnroute && vs > 0)
        return PhaseEnroute;
    return phase;
}

int32_t CalloutFor(double lowest, double h)
{
    static const struct {
        double limit;
        int32_t alert;
    } steps[] = {{20, 19}, {30, 18}, {40, 17}, {50, 16}, {100, 15}, {200, 14}, {500, 13}};
    // lowest is the height seen before; a callout fires when h crosses below a limit. Example:
    // lowest 60, h 45 gives 16, the 50 ft step.
    if (lowest > 10 && h > 1 && h <= 10)
        return AlertCallout10;
    for (const auto& s : steps)
        if (lowest > s.limit && h <= s.limit)
            return s.alert;
    return AlertNone;
}

// ---- the frame ----

void RunGpwsAlerts(float zoomFactor)
{
    // Non-callout alerts are found afresh each frame; callouts persist until UpdateAlertTimer
    // clears them.
    if (Alert.raw < AlertCallout500)
        Alert.raw = 0;
    if (!IsTerrainActive())
        return;
    // The profile is sampled only when enabled and the wanted zoom is 9 or more.
    if (Settings.TerrainProfile && GetWantedZoom() >= 9)
        SampleTerrainProfile(zoomFactor);

    double vs = Aircraft.VerticalSpeedPerMinute, agl = GetTerrainHeightAboveGround(), gs = Aircraft.GroundSpeed;
    double altitude = GetAircraftAltitude();
    Alert.smoothedA = 0.95 * Alert.smoothedA + 0.05 * vs;
    // Ground speed in feet per minute; only its sign is used here.
    double gsFpm = gs * FeetPerMetre4 * MetresPerSecondPerKnot * 60;
    double lookLat = MapCenter.latitude.load(), lookLon = MapCenter.longitude.load(), lookHeight = 0;
    FrameParams.factor = 0;
    if (gsFpm > 0 && Settings.TAWS >= 1) {
        double lat60 = 0, lon60 = 0;
        PredictPosition(&lat60, &lon60, 60);
        double dist = std::hypot(lat60 - lookLat, lon60 - lookLon);
        // The factor passed to the shader is smoothed vertical speed over the degrees covered in
        // 60 seconds.
        FrameParams.factor = dist > 0 ? static_cast<float>(Alert.smoothedA / dist) : 0.0f;
        if (++Alert.lookAheadStep > kLookAheadSteps)
            Alert.lookAheadStep = 1;
        PredictPosition(&lookLat, &lookLon, Alert.lookAheadStep * 5.0);
        // Example: -2000 fpm at step 4 adds -1000 ft to the predicted clearance.
        lookHeight = Alert.smoothedA * 0.125 * Alert.lookAheadStep;
    }
    // Without look-ahead the point is the map centre and lookHeight stays 0.
    double clearance = (altitude + kTerrainByteOffsetFeet) - GetDisplayedTerrainByte(lookLat, lookLon) * kTerrainFeetPerStep;

    if (Aircraft.OnGround) {
        Alert.phase = PhaseDeparture;
        // A manual mode other than 0 returns to automatic on the ground.
        if (Settings.PilotFlightmode != 0)
            Settings.PilotFlightmode = -1;
    }
    Alert.smoothedB = 0.95 * Alert.smoothedB + 0.05 * vs;
    Alert.aglRate = 0.95 * Alert.aglRate + 0.05 * (agl - Alert.previousAgl);
    Alert.previousAgl = agl;

    GpwsInputs in;
    in.agl = agl;
    in.smoothedVs = Alert.smoothedA;
    in.pilotMode = Settings.PilotFlightmode;
    in.phase = Alert.phase;
    in.predictedClearance = clearance + lookHeight;
    int32_t descent = DescentRateAlert(agl, Alert.smoothedA);
    if (descent) {
        Alert.raw = descent;
    } else if (!Alert.raw) {
        if (Settings.FlightPlanState && SimPlanTaken.load() && in.pilotMode == -1 && in.phase == PhaseApproach)
            in.approachChecked = DestinationRunwayDistance(&in.runwayDistance);
        Alert.raw = EvaluateGpwsEnvelopes(in);
    }
    // The tracked phase advances only in automatic mode.
    if (Settings.PilotFlightmode < 0)
        Alert.phase = NextFlightPhase(Alert.phase, agl, vs, Alert.smoothedB, Alert.aglRate, Settings.DepartureEnroute,
                                      Settings.EnrouteApproach);
    UpdateAlertTimer();
}

void DrawTerrainTiles(int centreX, int centreY, float mapAngle)
{
    if (!IsTerrainActive() || !Settings.Terrainstate || Settings.AirportChart)
        return;
    FillShaderParams();
    // Mode 0 fills the parameters but draws no quads.
    if (FrameParams.mode > 0)
        DrawTileQuads(centreX, centreY, mapAngle);
}

void UpdateAltitudeCallouts()
{
    double h = GetTerrainHeightAboveGround();
    bool approach = Settings.PilotFlightmode == PhaseApproach || Alert.phase == PhaseApproach;
    // On approach below 600 ft, lowestAgl follows h down; when the condition fails it is set to h,
    // so crossing 600 ft arms the 500 ft callout next frame.
    if (!Alert.raw && h < 600 && Alert.lowestAgl < 600 && approach) {
        Alert.raw = CalloutFor(Alert.lowestAgl, h);
        if (h < Alert.lowestAgl)
            Alert.lowestAgl = static_cast<float>(h);
        if (Alert.raw)
            UpdateAlertTimer();
        return;
    }
    Alert.lowestAgl = static_cast<float>(h);
}

int32_t UpdateTerrainAlert()
{
    // Each accepted alert plays once; played resets when nothing is shown. Sound needs Sound,
    // TAWSOn or GPWSOn, and no mute.
    if (Alert.shown < 1) {
        Alert.played = false;
    } else if (!Alert.played && Settings.Sound && (Settings.TAWSOn || Settings.GPWSOn) && !Alert.muted) {
        PlaySoundNumber(Alert.shown);
        Alert.played = true;
    }
    return Alert.shown;
}

void MuteTerrainAlert() { Alert.muted = true; }

void ClearTerrainAlert()
{
    Alert.shown = 0;
    Alert.played = false;
}

// Values from 1 to 11 count as active; higher ones do not.
bool IsTerrainAlertActive() { return Alert.shown > 0 && Alert.shown < 12; }

void SetFlightModeAuto(double heightAboveGround)
{
    Settings.PilotFlightmode = -1;
    // At or below the limit the phase is left as it is.
    if (heightAboveGround > Settings.DepartureEnroute)
        Alert.phase = PhaseEnroute;
}

int GetAutoFlightMode() { return Alert.phase; }
void SetAutoFlightMode(int phase) { Alert.phase = phase; }
bool IsTerrainElevationOn() { return TerrainElevation != 0; }
int32_t GetRawTerrainAlert() { return Alert.raw; }

void ResetTerrainAwareness()
{
    // Clearing ApproachIcao makes the next runway query reload the airport.
    Alert = AlertState{};
    ApproachIcao[0] = 0;
    ApproachLoadedAt = -1e9;
}

void SetTerrainAwarenessCalls(const TerrainAwarenessCalls& calls) { Calls = calls; }

// A null clock restores the program clock.
void SetTerrainAwarenessClock(long (*clockMs)()) { ClockMs = clockMs ? clockMs : ProgramClockMs; }

// ---- the profile ----

void SampleTerrainProfile(float)
{
    double px = 0, py = 0;
    Calls.screenPixelsPerDegree(&px, &py);
    // Without a valid scale the previous profile is kept.
    if (!(px > 0) || !(py > 0))
        return;
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    double halfLat = 240 / py, halfLon = 320 / px;
    double north = lat + halfLat, south = lat - halfLat, east = lon + halfLon, west = lon - halfLon;
    int h = static_cast<int>((north - south) * 1111 / 2);
    int w = static_cast<int>(std::cos((north + south) * RadiansPerDegree5 / 2) * (east - west) * 1111 / 2);
    // n, the sample count, is the larger view extent, clamped to the polyline limit.
    int n = std::clamp(std::max(h, w), 0, kMaxPolylinePoints);
    // n from 5 to 9 gives length 1, not 0; below 5 it is 0.
    Profile.length = n >= 5 && n < 10 ? 1 : n / 10;
    int heading = static_cast<int>(GetTerrainTrack() + 0.5);
    double s = std::sin(heading * RadiansPerDegree5), c = std::cos(heading * RadiansPerDegree5);
    Profile.samples.clear();
    Profile.highest = -3000;
    Profile.lowest = 30000;
    for (int i = 0; i < n; i++) {
        // Sample i lies i/1200 degree along the track.
        double e = TerrainByteToFeet(GetDisplayedTerrainByte(c * i / 1200 + lat, s * i / 1200 + lon));
        // Samples are stored in metres or feet; highest and lowest stay in feet.
        Profile.samples.push_back(Settings.MetricAltitude ? static_cast<int32_t>(e / FeetPerMetre4)
                                                          : static_cast<int32_t>(e));
        Profile.highest = std::max(Profile.highest, e);
        Profile.lowest = std::min(Profile.lowest, e);
    }
}

void ComputeProfileScale(int* range, int* base, double* distanceStep)
{
    double t = Seconds();
    double metric = Settings.MetricAltitude ? FeetPerMetre4 : 1.0;
    double lo = Profile.lowest / metric, hi = Profile.highest / metric;
    // lo rounds down to its ten-power step, e.g. 3450 to 3000; below 1 it is 0.
    int newBase = lo < 1 ? 0 : static_cast<int>(std::floor(lo / PowerStep(lo)) * PowerStep(lo));
    // A rising base is held for 30 s after its last change; a lower base applies at once.
    if (Profile.base < newBase && Profile.base > -500 && t - Profile.baseChanged < kScaleHoldSeconds)
        newBase = Profile.base;
    if (newBase != Profile.base)
        Profile.baseChanged = t;
    int newRange = RangeFrom(hi, newBase);
    // Example: base 100, hi 900 gives range 1000; 200 exceeds 100, so base 0 and RangeFrom(900,0)
    // gives 1000.
    if (newRange * 0.2 > newBase && newBase < 1000) {
        newBase = 0;
        newRange = RangeFrom(hi, 0);
    }
    // A shrinking range is held 30 s; a growing one applies at once.
    if (Profile.range > newRange && t - Profile.rangeChanged < kScaleHoldSeconds)
        newRange = Profile.range;
    if (newRange != Profile.range)
        Profile.rangeChanged = t;
    Profile.base = newBase;
    Profile.range = newRange;
    int lengthNm = static_cast<int>(Profile.length / KilometresPerNauticalMile);
    // Next ten-power above the length, quartered or halved: 15 nm gives 100 then 25; 30 nm gives
    // 50.
    double step = lengthNm > 0 ? std::pow(10.0, std::floor(std::log10(lengthNm)) + 1) : 1.0;
    if (step > 4.0 * lengthNm)
        step /= 4;
    else if (step > 2.0 * lengthNm)
        step /= 2;
    *range = newRange;
    *base = newBase;
    *distanceStep = step;
}

int GetTerrainProfileCount() { return static_cast<int>(Profile.samples.size()); }
const int32_t* GetTerrainProfileSamples() { return Profile.samples.data(); }
int GetTerrainProfileLength() { return Profile.length; }

float ProfileBoxInset(int aspectRatio)
{
    // Aspect ratio 2 widens the inset by 1.055, 3 or 4 by 1.1667, others by 1.
    const float factor = aspectRatio == 2 ? 1.055f : aspectRatio == 3 || aspectRatio == 4 ? 1.1667f : 1.0f;
    return 0.236f * factor;
}
