// The simulator facade: dispatch by UseSimulator, the manual and home
// positions, heading extrapolation, position rates and the restart rule.
#include "simlink/sim_link.h"

#include "config/settings.h"
#include "navdata/flight_plan.h"
#include "navdata/map_centre.h"
#include "proxy_datagrams.h"
#include "simlink/aerofly_link.h"
#include "simlink/flightgear_link.h"
#include "simlink/fs2004_link.h"
#include "simlink/msfs_link.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "tests/support/link_state.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fixture selects MSFS and sets the home position to 53.5 N 10.0 E, which is the fallback the
// position tests expect before the link has any data.
class SimLinkTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    void SetUp() override
    {
        Settings.UseSimulator = SimulatorMsfs;
        HomePosition.latitude = 53.5;
        HomePosition.longitude = 10.0;
        // A position is taken only when the clock differs from the time of
        // the last one, which starts at 0: leave the first millisecond.
        ASSERT_TRUE(WaitFor([] { return ClockSeconds() > 0.0; }, 5000));
    }
    // Stops and joins any UDP link thread a test started, so none keeps running into the next
    // test.
    void TearDown() override { StopAndJoinUdpLinkThread(); }

    // Puts a state into the MSFS link as its thread would.
    static void RegisterAndReceive(double latitude, double longitude, double heading = 90.0)
    {
        // The registration reply is handled before the state datagram, in the order the link
        // thread would see them.
        auto reply = ShortReply(MsgRegistered, 1);
        HandleMsfsDatagram(reply.data(), reply.size());
        ProxyAircraftState s = MakeState(latitude, longitude);
        s.trueHeading = heading;
        auto d = StateDatagram(s);
        HandleMsfsDatagram(d.data(), d.size());
    }
};

TEST_F(SimLinkTest, HomePositionUntilTheLinkHasOne)
{
    double lat = 0, lon = 0;
    SimLinkGetVar(SimVarLatitude, &lat);
    SimLinkGetVar(SimVarLongitude, &lon);
    // No datagram has been received yet, so the facade gives the home position.
    EXPECT_EQ(lat, 53.5);
    EXPECT_EQ(lon, 10.0);
    RegisterAndReceive(47.0, 8.0);
    SimLinkGetVar(SimVarLatitude, &lat);
    EXPECT_EQ(lat, 47.0);
}

TEST_F(SimLinkTest, ZeroLatitudeGivesHomeForBothIds)
{
    // A zero in either coordinate gives the home value for both ids; only a position with both
    // coordinates non-zero is passed through, as in 47.0 / 8.0 giving 8.0.
    EXPECT_EQ(PositionOrHome(SimVarLatitude, 0.0, 8.0), 53.5);
    EXPECT_EQ(PositionOrHome(SimVarLongitude, 0.0, 8.0), 10.0);
    EXPECT_EQ(PositionOrHome(SimVarLongitude, 47.0, 0.0), 10.0);
    EXPECT_EQ(PositionOrHome(SimVarLongitude, 47.0, 8.0), 8.0);
}

// Until a point is picked the facade leaves the caller's value and asks no
// link; the map's callers start from the map centre, so MOVE MAP keeps the
// map where it is (once 0 N 0 E, then the aircraft's position).
TEST_F(SimLinkTest, ManualModeWithoutAPointLeavesTheCallersValue)
{
    RegisterAndReceive(47.0, 8.0, 123.0);
    ManualPositionMode = 1;
    ManualPositionValid = 0;
    double lat = -1.0, lon = -1.0;
    SimLinkGetVar(SimVarLatitude, &lat);
    // With no manual point picked, the caller's -1.0 comes back unchanged.
    EXPECT_EQ(lat, -1.0);
    double centreLat = MapCenter.latitude.load(), centreLon = MapCenter.longitude.load();
    MapCenter.latitude = 50.5;
    MapCenter.longitude = 7.5;
    // The map centre is set to 50.5 / 7.5 here and GetAircraftPosition returns it, so MOVE MAP
    // keeps the map where it is.
    GetAircraftPosition(&lat, &lon);
    EXPECT_EQ(lat, 50.5);
    EXPECT_EQ(lon, 7.5);
    double heading = 0.0;
    // Data this old is past the extrapolation window, so the received heading of 123 comes back as
    // is.
    LastDataTime = -100.0;  // no extrapolation
    SimLinkGetVar(SimVarHeading, &heading);
    EXPECT_EQ(heading, 123.0);
    ManualPosition.latitude = 12.0;
    ManualPosition.longitude = 13.0;
    // Once a manual point is valid, it replaces the position; leaving manual mode brings back the
    // link's 47.0 / 8.0.
    ManualPositionValid = 1;
    GetAircraftPosition(&lat, &lon);
    EXPECT_EQ(lat, 12.0);
    EXPECT_EQ(lon, 13.0);
    ManualPositionMode = 0;
    GetAircraftPosition(&lat, &lon);
    EXPECT_EQ(lat, 47.0);
    EXPECT_EQ(lon, 8.0);
    // Restores the saved map centre so later tests see the value they started with.
    MapCenter.latitude = centreLat;
    MapCenter.longitude = centreLon;
}

