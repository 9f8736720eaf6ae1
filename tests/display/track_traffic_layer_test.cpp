// The track plot, the traffic targets, the track vector and the direct-to
// line as the renderer receives them: polylines, quads and sprites counted
// and placed from the recorded draws; the followed target drawn at the
// centre; the curved vector giving way to the straight one in a frame whose
// view steps waited.
#include "display/track_traffic_layer.h"

#include "config/screen_layout.h"

#include "config/settings.h"
#include "app/softkey_menu.h"
#include "display/track_ring.h"
#include "simlink/traffic_mode.h"
#include "simlink/aircraft_values.h"
#include "display/airport_view.h"
#include "display/frame_renderer.h"
#include "display/frame_update.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "display/sprite_table.h"
#include "navdata/nav_tables.h"
#include "navdata/nearest_airports.h"
#include "config/simulators.h"
#include "platform/gpu/raster.h"
#include "platform/threads.h"
#include "render/bitmap_fonts.h"
#include "render/shapes.h"
#include "simlink/msfs_link.h"
#include "simlink/traffic_advisory.h"
#include "tests/display/map_centre.h"
#include "tests/support/map_layer_fixture.h"
#include "tests/navdata/nav_fixtures.h"
#include "tests/render/render_fixture.h"
#include "tests/simlink/proxy_datagrams.h"
#include "tests/display/waiting_local_set.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The expected offsets pin the quadrant rule: the eastward headings 0.5 and 2.0 give a dx of -60
// and the westward 4.0 and 5.0 give +60. dy takes the sign opposite to the heading's north-south
// part, so north-east puts the label below. At 100 knots |dy| is 32 * 2/3, and at 20 knots it is
// 16 * 2/3.
TEST(TrafficLabelOffset, LabelSitsAwayFromTheDirectionOfFlight)
{
    float dx = 0, dy = 0;
    TrafficLabelOffset(0.5f, 100, &dx, &dy);  // flying north-east: label south-west
    EXPECT_EQ(dx, -60);
    EXPECT_FLOAT_EQ(dy, 32.0f * 2 / 3);
    TrafficLabelOffset(2.0f, 100, &dx, &dy);
    EXPECT_EQ(dx, -60);
    EXPECT_FLOAT_EQ(dy, -32.0f * 2 / 3);
    TrafficLabelOffset(4.0f, 100, &dx, &dy);
    EXPECT_EQ(dx, 60);
    EXPECT_LT(dy, 0);
    TrafficLabelOffset(5.0f, 100, &dx, &dy);
    EXPECT_EQ(dx, 60);
    EXPECT_GT(dy, 0);
    // Angles one turn out are brought back once; slow targets sit closer.
    TrafficLabelOffset(-1.3f, 20, &dx, &dy);  // 4.98
    EXPECT_EQ(dx, 60);
    EXPECT_FLOAT_EQ(dy, 16.0f * 2 / 3);
    TrafficLabelOffset(7.0f, 15, &dx, &dy);  // 0.72
    // Only dx is checked for 0.72, which lies in the same quadrant as 0.5.
    EXPECT_EQ(dx, -60);
}

// The expected value is g * tan(-bank) divided by a constant times the speed, so the rate's sign
// is opposite to the bank's.
TEST(TurnRate, FollowsTheBankAndStaysFiniteStandingStill)
{
    EXPECT_NEAR(TurnRate(0.5235988, 120), 9.81 * std::tan(-0.5235988) / (0.008990189679 * 120), 1e-9);
    EXPECT_LT(TurnRate(0.3, 120), 0);
    EXPECT_GT(TurnRate(-0.3, 120), 0);
    // A speed of zero would divide by zero. TurnRate gives 0 for it, and also for a negative speed
    // or NaN.
    EXPECT_EQ(TurnRate(0.3, 0), 0);
    EXPECT_EQ(TurnRate(0.3, -5), 0);
    EXPECT_EQ(TurnRate(0.3, std::nan("")), 0);
}

