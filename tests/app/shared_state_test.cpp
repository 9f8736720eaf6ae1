// The shell's shared state: the timed status message, the bezel's indicator
// lamps with the loading blink, the links' accessors (connection, map load,
// state flag) and the options that wait for the Prepar3D/FSX connection.
#include "app/indicator_lamps.h"
#include "config/layout_tables.h"
#include "config/language.h"
#include "display/map_projection.h"
#include "config/settings.h"
#include "config/shared_accessors.h"
#include "app/softkey_menu.h"
#include "config/status_message.h"
#include "simlink/traffic_mode.h"
#include "simlink/aircraft_values.h"
#include "display/frame_renderer.h"
#include "display/frame_update.h"
#include "display/map_view.h"
#include "display/softkey_pages.h"
#include "maps/local_maps.h"
#include "maps/tile_sources.h"
#include "navdata/flight_plan.h"
#include "simlink/route_navigation.h"
#include "platform/threads.h"
#include "simlink/sim_link.h"
#include "simlink/traffic_advisory.h"
#include "tests/support/temp_folder.h"
#include "maps/tile_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ExpireStatusMessage takes times in seconds on this same program clock, so the tests build their
// times as offsets from it.
double Now() { return ProgramClockMs() / 1000.0; }

TEST(StatusMessage, StaysTenSecondsThenGoes)
{
    ShowStatusMessage(nullptr);  // whatever a test before showed
    // With nothing shown, expiry reports false; it reports true only while a message is still up
    // after the check.
    EXPECT_FALSE(ExpireStatusMessage(Now()));
    EXPECT_STREQ(GetStatusMessage(), "");
    double shown = Now();
    ShowStatusMessage("Panning on...");
    EXPECT_STREQ(GetStatusMessage(), "Panning on...");
    // 9.5 s after it was shown the message is still inside its ten seconds, so the call returns
    // true and the text stays.
    EXPECT_TRUE(ExpireStatusMessage(shown + 9.5));
    EXPECT_STREQ(GetStatusMessage(), "Panning on...");
    // A later message starts its own ten seconds.
    ShowStatusMessage("Second");
    // "Second" was shown at about Now(): 9 s later it stays, 10.5 s later it is dropped, the call
    // returns false and the text is empty.
    EXPECT_TRUE(ExpireStatusMessage(Now() + 9.0));
    EXPECT_FALSE(ExpireStatusMessage(Now() + 10.5));
    EXPECT_STREQ(GetStatusMessage(), "");
    // Once the message has gone, later checks keep returning false.
    EXPECT_FALSE(ExpireStatusMessage(Now() + 11));
}

TEST(StatusMessage, LongNullAndEmptyTexts)
{
    std::string longText(1000, 'x');
    ShowStatusMessage(longText.c_str());
    // A 1000-character text is cut to the buffer, leaving room for the terminator:
    // StatusMessageSize - 1 characters remain.
    EXPECT_EQ(std::strlen(GetStatusMessage()), StatusMessageSize - 1);
    // A null text clears the message, and expiry then treats it as nothing shown.
    ShowStatusMessage(nullptr);
    EXPECT_STREQ(GetStatusMessage(), "");
    EXPECT_FALSE(ExpireStatusMessage(Now()));
    // An empty text counts as no message at all, so expiry returns false at once.
    ShowStatusMessage("");
    EXPECT_FALSE(ExpireStatusMessage(Now()));
    // A clock that starts again from zero does not keep the message.
    ShowStatusMessage("kept");
    // Now() - 100 lies 100 s before the time the message was shown; that drops the message rather
    // than keeping it.
    EXPECT_FALSE(ExpireStatusMessage(Now() - 100));
    EXPECT_STREQ(GetStatusMessage(), "");
}

// Loads the English texts and zeroes the settings and globals the lamps read, so each test starts
// on the main softkey page with the status page open, every mode off, the bezel shown and no
// loading.
class IndicatorLampsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is read while System is the working folder; the folder object lives only
        // until SetUp returns.
        WorkingFolder here(std::string(TVL_ROOT_DIR) + "/System");
        ASSERT_EQ(LoadLanguage("en"), 0);
        Settings.Softkeys = 1;
        Settings.Softkeylevel = 0;
        Settings.Softkeysublevel = 0;
        Settings.FlightPlanState = 0;
        Settings.TrackUp = 0;
        Settings.Track = 0;
        Settings.Windrose = 0;
        Settings.MenuState = 1;
        NorthUpMode = 0;
        MapPanning = 0;
        TrafficDisplayMode = 0;
        TrafficAlertActive = 0;
        BezelShown = 1;
        SetLoadingBusy(false);
    }
    // Loading is shared state, so it is switched off again to keep a blinking loading lamp out of
    // later tests.
    void TearDown() override { SetLoadingBusy(false); }
};