TEST_F(SimLinkTest, HeadingWrapsFrom359To1)
{
    LastDataTime = ClockSeconds();
    LastReturnedHeading = 359.0;
    // The elapsed time is read just before and just after the call, which brackets the dt the
    // extrapolation used.
    double before = ClockSeconds() - LastDataTime.load();
    // From the last returned 359 to the target 1, d = 1 - 359 = -358, so the wrap adds 360 and the
    // heading moves forward by 2 per second from 1.
    double h = ExtrapolateHeading(1.0);
    double after = ClockSeconds() - LastDataTime.load();
    // d = -358 is outside (-180, 180) and H < 90: 1 + (d + 360) * dt.
    EXPECT_GE(h, 1.0 + 2.0 * before);
    EXPECT_LE(h, 1.0 + 2.0 * after);
    // The extrapolated heading is stored, so the next call starts from it.
    EXPECT_EQ(LastReturnedHeading.load(), h);
}

TEST_F(SimLinkTest, HeadingWrapsDownwardAbove90)
{
    LastDataTime = ClockSeconds();
    LastReturnedHeading = 1.0;
    double before = ClockSeconds() - LastDataTime.load();
    // From 1 to 359, d = 358 and the target is at least 90, so 360 is taken off and the heading
    // moves backward by 2 per second from 359.
    double h = ExtrapolateHeading(359.0);
    double after = ClockSeconds() - LastDataTime.load();
    // d = 358, H >= 90: 359 + (358 - 360) * dt.
    EXPECT_LE(h, 359.0 - 2.0 * before);
    EXPECT_GE(h, 359.0 - 2.0 * after);
}

TEST_F(SimLinkTest, StaleDataIsNotExtrapolated)
{
    LastDataTime = ClockSeconds() - 0.5;
    LastReturnedHeading = 10.0;
    // Data 0.5 s old is not extrapolated: the target comes back unchanged and is also stored as
    // the last returned heading.
    EXPECT_EQ(ExtrapolateHeading(20.0), 20.0);
    EXPECT_EQ(LastReturnedHeading.load(), 20.0);
}

TEST_F(SimLinkTest, RatesAreSmoothedAndResetByAJump)
{
    PreviousPosition.latitude = 47.0;
    PreviousPosition.longitude = 8.0;
    PositionRates.latitude = 0.001;
    PositionRates.longitude = 0.002;
    // Latitude moved 0.01 in 2 s, a rate of 0.005, blended as 0.99 * old + 0.01 * new; the full
    // degree of longitude is treated as a jump and resets that rate to 0.
    UpdatePositionRates(47.01, 9.0, 2.0);
    EXPECT_NEAR(PositionRates.latitude.load(), 0.99 * 0.001 + 0.01 * 0.01 / 2.0, 1e-12);
    EXPECT_EQ(PositionRates.longitude.load(), 0.0);  // a full degree
    // A NaN latitude resets the latitude rate to 0 as well.
    UpdatePositionRates(std::nan(""), 8.0, 1.0);
    EXPECT_EQ(PositionRates.latitude.load(), 0.0);
}

TEST_F(SimLinkTest, AcceptedPositionSeedsTheVelocityVectorOnce)
{
    // With heading 0, the state moves the aircraft due north: the latitude rate is positive and
    // the longitude rate about 0.
    RegisterAndReceive(47.0, 8.0, 0.0);  // 100 kt due north
    EXPECT_EQ(VelocityVectorSeeded.load(), 1);
    EXPECT_EQ(PreviousPosition.latitude.load(), 47.0);
    double rate = 0.0;
    SimLinkGetVar(SimVarLatitudeRate, &rate);
    EXPECT_GT(rate, 0.0);
    double lonRate = 1.0;
    SimLinkGetVar(SimVarLongitudeRate, &lonRate);
    EXPECT_NEAR(lonRate, 0.0, 1e-12);
}

TEST_F(SimLinkTest, UnprovidedIdsAreZeroForEveryLink)
{
    RegisterAndReceive(47.0, 8.0);
    // Simulators 1 to 8 cover every row the table has; each listed id, including the out-of-range
    // 1000 and -1, must be written as 0.
    for (int sim = 1; sim <= 8; ++sim) {
        Settings.UseSimulator = sim;
        for (SimVarId id : {21, 22, 23, 24, 27, 30, 1000, -1}) {
            double v = 99.0;
            SimLinkGetVar(id, &v);
            EXPECT_EQ(v, 0.0) << "simulator " << sim << " id " << id;
        }
    }
}

