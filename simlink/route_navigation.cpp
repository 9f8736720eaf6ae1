// Flight-plan navigation: the per-frame step over the plan, its variants per
// simulator family, the leg table and the accessors of the route.
#include "simlink/route_navigation.h"

#include "config/settings.h"
#include "navdata/map_centre.h"
#include "navdata/great_circle.h"
#include "navdata/route_geometry.h"
#include "navdata/route_symbols.h"
#include "platform/units.h"
#include "simlink/sim_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each frame RunGpsStep looks up the selected simulator's operations and runs GpsStep. GpsStep
// copies the plan, finds or takes the active waypoint and projects every waypoint to map pixels.
// When the route must be rebuilt, it also rewrites the leg table and symbols row by row. From that
// table it derives the distance and times to the active waypoint and the destination, and the
// cross-track deviation, and it writes some of them back through the link's setVar. The accessors
// at the end read the globals the step leaves; GetDestinationIdent and GetWaypointCount read the
// live plan under its lock instead.
static RouteNavigationCalls Calls;
// Replaces every registered call at once; until this runs, terrainElevation is the default that
// answers RouteNoTerrain.
void SetRouteNavigationCalls(const RouteNavigationCalls& calls) { Calls = calls; }

RouteLegRow RouteLegTable[FlightPlanMaxWaypoints];
int32_t RouteCount = 0;
uint8_t RouteBuilt = 0;
int32_t RouteSymbols[FlightPlanMaxWaypoints];
GpsStateValues GpsState;
// Only GpsStep sets it and only ClearDeparturePassed clears it, so it survives route rebuilds.
static uint8_t DeparturePassed = 0;

// A kind that keeps its symbol starts with the plain waypoint's.
static const bool RouteSymbolsPreset = [] {
    std::fill(std::begin(RouteSymbols), std::end(RouteSymbols), static_cast<int32_t>(RouteSymbolWaypoint));
    return true;
}();

