// The click zones of the bezel and the map-area router: brightness and
// transparency bounds, zoom steps, the top bar, the NEAREST page, the
// manual position drag and the plan-edit click.
#include "app/click_zones.h"
#include "config/status_message.h"
#include "display/screen_buttons.h"

#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "app/softkey_menu.h"
#include "app/winmain.h"
#include "display/airport_view.h"
#include "display/map_view.h"
#include "display/screen_buttons.h"
#include "maps/zoom_animation.h"
#include "maps/tile_grid.h"
#include "maps/local_maps.h"
#include "render/snapshot.h"
#include "simlink/sim_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Resets the globals the click zones read before each test, since every test shares the program's
// state: the first column layout, the frame and the softkey bar shown, the main menu at its first
// level, and every softkey label box hidden so that only the first softkey row limits the map
// area.
class ClickZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScreenLayout = ScreenLayoutColumns[0];
        Settings.ShowFrame = 1;
        Settings.Softkeys = 1;
        SetSoftkeyLevel(MenuMain, 0);
        for (TextBox& box : SoftkeyLabelBoxes)
            box.shown = 0;
    }
    // Packs a screen point the way the map area router receives it, so the tests can pass
    // coordinates to MapAreaMouse directly.
    static uint32_t At(int x, int y) { return PackZonePoint(x, y); }
};

// Negative coordinates must survive packing, since a drag can leave the window; -32768 checks the
// lowest y still comes back unchanged.
TEST_F(ClickZonesTest, PointsKeepTheirSign)
{
    uint32_t p = PackZonePoint(-5, 479);
    EXPECT_EQ(ZonePointX(p), -5);
    EXPECT_EQ(ZonePointY(p), 479);
    EXPECT_EQ(ZonePointY(PackZonePoint(3, -32768)), -32768);
}

TEST_F(ClickZonesTest, BrightnessStaysVisibleWhateverTheSteps)
{
    // Each brightness click moves the level by 10, so 200 becomes 190. The wheel direction, not
    // the zone, picks the sign: forward raises and back lowers, whichever button zone gets it.
    Settings.Dimlevel = 200;
    OnBrightnessDown(0, ZoneLeftClick);
    EXPECT_EQ(Settings.Dimlevel, 190);
    OnBrightnessDown(0, ZoneWheelForward);  // the wheel turns the knob the other way
    EXPECT_EQ(Settings.Dimlevel, 200);
    OnBrightnessUp(0, ZoneWheelBack);
    EXPECT_EQ(Settings.Dimlevel, 190);
    OnBrightnessUp(0, ZoneDrag);  // a drag is no step
    EXPECT_EQ(Settings.Dimlevel, 190);
    // Forty steps down from 190 would reach -210, but the level stops at 50, so the display never
    // goes fully dark.
    for (int i = 0; i < 40; ++i)
        OnBrightnessDown(0, ZoneLeftClick);
    EXPECT_EQ(Settings.Dimlevel, 50);
    // Forty steps up from 50 stop at 255, and GetDimLevel reports the same clamped value.
    for (int i = 0; i < 40; ++i)
        OnBrightnessUp(0, ZoneWheelForward);
    EXPECT_EQ(Settings.Dimlevel, 255);
    EXPECT_EQ(GetDimLevel(), 255);
}

TEST_F(ClickZonesTest, TerrainTransparencyOnlyWithItsControlsAndStaysInRange)
{
    Settings.TerrainTransparency = 0.5f;
    Settings.Terrainstate = 1;
    Settings.Terrainmap = 1;
    // With the transparency controls hidden, the zone ignores the click and the value stays at
    // 0.5.
    TransparencyControls = 0;
    OnTerrainTransparencyUp(0, ZoneLeftClick);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.5f);
    TransparencyControls = 1;
    // One step adds 0.04, so 0.5 becomes 0.54; forty wheel steps then stop at 1.0, and forty steps
    // down stop at 0.0.
    OnTerrainTransparencyUp(0, ZoneLeftClick);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.54f);
    for (int i = 0; i < 40; ++i)
        OnTerrainTransparencyUp(0, ZoneWheelForward);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 1.0f);
    for (int i = 0; i < 40; ++i)
        OnTerrainTransparency(0, ZoneLeftClick);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.0f);
    // With the terrain state off, the zone does nothing even though its controls are shown.
    Settings.Terrainstate = 0;
    OnTerrainTransparencyUp(0, ZoneLeftClick);
    EXPECT_FLOAT_EQ(Settings.TerrainTransparency, 0.0f);
}