TEST_F(SimLinkTest, CorruptSelectionDoesNothing)
{
    // 9 is outside the table, so every call through the facade does nothing: the value stays 99,
    // and no traffic request or position is armed.
    Settings.UseSimulator = 9;
    double v = 99.0;
    SimLinkGetVar(SimVarLatitude, &v);
    EXPECT_EQ(v, 99.0);
    EXPECT_FALSE(SimLinkStartTraffic());
    EXPECT_FALSE(SimLinkPollFlightPlan());
    EXPECT_EQ(TrafficOnRequest.load(), 0);
    SimLinkSetPosition(1.0, 2.0);
    double lat, lon;
    EXPECT_FALSE(TakePendingSetPosition(&lat, &lon));
}

TEST_F(SimLinkTest, EverySimulatorHasARowWithTheOperationsItMustHave)
{
    // Only 1 to 8 have rows; 0, 9 and -1 give no row.
    EXPECT_EQ(SimLinkOpsOf(0), nullptr);
    EXPECT_EQ(SimLinkOpsOf(9), nullptr);
    EXPECT_EQ(SimLinkOpsOf(-1), nullptr);
    for (int sim = 1; sim <= 8; ++sim) {
        const SimLinkOps* link = SimLinkOpsOf(sim);
        ASSERT_NE(link, nullptr) << sim;
        EXPECT_TRUE(link->getVar && link->pollFlightPlan) << "simulator " << sim;
        // Started, connected, asked and stopped through a UDP descriptor
        // (4 to 8) or the SimConnect session's own operations (1 to 3).
        bool ownOperations = link->autoStart && link->connect && link->isConnected && link->stop;
        EXPECT_EQ(link->udp != nullptr, sim >= 4) << "simulator " << sim;
        EXPECT_EQ(ownOperations, sim <= 3) << "simulator " << sim;
        // Only the links that send request 23 move the simulator's aircraft.
        bool sendsPosition = sim <= 4 || sim == 7;
        EXPECT_EQ(link->setPosition != nullptr, sendsPosition) << "simulator " << sim;
        EXPECT_EQ(link->startTraffic != nullptr, sim != 8) << "simulator " << sim;
    }
    // The FSX and Prepar3D family share one link.
    EXPECT_EQ(SimLinkOpsOf(1)->getVar, SimLinkOpsOf(3)->getVar);
}