namespace {

// ComputeCrossTrack multiplies degrees of arc by this to give kilometres.
constexpr double KmPerDegree = 111.1;
// Times are given only above this ground speed.
constexpr double MinimumTimedSpeedKt = 40.0;

struct RoutePixel {
    double x, y;
};
// Pixels relative to the step's reference point, which GetRouteWaypoint hands out as floats.
RoutePixel RouteWaypointPixels[FlightPlanMaxWaypoints];
// Each waypoint's map pixel in the projection of the last step, and the
// position it was made from.
struct ProjectedWaypoint {
    float lat, lon;
    RoutePoint pixel;
    bool valid;
};
ProjectedWaypoint ProjectedWaypoints[FlightPlanMaxWaypoints];
// Eight bytes per row; CopyIdent keeps at most seven characters, so every row ends in a zero byte.
char RouteIdents[FlightPlanMaxWaypoints][8];

// The plan as this frame's step sees it: one copy under the plan lock.
FlightPlanRecord StepPlan;

// Starts at 0, so an id the link does not fill in reads as 0.
double Var(const SimLinkOps& ops, SimVarId id)
{
    double value = 0;
    ops.getVar(id, &value);
    return value;
}

// Zero-fills the 8 bytes, then copies at most 7 characters, so the result is always terminated:
// "ABCDEFGHIJ" becomes "ABCDEFG".
void CopyIdent(char* out, const char* ident)
{
    std::memset(out, 0, 8);
    std::memcpy(out, ident, strnlen(ident, 7));
}

// The active waypoint as a row of the route: the simulator's index is not
// trusted to lie inside the plan.
int32_t ActiveRow()
{
    double leg = GpsState.ActiveLeg;
    // The negated comparison also sends NaN to row 0. Example: ActiveLeg 7.9 with RouteCount 5
    // gives min(7, 4) = 4.
    if (!(leg >= 0) || RouteCount < 1)
        return 0;
    return std::min(static_cast<int32_t>(leg), RouteCount - 1);
}

// Rows must be written in ascending order from 0 within one rebuild: UpdateLegDistance reads row
// i-1's position and restarts the row-0 total at row 0.
void WriteLegRow(int32_t i, const FlightPlanWaypoint& w, PlanKindSet kinds, bool negativeToZero)
{
    RouteLegRow& row = RouteLegTable[i];
    row.lat = w.lat;
    row.lon = w.lon;
    // Non-finite altitudes become 0; others are clamped to ±1e6 before truncation, so 1234.9
    // becomes 1234.
    row.altitude = std::isfinite(w.altitude) ? static_cast<int32_t>(std::clamp(w.altitude, -1.0e6f, 1.0e6f)) : 0;
    row.terrainElevation = Settings.Terrainstate ? Calls.terrainElevation(w.lat, w.lon) : RouteNoTerrain;
    UpdateLegDistance(i);
    // The previous symbol is passed in so that a kind which keeps its symbol gets it back
    // unchanged.
    RouteSymbols[i] = RouteSymbolOfKind(w.kind, kinds, RouteSymbols[i], negativeToZero);
}

// The search starts at index 1, so the departure is never chosen; with fewer than two waypoints it
// returns -1.
int32_t FindActiveWaypointOf(const FlightPlanRecord& plan)
{
    double lat = 0, lon = 0;
    GetMapCenter(&lat, &lon);
    int32_t count = std::clamp(plan.count, 0, FlightPlanMaxWaypoints);
    int32_t best = -1;
    double bestDistance = 999999.0;
    for (int32_t i = 1; i < count; ++i) {
        const FlightPlanWaypoint& w = plan.waypoints[i];
        double d = Distance2D(w.lon, w.lat, lon, lat);
        // The i == 1 test accepts the first candidate whatever its distance, so the 999999 start
        // never decides the result.
        if (i == 1 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 1 || best > count - 1)
        return best;
    const FlightPlanWaypoint& at = plan.waypoints[best];
    const FlightPlanWaypoint& back = plan.waypoints[best - 1];
    // Example: waypoint at lon 0, previous at lon -1, centre at lon 0.5, all on one latitude: b =
    // (-1, 0), c = (0.5, 0), the dot product is -0.5, and the next waypoint is returned.
    double bx = back.lon - at.lon, by = back.lat - at.lat;
    double cx = lon - at.lon, cy = lat - at.lat;
    // The centre has passed the waypoint once the way back and the way to
    // the centre are 90 degrees or more apart.
    if (bx * cx + by * cy <= 0 && best + 1 < count)
        return best + 1;
    return best;
}

void GpsStep(const MapProjector& projector, const SimLinkOps& ops, double refX, double refY)
{
    // The reference is taken before the copy, so it already sees the copy made on the next line.
    const FlightPlanRecord& plan = StepPlan;
    CopyFlightPlan(&StepPlan);
    int32_t count = std::clamp(plan.count, 0, FlightPlanMaxWaypoints);
    // With under two waypoints nothing is updated, including RouteBuilt and RouteChanged.
    if (count < 2)
        return;
    GpsState.GpsGroundSpeed = Var(ops, SimVarGroundSpeed);
    if (ops.findsActiveWaypoint) {
        GpsState.ActiveLeg = FindActiveWaypointOf(plan);
        // Only indexes above 0 are written back, and only on links that have a setVar.
        if (GpsState.ActiveLeg > 0 && ops.setVar != nullptr)
            ops.setVar(SimVarWaypointIndex, GpsState.ActiveLeg);
    }
    // Also set while RouteChanged is non-zero; both flags are reset at the end of the step.
    bool rebuild = !RouteBuilt || RouteChanged.load() != 0;
    bool reprojected = BuildRoutePolyline(projector, plan.waypoints, count, rebuild, refX, refY);
    double active = GpsState.ActiveLeg;
    if (active >= 0 && count > active)
        CopyIdent(GpsState.ActiveWaypointIdent, plan.waypoints[static_cast<int32_t>(active)].ident);
    else
        GpsState.ActiveWaypointIdent[0] = '\0';
    CopyIdent(GpsState.DestinationIdent, plan.waypoints[count - 1].ident);
    // Must come before ActiveRow, which clamps against RouteCount.
    RouteCount = count;
    if (ActiveRow() >= 1)
        DeparturePassed = 1;
    double world = projector.worldWidth();
    PlanKindSet kinds = GetFlightPlanKinds();
    for (int32_t i = 0; i < count; ++i) {
        const FlightPlanWaypoint& w = plan.waypoints[i];
        ProjectedWaypoint& projected = ProjectedWaypoints[i];
        // A cached pixel is reused unless the polyline call reports a reprojection, the entry is
        // unused, or the waypoint moved.
        if (reprojected || !projected.valid || projected.lat != w.lat || projected.lon != w.lon) {
            projected = {w.lat, w.lon, {0, 0}, true};
            projector.toMapPixel(&projected.pixel.x, &projected.pixel.y, w.lon, w.lat);
        }
        RoutePoint p = RelativeToReference(projected.pixel, refX, refY, world);
        RouteWaypointPixels[i] = {p.x, p.y};
        CopyIdent(RouteIdents[i], w.ident);
        if (rebuild)
            WriteLegRow(i, w, kinds, ops.negativeKindsToZero);
    }
    // A rebuild restarts the filter at the raw speed, so the blend below leaves it unchanged in
    // that frame.
    if (rebuild)
        GpsState.GpsFilteredGroundSpeed = static_cast<float>(GpsState.GpsGroundSpeed);
    double lat = Var(ops, SimVarLatitude), lon = Var(ops, SimVarLongitude);
    // The target comes from the leg table, which is rewritten only on rebuild frames.
    const RouteLegRow& target = RouteLegTable[ActiveRow()];
    GpsState.GpsDistanceNm = GreatCircleDistanceNm(lat, lon, target.lat, target.lon);
    GpsState.GpsDistanceMetres = LinkMetresPerNauticalMile * GpsState.GpsDistanceNm;
    bool timed = GpsState.GpsGroundSpeed > MinimumTimedSpeedKt;
    // Example: 30 nm at 120 kt gives 3600 * 30 / 120 = 900 seconds; at 40 kt or less the time is
    // 0.
    GpsState.GpsEteWaypoint = timed ? 3600.0 * GpsState.GpsDistanceNm / GpsState.GpsGroundSpeed : 0.0;
    if (ops.setsWaypointValues) {
        ops.setVar(SimVarWaypointDistance, GpsState.GpsDistanceMetres);
        ops.setVar(SimVarWaypointEte, GpsState.GpsEteWaypoint);
    }
    double remaining = 0;
    // Sums the legs after the active row. Example: active row 1 with rows 2 and 3 at 12 and 8 nm
    // gives 20 nm; the distance to the active waypoint is added below.
    for (int32_t i = ActiveRow() + 1; i < RouteCount; ++i)
        remaining += RouteLegTable[i].legLength;
    GpsState.GpsRemainingNm = remaining;
    // Each frame moves the filtered speed 1% of the way toward the raw speed.
    GpsState.GpsFilteredGroundSpeed = static_cast<float>(0.99 * GpsState.GpsFilteredGroundSpeed + 0.01 * GpsState.GpsGroundSpeed);
    GpsState.GpsEteDestination = timed && GpsState.GpsFilteredGroundSpeed > 0
                                     ? (GpsState.GpsDistanceNm + GpsState.GpsRemainingNm) * 3600.0 /
                                           GpsState.GpsFilteredGroundSpeed
                                     : 0.0;
    if (ops.setsDestinationTime)
        ops.setVar(SimVarEte, GpsState.GpsEteDestination);
    // Runs after ActiveLeg and RouteCount are set for this frame, since it reads both.
    ComputeCrossTrack();
    RouteBuilt = 1;
    RouteChanged = 0;
}

}  // namespace

// Negative kinds map to 0 or keep the current symbol. The text kind set has its own numbering:
// kind 1 is a VOR there but an airport otherwise. Outside that set, kind 3 keeps its current
// symbol.
int32_t RouteSymbolOfKind(int32_t kind, PlanKindSet kinds, int32_t current, bool negativeToZero)
{
    if (kind < 0)
        return negativeToZero ? 0 : current;
    if (kinds == PlanKindsText) {
        switch (kind) {
        case 0: return RouteSymbolAirport;
        case 1: return RouteSymbolVor;
        case 3: return RouteSymbolNdb;
        default: return RouteSymbolWaypoint;
        }
    }
    switch (kind) {
    case 1: return RouteSymbolAirport;
    case 2: return RouteSymbolNdb;
    case 3: return current;
    case 4: return RouteSymbolVor;
    default: return RouteSymbolWaypoint;
    }
}

// The last two arguments are ignored; a simulator with no operations row runs no step.
void RunGpsStep(const MapProjector& projector, int useSimulator, double refX, double refY, double, double)
{
    if (const SimLinkOps* ops = SimLinkOpsOf(useSimulator))
        GpsStep(projector, *ops, refX, refY);
}

void BeginGpsFrame()
{
    GpsState.GpsDistanceNm = -1.0;
}

void SetActiveLegFromSimulator(double index)
{
    // Non-finite indexes become 0, so ActiveRow and the accessors never see NaN.
    GpsState.ActiveLeg = std::isfinite(index) ? index : 0.0;
}

void ClearRouteBuilt()
{
    RouteBuilt = 0;
}

int32_t FindActiveWaypoint()
{
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    return FindActiveWaypointOf(plan);
}


void ComputeCrossTrack()
{
    int32_t a = static_cast<int32_t>(GpsState.ActiveLeg);
    // An ActiveLeg below 1 or NaN has no previous row and returns at once, leaving CrossTrackKm at
    // its last value.
    if (!(GpsState.ActiveLeg >= 1) || a >= RouteCount)
        return;
    double lat = 0, lon = 0;
    GetAircraftPosition(&lat, &lon);
    const RouteLegRow& from = RouteLegTable[a - 1];
    const RouteLegRow& to = RouteLegTable[a];
    UnitVector p1 = ToUnitVector(from.lat, from.lon), p2 = ToUnitVector(to.lat, to.lon);
    UnitVector q = ToUnitVector(lat, lon);
    // The pole of the leg's great circle; the aircraft's angular distance
    // from the circle is the complement of its angle from that pole.
    UnitVector n = {p1.y * p2.z - p1.z * p2.y, p1.z * p2.x - p1.x * p2.z, p1.x * p2.y - p1.y * p2.x};
    double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 1e-12))
        return;  // a leg of no length has no line
    // The normalised dot product is the sine of the angle between q and the leg's great circle,
    // clamped so that rounding cannot push asin out of its domain.
    double s = (n.x * q.x + n.y * q.y + n.z * q.z) / length;
    // With KmPerDegree at 111.1, each degree off the circle counts as 111.1 km.
    GpsState.CrossTrackKm = std::fabs(std::asin(std::clamp(s, -1.0, 1.0))) * DegreesPerRadian5 * KmPerDegree;
}

