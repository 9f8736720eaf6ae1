// The FS2004 link: what its datagrams store (in process), and the link
// thread against a loopback module: registration, requests, the end.
#include "simlink/fs2004_link.h"

#include "app/command_table.h"
#include "config/settings.h"
#include "link_datagrams.h"
#include "navdata/flight_plan.h"
#include "platform/threads.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "tests/support/link_state.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Time limit given to every wait on the peer or on the link; the tests where the link must run out
// its own time-outs wait four times as long.
constexpr int Wait = 5000;

// The -12345 start value stays only if Fs2004GetVar does not write v, so a variable the link
// leaves unset can't pass for a stored zero.
double Var(SimVarId id)
{
    double v = -12345.0;
    Fs2004GetVar(id, &v);
    return v;
}

// The returned bool is the handler's own. It is true for a datagram with the FS2004 magic even
// when its content is dropped (the cut and NaN states below), and false for another magic.
bool Handle(const std::vector<uint8_t>& d)
{
    return HandleFs2004Datagram(d.data(), d.size());
}

// Each test gets its own FreshLinkState. SetUp registers with slot 2 first, because the data types
// these tests feed are the ones a link takes only after registration.
class Fs2004DatagramTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    void SetUp() override
    {
        Settings.UseSimulator = SimulatorFs2004;
        // The home position is what latitude and longitude read before a state is taken, and what
        // they keep when a state is refused.
        HomePosition.latitude = 53.5;
        HomePosition.longitude = 10.0;
        ASSERT_TRUE(Handle(WordReply(Fs2004Magic, Fs2004MsgRegistered, 2)));
    }
};

// MakeFs2004State fills the fields not set here, among them a GPS altitude of 1000 and a ground
// speed of 100.
TEST_F(Fs2004DatagramTest, StateValuesComeOutInTheUnitsOfTheVariableTable)
{
    Fs2004StateReply s = MakeFs2004State(47.25f, 8.5f);
    s.groundAltitude = 120.0f;
    s.onGround = 1.0f;
    s.verticalSpeed = 600.0f;
    s.windDirection = 250.0f;
    s.magneticVariation = 2.0f;
    s.bank = 10.0f;
    ASSERT_TRUE(Handle(Bytes(s)));
    EXPECT_EQ(Var(SimVarLatitude), 47.25);
    // The altitude is the GPS altitude scaled: 1000 times 3.2808 gives 3280.8.
    EXPECT_NEAR(Var(SimVarAltitude), 3280.8, 1e-9);
    EXPECT_EQ(Var(SimVarGpsAltitude), 1000.0);
    EXPECT_EQ(Var(SimVarGroundAltitude), 120.0);
    EXPECT_EQ(Var(SimVarOnGround), 1.0);
    EXPECT_NEAR(Var(SimVarGroundSpeed), 100.0, 1e-4);
    // The 600 sent comes out as 10: the vertical speed is divided by 60.
    EXPECT_EQ(Var(SimVarVerticalSpeed), 10.0);
    // Wind, variation and bank pass as the module sends them.
    EXPECT_EQ(Var(SimVarWindDirection), 250.0);
    EXPECT_EQ(Var(SimVarMagneticVariation), 2.0);
    EXPECT_EQ(Var(SimVarBank), 10.0);
    // Eta reads 0 and stays 0 even after a write (see SetVarWritesDistanceAndTimes).
    EXPECT_EQ(Var(SimVarEta), 0.0);
    // A first state with a nonzero latitude is what marks the link connected.
    EXPECT_TRUE(IsUdpLinkConnected(Fs2004Link));
}

TEST_F(Fs2004DatagramTest, FirstStateAtLatitudeZeroLeavesTheLinkUnconnected)
{
    // A first state at latitude 0 is not taken as a position: the link stays unconnected and the
    // position stays at home.
    ASSERT_TRUE(Handle(Bytes(MakeFs2004State(0.0f, 8.0f))));
    EXPECT_FALSE(IsUdpLinkConnected(Fs2004Link));
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
    EXPECT_EQ(Var(SimVarLongitude), 10.0);
}

