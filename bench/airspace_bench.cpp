// Airspaces and airways at world size: a source of 20,000 airspaces and
// 50,000 airway segments (generated; half spread over the world, half
// crowding Europe), the load of a view round Hamburg as the loader threads
// run it, the whole hand-over from the frame's request to the list taken,
// then the layers of 500 visible airspaces and of the view's airways at
// 1920 x 1080, each frame cleared, drawn and rasterized (flushed):
//   *FreshDraw: drawn afresh on a map that moves and turns every frame, so
//     no kept layer and no memo of a label stands in (the outlines' map
//     pixels are kept while the projection holds, as in the program);
//   *KeepFrame: the frame after a view change whose inputs held, which
//     keeps the layer (the fresh draw before it is not timed);
//   *StillFrames: forty frames of one view after a change, the worst of them
//     against the first, fresh one (target: at most 1.5 times);
//   *Placement: the kept layer placed on a map moving within its margin,
//     kept before the timing (the kept layer, the backdrop of the clear);
//   *WithoutFill: a turning map's draws into a one-pixel target, the vertex
//     and set-up work alone;
// and the layer's own projection and placing of the points. Real time, and
// "cpu_ms" the processor time of every thread of the process (the raster
// threads and the layers' keeper). Targets: a view's load within 50 ms;
// 500 airspaces drawn afresh within 8 ms on one core and 3 ms on 4 raster
// threads (cairo, the same strokes aliased: 33 ms), the airways within 4 ms
// on one core (TVL_RASTER_THREADS=1 measures one core). "--count-frames" and
// "--count-still" draw frames for instruction counts from outside (main).
#include "app/program_root.h"
#include "config/settings.h"
#include "display/airspace_layers.h"
#include "display/draw_helpers.h"
#include "display/frame_renderer.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "display/sprite_table.h"
#include "navdata/airspaces.h"
#include "navdata/airways.h"
#include "navdata/nav_file_io.h"
#include "config/simulators.h"
#include "config/text_lines.h"
#include "platform/gpu/gpu_inspect.h"
#include "render/device.h"
#include "render/layer_cache.h"
#include "bench/bench_support.h"
#include "tests/display/map_centre.h"

#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>
#ifdef TVL_CAIRO_ANCHOR
#include <cairo.h>
#endif
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr int Airspaces = 20000;
constexpr int Segments = 50000;
constexpr int VisibleAirspaces = 500;
constexpr int Width = 1920, Height = 1080;

void RandomPosition(std::mt19937& random, double* lat, double* lon)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (unit(random) < 0.5) {
        *lat = -60.0 + 130.0 * unit(random);
        *lon = -179.0 + 358.0 * unit(random);
    } else {
        *lat = 35.0 + 35.0 * unit(random);
        *lon = -10.0 + 40.0 * unit(random);
    }
}

AirspaceRecord Circle(std::mt19937& random, double lat, double lon, double radius)
{
    static const char* const classes[] = {"A", "B", "C", "D", "E", "F", "G", "R", "CTR"};
    std::uniform_int_distribution<int> pick(0, 8), points(24, 72);
    AirspaceRecord a;
    int k = pick(random);
    CopyText(a.airspaceClass, sizeof a.airspaceClass, classes[k]);
    std::snprintf(a.name, sizeof a.name, "AIRSPACE %.2f %.2f", lat, lon);
    CopyText(a.lower, sizeof a.lower, "GND");
    CopyText(a.upper, sizeof a.upper, "FL100");
    a.frequency = k == 8 ? 118500 : 0;
    int n = points(random);
    double c = std::max(std::cos(lat * 0.0174533), 0.2);
    for (int i = 0; i <= n; ++i) {
        double t = 2 * 3.14159265 * i / n;
        a.points.push_back({lat + radius * std::cos(t), lon + radius * std::sin(t) / c});
    }
    a.latMin = lat - radius;
    a.latMax = lat + radius;
    a.lonMin = lon - radius / c;
    a.lonMax = lon + radius / c;
    return a;
}