TEST_F(ClickZonesTest, AirportMapTransparencyNeedsAnAirportMap)
{
    TransparencyControls = 1;
    Settings.AirportMapTransparency = 250;
    // With neither a referenced airport map shown nor the airport overlay on, there is no airport
    // map to fade, so the click leaves 250 as it was.
    Settings.ReferencedAirportMapDisplayed = 0;
    Settings.AirportOverlay = 0;
    OnAirportMapTransparency(0, ZoneLeftClick);
    EXPECT_EQ(Settings.AirportMapTransparency, 250);
    Settings.AirportOverlay = 1;
    Settings.NavAirport = 1;
    // One step up from 250 stops at 255, and thirty wheel-back steps on the lowering zone reach 0
    // and go no lower.
    OnAirportMapTransparencyUp(0, ZoneLeftClick);
    EXPECT_EQ(Settings.AirportMapTransparency, 255);
    for (int i = 0; i < 30; ++i)
        OnAirportMapTransparency(0, ZoneWheelBack);
    EXPECT_EQ(Settings.AirportMapTransparency, 0);
}

TEST_F(ClickZonesTest, LocalChartZoomStopsAtItsLastLevel)
{
    // TileMapFlag 0 routes zoom steps to the local chart. At level 4 a zoom out is refused:
    // neither the level nor the fine-step count moves. The flag is set back to 1 at the end
    // because later tests share it.
    TileMapFlag = 0;
    Settings.GPSMode = 1;
    Settings.AirportChart = 0;
    CurrentChartLevel = 4;
    ChartZoomOutSteps = 0;
    OnZoomOut(0, ZoneLeftClick);
    EXPECT_EQ(CurrentChartLevel, 4);
    EXPECT_EQ(ChartZoomOutSteps, 0);
    TileMapFlag = 1;
}

// Runs the zoom step's animation: its first frame and one past its end.
void AnimateZoomToItsEnd(double* now)
{
    ViewRect rect{};
    // The first call starts the animation at now; the second comes a second past its full length,
    // so the step ends and its request clears. Advancing now by one more second gives the next
    // step a later start time.
    AnimateLocalZoom(&rect, 0, 0, 10, 10, *now);
    *now += DefaultLocalZoomSeconds + 1;
    AnimateLocalZoom(&rect, 0, 0, 10, 10, *now);
    *now += 1;
}

TEST_F(ClickZonesTest, LocalChartFineStepsWaitForTheirAnimationAndStopAtTheFinest)
{
    TileMapFlag = 0;
    Settings.GPSMode = 1;
    Settings.AirportChart = 0;
    CurrentChartLevel = 0;
    ChartZoomOutSteps = 0;
    ResetZoomAnimations();
    SetLocalMapSource(LocalMapSetWhole);
    double now = 10;
    // Zooming in at level 0 adds fine steps instead of changing the level. The loop presses two
    // more times than the cap to prove the count stops at MaxChartZoomOutSteps while the level
    // stays 0.
    for (int i = 0; i < MaxChartZoomOutSteps + 2; ++i) {
        OnZoomIn(0, ZoneLeftClick);
        AnimateZoomToItsEnd(&now);
    }
    EXPECT_EQ(ChartZoomOutSteps, MaxChartZoomOutSteps);
    EXPECT_EQ(CurrentChartLevel, 0);
    EXPECT_FALSE(IsLocalZoomRequested());
    // Only one of these two zoom outs is taken, because the second arrives while the first is
    // still animating; the count drops by exactly one and the request stays open until the
    // animation ends.
    OnZoomOut(0, ZoneLeftClick);
    OnZoomOut(0, ZoneLeftClick);  // the first step is still animating
    EXPECT_EQ(ChartZoomOutSteps, MaxChartZoomOutSteps - 1);
    EXPECT_TRUE(IsLocalZoomRequested());
    AnimateZoomToItsEnd(&now);
    EXPECT_FALSE(IsLocalZoomRequested());
    ChartZoomOutSteps = 0;
    TileMapFlag = 1;
}

