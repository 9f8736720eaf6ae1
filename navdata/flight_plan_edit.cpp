// Flight-plan editing: the map-click edits.
#include "navdata/flight_plan_edit.h"

#include "platform/log.h"
#include "navdata/flight_plan_files.h"
#include "navdata/great_circle.h"
#include "navdata/nav_tables.h"
#include "config/text_lines.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The nearest navaid or fix inside the search box.
struct Candidate {
    // Stays false until the first Offer, and distance and the other fields mean nothing before
    // then.
    bool found = false;
    double distance = 0;
    double lat = 0, lon = 0;
    // Offer copies at most seven bytes into this field, so the last byte always stays NUL.
    char ident[8] = "";
    uint32_t navaidKind = 0;  // 0 for a fix
};

// Keeps only the nearest point offered. A tie keeps the one offered earlier, so
// FindInsertCandidate's navaids, which are offered before fixes, win over a fix at the same
// distance. The copy is bounded by both the source field's size and seven bytes, so a source field
// without a NUL is still read safely.
void Offer(Candidate* best, double distance, double lat, double lon, const char* ident, size_t identSize,
           uint32_t navaidKind)
{
    // The first one found starts the search; later ones must be strictly nearer.
    if (best->found && !(distance < best->distance))
        return;
    best->found = true;
    best->distance = distance;
    best->lat = lat;
    best->lon = lon;
    best->navaidKind = navaidKind;
    // Clearing the whole buffer first means a shorter ident leaves no tail of the previous, longer
    // one.
    std::memset(best->ident, 0, sizeof best->ident);
    std::memcpy(best->ident, ident, strnlen(ident, std::min(identSize, sizeof best->ident - 1)));
}

// -180 itself has no slot in the longitude index.
constexpr double JustEastOfDateLine = -179.999999;

// The search box's longitudes: one band, or two when it crosses the date line.
struct LongitudeBands {
    double west[2], east[2];
    int count;
};

// Builds a box that reaches one degree either side of lon. For lon 179.5, east is 180.5, so the
// bands are 178.5..180 and -179.999999..-179.5. For lon -179.5 they are 179.5..180 and
// -179.999999..-178.5. With a single band, the second array entries are unused.
LongitudeBands SearchBands(double lon)
{
    double west = lon - 1.0, east = lon + 1.0;
    if (west < -180.0)
        return {{west + 360.0, JustEastOfDateLine}, {180.0, east}, 2};
    if (east > 180.0)
        return {{west, JustEastOfDateLine}, {180.0, east - 360.0}, 2};
    return {{west, 0}, {east, 0}, 1};
}

// A range of -1/-1, or one with first > last, visits nothing because of the loop's guard.
template <class Visit>
void ForEachInBands(const LongitudeBands& bands, void (*range)(int32_t*, int32_t*, double, double), Visit visit)
{
    for (int b = 0; b < bands.count; ++b) {
        int32_t first = -1, last = -1;
        range(&first, &last, bands.west[b], bands.east[b]);
        for (int32_t i = first; i >= 0 && i <= last; ++i)
            visit(i);
    }
}

// Returns the navaid (kinds 2 and 3 only) or fix that is nearest by wrapped plane distance within
// the ±1 degree box. A point outside the box is never chosen, even when no point lies inside it.
Candidate FindInsertCandidate(double lon, double lat)
{
    Candidate best;
    LongitudeBands bands = SearchBands(lon);
    // The bounds are strict, so a point exactly one degree away in latitude is outside the box.
    auto inBox = [&](double pointLat) { return pointLat > lat - 1.0 && pointLat < lat + 1.0; };
    ForEachInBands(bands, FindNavaidRange, [&](int32_t i) {
        const NavaidRecord* n = GetNavaid(i);
        if (n != nullptr && inBox(n->lat) && (n->kind == 2 || n->kind == 3))
            Offer(&best, WrappedDistance2D(n->lon, n->lat, lon, lat), n->lat, n->lon, n->ident, sizeof n->ident,
                  n->kind);
    });
    ForEachInBands(bands, FindFixRange, [&](int32_t i) {
        const FixRecord* f = GetFix(i);
        if (f != nullptr && inBox(f->lat))
            Offer(&best, WrappedDistance2D(f->lon, f->lat, lon, lat), f->lat, f->lon, f->name, sizeof f->name, 0);
    });
    return best;
}

}  // namespace

// The longitude difference is wrapped before squaring. For lon1 179 and lon2 -179 at the same
// latitude, 358 wraps to -2, giving a distance of 2.
double WrappedDistance2D(double lon1, double lat1, double lon2, double lat2)
{
    double dLon = WrapLongitude(lon1 - lon2), dLat = lat1 - lat2;
    return std::sqrt(dLon * dLon + dLat * dLat);
}