// Shared map fixture centred at 53.63, 10.0 with zoom 10. It starts with an empty track ring and
// no traffic targets, because both are globals that earlier tests fill. Its helpers count and
// place recorded GPU draws by technique and texture.
class TrackTrafficLayerTest : public MapLayerTest {
protected:
    // The defaults give the 640 x 480 client that the pixel checks around (320, 240) assume.
    // TrackTrafficLayerLargeTest passes 1600 x 900.
    explicit TrackTrafficLayerTest(int width = 640, int height = 480) : MapLayerTest(width, height) {}
    // Body shared by the two direct-to edge tests, so the same checks run on both client sizes.
    void ExpectDirectToLineStopsAtTheMapArea();
    void SetUp() override
    {
        MapLayerTest::SetUp();
        Settings.NavAirport = 1;
        Settings.AirportOverlay = 1;
        Settings.PlotTrack = 1;
        Settings.TrackPlotWidth = 3;
        Settings.TrackPlotColor = 0xFF00FF00u;
        Settings.Softkeys = 0;
        MapPanning = 0;
        // BackgroundDrawn is on and MapPanning off because the tests below show that the track,
        // traffic and vector draw nothing otherwise.
        BackgroundDrawn = 1;
        SetUpTileMapView(53.63, 10.0, 10);
        ClearTrack();
        ClearTrafficTargets();
    }

    // A position dx, dy map pixels from the centre.
    void At(double dx, double dy, double* lat, double* lon) { MapOffsetToLatLon(lon, lat, dx, dy); }

    // Writes a point at the ring's next slot and advances next modulo TrackRingSize. oldest is
    // left as it is. Positions are stored as floats with an altitude of 3000.
    void AddTrackPoint(double dx, double dy)
    {
        double lat = 0, lon = 0;
        At(dx, dy, &lat, &lon);
        TrackRing.points[TrackRing.next] = {static_cast<float>(lat), static_cast<float>(lon), 3000};
        TrackRing.next = (TrackRing.next + 1) % TrackRingSize;
    }

    // Each draw with the "Render" technique and the slot's texture adds 1, because the
    // comparison's bool converts to 0 or 1.
    int TexturedDrawsOf(int slot)
    {
        int n = 0;
        for (const auto& d : GpuRecordedDraws())
            n += d.technique == "Render" && d.texture == SpriteTable[slot].texture;
        return n;
    }
    // Vertices of those draws: six a glyph for a font page.
    UINT TexturedVerticesOf(int slot)
    {
        UINT n = 0;
        for (const auto& d : GpuRecordedDraws())
            if (d.technique == "Render" && d.texture == SpriteTable[slot].texture)
                n += d.vertexCount;
        return n;
    }
    // Draws of the coloured techniques with this many vertices.
    int ColouredDraws(UINT vertices)
    {
        int n = 0;
        for (const auto& d : GpuRecordedDraws())
            n += d.technique != "Render" && d.vertexCount == vertices;
        return n;
    }
    // The centre of the first textured draw of a slot, in client pixels.
    bool SpriteCentre(int slot, float* x, float* y)
    {
        const auto& draws = GpuRecordedDraws();
        for (size_t d = 0; d < draws.size(); ++d) {
            if (draws[d].technique != "Render" || draws[d].texture != SpriteTable[slot].texture)
                continue;
            float sx = 0, sy = 0;
            for (UINT i = 0; i < draws[d].vertexCount; ++i) {
                sx += PixelX(Vertex(d, i).x);
                sy += PixelY(Vertex(d, i).y);
            }
            *x = sx / draws[d].vertexCount;
            *y = sy / draws[d].vertexCount;
            return true;
        }
        return false;
    }
    // The farthest vertex of all coloured draws from the screen centre.
    float FarthestColouredVertex()
    {
        float best = 0;
        const auto& draws = GpuRecordedDraws();
        for (size_t d = 0; d < draws.size(); ++d)
            for (UINT i = 0; draws[d].technique != "Render" && i < draws[d].vertexCount; ++i)
                best = std::max(best, std::hypot(PixelX(Vertex(d, i).x) - 320, PixelY(Vertex(d, i).y) - 240));
        return best;
    }
};

// ---- track ----