TEST_F(ClickZonesTest, LocalChartLevelStepAnimatesFromTheShownLevelAndWaitsForItsSet)
{
    TileMapFlag = 0;
    Settings.GPSMode = 1;
    Settings.AirportChart = 0;
    CurrentChartLevel = 0;
    ChartZoomOutSteps = 0;
    ResetZoomAnimations();
    SetLocalMapSource(LocalMapSetWhole);
    // The shown bank's tile scale is saved here so it can be restored at the end, since the
    // animation writes it.
    float before = TileGridBanks[GetDisplayedTileBank()].tileScale;
    OnZoomOut(0, ZoneLeftClick);
    EXPECT_EQ(CurrentChartLevel, 1);
    ASSERT_TRUE(IsLocalZoomRequested());
    ViewRect rect{};
    // The first frame at 20.0 fixes the start time, and the frame at 22.5 falls halfway through
    // the five-second step.
    AnimateLocalZoom(&rect, 0, 0, 10, 10, 20.0);
    AnimateLocalZoom(&rect, 0, 0, 10, 10, 22.5);
    // Level 0 to 1 halves the map over five seconds: three quarters at half time.
    EXPECT_FLOAT_EQ(TileGridBanks[GetDisplayedTileBank()].tileScale, 0.75f);
    // At 40.0 the step is long over, so the scale rests at exactly half.
    AnimateLocalZoom(&rect, 0, 0, 10, 10, 40.0);
    EXPECT_FLOAT_EQ(TileGridBanks[GetDisplayedTileBank()].tileScale, 0.5f);
    EXPECT_TRUE(HasLocalZoomEnded());
    // No set of the new level came: the step still waits, and so does the next.
    EXPECT_TRUE(IsLocalZoomRequested());
    // While the level 1 step still waits for its set, a further zoom out is refused and the level
    // stays 1.
    OnZoomOut(0, ZoneLeftClick);
    EXPECT_EQ(CurrentChartLevel, 1);
    // The animations, the tile scale and the chart level are put back so later tests start from
    // level 0.
    ResetZoomAnimations();
    TileGridBanks[GetDisplayedTileBank()].tileScale = before;
    CurrentChartLevel = 0;
    TileMapFlag = 1;
}

TEST_F(ClickZonesTest, AirportDiagramZoomsItsOwnScale)
{
    // With GPS mode 0, no overlay and an airport selected, zoom steps act on the airport diagram.
    // Zoom in multiplies its factor by 1.1, and a wheel-back step over the map multiplies it by
    // 0.9, so 1.0 becomes 1.1 and then 0.99.
    Settings.GPSMode = 0;
    Settings.AirportOverlay = 0;
    std::snprintf(Settings.SelectedAirport, sizeof(Settings.SelectedAirport), "EDDH");
    Settings.TaxiwayZoomfactor = 2.0;
    AirportZoomFactor = 1.0;
    OnZoomIn(0, ZoneLeftClick);
    EXPECT_DOUBLE_EQ(AirportZoomFactor, 1.1);
    MapAreaMouse(At(300, 200), ZoneWheelBack);
    EXPECT_DOUBLE_EQ(AirportZoomFactor, 1.1 * 0.9);
    EXPECT_DOUBLE_EQ(GetTextScale(), 1.1 * 0.9);
    EXPECT_DOUBLE_EQ(Settings.TaxiwayZoomfactor, 2.0) << "the saved zoom stays";
    // The zoom marks user activity once: the first take returns true and clears the mark, so the
    // second returns false.
    EXPECT_TRUE(TakeUserActivity());
    EXPECT_FALSE(TakeUserActivity());
    // The selected airport and the saved zoom are cleared so later tests see no diagram.
    Settings.SelectedAirport[0] = '\0';
    Settings.TaxiwayZoomfactor = 1.0;
}