bool IsCrossTrackExceeded()
{
    // Reads the value from the last ComputeCrossTrack that got past its guards.
    return IsFlightPlanActive() && GpsState.CrossTrackKm > 3.0;
}

void UpdateLegDistance(int32_t row)
{
    // Row 0 restarts the total, so later rows add onto it. Example: legs of 10 and 20 nm in rows 1
    // and 2 leave 30 in row 0.
    if (row < 1) {
        RouteLegTable[0].legLength = 0;
        return;
    }
    if (row >= FlightPlanMaxWaypoints)
        return;
    const RouteLegRow& a = RouteLegTable[row - 1];
    RouteLegRow& b = RouteLegTable[row];
    b.legLength = HaversineNm(a.lat, a.lon, b.lat, b.lon);
    RouteLegTable[0].legLength += b.legLength;
}

void GetActiveLeg(int32_t* leg, int32_t* count)
{
    *leg = std::isfinite(GpsState.ActiveLeg) ? static_cast<int32_t>(GpsState.ActiveLeg) : 0;
    *count = RouteCount;
}

const char* GetActiveWaypointIdent()
{
    return GpsState.ActiveWaypointIdent;
}

// Reads the live plan under its lock, not the step's copy. The result is cut to 7 characters and
// to size - 1: size 4 with "KSFO" gives "KSF".
void GetDestinationIdent(char* out, size_t size)
{
    if (size == 0)
        return;
    FlightPlanLock lock;
    int32_t count = std::clamp(FlightPlan.count, 0, FlightPlanMaxWaypoints);
    const char* ident = count > 0 ? FlightPlan.waypoints[count - 1].ident : "";
    size_t n = std::min(strnlen(ident, 7), size - 1);
    std::memcpy(out, ident, n);
    out[n] = '\0';
}