TEST_F(TrackTrafficLayerTest, EmptyTrackDrawsNothingButItsPreviewWhileItsOptionsAreOpen)
{
    Record();
    // An empty ring reports 0 points drawn.
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 0);
    DrawTrackPlotPreview(0, 0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty());

    // With softkeys on at the options level, the preview depends on which item the colour page is
    // adjusting.
    Settings.Softkeys = 1;
    Settings.Softkeylevel = MenuOptions;
    // The adjusted item is shared with the widths page, whose keys set it
    // without a colour chooser: item 2 is VC COL on the colour page, 3 TRK COL.
    auto chooseItem = [](int item) {
        Settings.Softkeysublevel = 5;
        OptionsMenuCommand(item);
        Settings.Softkeysublevel = 2;
    };
    chooseItem(2);
    DrawTrackPlotPreview(0, 0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty()) << "VC COL";
    Settings.Softkeysublevel = 5;
    DrawTrackPlotPreview(0, 0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty()) << "the widths page";
    chooseItem(3);
    DrawTrackPlotPreview(0, 0, 0);
    // Only the preview line itself is drawn.
    ASSERT_EQ(GpuRecordedDraws().size(), 1u);
    // Behind the aircraft: the track angle turned half a circle, down the screen here.
    EXPECT_EQ(Pixel(320, 380), 0xFF00FF00u);
    EXPECT_NE(Pixel(320, 100), 0xFF00FF00u);
    GpuClearRecordedDraws();
    // This call must draw nothing as well: the recording is not cleared before the emptiness check
    // that follows, so any draw from it would fail that check.
    DrawTrackPlotPreview(2, 0, 0);
    chooseItem(2);
    DrawTrackPlotPreview(0, 0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty()) << "a track is shown, or the vector's colour is being chosen";
}

TEST_F(TrackTrafficLayerTest, NewestFifteenHundredPointsAreALineAndOlderOnesDots)
{
    for (int i = 0; i < 1600; ++i)
        AddTrackPoint(-200 + i * 0.25, 50);
    Record();
    // The return counts only the points in the line, capped at the newest 1500.
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 1500);
    int dots = TexturedDrawsOf(SpriteTrackDot);
    // 100 older points over 25 pixels, thinned to a dot every 10 pixels or so.
    EXPECT_GE(dots, 2);
    EXPECT_LE(dots, 10);
    // 1500 points make 1499 segments of six vertices in a single coloured draw.
    EXPECT_EQ(ColouredDraws(6 * 1499), 1) << "one polyline of 1500 points";
}

TEST_F(TrackTrafficLayerTest, ShorterTrackIsOneLineWithoutDots)
{
    // One point under the cap, so nothing is left over for dots.
    for (int i = 0; i < 1499; ++i)
        AddTrackPoint(-200 + i * 0.25, 50);
    Record();
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 1499);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrackDot), 0);
}

TEST_F(TrackTrafficLayerTest, FullRingThatWrapsIsWalkedOldestFirst)
{
    // Starting with oldest and next at 7 makes the writes run past the last slot and wrap to slot
    // 6.
    TrackRing.oldest = 7;
    TrackRing.next = 7;
    for (int i = 0; i < TrackRingSize - 1; ++i)
        AddTrackPoint(-250 + i * 0.2, -30);
    ASSERT_EQ(TrackPointCount(), TrackRingSize - 1);
    Record();
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 1500);
    // Dots appear, so the ring holds more than the 1500 points the line takes, and the walk across
    // the wrap reaches them.
    EXPECT_GT(TexturedDrawsOf(SpriteTrackDot), 0);
}

TEST_F(TrackTrafficLayerTest, TrackIsOnlyDrawnOverAMapWithPlotTrackOn)
{
    AddTrackPoint(0, 0);
    AddTrackPoint(30, 30);
    Record();
    // Each of the three conditions alone yields 0 points. The final check shows that none of them
    // drew anything.
    BackgroundDrawn = 0;
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 0);
    BackgroundDrawn = 1;
    Settings.PlotTrack = 0;
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 0);
    Settings.PlotTrack = 1;
    Settings.AirportChart = 1;
    EXPECT_EQ(DrawTrackPlot(nullptr, 0), 0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
}