// The NEAREST page opens at the saved zoom and its zoom steps scale the
// diagram, not the map beneath.
TEST_F(ClickZonesTest, NearestPageZoomsItsDiagramFromTheSavedFactor)
{
    Settings.GPSMode = 0;
    Settings.AirportOverlay = 1;
    Settings.SelectedAirport[0] = '\0';
    Settings.TaxiwayZoomfactor = 2.0;
    AirportZoomFactor = 1.0;
    int tile = Settings.Tile.load();
    // Opening the page loads the diagram factor from the saved TaxiwayZoomfactor (1.0 becomes
    // 2.0). Zoom in then gives 2.0 × 1.1 = 2.2, while Settings.Tile, read before the page opened,
    // shows the map zoom did not move.
    ToggleNearestPage();
    EXPECT_DOUBLE_EQ(AirportZoomFactor, 2.0);
    OnZoomIn(0, ZoneLeftClick);
    EXPECT_DOUBLE_EQ(AirportZoomFactor, 2.2);
    EXPECT_EQ(Settings.Tile.load(), tile);
    ToggleNearestPage();
    Settings.TaxiwayZoomfactor = 1.0;
}

TEST_F(ClickZonesTest, ZoomStepsLockTheSnapshotBeforeTheyZoom)
{
    Settings.GPSMode = 0;
    Settings.AirportOverlay = 0;
    std::snprintf(Settings.SelectedAirport, sizeof(Settings.SelectedAirport), "EDDH");
    // Every zoom zone, with either button, must lock the snapshot; the lock is cleared before each
    // press so each one is checked on its own.
    for (auto step : {OnZoomIn, OnZoomOut}) {
        for (int32_t event : {ZoneLeftClick, ZoneRightClick}) {
            SetSnapshotLock(0);
            step(0, event);
            EXPECT_EQ(SnapshotTarget.locked, 1) << event;
        }
    }
    SetSnapshotLock(0);
    // The wheel over the map area is a zoom step too, so it must lock the snapshot as well.
    MapAreaMouse(At(300, 200), ZoneWheelForward);
    EXPECT_EQ(SnapshotTarget.locked, 1);
    // The lock and the selected airport are cleared so the next test starts unlocked with no
    // diagram.
    SetSnapshotLock(0);
    Settings.SelectedAirport[0] = '\0';
}

TEST_F(ClickZonesTest, TopBarClicksOpenTheMenuOrAskBeforeExit)
{
    // With the softkey bar hidden, the top bar still splits 472 pixels into seven keys starting at
    // x 84. The menu key is the seventh: 84 + 2832/7 (404 in integer division) + 20 = 508. The
    // exit key is the first: 84 + 20 = 104.
    Settings.Softkeys = 0;
    int line = SoftkeyRowLine();
    int menuX = 84 + 6 * 472 / 7 + 20, exitX = 84 + 20;
    MapAreaMouse(At(menuX, line - 5), ZoneLeftClick);  // above the bar: the map
    EXPECT_EQ(Settings.Softkeys, 0);
    MapAreaMouse(At(menuX, line + 5), ZoneLeftClick);
    EXPECT_EQ(Settings.Softkeys, 1);
    Settings.Softkeys = 0;
    // The message box answer comes from this environment variable, so no dialog waits. IDNO keeps
    // the program running; IDYES sets the quit request, which is cleared at the end so later tests
    // do not see it.
    setenv("TVL_MESSAGEBOX_ANSWER", "IDNO", 1);
    MapAreaMouse(At(exitX, line + 5), ZoneLeftClick);
    EXPECT_FALSE(IsQuitRequested());
    setenv("TVL_MESSAGEBOX_ANSWER", "IDYES", 1);
    MapAreaMouse(At(exitX, line + 5), ZoneLeftClick);
    EXPECT_TRUE(IsQuitRequested());
    ClearQuitRequest();
}

TEST_F(ClickZonesTest, OpenSoftkeyBarTakesTheClickForItsKey)
{
    SetSoftkeyLevel(MenuMain, 0);
    Settings.Track = 0;
    // With the bar open (SetUp shows it), key 3 lies at 84 + 1416/7 (202) + 20 = 306. The click
    // goes to that softkey, which turns the rose on and is recorded as the pressed key.
    MapAreaMouse(At(84 + 3 * 472 / 7 + 20, SoftkeyRowLine() + 5), ZoneLeftClick);  // key 3: rose
    EXPECT_EQ(Settings.Windrose, 1);
    EXPECT_EQ(GetPressedSoftkey(), 3);
}