TEST_F(Fs2004DatagramTest, ShortOrNonFiniteStatesStoreNothing)
{
    ASSERT_TRUE(Handle(Bytes(MakeFs2004State(47.0f, 8.0f))));
    std::vector<uint8_t> cut = Bytes(MakeFs2004State(48.0f, 9.0f));
    // 76 bytes is short of a full state. The handler still claims the datagram but must store none
    // of it, so latitude 48 never appears.
    cut.resize(76);
    ASSERT_TRUE(Handle(cut));
    Fs2004StateReply s = MakeFs2004State(48.0f, 9.0f);
    // A single NaN field, even one as minor as onGround, rejects the whole state, so the finite
    // latitude 48 is not stored either.
    s.onGround = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(Handle(Bytes(s)));
    EXPECT_EQ(Var(SimVarLatitude), 47.0);
}

TEST_F(Fs2004DatagramTest, SetVarWritesDistanceAndTimes)
{
    // Distance and the two times are writable. Eta is not, so the 99 written to it is not kept and
    // it still reads 0.
    Fs2004SetVar(SimVarWaypointDistance, 1500.0);
    Fs2004SetVar(SimVarEte, 600.0);
    Fs2004SetVar(SimVarWaypointEte, 60.0);
    Fs2004SetVar(SimVarEta, 99.0);
    EXPECT_EQ(Var(SimVarWaypointDistance), 1500.0);
    EXPECT_EQ(Var(SimVarEte), 600.0);
    EXPECT_EQ(Var(SimVarWaypointEte), 60.0);
    EXPECT_EQ(Var(SimVarEta), 0.0);
}

TEST_F(Fs2004DatagramTest, PlanRecordIsCopiedWholeWithItsCruisingAltitude)
{
    RouteChanged = 0;
    // The plan helper is called with 3 waypoints and 1 as its last argument. The waypoint index of
    // 1 and the cruising altitude of 9000 checked below are both read from this plan.
    ASSERT_TRUE(Handle(PlanDatagram(Fs2004Magic, Fs2004MsgFlightPlan, 3, 1)));
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_EQ(plan.present, 1);
    EXPECT_EQ(plan.count, 3);
    EXPECT_EQ(plan.cruisingAltitude, 9000.0);
    EXPECT_STREQ(plan.waypoints[1].ident, "WP1");
    // Taking a plan raises RouteChanged, which the test cleared beforehand.
    EXPECT_EQ(RouteChanged.load(), 1);
    EXPECT_EQ(Var(SimVarWaypointIndex), 1.0);
}

TEST_F(Fs2004DatagramTest, PlanWhoseCountRunsPastTheDatagramIsDropped)
{
    // A first plan of 2 waypoints is stored. Both bad plans that follow must leave it in place and
    // leave RouteChanged at 0.
    ASSERT_TRUE(Handle(PlanDatagram(Fs2004Magic, Fs2004MsgFlightPlan, 2)));
    RouteChanged = 0;
    std::vector<uint8_t> d = PlanDatagram(Fs2004Magic, Fs2004MsgFlightPlan, 4);
    int32_t count = 200;  // more than the 4 that arrived
    // The count at byte 12 now says 200 while only 4 records follow, so the plan runs past the end
    // of the datagram.
    std::memcpy(d.data() + 12, &count, 4);
    ASSERT_TRUE(Handle(d));
    d = PlanDatagram(Fs2004Magic, Fs2004MsgFlightPlan, 4);
    double nan = std::nan("");
    // A NaN written into the double at byte 24 must reject the plan as a whole.
    std::memcpy(d.data() + 24, &nan, 8);
    ASSERT_TRUE(Handle(d));
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_EQ(plan.count, 2);
    EXPECT_EQ(RouteChanged.load(), 0);
}

TEST_F(Fs2004DatagramTest, TrafficGoesIntoTheSlotsTheModuleNames)
{
    // Each record carries its own slot (4 and 9), and the trailing 10 is the total traffic count,
    // which is stored as it stands.
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(501, 4, "AFR12", 47.0, 8.0),
                                              MakeFs2004Traffic(502, 9, "DLH34", 47.5, 8.5)},
                                             10)));
    TrafficTableLock lock;
    EXPECT_EQ(TrafficTable[4].id, 501u);
    EXPECT_STREQ(TrafficTable[9].callsign, "DLH34");
    // FS2004 traffic comes in valid (1), and its displayed position starts at the position
    // reported.
    EXPECT_EQ(TrafficTable[9].valid, 1);
    EXPECT_EQ(TrafficTable[9].values.groundSpeed, 120.0);
    EXPECT_EQ(TrafficTable[9].displayedLatitude, 47.5);
    EXPECT_EQ(TrafficCount.load(), 10);
}

