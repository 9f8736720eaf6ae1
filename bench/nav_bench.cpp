// Navigation tables at world size: loading 40,000 airports, 20,000 navaids
// and 200,000 fixes, and the nearest-airport query. Targets: a load within
// 200 ms, a query within 50 us (the aircraft moving between queries). Flight plans of 300 waypoints: the file read
// within 5 ms, the route geometry rebuilt within 1 ms, the navigation step
// of a frame within 50 us.
#include "config/settings.h"
#include "navdata/nav_file_io.h"
#include "navdata/nav_tables.h"
#include "navdata/nearest_airports.h"
#include "navdata/plan_file.h"
#include "navdata/route_geometry.h"
#include "simlink/route_navigation.h"
#include "config/text_lines.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "simlink/msfs_link.h"
#include "simlink/sim_link.h"

#include "tests/support/temp_folder.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Record counts for the three generated files; the load benchmark reports the counts it actually
// loaded as counters beside these.
constexpr int Airports = 40000;
constexpr int Navaids = 20000;
constexpr int Fixes = 200000;

// Half of everything is spread over the world, half crowds Europe, so the
// query near Hamburg sees a dense band.
void RandomPosition(std::mt19937& random, double* lat, double* lon)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Each call draws three values from the shared generator, so the order of calls in WorldRoot
    // fixes every position written.
    if (unit(random) < 0.5) {
        *lat = -60.0 + 130.0 * unit(random);
        *lon = -180.0 + 360.0 * unit(random);
    } else {
        *lat = 35.0 + 35.0 * unit(random);
        *lon = -10.0 + 40.0 * unit(random);
    }
}

// Writes the three files once into a folder of their own.
const std::string& WorldRoot()
{
    // A non-empty root means the files already exist, so every benchmark after the first reuses
    // them without rebuilding.
    static std::string root;
    if (!root.empty())
        return root;
    // Static so the folder outlives this call and every benchmark that reads from it.
    static TempFolder folder;
    root = folder.Path();
    std::filesystem::create_directories(root + "/Navdata/MSFS");
    // A fixed seed writes the same world on every run, so timings compare between runs.
    std::mt19937 random(2024);
    std::vector<AirportRecord> airports(Airports);
    for (int i = 0; i < Airports; ++i) {
        double lat, lon;
        RandomPosition(random, &lat, &lon);
        AirportRecord& a = airports[i];
        a.kind = 1;
        // A box of 0.01 degrees each side of the point: lat 53.0 gives latA 52.99 and latB 53.01.
        a.latA = lat - 0.01;
        a.latB = lat + 0.01;
        a.lonA = lon - 0.01;
        a.lonB = lon + 0.01;
        // Lengths cycle through 400 to 3300 in steps of 100; i = 29 gives 400 + 29 * 100 = 3300.
        a.runwayLength = 400.0 + (i % 30) * 100.0;
        a.surface = i % 4 == 0 ? 0 : 1;
        std::snprintf(a.icao, sizeof(a.icao), "A%05d", i);
    }
    std::vector<NavaidRecord> navaids(Navaids);
    for (int i = 0; i < Navaids; ++i) {
        RandomPosition(random, &navaids[i].lat, &navaids[i].lon);
        // Kinds alternate between 2 and 3.
        navaids[i].kind = 2 + i % 2;
        // Idents repeat every 1000 navaids, so each one is shared by 20 records.
        std::snprintf(navaids[i].ident, sizeof(navaids[i].ident), "N%03d", i % 1000);
    }
    std::vector<FixRecord> fixes(Fixes);
    for (int i = 0; i < Fixes; ++i) {
        RandomPosition(random, &fixes[i].lat, &fixes[i].lon);
        // Names repeat every 100000 fixes, so each name appears twice.
        std::snprintf(fixes[i].name, sizeof(fixes[i].name), "F%05d", i % 100000);
    }
    WriteWholeFile((root + "/Navdata/MSFS/apt.bin").c_str(), BuildNavFile(airports));
    WriteWholeFile((root + "/Navdata/MSFS/navdat.bin").c_str(), BuildNavFile(navaids));
    WriteWholeFile((root + "/Navdata/MSFS/fixdat.bin").c_str(), BuildNavFile(fixes));
    return root;
}

void UseWorld()
{
    // Called at the start of each navdata benchmark, so each reads the generated world whatever an
    // earlier benchmark left in these globals.
    CopyText(DataFolder, sizeof(DataFolder), WorldRoot().c_str());
    Settings.NavDatabase = 6;
    Settings.UseSimulator = SimulatorMsfs;
}

void BM_LoadNavigationFiles(benchmark::State& state)
{
    UseWorld();
    for (auto _ : state) {
        // Freed first so each iteration times a load into empty tables rather than over the
        // previous iteration's.
        FreeNavdata();
        LoadNavaids();
        LoadAirports();
        LoadFixes();
        benchmark::DoNotOptimize(GetFixCount());
    }
    // Read after the loop, these report what the last iteration loaded.
    state.counters["airports"] = GetAirportCount();
    state.counters["navaids"] = GetNavaidCount();
    state.counters["fixes"] = GetFixCount();
}
BENCHMARK(BM_LoadNavigationFiles)->Unit(benchmark::kMillisecond);