TEST_F(ClickZonesTest, NearestPageGivesTheAirportViewBack)
{
    // Opening the NEAREST page takes the airport view for itself: it turns the overlay off, draws
    // the navigation airport and sets COM selection 7. Closing it gives back the overlay and the
    // panning and NavAirport values it found.
    Settings.AirportOverlay = 1;
    Settings.NavAirport = 0;
    AirportDiagramView.panning = 0;
    Settings.SelectedAirport[0] = '\0';
    ToggleNearestPage();
    EXPECT_TRUE(IsNearestPageOpen());
    EXPECT_EQ(Settings.AirportOverlay, 0);
    EXPECT_EQ(Settings.NavAirport, 1);
    EXPECT_EQ(Settings.SelectedCOM, 7);
    EXPECT_EQ(RecenterNearestPage(), 1);
    EXPECT_EQ(InvalidateSnapshot(), 1); // a fresh map re-centres the open page
    ToggleNearestPage();
    EXPECT_FALSE(IsNearestPageOpen());
    EXPECT_EQ(Settings.AirportOverlay, 1);
    EXPECT_EQ(AirportDiagramView.panning, 0);
    EXPECT_EQ(Settings.NavAirport, 0);
    // Once the page is closed, neither the re-centre nor the snapshot invalidation reports
    // anything.
    EXPECT_EQ(RecenterNearestPage(), 0);
    EXPECT_EQ(InvalidateSnapshot(), 0);
}

TEST_F(ClickZonesTest, MapTypeZoneOpensThePageAndGivesTheBarBack)
{
    // The first left click opens the map types page and shows the bar, which was hidden. The
    // second returns to the main menu and hides the bar again, so the zone restores the bar state
    // it found.
    Settings.Softkeys = 0;
    ToggleMapTypeMenu(0, ZoneLeftClick);
    EXPECT_EQ(Settings.Softkeylevel, MenuMapTypes);
    EXPECT_EQ(Settings.Softkeys, 1);
    ToggleMapTypeMenu(0, ZoneRightClick);  // only the left button
    EXPECT_EQ(Settings.Softkeylevel, MenuMapTypes);
    ToggleMapTypeMenu(0, ZoneLeftClick);
    EXPECT_EQ(Settings.Softkeylevel, MenuMain);
    EXPECT_EQ(Settings.Softkeys, 0);
}

TEST_F(ClickZonesTest, DraggingInManualPositionMovesThePickedPosition)
{
    // In manual position mode, the first drag after ForgetClickAnchor only records where the press
    // was, so no position is set yet.
    ManualPositionMode = 1;
    ManualPositionValid = 0;
    ForgetClickAnchor();
    MapAreaMouse(At(300, 200), ZoneDrag);  // takes the anchor only
    EXPECT_EQ(ManualPositionValid.load(), 0);
    // A second drag at the same point moves by zero, so the picked position becomes valid at the
    // map centre's longitude.
    MapAreaMouse(At(300, 200), ZoneDrag);
    ASSERT_EQ(ManualPositionValid.load(), 1);
    double lat = 0, lon = 0;
    GetMapCenter(&lat, &lon);
    EXPECT_NEAR(ManualPosition.longitude.load(), lon, 1e-9);  // no movement
    // Clearing the anchor also drops the picked position.
    ClearClickAnchor();
    EXPECT_EQ(ManualPositionValid.load(), 0);
    ManualPositionMode = 0;
}