TEST_F(IndicatorLampsTest, LampsFollowTheModesWhileTheBezelShows)
{
    // The argument is the blink phase: lamps that blink are dark when it is false, and steady
    // lamps ignore it.
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsIndicatorLampOn(LampSoftkeys));
    EXPECT_TRUE(IsIndicatorLampOn(LampSoftkeysRight));
    EXPECT_TRUE(IsIndicatorLampOn(LampStatusPage));
    // With every mode at zero, only the softkey and status-page lamps are lit.
    for (int lamp : {LampFlightPlan, LampTrackUp, LampTraffic, LampMapPanning, LampTrack, LampLoading, LampWindrose})
        EXPECT_FALSE(IsIndicatorLampOn(lamp)) << lamp;
    Settings.FlightPlanState = 1;
    // North-up mode lights the track-up lamp too, and a track mode of 2 lights the track lamp.
    NorthUpMode = 1;
    Settings.Track = 2;
    Settings.Windrose = 1;
    MapPanning = 1;
    UpdateIndicatorLamps(true);
    for (int lamp : {LampFlightPlan, LampTrackUp, LampTrack, LampWindrose, LampMapPanning})
        EXPECT_TRUE(IsIndicatorLampOn(lamp)) << lamp;
    // The panning lamp blinks.
    UpdateIndicatorLamps(false);
    EXPECT_FALSE(IsIndicatorLampOn(LampMapPanning));
    // Without the bezel the mode lamps go dark; the counting lamps stay.
    BezelShown = 0;
    UpdateIndicatorLamps(true);
    EXPECT_FALSE(IsIndicatorLampOn(LampFlightPlan));
    EXPECT_FALSE(IsIndicatorLampOn(LampTrackUp));
    EXPECT_FALSE(IsIndicatorLampOn(LampMapPanning));
    EXPECT_TRUE(IsIndicatorLampOn(LampTrack));
    EXPECT_TRUE(IsIndicatorLampOn(LampWindrose));
    // Clearing turns off every lamp whatever the modes say.
    ClearIndicatorLamps();
    for (int lamp = 0; lamp < IndicatorLampCount; ++lamp)
        EXPECT_FALSE(IsIndicatorLampOn(lamp)) << lamp;
    // Indexes outside 0..IndicatorLampCount-1 read as off rather than failing.
    EXPECT_FALSE(IsIndicatorLampOn(-1));
    EXPECT_FALSE(IsIndicatorLampOn(IndicatorLampCount));
}

// The traffic lamp is steady while traffic is shown, and follows the blink phase only while an
// alert is active.
TEST_F(IndicatorLampsTest, TrafficLampBlinksOnlyWhileAnAlertIsUp)
{
    TrafficDisplayMode = 1;
    UpdateIndicatorLamps(false);
    EXPECT_TRUE(IsIndicatorLampOn(LampTraffic));
    TrafficAlertActive = 1;
    UpdateIndicatorLamps(false);
    EXPECT_FALSE(IsIndicatorLampOn(LampTraffic));
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsIndicatorLampOn(LampTraffic));
}

// The blink phase stays visible whatever the argument until loading is busy; then it follows the
// argument, and the loading lamp stays lit in both phases.
TEST_F(IndicatorLampsTest, ConnectionLampBlinksWhileLoading)
{
    UpdateIndicatorLamps(false);
    EXPECT_TRUE(IsBlinkPhaseVisible());
    SetLoadingBusy(true);
    EXPECT_TRUE(IsLoadingBusy());
    UpdateIndicatorLamps(false);
    EXPECT_FALSE(IsBlinkPhaseVisible());
    EXPECT_TRUE(IsIndicatorLampOn(LampLoading));
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsBlinkPhaseVisible());
    SetLoadingBusy(false);
    UpdateIndicatorLamps(false);
    EXPECT_TRUE(IsBlinkPhaseVisible());
    EXPECT_FALSE(IsIndicatorLampOn(LampLoading));
}