TEST_F(Fs2004DatagramTest, KnownAircraftAverageTheirReportInterval)
{
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(7, 0, "A", 47.0, 8.0)}, 1)));
    {
        TrafficTableLock lock;
        // The last report is moved 2 seconds back, so the next report measures an interval of
        // about 2. Averaged with the stored 1.0, that gives the 1.5 expected below.
        TrafficTable[0].lastReportTime -= 2.0;
        TrafficTable[0].meanReportInterval = 1.0;
        TrafficTable[0].displayedLatitude = 47.01;
    }
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(7, 0, "A", 47.02, 8.0)}, 1)));
    TrafficTableLock lock;
    EXPECT_NEAR(TrafficTable[0].meanReportInterval, 1.5, 0.01);
    // previousLatitude takes the displayed latitude from before the update (47.01), not the 47.0
    // first reported.
    EXPECT_EQ(TrafficTable[0].previousLatitude, 47.01);
    EXPECT_EQ(TrafficTable[0].reportCount, 0);  // not counted by this link
}

TEST_F(Fs2004DatagramTest, LastBatchFreesTheSlotsAfterIt)
{
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(1, 0, "A", 47.0, 8.0),
                                              MakeFs2004Traffic(2, 1, "B", 47.0, 8.0),
                                              MakeFs2004Traffic(3, 2, "C", 47.0, 8.0)},
                                             3)));
    // The extra 1 marks this batch as the last. Slots after the batch's highest slot (0) are
    // freed, which drops ids 2 and 3 and sets the count to the 1 sent.
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(1, 0, "A", 47.0, 8.0)}, 1, 1)));
    EXPECT_EQ(FindTrafficId(1), 0);
    EXPECT_EQ(FindTrafficId(2), -1);
    EXPECT_EQ(FindTrafficId(3), -1);
    EXPECT_EQ(TrafficCount.load(), 1);
}

TEST_F(Fs2004DatagramTest, TrafficThatDoesNotAddUpStoresNothing)
{
    ResetTrafficTable();
    TrafficCount = 5;
    // With no records even the count of 9 is ignored, so the count of 5 set above survives.
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({}, 9)));  // n = 0: not even the count
    EXPECT_EQ(TrafficCount.load(), 5);
    // Slot 400 lies outside the table. The whole batch is refused, so id 1, though its slot 0 is
    // valid, is not stored either.
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(1, 0, "A", 47.0, 8.0),
                                              MakeFs2004Traffic(2, 400, "B", 47.0, 8.0)},
                                             2)));
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(3, -1, "C", 47.0, 8.0)}, 1)));
    std::vector<uint8_t> cut = Fs2004TrafficDatagram({MakeFs2004Traffic(4, 3, "D", 47.0, 8.0)}, 1);
    // Cutting 8 bytes leaves the last record incomplete.
    cut.resize(cut.size() - 8);
    ASSERT_TRUE(Handle(cut));
    auto inf = MakeFs2004Traffic(5, 3, "E", 47.0, 8.0);
    // One infinite field refuses the record, and with it the batch.
    inf.verticalSpeed = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({inf}, 1)));
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(FindTrafficId(id), -1) << id;
    EXPECT_EQ(TrafficCount.load(), 5);
}

TEST_F(Fs2004DatagramTest, TrafficCountIsHeldToTheTable)
{
    // A count of 5000 is clamped to TrafficSlotCount, and a count of -3 below is clamped to 0.
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(1, 0, "A", 47.0, 8.0)}, 5000)));
    EXPECT_EQ(TrafficCount.load(), TrafficSlotCount);
    ASSERT_TRUE(Handle(Fs2004TrafficDatagram({MakeFs2004Traffic(1, 0, "A", 47.0, 8.0)}, -3)));
    EXPECT_EQ(TrafficCount.load(), 0);
}