// The map's own navigation values go into the same state blocks the links
// fill; one that is no number must leave the last good value for every reader.
TEST_F(SimLinkTest, NavigationValuesThatAreNoNumbersKeepTheLastOne)
{
    // Pairs each link's setter with its getter, so each state block is checked through both.
    struct StateBlock {
        void (*setVar)(SimVarId, double);
        void (*getVar)(SimVarId, double*);
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    for (StateBlock block : {StateBlock{MsfsSetVar, MsfsGetVar}, StateBlock{Fs2004SetVar, Fs2004GetVar},
                             StateBlock{FlightGearSetVar, FlightGearGetVar}, StateBlock{AeroflySetVar, AeroflyGetVar}}) {
        block.setVar(SimVarEte, 600.0);
        block.setVar(SimVarEte, notANumber);
        // After 600, a NaN and a negative infinity are both rejected, so 600 must still be read.
        block.setVar(SimVarEte, -infinite);
        double ete = 0.0;
        block.getVar(SimVarEte, &ete);
        EXPECT_EQ(ete, 600.0);
        // Resets ETE so the 600 does not stay in the shared state for later tests.
        block.setVar(SimVarEte, 0.0);
    }
}

TEST_F(SimLinkTest, AeroflyHasNoTrafficToStart)
{
    Settings.UseSimulator = SimulatorAerofly;
    EXPECT_FALSE(SimLinkStartTraffic());
    // Stopping traffic on Aerofly raises no off request either.
    SimLinkStopTraffic();
    EXPECT_EQ(TrafficOnRequest.load(), 0);
    EXPECT_EQ(TrafficOffRequest.load(), 0);
}

TEST_F(SimLinkTest, TrafficRequestsGoThroughTheSelectedLink)
{
    Settings.UseSimulator = SimulatorFs2004;
    EXPECT_TRUE(SimLinkStartTraffic());
    EXPECT_EQ(TrafficOnRequest.load(), 1);
    SimLinkStopTraffic();
    EXPECT_EQ(TrafficOffRequest.load(), 1);
}

TEST_F(SimLinkTest, SetPositionIsArmedOnlyForLinksThatSendIt)
{
    double lat = 0, lon = 0;
    Settings.UseSimulator = SimulatorFs2004;
    // FS2004's row has no setPosition, so nothing is armed; X-Plane's has one, and taking the
    // position consumes it.
    SimLinkSetPosition(1.0, 2.0);
    EXPECT_FALSE(TakePendingSetPosition(&lat, &lon));
    Settings.UseSimulator = SimulatorXPlane;
    SimLinkSetPosition(3.0, 4.0);
    ASSERT_TRUE(TakePendingSetPosition(&lat, &lon));
    EXPECT_EQ(lat, 3.0);
    EXPECT_EQ(lon, 4.0);
    EXPECT_FALSE(TakePendingSetPosition(&lat, &lon));
}

TEST_F(SimLinkTest, PlanPollMarksThePlanTaken)
{
    SimPlanTaken = 0;
    {
        // The lock is held only while FlightPlan.present is written and is released before the
        // poll.
        FlightPlanLock lock;
        FlightPlan.present = 0;
    }
    EXPECT_FALSE(SimLinkPollFlightPlan());
    // A poll without a present plan returns false and leaves SimPlanTaken at 0.
    EXPECT_EQ(SimPlanTaken.load(), 0);
    {
        FlightPlanLock lock;
        FlightPlan.present = 1;
    }
    EXPECT_TRUE(SimLinkPollFlightPlan());
    EXPECT_EQ(SimPlanTaken.load(), 1);
}

TEST_F(SimLinkTest, AutoStartWaitsForTheSettings)
{
    UdpPeer peer;
    ActiveSimPort = peer.Port();
    ActiveSimAddress.Set("127.0.0.1");
    // Auto-start obeys the enabled flag, while SimLinkConnect below starts the link even when it
    // is disabled.
    SetSimLinkEnabled(0);
    SimLinkAutoStart();
    EXPECT_FALSE(IsUdpLinkRunning(MsfsLink));
    SetSimLinkEnabled(1);
    SimLinkAutoStart();
    EXPECT_TRUE(IsUdpLinkRunning(MsfsLink));
}

TEST_F(SimLinkTest, ConnectIgnoresTheEnabledFlag)
{
    UdpPeer peer;
    ActiveSimPort = peer.Port();
    ActiveSimAddress.Set("127.0.0.1");
    SetSimLinkEnabled(0);
    SimLinkConnect();
    EXPECT_TRUE(IsUdpLinkRunning(MsfsLink));
}

TEST_F(SimLinkTest, RestartIsTriedAtMostEveryThreeSeconds)
{
    UdpPeer peer;
    ActiveSimPort = peer.Port();
    ActiveSimAddress.Set("127.0.0.1");
    SetSimLinkEnabled(1);
    // The first call at 100.0 starts the link; after it is stopped, the calls at 103.0, 103.5 and
    // 106.0 leave it stopped, and only the one at 106.6 restarts it.
    SimLinkRestartIfDue(100.0, true);
    EXPECT_TRUE(IsUdpLinkRunning(MsfsLink));
    StopAndJoinUdpLinkThread();
    SimLinkRestartIfDue(103.0, true);
    EXPECT_FALSE(IsUdpLinkRunning(MsfsLink));
    SimLinkRestartIfDue(103.5, false);  // due, but the map is being dragged
    EXPECT_FALSE(IsUdpLinkRunning(MsfsLink));
    SimLinkRestartIfDue(106.0, true);
    EXPECT_FALSE(IsUdpLinkRunning(MsfsLink));
    SimLinkRestartIfDue(106.6, true);
    EXPECT_TRUE(IsUdpLinkRunning(MsfsLink));
}

TEST_F(SimLinkTest, SoftkeyCharacters)
{
    // Digits map to themselves except '0', 'C' becomes lower-case, 'B' stays as is, and '0' and
    // 'Z' give 0.
    EXPECT_EQ(KeyToSoftkeyChar('1'), '1');
    EXPECT_EQ(KeyToSoftkeyChar('C'), 'c');
    EXPECT_EQ(KeyToSoftkeyChar('B'), 'B');
    EXPECT_EQ(KeyToSoftkeyChar('0'), 0);
    EXPECT_EQ(KeyToSoftkeyChar('Z'), 0);
}

TEST_F(SimLinkTest, FlightPlanStateSetsFlagAndSetting)
{
    // One call sets both the shown flag and Settings.FlightPlanState.
    SetFlightPlanState(1);
    EXPECT_TRUE(IsFlightPlanShown());
    EXPECT_EQ(Settings.FlightPlanState, 1);
    SetFlightPlanState(0);
    EXPECT_FALSE(IsFlightPlanShown());
}

}  // namespace