// A drag over the map (event 3 of the map area) after a press at (300, 200).
class MapDragRuleTest : public ClickZonesTest {
protected:
    // After the base setup, this sets up the plain moving map: no manual position, no pan, no
    // chart, no navigation airport, the overlay on, no selected airport, and a diagram view that
    // follows the map, centred at a fixed point.
    void SetUp() override
    {
        ClickZonesTest::SetUp();
        ManualPositionMode = 0;
        ResetMapPan();
        Settings.AirportChart = 0;
        Settings.NavAirport = 0;
        Settings.AirportOverlay = 1;
        Settings.SelectedAirport[0] = '\0';
        AirportDiagramView.panning = 1;
        SetAirportViewScale(0);
        SetAirportViewCenter(53.6, 10.0);
    }
    // Closes the NEAREST page if a test left it open, then restores the map state shared with
    // other suites, including NavAirport back to 1.
    void TearDown() override
    {
        if (IsNearestPageOpen())
            ToggleNearestPage();
        ResetMapPan();
        Settings.AirportChart = 0;
        Settings.NavAirport = 1;
        Settings.AirportOverlay = 1;
    }
    // True when the drag moved the map, the chart or the airport view.
    bool Drag()
    {
        // The press at (300, 200) anchors the drag, and the drag to (330, 230) moves 30 pixels
        // each way. The view's last point is zeroed and its centre saved first, so any change to
        // the centre can only come from this drag.
        SetLastClickPos(300, 200);
        HandleMouseDrag(300, 200, ZoneLeftClick);
        double lat = AirportDiagramView.latitude, lon = AirportDiagramView.longitude;
        AirportDiagramView.lastX = 0;
        AirportDiagramView.lastY = 0;
        SetLastClickPos(330, 230);
        MapAreaMouse(At(330, 230), ZoneDrag);
        // Only the x offset of the map pan is checked, since the diagonal drag moves x as well as
        // y.
        return MapPanOffset.x != 0 || AirportDiagramView.latitude != lat || AirportDiagramView.longitude != lon;
    }
};

TEST_F(MapDragRuleTest, TheMovingMapPansWithOrWithoutAnAirport)
{
    // Over the moving map a drag pans it and sets MapPanning, whether or not a navigation airport
    // is drawn over it.
    EXPECT_TRUE(Drag());
    EXPECT_EQ(MapPanning, 1);
    ResetMapPan();
    Settings.NavAirport = 1;  // an airport drawn over the map
    EXPECT_TRUE(Drag());
    EXPECT_EQ(MapPanning, 1);
}

TEST_F(MapDragRuleTest, TheAirportDiagramMovesOnlyWhileItKeepsToItsAirport)
{
    // With the overlay off, the diagram view moves only once its panning is off; while it follows
    // the map the drag changes nothing. When it does move, the map itself does not pan.
    Settings.NavAirport = 1;
    Settings.AirportOverlay = 0;
    EXPECT_FALSE(Drag());  // the view follows the map
    AirportDiagramView.panning = 0;
    EXPECT_TRUE(Drag());
    EXPECT_EQ(MapPanning, 0);
}

TEST_F(MapDragRuleTest, AChartMovesOnlyWithoutTheAirportOverlayAndAFollowingView)
{
    // A chart moves only when the overlay is off and the airport view no longer follows the map.
    // Even then MapPanning stays 0.
    Settings.AirportChart = 1;
    EXPECT_FALSE(Drag());  // the airport is drawn over the map
    Settings.AirportOverlay = 0;
    EXPECT_FALSE(Drag());  // the airport view follows the map
    AirportDiagramView.panning = 0;
    EXPECT_TRUE(Drag());
    EXPECT_EQ(MapPanning, 0);  // a chart moves without leaving the follow
}

TEST_F(MapDragRuleTest, TheNearestPageKeepsEverythingStill)
{
    // With the NEAREST page open, neither a diagram that does not follow the map nor a chart moves
    // under a drag.
    ToggleNearestPage();
    ASSERT_TRUE(IsNearestPageOpen());
    AirportDiagramView.panning = 0;
    EXPECT_FALSE(Drag());
    Settings.AirportChart = 1;
    EXPECT_FALSE(Drag());
}

TEST_F(ClickZonesTest, PlanEditsOnlyAboveTheShownSoftkeyRows)
{
    // With no edit mode, no point is taken.
    SetPlanEditMode(PlanEditNone);
    EXPECT_FALSE(EditFlightPlanAtPoint(100, 100, 100, 100));
    // In insert mode, a point just below the softkey row line is refused and one just above it is
    // taken.
    SetPlanEditMode(PlanEditInsert);
    int line = SoftkeyRowLine();
    EXPECT_FALSE(EditFlightPlanAtPoint(100, 100, 100, line + 1));
    EXPECT_TRUE(EditFlightPlanAtPoint(100, 100, 100, line - 1));
    // Showing the first label box of the second row raises the limit by one row step, so line - 1
    // is now refused. The first argument moves to 101 so the point differs from the one already
    // taken.
    SoftkeyLabelBoxes[SoftkeysPerRow].shown = 1;
    EXPECT_FALSE(EditFlightPlanAtPoint(101, 100, 100, line - 1));
    EXPECT_TRUE(EditFlightPlanAtPoint(101, 100, 100, line - SoftkeyRowStep));
    // The same point twice is one edit: taken, nothing more.
    EXPECT_TRUE(EditFlightPlanAtPoint(101, 100, 100, line - SoftkeyRowStep));
    SetPlanEditMode(PlanEditNone);
}