TEST_F(TrackTrafficLayerTest, AirportDiagramPlacesTrackPointsWithItsOwnProjection)
{
    // AirportOverlay off selects the airport diagram, whose own projection places the points.
    Settings.AirportOverlay = 0;
    Settings.TaxiwayZoomfactor = 1.0;
    SetAirportViewCenter(53.63, 10.0);
    // At a scale of 18750, the first point, 0.001 degrees north of the centre, lands 18750 * 0.001
    // = 18.75 pixels up, hence ay near -18.75.
    AirportDiagramView.scale = 18750;
    TrackRing.points[0] = {53.631f, 10.0f, 0};
    TrackRing.points[1] = {53.632f, 10.0f, 0};
    TrackRing.next = 2;
    Record();
    ASSERT_EQ(DrawTrackPlot(nullptr, 0), 2);
    // Vertices 0 and 1 lie either side of the first point.
    float y = (PixelY(Vertex(0, 0).y) + PixelY(Vertex(0, 1).y)) / 2;
    double ax = 0, ay = 0;
    LatLonToAirportViewXY(&ax, &ay, 10.0, 53.631f);
    EXPECT_NEAR(y, 240 + ay, 0.5);
    EXPECT_NEAR(ay, -18.75, 0.5);
}

// ---- traffic ----

class TrafficLayerTest : public TrackTrafficLayerTest {
protected:
    void SetUp() override
    {
        TrackTrafficLayerTest::SetUp();
        Settings.UseSimulator = SimulatorMsfs;
        auto registered = ShortReply(MsgRegistered, 1);
        // The registered reply and then a state datagram are both needed before the link reports
        // itself connected.
        HandleMsfsDatagram(registered.data(), registered.size());
        auto state = StateDatagram(53.63, 10.0);
        HandleMsfsDatagram(state.data(), state.size());
        ASSERT_TRUE(SimLinkIsConnected());
        // Mode 2 shows labelled traffic. The tests below use 1 for the class-only view and 0 for
        // off. FollowedTargetIndex -1 leaves the map on the aircraft.
        TrafficDisplayMode = 2;
        TrafficLabels = 1;
        FollowedTargetIndex = -1;
    }

    // Appends at the current count, resetting the entry first so that fields from an earlier test
    // do not carry over. The count is raised only after the entry is filled in. The altitude of
    // 3049 appears as "030" in the twenty-knot label.
    void Add(double x, double y, uint32_t cls, double groundSpeed, double heading = 0.5)
    {
        int i = TrafficTargetList.count.load();
        TrafficTarget& t = TrafficTargetList.targets[i];
        t = TrafficTarget{};
        t.x = x;
        t.y = y;
        t.heading = heading;
        t.trafficClass = cls;
        std::snprintf(t.callsign, sizeof t.callsign, "TGT%d", i);
        t.groundSpeed = groundSpeed;
        t.altitude = 3049;
        TrafficTargetList.count = i + 1;
    }

    // A leader line is a single six-vertex coloured draw.
    int LeaderLines() { return ColouredDraws(6); }
};