TEST_F(Fs2004DatagramTest, EveryTypeFrom14To199CarriesTheWeather)
{
    // Types 14 and 199 are the two ends of the range and 26 lies between them. In each case the
    // last word of the reply becomes SimWeatherFlag.
    ASSERT_TRUE(Handle(WordReply(Fs2004Magic, 14, 0, 20, 1)));
    EXPECT_EQ(SimWeatherFlag.load(), 1);
    ASSERT_TRUE(Handle(WordReply(Fs2004Magic, 199, 0, 20, 0)));
    EXPECT_EQ(SimWeatherFlag.load(), 0);
    ASSERT_TRUE(Handle(WordReply(Fs2004Magic, 26, 0, 20, 1)));
    EXPECT_EQ(SimWeatherFlag.load(), 1);
}

TEST_F(Fs2004DatagramTest, ButtonsAreNumberedFromOne)
{
    // Button type plus 4 reads back as button 5: the offset from the base type plus one.
    ASSERT_TRUE(Handle(WordReply(Fs2004Magic, Fs2004MsgButton + 4, 0, 8)));
    EXPECT_EQ(GetLastButton(), 5);
}

TEST_F(Fs2004DatagramTest, AnotherMagicIsNeverData)
{
    Fs2004StateReply s = MakeFs2004State(47.0f, 8.0f);
    // With another magic the handler returns false and stores nothing, so the latitude is still
    // the home 53.5.
    s.magic = 2020;
    EXPECT_FALSE(Handle(Bytes(s)));
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
}

// A loopback UdpPeer stands in for the module. The short InitialTimeout lets the time-out tests
// finish quickly, and client id 1234 is checked in every request.
class Fs2004LinkTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    UdpPeer peer;

    void SetUp() override
    {
        ASSERT_TRUE(peer.IsOpen());
        Settings.UseSimulator = SimulatorFs2004;
        Settings.InitialTimeout = 200;
        Settings.DebugMode = false;
        ActiveSimPort = peer.Port();
        ActiveSimAddress.Set("127.0.0.1");
        ClientIdTag = 1234;
        SetSimLinkEnabled(1);
        // The clock must have left zero before any test starts the link.
        ASSERT_TRUE(WaitFor([] { return ClockSeconds() > 0.0; }, Wait));
    }

    // The link thread is stopped and joined before the peer and the fixture state are destroyed.
    void TearDown() override { StopAndJoinUdpLinkThread(); }

    // Waits for a request of the given type. The bytes are copied only when the size matches
    // exactly; otherwise the zeroed record is returned and its field checks fail instead of
    // reading past the data.
    Fs2004Request Expect(uint32_t type)
    {
        std::vector<uint8_t> d;
        Fs2004Request r{};
        EXPECT_TRUE(peer.ReceiveType(type, &d, Wait)) << "request " << type;
        EXPECT_EQ(d.size(), sizeof(r));
        if (d.size() == sizeof(r))
            std::memcpy(&r, d.data(), sizeof(r));
        return r;
    }

    // Unlike the MSFS link, FS2004 counts as connected only once a state with a nonzero latitude
    // follows the registration, so a state is sent before the wait.
    void RegisterAndFly(uint32_t slot)
    {
        ASSERT_TRUE(StartUdpLink(Fs2004Link));
        EXPECT_EQ(Expect(Fs2004MsgRegister).clientId, 1234);
        ASSERT_TRUE(peer.Send(WordReply(Fs2004Magic, Fs2004MsgRegistered, slot)));
        ASSERT_TRUE(peer.Send(Bytes(MakeFs2004State(47.0f, 8.0f))));
        ASSERT_TRUE(WaitFor([] { return IsUdpLinkConnected(Fs2004Link); }, Wait));
    }
};