// Writes the source once into a folder of its own and makes it the data root.
const std::string& WorldRoot()
{
    static std::string root;
    if (!root.empty())
        return root;
    static TempFolder folder;
    root = folder.Path();
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> radius(0.05, 0.5), length(0.2, 1.5), turn(0, 6.283);
    std::vector<AirspaceRecord> airspaces;
    for (int i = 0; i < Airspaces; ++i) {
        double lat, lon;
        RandomPosition(random, &lat, &lon);
        airspaces.push_back(Circle(random, lat, lon, radius(random)));
    }
    AirspaceFiles files = BuildAirspaceFiles(airspaces);
    std::filesystem::create_directories(root + "/Navdata/MSFS/HighAltitude");
    WriteWholeFile((root + "/Navdata/MSFS/Airspace.txt").c_str(), std::vector<uint8_t>(files.text.begin(), files.text.end()));
    WriteWholeFile((root + "/Navdata/MSFS/Airspace.idx").c_str(), files.index);
    std::vector<AirwaySegment> segments;
    for (int i = 0; i < Segments; ++i) {
        AirwaySegment s;
        RandomPosition(random, &s.startLat, &s.startLon);
        double d = length(random), b = turn(random);
        s.endLat = std::clamp(s.startLat + d * std::cos(b), -89.0, 89.0);
        s.endLon = std::clamp(s.startLon + d * std::sin(b), -180.0, 180.0);
        std::snprintf(s.startIdent, sizeof s.startIdent, "W%05d", i % 100000);
        std::snprintf(s.endIdent, sizeof s.endIdent, "E%05d", i % 100000);
        std::snprintf(s.name, sizeof s.name, "UL%d", i % 1000);
        s.first = 245;
        s.second = 460;
        s.third = 2;
        segments.push_back(s);
    }
    for (const auto& [degree, text] : BuildAirwayFiles(segments)) {
        char name[32];
        FormatAirwayFileName(name, sizeof name, degree);
        WriteWholeFile((root + "/Navdata/MSFS/HighAltitude/" + name).c_str(),
                       std::vector<uint8_t>(text.begin(), text.end()));
    }
    CopyText(DataFolder, sizeof DataFolder, root.c_str());
    Settings.NavDatabase = 6;
    Settings.UseSimulator = SimulatorMsfs;
    Settings.NavAirways = 1;
    std::strcpy(Settings.SelectedAirspace, "ABCDEFGR");
    return root;
}

// The whole degrees of a view at zoom 9 round Hamburg, and the next one east.
const WholeDegrees HamburgView = UpdateViewDegrees(52.6, 54.7, 8.2, 11.8);