TEST_F(ClickZonesTest, GpsModeStepsWithinItsRange)
{
    // Left clicks lower the mode and stop at 0; right clicks raise it, and nine of them stop at 4,
    // so one left click then gives 3.
    Settings.GPSMode = 0;
    StepGpsMode(0, ZoneLeftClick);
    EXPECT_EQ(Settings.GPSMode, 0);
    for (int i = 0; i < 9; ++i)
        StepGpsMode(0, ZoneRightClick);
    EXPECT_EQ(Settings.GPSMode, 4);
    StepGpsMode(0, ZoneLeftClick);
    EXPECT_EQ(Settings.GPSMode, 3);
}

TEST_F(ClickZonesTest, SoftkeyTooltipsAreBoundedToTheirButtons)
{
    // A 500-character tooltip is cut to fit its button's buffer, keeping room for the terminator.
    // The value 77 is stored beside it.
    std::string longText(500, 'x');
    SetSoftkeyTooltip(20, longText.c_str(), 77);
    EXPECT_EQ(std::string(ScreenButtons[FirstSoftkeyButton + 20].tooltip).size(),
              sizeof(ScreenButtons[0].tooltip) - 1);
    EXPECT_EQ(GetSoftkeyTooltipValue(20), 77);
    // Indices 21 and -1 lie outside the softkeys, so nothing is written and softkey 21 reads back
    // 0.
    SetSoftkeyTooltip(21, "beyond", 1);  // no softkey 21: nothing written
    SetSoftkeyTooltip(-1, "before", 1);
    EXPECT_EQ(GetSoftkeyTooltipValue(21), 0);
    // A null text leaves an empty tooltip rather than the old one.
    SetSoftkeyTooltip(0, nullptr, 3);
    EXPECT_STREQ(ScreenButtons[FirstSoftkeyButton].tooltip, "");
}

TEST_F(ClickZonesTest, DirectToNearestTurnsOffOnlyWithThePageClosed)
{
    // With no airport selected, the toggle turns the direct-to-nearest mode on and sets the
    // direct-to line.
    Settings.SelectedAirport[0] = '\0';
    ToggleDirToNearest();
    EXPECT_TRUE(IsDirToNearestOn());
    EXPECT_EQ(Settings.DirToVector, 1);
    ToggleNearestPage();
    // While the NEAREST page is open, the toggle cannot turn the mode off. Once the page is closed
    // it can, and the zone handler then turns it on again.
    ToggleDirToNearest();  // the page is open: stays on
    EXPECT_TRUE(IsDirToNearestOn());
    ToggleNearestPage();
    ToggleDirToNearest();
    EXPECT_FALSE(IsDirToNearestOn());
    ToggleDirToNearestFlag(0, ZoneLeftClick);
    EXPECT_TRUE(IsDirToNearestOn());
}

// A click in the NEAREST box flips the direct-to line, which blinks: the
// status message says what the click did.
TEST_F(ClickZonesTest, AClickInTheNearestBoxFlipsTheDirectToLineAndSaysSo)
{
    // The bar is hidden so it cannot take the click. The point (520, 200) lies inside the NEAREST
    // box set here. Clearing the status message first makes each expected text come from this
    // click alone.
    Settings.Softkeys = 0;
    Settings.DirToVector = 1;
    NearestBoxRect = {500, 560, 150, 240};
    ShowStatusMessage("");
    MapAreaMouse(At(520, 200), ZoneLeftClick);
    EXPECT_EQ(Settings.DirToVector, 0);
    EXPECT_STREQ(GetStatusMessage(), "Direct-to line to the nearest airport off");
    MapAreaMouse(At(520, 200), ZoneLeftClick);
    EXPECT_EQ(Settings.DirToVector, 1);
    EXPECT_STREQ(GetStatusMessage(), "Direct-to line to the nearest airport on");
    // The box is emptied so later clicks in other tests cannot land in it.
    NearestBoxRect = {0, 0, 0, 0};
}

}  // namespace