bool GetRoutePoint(int32_t i, float* x, float* y)
{
    RoutePoint p;
    // The negative test comes before the cast, which would otherwise turn -1 into a huge index.
    if (i < 0 || !GetRoutePolylinePoint(static_cast<size_t>(i), &p))
        return false;
    *x = static_cast<float>(p.x);
    *y = static_cast<float>(p.y);
    return true;
}

bool GetRouteWaypoint(int32_t i, float* x, float* y, char* ident, int32_t* symbol, int32_t* altitude,
                      int32_t* terrainElevation)
{
    // RouteBuilt must be set as well, so the route stays hidden between a cleared build and the
    // next completed step.
    if (i < 0 || i >= RouteCount || RouteCount <= 0 || !RouteBuilt)
        return false;
    *x = static_cast<float>(RouteWaypointPixels[i].x);
    *y = static_cast<float>(RouteWaypointPixels[i].y);
    std::memcpy(ident, RouteIdents[i], 8);
    // Writes the ninth byte, so the caller's ident buffer needs 9 bytes.
    ident[8] = '\0';
    *symbol = RouteSymbols[i];
    *altitude = RouteLegTable[i].altitude;
    *terrainElevation = RouteLegTable[i].terrainElevation;
    return true;
}

bool IsDeparturePassed() { return DeparturePassed != 0; }

void ClearDeparturePassed() { DeparturePassed = 0; }

void ResetRoute()
{
    // Only the count is cleared; tables and flags stay as they are, but GetRouteWaypoint refuses
    // every index while it is 0.
    RouteCount = 0;
}

int32_t GetWaypointCount()
{
    FlightPlanLock lock;
    // The raw count, without the clamp to FlightPlanMaxWaypoints that the step applies.
    return FlightPlan.count;
}