// Many labelled targets at fractional places over a background that blends
// differently everywhere, some slow (one line), some with callsigns that hang
// below their line, the values changing from frame to frame: every frame's
// pixels as drawing them the plain way gives them, each block line by line
// and every triangle on its own, on one raster thread and on three.
TEST_F(TrafficLayerTest, LabelsDrawAsDrawnLineByLineAndOneByOne)
{
    // The destructor puts the fast drawing modes back when the test ends, even after a failed
    // assertion.
    struct Restore {
        ~Restore()
        {
            DrawBitmapBlocksBoxesFirst(true);
            RasterizeOneByOne(false);
            GpuKeepRepeatedDraws(true);
        }
    } restore;
    // fmod spreads the 48 targets over about ±280 by ±210 pixels. For example, target 7 sits at x
    // = fmod(373.59, 560) - 280 = 93.59, plus 0.13 per frame. Every seventh target flies at 12
    // (one line), and every fifth has a callsign with descenders.
    auto fill = [&](int frame) {
        ClearTrafficTargets();
        for (int i = 0; i < 48; i++) {
            Add(std::fmod(i * 53.37, 560.0) - 280 + 0.13 * frame, std::fmod(i * 29.71, 420.0) - 210 - 0.29 * frame,
                TrafficClassNone, i % 7 == 0 ? 12 : 90 + 7 * i, i * 0.61 + frame);
            TrafficTarget& t = TrafficTargetList.targets[i];
            t.altitude = 2500 + 130 * i + 370 * frame;
            if (i % 5 == 0)
                std::snprintf(t.callsign, sizeof t.callsign, "gyp%dq", i + frame);
        }
    };
    auto drawFrame = [&](int frame, float angle) {
        // The clear colour and the six translucent, overlapping quads give each pixel a different
        // background to blend the labels over.
        ClearTarget(0xFF203040u + static_cast<uint32_t>(frame));
        for (int k = 0; k < 6; k++) {
            ScreenRect band{40.0f * k, 40.0f * k + 300, 30.0f * k, 30.0f * k + 200};
            DrawFilledQuad(&band, 0x70A06020u + 0x00102030u * static_cast<uint32_t>(k), 0.3f * k,
                           QuadPlacement::VirtualScreen);
        }
        fill(frame);
        DrawTrafficTargets(angle, 0.0f);
        return BackBuffer();
    };
    auto device = [&](int threads) {
        // A restart needs the sprite table loaded again before sprites can be drawn.
        RestartDevice(threads);
        ASSERT_TRUE(LoadSpriteTable(TVL_ROOT_DIR, 1));
    };
    for (int threads : {1, 3}) {
        for (int frame = 0; frame < 3; frame++) {
            const float angle = frame == 0 ? 0.0f : frame == 1 ? 0.7f : -2.3f;
            device(threads);
            // The plain path: no boxes first, triangles rasterised one by one, and no kept
            // repeated draws.
            DrawBitmapBlocksBoxesFirst(false);
            RasterizeOneByOne(true);
            GpuKeepRepeatedDraws(false);
            const std::vector<uint32_t> plain = drawFrame(frame, angle);
            DrawBitmapBlocksBoxesFirst(true);
            RasterizeOneByOne(false);
            GpuKeepRepeatedDraws(true);
            // Restarting again makes the fast path begin with no symbols kept from the plain pass.
            device(threads);
            // The same frame twice: the second takes the kept symbols.
            EXPECT_EQ(drawFrame(frame, angle), plain) << threads << " threads, frame " << frame;
            EXPECT_EQ(drawFrame(frame, angle), plain) << threads << " threads, frame " << frame << " again";
        }
    }
}

TEST_F(TrafficLayerTest, SlowTargetHasNoLeaderLineAndOnlyItsCallsign)
{
    // At 15 knots the target gets no leader line, and its label shows only the callsign.
    Add(100, 0, TrafficClassNone, 15);
    Record();
    DrawTrafficTargets(0, 0);
    EXPECT_EQ(LeaderLines(), 0);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficAircraft), 1);
    EXPECT_GT(TexturedDrawsOf(SpriteFontPage16), 0);
}

TEST_F(TrafficLayerTest, TargetAtTwentyKnotsHasTheLeaderLineAndTwoLines)
{
    Add(100, 0, TrafficClassNone, 20);
    Record();
    DrawTrafficTargets(0, 0);
    EXPECT_EQ(LeaderLines(), 1);
    // "TGT0" and "030  20"; slow, "TGT0" alone.
    EXPECT_EQ(TexturedVerticesOf(SpriteFontPage16), 6u * 11);
    ClearTrafficTargets();
    Add(100, 0, TrafficClassNone, 15);
    GpuClearRecordedDraws();
    DrawTrafficTargets(0, 0);
    EXPECT_EQ(TexturedVerticesOf(SpriteFontPage16), 6u * 4) << "a second line: altitude and speed";
}

TEST_F(TrafficLayerTest, ClassSymbolIsCentredOnTheTarget)
{
    // Class 6 at (100, 40) should centre at 320 + 100, 240 + 40: target offsets are client pixels
    // from the centre, with y pointing down.
    Add(100, 40, 6, 200);
    Record();
    DrawTrafficTargets(0, 0);
    float x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(SpriteTrafficClass0 + 6, &x, &y));
    EXPECT_NEAR(x, 420, 1.0);
    EXPECT_NEAR(y, 280, 1.0);
    // A target with a class gets its class symbol instead of the plain aircraft sprite.
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficAircraft), 0);
}

TEST_F(TrafficLayerTest, TcasModeShowsClassesOnlyAndNoLabels)
{
    TrafficDisplayMode = 1;
    TrafficLabels = 0;
    Add(100, 0, TrafficClassNone, 200);
    Add(-100, 0, 11, 200);
    Add(0, 100, 9, 200);
    // Only classes 11 and 9 are counted. The TrafficClassNone target draws no plain aircraft
    // sprite in this mode.
    Add(0, -100, 40, 200);  // a class without a picture
    Record();
    DrawTrafficTargets(0, 0);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficAircraft), 0);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficClass0 + 11), 1);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficClass0 + 9), 1);
    EXPECT_EQ(TexturedDrawsOf(SpriteFontPage16), 0);
    EXPECT_EQ(LeaderLines(), 0);
}