// With the softkeys closed the bar is the top bar: the back key reads MENU and key 1 is hidden;
// opening them shows key 1 and turns the back key into ESC.
TEST_F(IndicatorLampsTest, SoftkeyBarIsRebuiltForThePageInUse)
{
    Settings.Softkeys = 0;
    UpdateIndicatorLamps(true);
    EXPECT_EQ(std::string(GetSoftkeyLabel(BackSoftkey)), "MENU");
    EXPECT_FALSE(IsSoftkeyShown(1));
    EXPECT_FALSE(IsIndicatorLampOn(LampSoftkeys));
    Settings.Softkeys = 1;
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsSoftkeyShown(1));
    EXPECT_EQ(std::string(GetSoftkeyLabel(BackSoftkey)), "ESC");
}

TEST_F(IndicatorLampsTest, AHeldHeadingLightsTheTrackUpLamp)
{
    // A held heading on its own, with TrackUp and north-up off, is enough to light the track-up
    // lamp.
    HeadingOverride = {1, 90.0};
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsIndicatorLampOn(LampTrackUp));
    HeadingOverride = {0, 0.0};
    UpdateIndicatorLamps(true);
    EXPECT_FALSE(IsIndicatorLampOn(LampTrackUp));
}

TEST_F(IndicatorLampsTest, StatusLampAlsoShowsAnAirportMarkedInTheList)
{
    // With the status page closed and no airport selected, the status lamp is dark.
    Settings.MenuState = 0;
    Settings.SelectedAirport[0] = '\0';
    DeselectAirport();
    UpdateIndicatorLamps(true);
    EXPECT_FALSE(IsIndicatorLampOn(LampStatusPage));
    // The list over the visible map marks its first entry.
    PixelsPerDegreeKnown = 1;
    // A scale of 1000 pixels per degree, marked as known, lets the nearest list be built for the
    // visible map.
    PixelsPerDegreeLon = PixelsPerDegreeLat = 1000;
    RefreshNearestAirports();
    ASSERT_EQ(GetSelectedNearestEntry(), 0);
    UpdateIndicatorLamps(true);
    EXPECT_TRUE(IsIndicatorLampOn(LampStatusPage));
    DeselectAirport();
    UpdateIndicatorLamps(true);
    EXPECT_FALSE(IsIndicatorLampOn(LampStatusPage));
    // Sets these shared globals back so later tests do not start with a known scale.
    Settings.NavAirport = 1;
    PixelsPerDegreeKnown = 0;
}

TEST(SharedAccessors, FrameValuesReachTheirReadersThroughTheAccessors)
{
    AirVectorAngle = 4.5;
    Aircraft.HeightAboveGround = 250.0f;
    CentreMapX = 70000.5;
    CentreMapY = 12.25;
    Settings.Track = 2;
    EXPECT_DOUBLE_EQ(GetAirVectorAngleRad(), 4.5);
    EXPECT_DOUBLE_EQ(GetHeightAboveGround(), 250.0);
    EXPECT_EQ(GetTrackMode(), 2);
    float x = 0, y = 0;
    GetMapCenterPixel(&x, &y);
    EXPECT_FLOAT_EQ(x, 70000.5f);
    EXPECT_FLOAT_EQ(y, 12.25f);
    // No simulator answers: no bank.
    Settings.UseSimulator = SimulatorNone;
    EXPECT_EQ(GetBankAngleRad(), 0.0);
    Settings.UseSimulator = SimulatorMsfs;
    // The drawn flag is written straight into NearestPanelInSnapshot.
    SetNearestDrawnFlag(1);
    EXPECT_EQ(NearestPanelInSnapshot, 1);
    SetNearestDrawnFlag(0);
    EXPECT_EQ(QueryMapTypeOverride(), 0);
    SetLocalMapSource(0);
    // With the local source at 0, the default source becomes LocalMapSetWhole.
    SetDefaultMapSource();
    EXPECT_EQ(GetLocalMapSource(), LocalMapSetWhole);
    // Puts the shared values back for the tests that follow.
    Settings.Track = 0;
    AirVectorAngle = 0;
    Aircraft.HeightAboveGround = 0;
    CentreMapX = CentreMapY = 0;
}