void BM_NearestAirports(benchmark::State& state)
{
    UseWorld();
    FreeNavdata();
    LoadAirports();
    FindNearestAirportsAround(53.636666667, 10.001, 9.5, 10.5);  // prepares the table once
    int64_t listed = 0;
    double step = 0;
    for (auto _ : state) {
        // The aircraft flies on: a position a little further each query.
        double dx = 0, dy = 0;
        // The pre-increment makes the first timed query use step 1, already away from the untimed
        // position above.
        bench::FlyingMapOffset(++step, 0.05, &dx, &dy);
        // The same dx shifts both longitude bounds, so the one-degree band from 9.5 to 10.5 moves
        // with the aircraft.
        FindNearestAirportsAround(53.636666667 + dy, 10.001 + dx, 9.5 + dx, 10.5 + dx);
        listed += GetNearestAirportCount();
    }
    // kAvgIterations divides the total by the iteration count, giving airports listed per query.
    state.counters["listed"] = benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestAirports)->Unit(benchmark::kMicrosecond);

void BM_AirportRangeLookup(benchmark::State& state)
{
    UseWorld();
    FreeNavdata();
    LoadAirports();
    int32_t first, last;
    double lon = -179.5;
    for (auto _ : state) {
        FindAirportRange(&first, &last, lon, lon + 2.0);
        benchmark::DoNotOptimize(last);
        // The window steps one degree east and wraps once lon passes 177.0; the last window is
        // 177.5 to 179.5, so lon + 2.0 never passes 180.
        lon = lon > 177.0 ? -179.5 : lon + 1.0;
    }
}
BENCHMARK(BM_AirportRangeLookup);

// A plan of 300 waypoints across the North Atlantic: legs of 10 to 60 nm, so
// that about half are split, with turns at every waypoint.
const FlightPlanRecord& LongPlan()
{
    static FlightPlanRecord plan{};
    // A non-zero count marks the plan as already built.
    if (plan.count != 0)
        return plan;
    std::mt19937 random(300);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15);
    plan.present = 1;
    plan.count = FlightPlanMaxWaypoints;
    plan.cruisingAltitude = 35000;
    for (int i = 0; i < plan.count; ++i) {
        FlightPlanWaypoint& w = plan.waypoints[i];
        // t runs from 0 at the first waypoint to 1 at the last, spacing the waypoints evenly along
        // the crossing.
        double t = static_cast<double>(i) / (plan.count - 1);
        // Ends get kind 1; between them odd indices get 4 and even ones 2, e.g. i = 1 gives 2 + 2
        // = 4.
        w.kind = i == 0 || i == plan.count - 1 ? 1 : 2 + 2 * (i % 2);
        w.lat = static_cast<float>(40.6 + 14.9 * t + jitter(random));
        // Latitude runs 40.6 to 55.5 and longitude -73.8 to -0.5, with jitter of 0.15 degrees in
        // latitude and 0.3 in longitude.
        w.lon = static_cast<float>(-73.8 + 73.3 * t + jitter(random) * 2);
        w.altitude = 35000;
        std::snprintf(w.ident, sizeof(w.ident), "W%03d", i % 1000);
    }
    return plan;
}

const std::string& LongPlanFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = WorldRoot() + "/long.pln";
    char problem[128];
    // Any error text lands in problem and is not checked; a failed write would show up as a
    // failing read benchmark.
    WritePlnFile(path.c_str(), LongPlan(), PlanKindsXml, PlnRouteTexts{}, problem, sizeof(problem));
    return path;
}

void UseTileMap()
{
    Settings.Tile = 9;
    Settings.SatMode = 1;
    TileMapFlag = 1;
}

void BM_ReadFlightPlan300(benchmark::State& state)
{
    const std::string& path = LongPlanFile();
    // The same record and result are reused, so each read overwrites the last and the counter
    // shows the final read's count.
    FlightPlanRecord plan{};
    PlanReadOptions options;
    PlanReadResult result;
    for (auto _ : state) {
        ReadFlightPlanFile(path.c_str(), &plan, options, &result);
        benchmark::DoNotOptimize(plan.count);
    }
    state.counters["waypoints"] = plan.count;
}
BENCHMARK(BM_ReadFlightPlan300)->Unit(benchmark::kMillisecond);

void BM_RebuildRouteGeometry300(benchmark::State& state)
{
    UseTileMap();
    const FlightPlanRecord& plan = LongPlan();
    for (auto _ : state)
        BuildRoutePolyline(ViewMapProjector(), plan.waypoints, plan.count, true, 0, 0);
    // Read once after the loop: the size left by the last build.
    state.counters["points"] = static_cast<double>(GetRoutePolylineSize());
}
BENCHMARK(BM_RebuildRouteGeometry300)->Unit(benchmark::kMicrosecond);

// One frame's step over a built route: re-projection, distances, times.
void BM_NavigationStep300(benchmark::State& state)
{
    UseTileMap();
    Settings.UseSimulator = SimulatorMsfs;
    // The whole record is copied into the global plan the navigation step reads.
    std::memcpy(&FlightPlan, &LongPlan(), sizeof(FlightPlan));
    LinkAircraftState[LinkLatitude] = 45.0;
    LinkAircraftState[LinkLongitude] = -50.0;
    LinkAircraftState[LinkGroundSpeed] = 450 * 0.5151;
    SetActiveLegFromSimulator(120);
    RunGpsStep(ViewMapProjector(), 7, 0, 0, 1, 1);  // builds the route once
    for (auto _ : state) {
        // Each timed step is opened with BeginGpsFrame, as a frame would.
        BeginGpsFrame();
        RunGpsStep(ViewMapProjector(), 7, 0, 0, 1, 1);
        benchmark::DoNotOptimize(GpsState.GpsDistanceNm);
    }
    state.counters["routePoints"] = static_cast<double>(GetRoutePolylineSize());
}
BENCHMARK(BM_NavigationStep300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