TEST_F(Fs2004LinkTest, ReadyStepThenRequestsWithTheSlot)
{
    RegisterAndFly(8);
    // Once connected, the link sends a ready step carrying the slot from the registration reply,
    // the client id and a zero word.
    Fs2004Request r = Expect(Fs2004MsgMapReady);
    EXPECT_EQ(r.slotIndex, 8u);
    EXPECT_EQ(r.clientId, 1234);
    EXPECT_EQ(r.zero, 0u);
    ASSERT_TRUE(SimLinkStartTraffic());
    Expect(Fs2004MsgTrafficOn);
    SimLinkStopTraffic();
    Expect(Fs2004MsgTrafficOff);
    Settings.WeatherState = 1;
    // Raising the request flag while WeatherState is 1 makes the link send a weather request whose
    // weather field is 1.
    WeatherRequestFlag = 1;
    EXPECT_EQ(Expect(Fs2004MsgWeatherRequest).weather, 1u);
    // WeatherState is reset so the weather setting does not carry into later tests.
    Settings.WeatherState = 0;
    StopUdpLink(Fs2004Link);
    r = Expect(Fs2004MsgUnregister);
    EXPECT_EQ(r.clientId, 1234);
    EXPECT_EQ(r.weather, 1u);  // the record keeps what the last request left
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(Fs2004Link); }, Wait));
}

// The module restarted without its stop message (the simulator crashed):
// five time-outs end the link, and the frame's restart registers with the
// module that is there now. A receive error asks for no weather here.
TEST_F(Fs2004LinkTest, AModuleThatFellSilentIsRegisteredWithAgain)
{
    Settings.WeatherState = 1;
    WeatherRequestFlag = 0;
    RegisterAndFly(2);
    Expect(Fs2004MsgMapReady);
    // The link must run out five time-outs by itself, so this waits four times the usual limit.
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(Fs2004Link); }, 4 * Wait));
    EXPECT_FALSE(IsUdpLinkConnected(Fs2004Link));
    Expect(Fs2004MsgUnregister);
    EXPECT_EQ(WeatherRequestFlag.load(), 0);
    Settings.WeatherState = 0;
    // A time 10 seconds ahead makes the restart due at once.
    SimLinkRestartIfDue(ClockSeconds() + 10.0, true);
    Expect(Fs2004MsgRegister);
    ASSERT_TRUE(peer.Send(WordReply(Fs2004Magic, Fs2004MsgRegistered, 4)));
    ASSERT_TRUE(peer.Send(Bytes(MakeFs2004State(47.5f, 8.0f))));
    // Waiting for the new latitude as well proves that the state sent after the second
    // registration was taken.
    ASSERT_TRUE(WaitFor([] { return IsUdpLinkConnected(Fs2004Link) && Var(SimVarLatitude) == 47.5; }, Wait));
}

TEST_F(Fs2004LinkTest, KeepAlivesOfTheModuleHoldTheLinkOpen)
{
    ASSERT_TRUE(StartUdpLink(Fs2004Link));
    Expect(Fs2004MsgRegister);
    ASSERT_TRUE(peer.Send(WordReply(Fs2004Magic, Fs2004MsgRegistered, 2)));
    // 200 ms time-outs before the first state: five in a row would end the
    // link within a second, but each keep-alive starts the count again.
    for (int i = 0; i < 15; ++i) {
        // A type-26 weather reply from the module counts as a keep-alive.
        ASSERT_TRUE(peer.Send(WordReply(Fs2004Magic, 26, 0, 20, 0)));
        std::vector<uint8_t> d;
        // The receive paces the loop, so the 15 rounds last longer than five time-outs would.
        peer.Receive(&d, 100);
    }
    EXPECT_TRUE(IsUdpLinkRunning(Fs2004Link));
}

TEST_F(Fs2004LinkTest, StateBeforeRegistrationEndsTheLink)
{
    ASSERT_TRUE(StartUdpLink(Fs2004Link));
    Expect(Fs2004MsgRegister);
    // A state that arrives before any registration reply ends the link.
    ASSERT_TRUE(peer.Send(Bytes(MakeFs2004State(47.0f, 8.0f))));
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(Fs2004Link); }, Wait));
}

TEST_F(Fs2004LinkTest, UnknownTypeEndsTheLinkAndUnregisters)
{
    RegisterAndFly(1);
    // Type 12 is below the weather range and is no known reply. It ends the link, and since the
    // link was registered it first unregisters.
    ASSERT_TRUE(peer.Send(WordReply(Fs2004Magic, 12, 0, 8)));
    Expect(Fs2004MsgUnregister);
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(Fs2004Link); }, Wait));
}

}  // namespace