// Setting the flag alone changes only Settings.ShowFrame; SetShowFrameOff resizes hotspot 0, and
// SetShowFrameOn gives it its width back.
TEST(SharedAccessors, TheFrameFlagAloneLeavesTheMapViewport)
{
    SetShowFrameOn();
    Hotspot before = HotspotTable[0];
    SetShowFrameFlag(0);
    EXPECT_EQ(Settings.ShowFrame, 0);
    EXPECT_EQ(HotspotTable[0].w, before.w);
    EXPECT_EQ(HotspotTable[0].x, before.x);
    SetShowFrameOff();
    EXPECT_NE(HotspotTable[0].w, before.w);
    SetShowFrameOn();
    EXPECT_EQ(HotspotTable[0].w, before.w);
}

TEST(SharedAccessors, SimulatorConnectionByTheSelectedSimulator)
{
    // Selections outside the known simulators, such as 0, 9, -1 and 1000, never count as
    // connected.
    for (int sim : {0, 9, -1, 1000}) {
        Settings.UseSimulator = sim;
        EXPECT_FALSE(IsSimulatorConnected()) << sim;
    }
    // No link runs in a unit test.
    for (int sim = 1; sim <= 8; ++sim) {
        Settings.UseSimulator = sim;
        EXPECT_FALSE(IsSimulatorConnected()) << sim;
    }
    // Leaves the selection at MSFS, as other tests expect.
    Settings.UseSimulator = SimulatorMsfs;
}

TEST(SharedAccessors, StateFlagIsStoredForTheReaders)
{
    SetSimStateFlag(0);
    EXPECT_EQ(GetSimStateFlag(), 0);
    SetSimStateFlag(1);
    EXPECT_EQ(GetSimStateFlag(), 1);
}

// A type that differs from the one wanted still reports no pending load, and so does a tile map
// that is switched off.
TEST(SharedAccessors, NoMapLoadHoldsTheLinksWhileNothingLoads)
{
    TileMapFlag = 1;
    CurrentTileMapType = 3;
    Settings.SatMode = 1;
    // Another type is wanted, but no loader works on it (offline, say).
    EXPECT_FALSE(IsMapLoadPending());
    CurrentTileMapType = 1;
    EXPECT_FALSE(IsMapLoadPending());
    TileMapFlag = 0;
    EXPECT_FALSE(IsMapLoadPending());
    // The tile-map flag is set back to on for later tests.
    TileMapFlag = 1;
}

// A plan state switched on while the link was down takes effect only when
// ApplyStartupTrafficOptions runs: the plan shows, the departure mark is cleared and the link open
// time is stamped.
TEST(StartupTrafficOptions, PlanStateTakesEffectWithTheConnection)
{
    Settings.UseSimulator = SimulatorP3dLast;
    Settings.RadarMode = 0;
    // A two-point plan at 50N 8E and 51N 8E, built on a zeroed plan so no earlier waypoints
    // remain.
    std::memset(&FlightPlan, 0, sizeof FlightPlan);
    for (int i = 0; i < 2; ++i) {
        FlightPlan.waypoints[i].lat = 50.0f + static_cast<float>(i);
        FlightPlan.waypoints[i].lon = 8.0f;
    }
    FlightPlan.count = 2;
    // Leg 1 from the simulator and one GPS step mark the departure as passed; the assert stops the
    // test if that set-up fails.
    SetActiveLegFromSimulator(1);
    RunGpsStep(ViewMapProjector(), SimulatorMsfs, 0, 0, 1, 1);
    ASSERT_TRUE(IsDeparturePassed());
    // Switched on while the link was down: the working copy is still off.
    SetFlightPlanState(0);
    Settings.FlightPlanState = 1;
    double before = Now();
    ApplyStartupTrafficOptions();
    EXPECT_TRUE(IsFlightPlanShown());
    EXPECT_FALSE(IsDeparturePassed());
    // The open time is stamped during the call, so it is no earlier than the time taken before it.
    EXPECT_GE(GetSimLinkOpenTime(), before);
    // No traffic was asked for: none is started.
    EXPECT_EQ(TrafficDisplayMode, 0);
}

}  // namespace