TEST_F(TrafficLayerTest, NothingIsDrawnWithTrafficOffOrOffTheMap)
{
    Add(100, 0, TrafficClassNone, 200);
    // 5000 pixels to the right lies far off a 640-pixel screen.
    Add(5000, 0, 6, 200);
    Record();
    TrafficDisplayMode = 0;
    DrawTrafficTargets(0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
    TrafficDisplayMode = 2;
    // Each condition is checked with nothing cleared in between, so every call has to draw
    // nothing.
    Settings.AirportOverlay = 0;  // airport diagram
    DrawTrafficTargets(0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
    Settings.AirportOverlay = 1;
    BackgroundDrawn = 0;
    DrawTrafficTargets(0, 0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
    BackgroundDrawn = 1;
    DrawTrafficTargets(0, 0);
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficClass0 + 6), 0) << "5000 pixels away";
    EXPECT_EQ(TexturedDrawsOf(SpriteTrafficAircraft), 1);
}

// ---- vector ----

TEST_F(TrackTrafficLayerTest, MapScaledVectorGrowsWithZoomFixedOneDoesNot)
{
    Settings.Track = 1;
    Settings.CurvedVector = 0;
    Settings.VectorWidth = 3;
    TrackVectorLength = 100;
    AirVectorAngle = 0;
    Record();
    DrawTrackVector(0);
    // At FrameZoom 1 the map-scaled bar is 100 long, and at 1.5 it is 150: TrackVectorLength times
    // the zoom.
    EXPECT_NEAR(FarthestColouredVertex(), std::hypot(3.0, 100.0), 0.5);
    GpuClearRecordedDraws();
    FrameZoom = 1.5f;
    DrawTrackVector(0);
    EXPECT_NEAR(FarthestColouredVertex(), std::hypot(3.0, 150.0), 0.5);

    Settings.Track = 2;
    int vw = 0, vh = 0;
    GetViewportSize(&vw, &vh);
    // The fixed length is half the viewport diagonal, truncated. A 640 x 480 viewport would give
    // 800 / 2 = 400 at either zoom.
    float fixed = static_cast<int>(std::hypot(vw, vh) / 2);
    for (float zoom : {1.0f, 2.0f}) {
        FrameZoom = zoom;
        GpuClearRecordedDraws();
        DrawTrackVector(0);
        EXPECT_NEAR(FarthestColouredVertex(), std::hypot(3.0f, fixed), 0.5) << zoom;
    }
}

TEST_F(TrackTrafficLayerTest, VectorFollowsTheAirVectorAndHidesWhilePanning)
{
    Settings.Track = 1;
    Settings.CurvedVector = 0;
    Settings.TrackColor = 0xFF0000FFu;
    TrackVectorLength = 100;
    AirVectorAngle = 1.5707963;  // east
    // This draw is made before Record, so it is checked by its pixels only.
    DrawTrackVector(0);
    // The bar runs from the centre to the right, so an angle of pi/2 points along +x. A pixel 60
    // above the centre stays clear.
    EXPECT_EQ(Pixel(400, 240), 0xFF0000FFu);
    EXPECT_NE(Pixel(320, 180), 0xFF0000FFu);
    Record();
    // Both the panned draw and the draw with Track 0 fall under the one emptiness check.
    MapPanning = 1;
    DrawTrackVector(0);
    MapPanning = 0;
    Settings.Track = 0;
    DrawTrackVector(0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
}

TEST_F(TrafficLayerTest, TheFollowedTargetIsDrawnAtTheCentre)
{
    Add(100, 40, 6, 200);
    Add(-80, 60, 7, 200);
    // Only the followed target moves to the centre. The other keeps its (100, 40) offset at x 420.
    FollowedTargetIndex = 1;  // the map centre follows it
    Record();
    DrawTrafficTargets(0, 0);
    float x = 0, y = 0;
    ASSERT_TRUE(SpriteCentre(SpriteTrafficClass0 + 7, &x, &y));
    EXPECT_NEAR(x, 320, 1.0);
    EXPECT_NEAR(y, 240, 1.0);
    ASSERT_TRUE(SpriteCentre(SpriteTrafficClass0 + 6, &x, &y));
    EXPECT_NEAR(x, 420, 1.0);
    FollowedTargetIndex = -1;
}

// Returns the same value on every call while it is installed as the frame update's clock.
double VectorClock = 100.0;
double TestVectorClock() { return VectorClock; }

// In a turn the vector bends round its turn centre; in a frame whose view
// steps waited (their turn values are last frame's) it is the straight bar.
TEST_F(TrafficLayerTest, ACurvedVectorGivesWayToTheStraightOneWhileTheViewStepsWait)
{
    // A 20-degree bank at a ground speed of 100 gives a turn tight enough for the arc to stay
    // within 40 pixels.
    ProxyAircraftState banked = MakeState(53.63, 10.0);
    banked.bank = 20.0;
    auto state = StateDatagram(banked);
    HandleMsfsDatagram(state.data(), state.size());
    Settings.Track = 1;
    Settings.CurvedVector = 1;
    Settings.VectorWidth = 3;
    Aircraft.GroundSpeed = 100;
    TrackVectorLength = 100;
    AirVectorAngle = 0;
    Record();
    DrawTrackVector(0);
    EXPECT_LT(FarthestColouredVertex(), 40.0f) << "a tight turn's arc stays near the aircraft";

    TempFolder root;
    MakeFolders(root / "System");
    WorkingFolder here(root / "System");
    DataFolderGuard data(root.Path());
    ResetFrameUpdate();
    SetFrameUpdateClock(TestVectorClock);
    // With no maps in the temporary folder, the frame update runs its view steps with the test
    // clock.
    SwitchMapsWhereNoneIs(root);
    WaitForALocalSet();
    float ox = 0, oy = 0, h = 0, m = 0, sr = 0;
    UpdateFrame(nullptr, UpdateModeFrame, &ox, &oy, &h, &m, &sr, 640, 480);
    // The clock is removed before the assertion, so a failure cannot leave it installed for later
    // tests.
    SetFrameUpdateClock(nullptr);
    ASSERT_TRUE(IsVectorSuppressed());
    TileMapFlag = 1;
    GpuClearRecordedDraws();
    TrackVectorLength = 100;
    DrawTrackVector(0);
    // The straight bar's far corners are at hypot(3, 100), unlike the short arc drawn before.
    EXPECT_NEAR(FarthestColouredVertex(), std::hypot(3.0f, 100.0f), 1.0);
    // These settings are set back so later tests do not inherit the curved vector.
    Settings.CurvedVector = 0;
    Settings.Track = 0;
}

// ---- direct-to ----

TEST_F(TrackTrafficLayerTest, DirectToLineNeedsAnAirportTheSwitchAndTheBlink)
{
    TempNavRoot root;
    Settings.NavDatabase = 6;
    Settings.UseSimulator = SimulatorMsfs;
    // One airport, EDDH, east of the map centre, so the nearest-airport search has something to
    // return.
    root.WriteTable("Navdata/MSFS/apt.bin", std::vector<AirportRecord>{MakeAirport("EDDH", 53.63, 10.05)});
    LoadAirports();
    FindNearestAirports(9.0, 11.0);
    ASSERT_NE(GetNearestAirportRecord(), nullptr);
    Settings.DirToVector = 1;
    Record();
    // Two half-second ticks of the frame update make the blink's on phase.
    ResetFrameUpdate();
    // Up to 200 frames with 10 ms sleeps bound the wait for the on phase. The loop stops as soon
    // as the phase turns on.
    for (int i = 0; i < 200 && !IsBlinkPhaseOn(); ++i) {
        UpdateFrame(nullptr, UpdateModeFrame, nullptr, nullptr, nullptr, nullptr, nullptr, 640, 480);
        Sleep(10);
    }
    ASSERT_TRUE(IsBlinkPhaseOn());
    GpuClearRecordedDraws();
    DrawDirectToLine(0);
    ASSERT_EQ(ColouredDraws(6), 1);
    // Vertices 2 and 3 straddle the airport end of the line, so their midpoint should match the
    // airport's projected x.
    float x = (PixelX(Vertex(0, 2).x) + PixelX(Vertex(0, 3).x)) / 2;
    double dx = 0, dy = 0;
    ProjectToScreenOffset(&dx, &dy, 10.05, 53.63);
    EXPECT_NEAR(x, 320 + dx, 1.0);
    MapPanning = 1;
    GpuClearRecordedDraws();
    DrawDirectToLine(0);
    EXPECT_TRUE(GpuRecordedDraws().empty()) << "panned: the aircraft is not at the centre";
    MapPanning = 0;
    Settings.DirToVector = 0;
    DrawDirectToLine(0);
    EXPECT_TRUE(GpuRecordedDraws().empty());
    // The airport tables loaded above are freed before the test ends.
    FreeNavdata();
}

// Drawn after the bezel, the line to an airport beyond the map stops at the
// edge of the bezel's map area, in north-up and turned with the map alike,
// on the 640 x 480 screen and on a larger client.
void TrackTrafficLayerTest::ExpectDirectToLineStopsAtTheMapArea()
{
    TempNavRoot root;
    Settings.NavDatabase = 6;
    Settings.UseSimulator = SimulatorMsfs;
    // EDHL at 54.3, 10.3 lies far enough north of the centre to fall outside the map area.
    root.WriteTable("Navdata/MSFS/apt.bin", std::vector<AirportRecord>{MakeAirport("EDHL", 54.3, 10.3)});
    LoadAirports();
    FindNearestAirports(9.0, 11.0);
    ASSERT_NE(GetNearestAirportRecord(), nullptr);
    Settings.DirToVector = 1;
    ResetFrameUpdate();
    for (int i = 0; i < 200 && !IsBlinkPhaseOn(); ++i) {
        UpdateFrame(nullptr, UpdateModeFrame, nullptr, nullptr, nullptr, nullptr, nullptr, 640, 480);
        Sleep(10);
    }
    ASSERT_TRUE(IsBlinkPhaseOn());
    Record();
    BezelShown = 1;
    // The map area in client pixels.
    const float sx = (PixelX(1.0f) - PixelX(-1.0f)) / 640, sy = (PixelY(-1.0f) - PixelY(1.0f)) / 480;
    const float left = ScreenLayout.MapRectX * sx, top = ScreenLayout.MapRectY * sy;
    const float right = left + ScreenLayout.MapRectW * sx, bottom = top + ScreenLayout.MapRectH * sy;
    for (float angle : {0.0f, 0.8f, -2.5f}) {
        GpuClearRecordedDraws();
        DrawDirectToLine(angle);
        ASSERT_EQ(ColouredDraws(6), 1);
        float highest = 1e9f;
        // All six vertices must stay within the map area, with 3 pixels of slack.
        for (UINT i = 0; i < 6; ++i) {
            float x = PixelX(Vertex(0, i).x), y = PixelY(Vertex(0, i).y);
            EXPECT_GE(x, left - 3) << angle;
            EXPECT_LE(x, right + 3) << angle;
            EXPECT_GE(y, top - 3) << angle;
            EXPECT_LE(y, bottom + 3) << angle;
            highest = std::min(highest, y);
        }
        // Only north-up is checked for reaching the top edge, since that is the side the airport
        // lies beyond.
        if (angle == 0.0f) {
            EXPECT_NEAR(highest, top, 3.0f) << "the line reaches the edge";
        }
    }
    BezelShown = 0;
    GpuClearRecordedDraws();
    DrawDirectToLine(0.0f);
    // Without the bezel, one end of the line runs above the map area's top.
    EXPECT_LT(std::min(PixelY(Vertex(0, 0).y), PixelY(Vertex(0, 3).y)), top - 3) << "without the bezel it runs on";
    FreeNavdata();
}

TEST_F(TrackTrafficLayerTest, DirectToLineStopsAtTheEdgeOfTheBezelsMapArea)
{
    ExpectDirectToLineStopsAtTheMapArea();
}

// The same direct-to checks on a 1600 x 900 client, where the pixel scale differs from 1.
class TrackTrafficLayerLargeTest : public TrackTrafficLayerTest {
protected:
    TrackTrafficLayerLargeTest() : TrackTrafficLayerTest(1600, 900) {}
};

TEST_F(TrackTrafficLayerLargeTest, DirectToLineStopsAtTheEdgeOfTheBezelsMapArea)
{
    ExpectDirectToLineStopsAtTheMapArea();
}

}  // namespace