// Only indices 1..count-2 are examined, so the first and last waypoints are never returned, and a
// plan of fewer than three gives -1. The clamp keeps a bad count from reading past the array.
int32_t NearestInnerWaypoint(const FlightPlanRecord& plan, double lon, double lat)
{
    int32_t count = std::clamp(plan.count, 0, FlightPlanMaxWaypoints);
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t i = 1; i < count - 1; ++i) {
        const FlightPlanWaypoint& w = plan.waypoints[i];
        double d = WrappedDistance2D(w.lon, w.lat, lon, lat);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The growth is the detour a→point→b minus the leg a→b, and p is the index the point will take.
// For waypoints (0,0) and (10,0) and the point (5,1), the growth is 2·√26 − 10 ≈ 0.198. A strict <
// keeps the first leg on ties.
int32_t BestInsertPosition(const FlightPlanRecord& plan, double lon, double lat)
{
    int32_t count = std::clamp(plan.count, 0, FlightPlanMaxWaypoints);
    int32_t best = -1;
    double bestGrowth = 0;
    // Every candidate sum shares the legs that stay; only the replaced leg
    // and its two new ones differ.
    for (int32_t p = 1; p < count; ++p) {
        const FlightPlanWaypoint& a = plan.waypoints[p - 1];
        const FlightPlanWaypoint& b = plan.waypoints[p];
        double growth = WrappedDistance2D(a.lon, a.lat, lon, lat) + WrappedDistance2D(lon, lat, b.lon, b.lat) -
                        WrappedDistance2D(a.lon, a.lat, b.lon, b.lat);
        if (best < 0 || growth < bestGrowth) {
            best = p;
            bestGrowth = growth;
        }
    }
    return best;
}

// In the text kind set, an NDB (2) becomes 3, a VOR-family navaid (3) becomes 1, and anything else
// becomes 2. Otherwise they become 2, 4 and 5.
int32_t InsertedKind(uint32_t navaidKind, PlanKindSet kinds)
{
    if (kinds == PlanKindsText)
        return navaidKind == 2 ? 3 : navaidKind == 3 ? 1 : 2;
    return navaidKind == 2 ? 2 : navaidKind == 3 ? 4 : 5;
}

// Finding and removing happen under one lock, so the index cannot go stale between them. The early
// return skips RouteChanged, which is set only after a removal and outside the lock.
void DeleteNearestWaypoint(double lon, double lat)
{
    {
        FlightPlanLock lock;
        int32_t i = NearestInnerWaypoint(FlightPlan, lon, lat);
        if (i < 0)
            return;
        int32_t count = std::clamp(FlightPlan.count, 0, FlightPlanMaxWaypoints);
        // Because i ≤ count-2, at least one waypoint slides down over the removed one.
        std::memmove(&FlightPlan.waypoints[i], &FlightPlan.waypoints[i + 1],
                     static_cast<size_t>(count - i - 1) * sizeof(FlightPlanWaypoint));
        FlightPlan.count = count - 1;
    }
    RouteChanged = 1;
}

void InsertWaypointAt(double lon, double lat)
{
    // Non-finite input is rejected before it reaches WrapLongitude and the longitude index.
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return;
    // The navigation tables and the kind set are read before the plan is locked, so the lock
    // covers only the plan edit.
    Candidate c = FindInsertCandidate(WrapLongitude(lon), lat);
    if (!c.found)
        return;
    PlanKindSet kinds = GetFlightPlanKinds();
    {
        FlightPlanLock lock;
        int32_t count = std::clamp(FlightPlan.count, 0, FlightPlanMaxWaypoints);
        // Refusing at 299 keeps the plan, after count+1, within EditablePlanMaxWaypoints.
        if (count >= EditablePlanMaxWaypoints) {
            WriteLogF("Flight plan: no room for another waypoint (%d)", count);
            return;
        }
        int32_t p = BestInsertPosition(FlightPlan, c.lon, c.lat);
        if (p < 1)
            return;  // a plan of fewer than two waypoints has no leg to take it
        // Slides waypoints p..count-1 up by one, which opens slot p.
        std::memmove(&FlightPlan.waypoints[p + 1], &FlightPlan.waypoints[p],
                     static_cast<size_t>(count - p) * sizeof(FlightPlanWaypoint));
        FlightPlanWaypoint& w = FlightPlan.waypoints[p];
        w.lat = static_cast<float>(c.lat);
        w.lon = static_cast<float>(c.lon);
        std::memcpy(w.ident, c.ident, sizeof w.ident);
        // After the move, p+1 holds the former waypoint p, so these are the new waypoint's
        // neighbours. For neighbours at 1000 and 3000, the new altitude is 2000.
        w.altitude = (FlightPlan.waypoints[p - 1].altitude + FlightPlan.waypoints[p + 1].altitude) / 2.0f;
        w.kind = InsertedKind(c.navaidKind, kinds);
        FlightPlan.count = count + 1;
    }
    RouteChanged = 1;
}

static int PlanEditMode = PlanEditNone;

int GetPlanEditMode() { return PlanEditMode; }

void SetPlanEditMode(int mode)
{
    // A value such as 3 or -1 becomes PlanEditNone.
    PlanEditMode = mode >= PlanEditNone && mode <= PlanEditInsert ? mode : PlanEditNone;
}