void BM_AirspaceViewLoad(benchmark::State& state)
{
    WorldRoot();
    char source[512], common[512];
    FormatAirspacePaths(source, common, sizeof source, 6);
    AirspaceText text;
    if (!OpenAirspaceFile(source, common, &text)) {
        state.SkipWithError("no airspace file");
        return;
    }
    std::atomic<bool> stop{false};
    size_t kept = 0;
    for (auto _ : state) {
        std::vector<AirspaceRecord> out;
        LoadAirspacesInView(text, HamburgView, "ABCDEFGR", &out, stop);
        kept = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    size_t start = 0, end = 0;
    SelectAirspaceRange(text, HamburgView, &start, &end);
    state.counters["airspaces_kept"] = static_cast<double>(kept);
    state.counters["text_MB_scanned"] = (end - start) / 1e6;
    state.counters["text_MB"] = text.bytes.size() / 1e6;
}
BENCHMARK(BM_AirspaceViewLoad)->Unit(benchmark::kMillisecond);

void BM_AirwayViewLoad(benchmark::State& state)
{
    WorldRoot();
    AirwayFolders folders = GetAirwayFolders(1);
    WholeDegrees view = UpdateViewDegrees(51.6, 55.7, 8.2, 11.8);  // latitudes widened by a degree
    std::atomic<bool> stop{false};
    size_t kept = 0;
    for (auto _ : state) {
        std::vector<AirwaySegment> out;
        LoadAirwaysInView(folders, view, &out, stop);
        kept = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["segments_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_AirwayViewLoad)->Unit(benchmark::kMillisecond);

// From the frame's request for a view in other whole degrees to the loaded
// list taken by the layer: thread start, the load, the hand-over.
void BM_AirspaceLoaderHandOver(benchmark::State& state)
{
    WorldRoot();
    FreeAirspaces();
    int k = 0;
    auto loadView = [&k] {
        double east = (k++ % 2) * 4.0;
        UpdateAirspaces(52.6, 54.7, 11.8 + east, 8.2 + east);
        while (!TakeNewAirspaceList())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    loadView();  // the text is read once, by the first load
    for (auto _ : state)
        loadView();
    state.counters["airspaces_kept"] = static_cast<double>(GetDrawnAirspaces().size());
    StopAirspaceLoader();
}
BENCHMARK(BM_AirspaceLoaderHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

// The headless renderer centred on Hamburg at zoom 9, with the layers' lists
// loaded: the world's airways, and 500 airspaces inside the view.
bool PrepareLayers()
{
    static bool ready = false;
    if (ready)
        return true;
    const std::string& root = WorldRoot();
    std::snprintf(ProgramRoot, 512, "%s", TVL_ROOT_DIR);
    SetHeadlessClientSize(Width, Height);
    if (InitD3D(nullptr) != 0 || !LoadSpriteTable(TVL_ROOT_DIR, 1))
        return false;
    Settings.Dimlevel = 255;
    Settings.DeClutter = 0;
    Settings.RenderToTexture = 0;
    Settings.NavASPInfo = 0;
    Settings.CTR = 1;
    SetUpTileMapView(53.63, 10.0, 9);
    CurrentFrame.width = Width;
    CurrentFrame.height = Height;
    double west = 0, east = 0, north = 0, south = 0;
    if (!GetVisibleMapBounds(&west, &east, &north, &south, Width, Height, FrameZoom))
        return false;
    // 500 airspaces of 3 to 12 nm inside the screen's part of the view.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(53.2, 54.1), lon(9.0, 11.0), radius(0.05, 0.2);
    std::vector<AirspaceRecord> visible;
    for (int i = 0; i < VisibleAirspaces; ++i)
        visible.push_back(Circle(random, lat(random), lon(random), radius(random)));
    std::string folder = root + "/visible";
    std::filesystem::create_directories(folder + "/Navdata/MSFS");
    AirspaceFiles files = BuildAirspaceFiles(visible);
    WriteWholeFile((folder + "/Navdata/MSFS/Airspace.txt").c_str(),
                   std::vector<uint8_t>(files.text.begin(), files.text.end()));
    WriteWholeFile((folder + "/Navdata/MSFS/Airspace.idx").c_str(), files.index);
    CopyText(DataFolder, sizeof DataFolder, folder.c_str());
    FreeAirspaces();
    while (!UpdateAirspaces(south, north, east, west))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TakeNewAirspaceList();
    CopyText(DataFolder, sizeof DataFolder, root.c_str());
    ClearAirways();
    while (!UpdateAirways(south - 1, north + 1, east, west))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TakeNewAirwayList();
    ready = GetDrawnAirspaces().size() == static_cast<size_t>(VisibleAirspaces);
    return ready;
}

// The map following an aircraft: every frame its centre moves on along a
// wide circle, by about a third of a pixel (fraction) or by whole pixels,
// never to a place it had before, and never further than the kept layers'
// margin from where it started (so a kept layer is placed moved by whole
// pixels, never kept again); a map turning with the track also turns by a
// ten-thousandth of a radian, to an angle it never had before (so nothing
// kept from the frame before holds, and each layer is drawn afresh).
struct FlyingMap {
    // Frames go on from the last map's: a run never starts on the view the
    // run before ended on (which would keep the layer in a fresh draw).
    static inline int64_t lastFrame = 0;
    double x0 = CentreMapX, y0 = CentreMapY;
    bool whole;
    int64_t frame = lastFrame;
    float angle = 0;

    explicit FlyingMap(bool wholePixels) : whole(wholePixels) {}
    ~FlyingMap()
    {
        lastFrame = frame;
        CentreMapX = x0;
        CentreMapY = y0;
    }
    void Step()
    {
        double dx = 0, dy = 0;
        // Whole pixels: a pixel or two a frame.
        const double step = static_cast<double>(++frame);
        bench::FlyingMapOffset(whole ? step * 0.01 / 0.0037 : step, whole ? 120.0 : 100.0, &dx, &dy);
        CentreMapX = x0 + (whole ? std::round(dx) : dx);
        CentreMapY = y0 + (whole ? std::round(dy) : dy);
    }
    void Turn()
    {
        Step();
        angle = static_cast<float>(1e-4 * static_cast<double>(frame));
    }
};

// One frame of a layer: the target cleared, the layer drawn and rasterized
// before it returns (a function of its own, so an instruction count can be
// taken of it alone).
__attribute__((noinline)) void DrawLayerFrame(bool airways, float angle)
{
    ClearTarget(0xFFFFFECDu);
    if (airways)
        DrawAirwayLabels(angle, Width, Height, 0, 0);
    else
        DrawAirspaceLabels(angle, 0, 1, 0);
    RenderDevice.context->Flush();
}

void CountLayer(benchmark::State& state, bool airways)
{
    if (airways)
        state.counters["segments"] = static_cast<double>(GetDrawnAirways().size());
    else
        state.counters["airspaces"] = static_cast<double>(GetDrawnAirspaces().size());
    state.counters["load"] = bench::LoadAverage();
}

// The layer drawn afresh, as a map turning with the track draws it every
// frame: nothing kept holds (no kept layer, no draw memo of its labels);
// the outlines' map pixels are kept while the projection holds, as in the
// program. Real time; "cpu_ms" counts every thread of the process.
void FreshDraw(benchmark::State& state, bool airways)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    FlyingMap map(false);
    double cpu = 0;
    for (auto _ : state) {
        map.Turn();
        const double c0 = bench::ProcessMs();
        DrawLayerFrame(airways, map.angle);
        cpu += bench::ProcessMs() - c0;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    CountLayer(state, airways);
}

void BM_AirspaceLayerFreshDraw(benchmark::State& state)
{
    FreshDraw(state, false);
}
BENCHMARK(BM_AirspaceLayerFreshDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AirwayLayerFreshDraw(benchmark::State& state)
{
    FreshDraw(state, true);
}
BENCHMARK(BM_AirwayLayerFreshDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame that keeps the layer: each iteration waits for the keeping of
// the last, turns the map to a new angle (one fresh draw, not timed), then
// draws the same view again, timed:
// the layer's inputs held from the frame before, so this frame keeps it.
// Real time of that frame alone; "cpu_ms" counts every thread meanwhile,
// "thread_ms" the frame's own thread (all of the frame's work with one
// raster thread, whatever the machine's load).
void KeepFrame(benchmark::State& state, bool airways)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    FlyingMap map(false);
    double cpu = 0, thread = 0;
    for (auto _ : state) {
        // A view change after the keeping of the last one is done, as a
        // pilot's pans and zooms come.
        FinishLayerKeeping();
        map.Turn();
        DrawLayerFrame(airways, map.angle);
        const double r0 = bench::RealMs(), c0 = bench::ProcessMs(), t0 = bench::ThreadMs();
        DrawLayerFrame(airways, map.angle);
        thread += bench::ThreadMs() - t0;
        cpu += bench::ProcessMs() - c0;
        state.SetIterationTime((bench::RealMs() - r0) / 1e3);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["thread_ms"] = benchmark::Counter(thread, benchmark::Counter::kAvgIterations);
    CountLayer(state, airways);
}

void BM_AirspaceLayerKeepFrame(benchmark::State& state)
{
    KeepFrame(state, false);
}
BENCHMARK(BM_AirspaceLayerKeepFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AirwayLayerKeepFrame(benchmark::State& state)
{
    KeepFrame(state, true);
}
BENCHMARK(BM_AirwayLayerKeepFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// Forty still frames after a view change, as a pilot who pans or zooms and
// then looks: the first draws afresh, the others keep the layer, place it,
// then write back what it left. Each iteration a new view; counters: the
// first frame, the worst of the other 39 and their ratio (target: at most
// 1.5), in real time and in the frame's thread's processor time ("thread_"),
// which a loaded machine stretches less; "median_" the worst over the 39 of
// each frame's median over the iterations, which a stall of the machine in
// one iteration does not make (a frame that is slow every time still
// shows); "cpu_ms" every thread's time over the 40 frames. Five iterations
// whatever --benchmark_min_time says.
void StillFrames(benchmark::State& state, bool airways)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    constexpr int Frames = 40;
    FlyingMap map(false);
    double cpu = 0, worst = 0, ratio = 0, threadWorst = 0, threadRatio = 0;
    std::vector<std::vector<double>> real(Frames), thread(Frames);
    for (auto _ : state) {
        map.Turn();
        double most = 0, threadMost = 0;
        const double c0 = bench::ProcessMs();
        for (int k = 0; k < Frames; k++) {
            const double r0 = bench::RealMs(), t0 = bench::ThreadMs();
            DrawLayerFrame(airways, map.angle);
            real[k].push_back(bench::RealMs() - r0);
            thread[k].push_back(bench::ThreadMs() - t0);
            if (k > 0) {
                most = std::max(most, real[k].back());
                threadMost = std::max(threadMost, thread[k].back());
            }
        }
        cpu += bench::ProcessMs() - c0;
        worst = std::max(worst, most);
        ratio = std::max(ratio, most / real[0].back());
        threadWorst = std::max(threadWorst, threadMost);
        threadRatio = std::max(threadRatio, threadMost / thread[0].back());
    }
    double medianWorst = 0, threadMedianWorst = 0;
    for (int k = 1; k < Frames; k++) {
        medianWorst = std::max(medianWorst, bench::Median(real[k]));
        threadMedianWorst = std::max(threadMedianWorst, bench::Median(thread[k]));
    }
    const double fresh = bench::Median(real[0]), threadFresh = bench::Median(thread[0]);
    state.counters["fresh_ms"] = fresh;
    state.counters["worst_ms"] = worst;
    state.counters["worst_per_fresh"] = ratio;
    state.counters["median_worst_per_fresh"] = medianWorst / fresh;
    state.counters["thread_fresh_ms"] = threadFresh;
    state.counters["thread_worst_ms"] = threadWorst;
    state.counters["thread_worst_per_fresh"] = threadRatio;
    state.counters["thread_median_worst_per_fresh"] = threadMedianWorst / threadFresh;
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    CountLayer(state, airways);
}

void BM_AirspaceLayerStillFrames(benchmark::State& state)
{
    StillFrames(state, false);
}
BENCHMARK(BM_AirspaceLayerStillFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AirwayLayerStillFrames(benchmark::State& state)
{
    StillFrames(state, true);
}
BENCHMARK(BM_AirwayLayerStillFrames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

#ifdef TVL_CAIRO_ANCHOR
// The anchor: cairo's strokes of the same outlines into a 1920 x 1080
// target, aliased, as the layer draws them afresh (a band 7 pixels wide with
// a core of 3, or a dashed line 5 wide, half-transparent), the map moving a
// fraction of a pixel and turning each time as for FreshDraw. One thread.
void BM_AirspaceOutlinesCairo(benchmark::State& state)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    FlyingMap map(false);
    const double dash[2] = {8.0, 6.0};
    for (auto _ : state) {
        map.Turn();
        cairo_set_source_rgb(cr, 1.0, 1.0, 0.8);
        cairo_paint(cr);
        const double c = std::cos(map.angle), n = std::sin(map.angle);
        const double s = static_cast<double>(FrameZoom) * MapScale;
        for (const AirspaceRecord& a : GetDrawnAirspaces()) {
            const int k = AirspaceColourIndex(a.airspaceClass, Settings.CTR != 0, Settings.SelectedAirspace);
            if (k < 0)
                continue;
            cairo_new_path(cr);
            for (const AirspacePoint& p : a.points) {
                double dx = 0, dy = 0;
                ProjectToScreenOffset(&dx, &dy, p.lon, p.lat);
                dx *= s;
                dy *= s;
                cairo_line_to(cr, ScreenCentre.x + dx * c - dy * n, ScreenCentre.y + dx * n + dy * c);
            }
            const uint32_t colour = AirspaceColours[k];
            cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                  ((colour >> 16) & 0xFF) / 255.0, (colour >> 24) / 255.0);
            if (k == 3 || k == 4) {
                cairo_set_dash(cr, dash, 2, 0);
                cairo_set_line_width(cr, 5.0);
                cairo_stroke(cr);
                cairo_set_dash(cr, nullptr, 0, 0);
            } else {
                cairo_set_line_width(cr, 7.0);
                cairo_stroke_preserve(cr);
                cairo_set_line_width(cr, 3.0);
                cairo_stroke(cr);
            }
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    CountLayer(state, false);
}
BENCHMARK(BM_AirspaceOutlinesCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The kept layer placed while the map moves (fractions or whole pixels a
// frame) within its margin: kept before the timing starts, never kept again
// while it runs, so the figure is the placing alone (the keep frame is its
// own figure above). Real time; "cpu_ms" every thread's.
void SteadyPlacement(benchmark::State& state, bool airways)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    FlyingMap map(state.range(0) != 0);
    map.Turn(); // a view of its own, kept now
    for (int k = 0; k < 2; k++)
        DrawLayerFrame(airways, map.angle);
    FinishLayerKeeping();
    double cpu = 0;
    for (auto _ : state) {
        map.Step();
        const double c0 = bench::ProcessMs();
        DrawLayerFrame(airways, map.angle);
        cpu += bench::ProcessMs() - c0;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    CountLayer(state, airways);
}

void BM_AirspaceLayerPlacement(benchmark::State& state)
{
    SteadyPlacement(state, false);
}
BENCHMARK(BM_AirspaceLayerPlacement)->ArgName("whole_pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AirwayLayerPlacement(benchmark::State& state)
{
    SteadyPlacement(state, true);
}
BENCHMARK(BM_AirwayLayerPlacement)->ArgName("whole_pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer's own geometry of a frame when its list or the projection has
// just changed: every point of the 500 airspaces projected to the screen,
// the map moving a fraction of a pixel each time. No cache.
void BM_AirspaceProjection(benchmark::State& state)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    FlyingMap map(false);
    size_t points = 0;
    for (auto _ : state) {
        map.Step();
        points = 0;
        const double s = static_cast<double>(FrameZoom) * MapScale;
        for (const AirspaceRecord& a : GetDrawnAirspaces())
            for (const AirspacePoint& p : a.points) {
                double dx = 0, dy = 0;
                ProjectToScreenOffset(&dx, &dy, p.lon, p.lat);
                ScreenPointBuffer[points % ScreenPointCapacity] = {static_cast<float>(ScreenCentre.x + s * dx),
                                                                   static_cast<float>(ScreenCentre.y + s * dy), 0};
                ++points;
            }
        benchmark::DoNotOptimize(ScreenPointBuffer);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_AirspaceProjection)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same points on a moving map when the layer draws afresh: their map
// pixels kept from the frame before (the layer's cache of them), only placed
// round the centre, which moves a fraction of a pixel each time.
void BM_AirspacePointPlacement(benchmark::State& state)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    std::vector<std::pair<double, double>> pixels;
    for (const AirspaceRecord& a : GetDrawnAirspaces())
        for (const AirspacePoint& p : a.points) {
            double x = 0, y = 0;
            LatLonToMapPixel(&x, &y, p.lon, p.lat);
            pixels.emplace_back(x, y);
        }
    FlyingMap map(false);
    for (auto _ : state) {
        map.Step();
        const MapCentreOffset centre = TakeMapCentreOffset();
        const double s = static_cast<double>(FrameZoom) * MapScale;
        size_t k = 0;
        for (const auto& [x, y] : pixels) {
            double dx = 0, dy = 0;
            OffsetFromMapCentre(centre, x, y, &dx, &dy);
            ScreenPointBuffer[k++ % ScreenPointCapacity] = {static_cast<float>(ScreenCentre.x + s * dx),
                                                             static_cast<float>(ScreenCentre.y + s * dy), 0};
        }
        benchmark::DoNotOptimize(ScreenPointBuffer);
    }
    state.counters["points"] = static_cast<double>(pixels.size());
}
BENCHMARK(BM_AirspacePointPlacement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flying map's draws with the screen's viewport into a target of one
// pixel: the layers' own work and the renderer's vertex and triangle set-up
// on the screen's geometry, without the pixel fill, which the software
// renderer does on the processor where a graphics card would do it. The map
// turns every frame (see FlyingMap), so the kept layer never stands in.
class OnePixelTarget {
public:
    OnePixelTarget()
    {
        D3D11_TEXTURE2D_DESC d{};
        d.Width = d.Height = 1;
        d.MipLevels = d.ArraySize = 1;
        d.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        d.SampleDesc.Count = 1;
        d.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (SUCCEEDED(RenderDevice.device->CreateTexture2D(&d, nullptr, &texture_)))
            RenderDevice.device->CreateRenderTargetView(texture_, nullptr, &view_);
        if (view_)
            RenderDevice.context->OMSetRenderTargets(1, &view_, nullptr);
    }
    ~OnePixelTarget()
    {
        RenderDevice.context->OMSetRenderTargets(1, &RenderDevice.backBufferView, nullptr);
        if (view_)
            view_->Release();
        if (texture_)
            texture_->Release();
    }
    bool Bound() const { return view_ != nullptr; }

private:
    ID3D11Texture2D* texture_ = nullptr;
    ID3D11RenderTargetView* view_ = nullptr;
};

void DrawLayerWithoutFill(benchmark::State& state, bool airways)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    FlyingMap map(false);
    OnePixelTarget target;
    if (!target.Bound()) {
        state.SkipWithError("no one-pixel target");
        return;
    }
    for (auto _ : state) {
        map.Turn();
        if (airways)
            DrawAirwayLabels(map.angle, Width, Height, 0, 0);
        else
            DrawAirspaceLabels(map.angle, 0, 1, 0);
        RenderDevice.context->Flush();
    }
    CountLayer(state, airways);
}

void BM_AirspaceLayerWithoutFill(benchmark::State& state)
{
    DrawLayerWithoutFill(state, false);
}
BENCHMARK(BM_AirspaceLayerWithoutFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AirwayLayerWithoutFill(benchmark::State& state)
{
    DrawLayerWithoutFill(state, true);
}
BENCHMARK(BM_AirwayLayerWithoutFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// A clear alone, rasterized, to take from the frames above.
void BM_ClearOnly(benchmark::State& state)
{
    if (!PrepareLayers()) {
        state.SkipWithError("no layers");
        return;
    }
    for (auto _ : state) {
        ClearTarget(0xFFFFFECDu);
        RenderDevice.context->Flush();
    }
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// For counting instructions from outside: a turned view's fresh frame and
// the keep frame after it, each a function of its own, n times.
__attribute__((noipa)) void CountedFreshFrame(bool airways, float angle)
{
    DrawLayerFrame(airways, angle);
}

__attribute__((noipa)) void CountedKeepFrame(bool airways, float angle)
{
    DrawLayerFrame(airways, angle);
}

// A still view's forty frames after a turn, each a call of its own (for a
// count of each from outside, e.g. callgrind --dump-after=*CountedStillFrame*).
__attribute__((noipa)) void CountedStillFrame(bool airways, float angle)
{
    DrawLayerFrame(airways, angle);
}

int CountStillFrames(bool airways, int n)
{
    if (!PrepareLayers())
        return 1;
    FlyingMap map(false);
    for (int k = 0; k < 2; k++) // the labels' fonts laid out
        DrawLayerFrame(airways, map.angle);
    FinishLayerKeeping();
    for (int k = 0; k < n; k++) {
        map.Turn();
        for (int frame = 0; frame < 40; frame++)
            CountedStillFrame(airways, map.angle);
        FinishLayerKeeping();
    }
    return 0;
}

int CountFrames(bool airways, int n)
{
    if (!PrepareLayers())
        return 1;
    FlyingMap map(false);
    for (int k = 0; k < 2; k++) // the labels' fonts laid out
        DrawLayerFrame(airways, map.angle);
    for (int k = 0; k < n; k++) {
        map.Turn();
        CountedFreshFrame(airways, map.angle);
        CountedKeepFrame(airways, map.angle);
        FinishLayerKeeping();
    }
    return 0;
}

}  // namespace

// "--count-frames airspaces|airways N" only draws N fresh frames each
// followed by its keep frame, "--count-still airspaces|airways N" N times
// forty still frames after a turn (for instruction counts from outside).
int main(int argc, char** argv)
{
    for (int i = 1; i + 2 < argc; i++)
        if (std::strcmp(argv[i], "--count-frames") == 0)
            return CountFrames(std::strcmp(argv[i + 1], "airways") == 0, std::atoi(argv[i + 2]));
        else if (std::strcmp(argv[i], "--count-still") == 0)
            return CountStillFrames(std::strcmp(argv[i + 1], "airways") == 0, std::atoi(argv[i + 2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
