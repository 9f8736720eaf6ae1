// The Aerofly FS 2 link: what its datagrams store (in process), the pilot
// log's take-off and landing, the checks on the plan message, and the link
// thread against a loopback peer: registration, requests, the end.
#include "simlink/aerofly_link.h"

#include "aerofly_datagrams.h"
#include "app/command_table.h"
#include "config/settings.h"
#include "link_datagrams.h"
#include "navdata/flight_plan.h"
#include "platform/threads.h"
#include "simlink/aerofly_protocol.h"
#include "simlink/pilot_log.h"
#include "navdata/map_centre.h"
#include "simlink/route_navigation.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "tests/support/link_state.h"
#include "tests/support/program_root_copy.h"
#include "tests/support/temp_folder.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Milliseconds each wait on the loopback peer or on the link thread may last before the test
// fails.
constexpr int Wait = 5000;
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Starts from -12345 so that a variable AeroflyGetVar leaves unwritten shows up as that value, not
// as a plausible zero.
double Var(SimVarId id)
{
    double v = -12345.0;
    AeroflyGetVar(id, &v);
    return v;
}

// Returns whether the datagram was taken as Aerofly's; a malformed state can still return true
// while storing nothing.
bool Handle(const std::vector<uint8_t>& d)
{
    return HandleAeroflyDatagram(d.data(), d.size());
}

class AeroflyDatagramTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    // Each test starts registered, so a state datagram is taken; 53.5/10.0 is the home position
    // that a zero latitude falls back to.
    void SetUp() override
    {
        Settings.UseSimulator = SimulatorAerofly;
        HomePosition.latitude = 53.5;
        HomePosition.longitude = 10.0;
        ASSERT_TRUE(Handle(WordReply(AeroflyMagic, AeroflyMsgRegistered, 2)));
    }
};

// The state arrives in the peer's units, and each read converts it: 600 vertical comes out as 10
// (a sixtieth), wind 250 less the variation of 2 gives 248, 5.151 and 51.51 divided by 0.5151 give
// 10 and 100, the variation's sign flips, and a bank of 0.5 radian reads 28.6479 degrees.
TEST_F(AeroflyDatagramTest, StateValuesComeOutInTheUnitsOfTheVariableTable)
{
    std::vector<uint8_t> d = AeroflyState(47.25f, 8.5f, 100.0f, 51.51f);
    AeroflyStateReply s = ReadAeroflyState(d);
    s.verticalSpeed = 600.0f;
    s.windDirection = 250.0f;
    s.windSpeed = 5.151f;
    s.magneticVariation = 2.0f;
    s.bank = 0.5f;
    s.onGround = 1.0f;
    WriteAeroflyState(&d, s);
    ASSERT_TRUE(Handle(d));
    EXPECT_EQ(Var(SimVarLatitude), 47.25);
    EXPECT_EQ(Var(SimVarLongitude), 8.5);
    EXPECT_NEAR(Var(SimVarAltitude), 3280.8, 1e-9);
    EXPECT_EQ(Var(SimVarGpsAltitude), 1000.0);  // as received
    EXPECT_EQ(Var(SimVarGroundAltitude), 0.0);  // the peer sends none
    EXPECT_EQ(Var(SimVarOnGround), 1.0);
    EXPECT_NEAR(Var(SimVarGroundSpeed), 100.0, 1e-4);
    EXPECT_EQ(Var(SimVarVerticalSpeed), 10.0);
    EXPECT_EQ(Var(SimVarWindDirection), 248.0);
    EXPECT_NEAR(Var(SimVarWindSpeed), 10.0, 1e-4);
    EXPECT_EQ(Var(SimVarMagneticVariation), -2.0);
    EXPECT_NEAR(Var(SimVarBank), 28.6479, 1e-4);
    EXPECT_NEAR(Var(SimVarHeightAboveGround), 328.0, 1e-4);
    EXPECT_EQ(Var(SimVarTemperature), 0.0);
    // A stored state also marks the link as connected.
    EXPECT_TRUE(IsUdpLinkConnected(AeroflyLink));
}

// The header announces 120 bytes but only 100 arrived: the whole state is ignored, though the
// datagram still counts as handled.
TEST_F(AeroflyDatagramTest, AStateThatAnnouncesMoreThanArrivedChangesNothing)
{
    ASSERT_TRUE(Handle(AeroflyState(47.0f, 8.0f)));
    std::vector<uint8_t> d = AeroflyState(48.0f, 9.0f);
    d.resize(100);
    AeroflyStateReply s = ReadAeroflyState(d);
    s.length = 120;
    WriteAeroflyState(&d, s);
    ASSERT_TRUE(Handle(d));
    EXPECT_EQ(Var(SimVarLatitude), 47.0);
    EXPECT_EQ(Var(SimVarLongitude), 8.0);
}

TEST_F(AeroflyDatagramTest, ShortOrNonFiniteStatesChangeNothing)
{
    ASSERT_TRUE(Handle(AeroflyState(47.0f, 8.0f)));
    std::vector<uint8_t> cut = AeroflyState(48.0f, 9.0f);
    // 70 bytes with a header that claims 70: the length agrees but is too short for a state, so it
    // is dropped.
    cut.resize(70);
    AeroflyStateReply s = ReadAeroflyState(AeroflyState(48.0f, 9.0f));
    s.length = 70;
    std::memcpy(cut.data(), &s, 12);
    ASSERT_TRUE(Handle(cut));
    std::vector<uint8_t> d = AeroflyState(48.0f, 9.0f);
    s = ReadAeroflyState(d);
    // A single NaN field is enough to drop the whole state, latitude included.
    s.windSpeed = NaN;
    WriteAeroflyState(&d, s);
    ASSERT_TRUE(Handle(d));
    EXPECT_EQ(Var(SimVarLatitude), 47.0);
    EXPECT_EQ(Var(SimVarWindSpeed), 0.0);
}

TEST_F(AeroflyDatagramTest, PositionsOffTheEarthKeepTheLastOneAndZeroShowsHome)
{
    ASSERT_TRUE(Handle(AeroflyState(47.0f, 8.0f)));
    // A latitude of 95 and a longitude of 200 lie off the earth, so the previous position of 47/8
    // stays.
    ASSERT_TRUE(Handle(AeroflyState(95.0f, 200.0f)));
    EXPECT_EQ(Var(SimVarLatitude), 47.0);
    EXPECT_EQ(Var(SimVarLongitude), 8.0);
    // A zero latitude is read as no position, and the home position is shown instead.
    ASSERT_TRUE(Handle(AeroflyState(0.0f, 8.0f)));
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
    EXPECT_EQ(Var(SimVarLongitude), 10.0);
}

TEST_F(AeroflyDatagramTest, SetVarWritesDistanceTimesAndThePlansActiveWaypoint)
{
    // Only the distance and the two ETEs are stored; the ETA is not, so it still reads 0, and an
    // index of 3.6 is rounded to 4.
    AeroflySetVar(SimVarWaypointDistance, 1500.0);
    AeroflySetVar(SimVarEte, 600.0);
    AeroflySetVar(SimVarWaypointEte, 60.0);
    AeroflySetVar(SimVarEta, 99.0);
    AeroflySetVar(SimVarWaypointIndex, 3.6);
    EXPECT_EQ(Var(SimVarWaypointDistance), 1500.0);
    EXPECT_EQ(Var(SimVarEte), 600.0);
    EXPECT_EQ(Var(SimVarWaypointEte), 60.0);
    EXPECT_EQ(Var(SimVarEta), 0.0);
    EXPECT_EQ(Var(SimVarWaypointIndex), 4.0);
    // An index that is no number or far past any plan is not stored.
    AeroflySetVar(SimVarWaypointIndex, std::nan(""));
    // 1e300 and -2 lie outside any plan, so 4 stays.
    AeroflySetVar(SimVarWaypointIndex, 1e300);
    AeroflySetVar(SimVarWaypointIndex, -2.0);
    EXPECT_EQ(Var(SimVarWaypointIndex), 4.0);
}

// The map's own navigation hands Aerofly's active waypoint its distance and
// time as it does the other simulators'; the destination's distance counts
// the active leg with them.
TEST_F(AeroflyDatagramTest, TheActiveWaypointGetsItsDistanceAndTime)
{
    // 120 times 0.5151 m/s reads back as a ground speed of 120, which sets the times expected
    // below.
    ASSERT_TRUE(Handle(AeroflyState(50.0f, 8.0f, 1000.0f, 120 * 0.5151f)));
    FlightPlanRecord plan{};
    plan.present = 1;
    plan.count = 3;
    const float lats[3] = {49.0f, 51.0f, 52.0f};
    for (int i = 0; i < 3; ++i)
        plan.waypoints[i] = {5, lats[i], 8.0f, 3000.0f, "W"};
    {
        FlightPlanLock lock;
        FlightPlan = plan;
    }
    MapCenter.latitude = 50.0;
    MapCenter.longitude = 8.0;
    // Flat map pixels: the step needs a projection, not this one in particular.
    MapProjector flat{[](double* x, double* y, double lon, double lat) { *x = lon * 100, *y = -lat * 100; },
                      [] { return 0.0; }};
    BeginGpsFrame();
    RunGpsStep(flat, SimulatorAerofly, 0, 0, 1, 1);
    // From 50 N, leg 1 leads to the waypoint at 51 N, one degree or 60 NM away; at 120 kt that
    // takes 1800 s, and the destination at 52 N, 120 NM away, takes 3600 s.
    ASSERT_EQ(GpsState.ActiveLeg, 1);
    EXPECT_NEAR(Var(SimVarWaypointDistance), 60 * 1853.2, 1.0);
    EXPECT_NEAR(Var(SimVarWaypointEte), 1800, 0.5);
    EXPECT_NEAR(Var(SimVarEte), 3600, 0.5);
}

TEST_F(AeroflyDatagramTest, WithoutItsThreadUnknownIdsAnswerZero)
{
    double v = 7.0;
    // 27 is no variable this link serves, and with no thread running the answer is 0.
    AeroflyGetVar(27, &v);
    EXPECT_EQ(v, 0.0);  // the thread is not running: 0 first
    v = 7.0;
    AeroflyGetVar(SimVarClock, &v);
    EXPECT_GE(v, 0.0);
}

TEST_F(AeroflyDatagramTest, WeatherAndButtons)
{
    // A weather value of 1 sets the flag and 2 clears it; a button type offset by 6 reports button
    // 7.
    ASSERT_TRUE(Handle(WordReply(AeroflyMagic, AeroflyMsgWeather, 0, 20, 1)));
    EXPECT_EQ(SimWeatherFlag.load(), 1);
    ASSERT_TRUE(Handle(WordReply(AeroflyMagic, AeroflyMsgWeather, 0, 20, 2)));
    EXPECT_EQ(SimWeatherFlag.load(), 0);
    ASSERT_TRUE(Handle(WordReply(AeroflyMagic, AeroflyMsgButton + 6, 0, 8)));
    EXPECT_EQ(GetLastButton(), 7);
}

TEST_F(AeroflyDatagramTest, AnotherMagicOrAStubIsNeverData)
{
    std::vector<uint8_t> d = AeroflyState(47.0f, 8.0f);
    AeroflyStateReply s = ReadAeroflyState(d);
    // With magic 90 the datagram is not Aerofly's, and a 3-byte stub is not either; the latitude
    // still reads the home position because nothing was stored.
    s.magic = 90;
    WriteAeroflyState(&d, s);
    EXPECT_FALSE(Handle(d));
    EXPECT_FALSE(Handle(std::vector<uint8_t>{20, 0, 0}));
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
}

class AeroflyPilotLogTest : public AeroflyDatagramTest {
protected:
    TempFolder folder;
    // The log is written in the working folder, which this switches to the temporary folder for
    // the test's lifetime.
    WorkingFolder in{folder.Path()};

    void SetUp() override
    {
        AeroflyDatagramTest::SetUp();
        // The record and the previous height are shared across tests and are reset before each one
        // so that no take-off carries over.
        PilotLogRecord = PilotLogFlight{};
        PilotLogPreviousHeight = 0.0f;
        CreatePilotLog();
    }
    std::string Log() { return ReadFileText(folder / PilotLogFileName); }
};

TEST_F(AeroflyPilotLogTest, ATakeOffThenALandingIsOneLine)
{
    // The climb from 0 to 20 m (65.6 ft) at 45 m/s counts as the take-off; the departure comes
    // from the state's airport field, the callsign defaults to "-" and the aircraft to "C172".
    ASSERT_TRUE(Handle(AeroflyState(53.63f, 9.99f, 0.0f, 45.0f, "EDDH")));
    ASSERT_TRUE(Handle(AeroflyState(53.64f, 9.98f, 20.0f, 45.0f, "EDDH")));  // 65.6 ft
    EXPECT_STREQ(PilotLogRecord.departure, "EDDH");
    EXPECT_STREQ(PilotLogRecord.callsign, "-");
    EXPECT_STREQ(PilotLogRecord.aircraft, "C172");
    ASSERT_TRUE(Handle(AeroflyState(53.9f, 10.7f, 300.0f, 60.0f, "EDHL")));
    // The descent from 300 m to 10 m is the landing: it writes the flight line and clears the
    // departure.
    ASSERT_TRUE(Handle(AeroflyState(53.8f, 10.7f, 10.0f, 45.0f, "EDHL")));
    std::string log = Log();
    EXPECT_EQ(CountLines(log, ";-;C172;EDDH;EDHL;"), 1) << log;
    // Two line ends in all, one of them the flight's line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_STREQ(PilotLogRecord.departure, "");
    // Rolling out below 50 ft logs nothing more.
    ASSERT_TRUE(Handle(AeroflyState(53.8f, 10.7f, 0.0f, 41.0f, "EDHL")));
    // With the departure cleared, no landing is pending, so the file stays as it was.
    EXPECT_EQ(Log(), log);
}

TEST_F(AeroflyPilotLogTest, SpeedIsComparedInMetresPerSecond)
{
    // 40 m/s is 78 kt: a climb at 38 m/s is no take-off.
    ASSERT_TRUE(Handle(AeroflyState(53.63f, 9.99f, 20.0f, 38.0f)));
    EXPECT_STREQ(PilotLogRecord.departure, "");
}

TEST_F(AeroflyPilotLogTest, LongNamesAreCutToTheLogsFields)
{
    // The 26-letter airport name shows the departure cut to its 9 characters, and the 20 X's with
    // no terminator, neither in the field nor at the datagram's end, still come out as 20
    // characters.
    std::vector<uint8_t> d = AeroflyState(53.63f, 9.99f, 20.0f, 45.0f, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    AeroflyStateReply s = ReadAeroflyState(d);
    std::memset(s.aircraft, 'X', sizeof s.aircraft);  // no terminator in its 20 bytes
    WriteAeroflyState(&d, s);
    d.pop_back();  // nor at the datagram's end
    // The header is rewritten after the last byte is dropped so that the announced length matches
    // what arrives.
    s.length = static_cast<uint32_t>(d.size());
    WriteAeroflyState(&d, s);
    ASSERT_TRUE(Handle(d));
    EXPECT_STREQ(PilotLogRecord.aircraft, "XXXXXXXXXXXXXXXXXXXX");
    EXPECT_STREQ(PilotLogRecord.departure, "ABCDEFGHI");
}

// The plan message's checks, before anything of it is kept.
class AeroflyPlanParse : public ::testing::Test {
protected:
    // The two airports and two route points make a plan that parses; each test spoils a single
    // piece of it.
    AeroflyAirportBlock eddh = AeroflyAirportAt("EDDH", "23", 9.99, 53.63);
    AeroflyAirportBlock edhl = AeroflyAirportAt("EDHL", "07", 10.70, 53.80);
    std::vector<AeroflyRouteWaypoint> route = {AeroflyWaypoint("A", 0, 10.1, 53.7),
                                               AeroflyWaypoint("B", 1, 10.3, 53.75)};
    AeroflyPlanMessage plan{};

    LinkDrop Parse(const std::vector<uint8_t>& d) { return ParseAeroflyPlan(d.data(), d.size(), &plan); }
};

TEST_F(AeroflyPlanParse, CountsThatAreNoNumberNegativeOrPastTheEndDropThePlan)
{
    // The route count arrives as a float: NaN, a negative value, anything above the 2 points sent,
    // or 1e30 drops the plan.
    EXPECT_EQ(Parse(AeroflyPlan(eddh, edhl, route, NaN)), LinkDrop::NotANumber);
    EXPECT_EQ(Parse(AeroflyPlan(eddh, edhl, route, -1.5f)), LinkDrop::CountPastEnd);
    EXPECT_EQ(Parse(AeroflyPlan(eddh, edhl, route, 3.0f)), LinkDrop::CountPastEnd);
    EXPECT_EQ(Parse(AeroflyPlan(eddh, edhl, route, 1e30f)), LinkDrop::CountPastEnd);
    std::vector<uint8_t> cut = AeroflyPlan(eddh, edhl, route);
    // 159 bytes are too few for the plan's fixed part.
    cut.resize(159);
    EXPECT_EQ(Parse(cut), LinkDrop::ShortRecord);
    // The count's whole part counts.
    ASSERT_EQ(Parse(AeroflyPlan(eddh, edhl, route, 2.9f)), LinkDrop::None);
    EXPECT_EQ(plan.routeCount, 2);
    ASSERT_EQ(Parse(AeroflyPlan(eddh, edhl, route, 1.5f)), LinkDrop::None);
    EXPECT_EQ(plan.routeCount, 1);
    EXPECT_EQ(plan.piecesLeftOut, LinkDrop::None);
}

TEST_F(AeroflyPlanParse, NoPlanPresentIsNotLookedAtFurther)
{
    std::vector<uint8_t> d = AeroflyPlan(eddh, edhl, route, NaN);
    // Byte 8 is the present flag; when it is zero the NaN count is never read, and the parse
    // succeeds.
    d[8] = 0;
    ASSERT_EQ(Parse(d), LinkDrop::None);
    EXPECT_EQ(plan.present, 0);
}

TEST_F(AeroflyPlanParse, AirportsWithoutTheirIcaoOrPositionDropThePlan)
{
    AeroflyAirportBlock bad = eddh;
    // An ICAO field filled to its end has no terminator, and the plan is dropped rather than only
    // that field.
    std::memset(bad.icao, 'E', sizeof bad.icao);
    EXPECT_EQ(Parse(AeroflyPlan(bad, edhl, route)), LinkDrop::Unterminated);
    bad = edhl;
    bad.airportLatitude = NaN;
    EXPECT_EQ(Parse(AeroflyPlan(eddh, bad, route)), LinkDrop::NotANumber);
    bad = edhl;
    bad.airportLongitude = 181.0;
    EXPECT_EQ(Parse(AeroflyPlan(eddh, bad, route)), LinkDrop::OffTheEarth);
}

TEST_F(AeroflyPlanParse, UnterminatedNamesAndBadRunwayPositionsLeaveOnlyThatPieceOut)
{
    // A SID with no terminator and an infinite runway latitude drop only those pieces; the runway
    // position falls back to the airport's 53.63.
    AeroflyAirportBlock departure = eddh;
    std::memset(departure.procedures, 'S', sizeof departure.procedures);
    departure.runwayLatitude = std::numeric_limits<double>::infinity();
    AeroflyAirportBlock destination = edhl;
    SetAeroflyArrivalNames(&destination, "", "I07");
    // The STAR and the runway are filled to their ends, and both come out empty while the approach
    // I07 stays; piecesLeftOut notes the reason.
    std::memset(destination.procedures, 'T', AeroflyStarNameSize);
    std::memset(destination.runway, '7', sizeof destination.runway);
    ASSERT_EQ(Parse(AeroflyPlan(departure, destination, route)), LinkDrop::None);
    EXPECT_STREQ(plan.departure.sid, "");
    EXPECT_STREQ(plan.departure.runway, "23");
    EXPECT_EQ(plan.departure.runwayLatitude, 53.63);  // the airport's
    EXPECT_STREQ(plan.destination.star, "");
    EXPECT_STREQ(plan.destination.approach, "I07");
    EXPECT_STREQ(plan.destination.runway, "");
    EXPECT_EQ(plan.piecesLeftOut, LinkDrop::Unterminated);
}

TEST_F(AeroflyPlanParse, RouteWaypointsThatCannotBeFlownAreLeftOut)
{
    // Of the 7 points, the NaN latitude, the NaN kind, the -91 latitude and the unterminated ident
    // are dropped, leaving A, B and LAST; of the several reasons, NotANumber is the one reported.
    std::vector<AeroflyRouteWaypoint> points = route;
    points.push_back(AeroflyWaypoint("NAN", 0, 10.0, NaN));
    points.push_back(AeroflyWaypoint("KIND", NaN, 10.0, 53.0));
    points.push_back(AeroflyWaypoint("FAR", 0, 10.0, -91.0));
    AeroflyRouteWaypoint unterminated = AeroflyWaypoint("", 0, 10.0, 53.0);
    std::memset(unterminated.ident, 'U', sizeof unterminated.ident);
    points.push_back(unterminated);
    points.push_back(AeroflyWaypoint("LAST", 0, 10.5, 53.8));
    ASSERT_EQ(Parse(AeroflyPlan(eddh, edhl, points)), LinkDrop::None);
    ASSERT_EQ(plan.routeCount, 3);
    EXPECT_STREQ(plan.route[1].ident, "B");
    EXPECT_STREQ(plan.route[2].ident, "LAST");
    EXPECT_EQ(plan.piecesLeftOut, LinkDrop::NotANumber);
}

class AeroflyLinkTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    UdpPeer peer;

    void SetUp() override
    {
        ASSERT_TRUE(peer.IsOpen());
        Settings.UseSimulator = SimulatorAerofly;
        // A 200 ms time-out keeps the time-out tests short.
        Settings.InitialTimeout = 200;
        Settings.DebugMode = false;
        Settings.WeatherState = 0;
        ActiveSimPort = peer.Port();
        ActiveSimAddress.Set("127.0.0.1");
        ClientIdTag = 4321;
        SetSimLinkEnabled(1);
        // The link thread needs the clock running before the tests may count on its timing.
        ASSERT_TRUE(WaitFor([] { return ClockSeconds() > 0.0; }, Wait));
    }

    // Stops the thread even after a failed assertion, so the next test finds no link running.
    void TearDown() override { StopAndJoinUdpLinkThread(); }

    // The request of that type; a keep-alive first wakes the link from its
    // wait for a datagram, so that it sends what is due at once.
    UdpLinkRequest Expect(uint32_t type)
    {
        // The peer knows where to send only once the link has sent it something.
        if (peer.HasSender())
            peer.Send(WordReply(AeroflyMagic, AeroflyMsgKeepAlive, 0, 8));
        std::vector<uint8_t> d;
        EXPECT_TRUE(peer.ReceiveType(type, &d, Wait)) << "request " << type;
        // Every request has the one fixed size of UdpLinkRequest.
        EXPECT_EQ(d.size(), sizeof(UdpLinkRequest));
        return ParseLinkRequest(d);
    }

    void Register(uint32_t slot)
    {
        ASSERT_TRUE(StartUdpLink(AeroflyLink));
        EXPECT_EQ(Expect(AeroflyMsgRegister).clientId, 4321);
        // The reply gives the slot that every later request must carry.
        ASSERT_TRUE(peer.Send(WordReply(AeroflyMagic, AeroflyMsgRegistered, slot)));
    }
};

// After registration the link sends the ready step, and every request after that carries slot 6
// and client id 4321.
TEST_F(AeroflyLinkTest, ReadyStepThenEveryRequestWithTheSlot)
{
    Register(6);
    UdpLinkRequest r = Expect(AeroflyMsgMapReady);
    EXPECT_EQ(r.slotIndex, 6);
    EXPECT_EQ(r.clientId, 4321);
    EXPECT_TRUE(IsUdpLinkConnected(AeroflyLink)); // the ready step connects
    RequestAeroflyPlanSend();
    EXPECT_EQ(Expect(AeroflyMsgPlanRequest).slotIndex, 6);
    TrafficOnRequest = 1;
    Expect(AeroflyMsgTrafficOn);
    TrafficOffRequest = 1;
    Expect(AeroflyMsgTrafficOff);
    Settings.WeatherState = 1;
    WeatherRequestFlag = 1;
    // The weather request carries Settings.WeatherState, 1 here.
    EXPECT_EQ(Expect(AeroflyMsgWeatherRequest).value, 1u);
    Settings.WeatherState = 0;
    RequestSetPosition(47.5, 8.25);
    r = Expect(AeroflyMsgSetPosition);
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(r.first, 47.5);
    EXPECT_EQ(r.second, 8.25);
    // Aerofly gets no traffic, so starting fails and stopping leaves TrafficOffRequest at 0.
    SimLinkStopTraffic();  // Aerofly has no traffic: nothing to stop
    EXPECT_FALSE(SimLinkStartTraffic());
    EXPECT_EQ(TrafficOffRequest.load(), 0);
    StopUdpLink(AeroflyLink);
    r = Expect(AeroflyMsgUnregister);
    EXPECT_EQ(r.slotIndex, 6);
    // The unregister request reuses the record, so it still holds the position from the last
    // set-position request.
    EXPECT_EQ(r.first, 47.5);  // the record keeps what the last request left
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(AeroflyLink); }, Wait));
}

TEST_F(AeroflyLinkTest, KeepAlivesAndTypesItDoesNotUseLeaveTheLinkRunning)
{
    Register(0);
    Expect(AeroflyMsgMapReady);
    // Types the link does not act on still count as traffic, so 300 ms apart, longer than the 200
    // ms time-out, they keep the link from timing out.
    for (uint32_t type : {1u, 4u, 12u, 27u, 199u}) {
        ASSERT_TRUE(peer.Send(WordReply(AeroflyMagic, type, 0, 8)));
        Sleep(300);  // past the time-out of 200 ms, were the datagram not counted
    }
    EXPECT_TRUE(IsUdpLinkRunning(AeroflyLink));
    // A stop message makes the link unregister and end.
    ASSERT_TRUE(peer.Send(WordReply(AeroflyMagic, AeroflyMsgStop, 0, 8)));
    Expect(AeroflyMsgUnregister);
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(AeroflyLink); }, Wait));
}

TEST_F(AeroflyLinkTest, FiveTimeOutsInARowEndTheLink)
{
    Register(0);
    Expect(AeroflyMsgMapReady);
    // With nothing arriving after the ready step, repeated 200 ms time-outs end the link well
    // within Wait.
    ASSERT_TRUE(WaitFor([] { return !IsUdpLinkRunning(AeroflyLink); }, Wait));
    Expect(AeroflyMsgUnregister);
}

TEST_F(AeroflyLinkTest, AStateBeforeTheRegistrationIsNotTaken)
{
    HomePosition.latitude = 40.0;
    ASSERT_TRUE(StartUdpLink(AeroflyLink));
    Expect(AeroflyMsgRegister);
    // Before the registration reply, a state is ignored: the link sends the register request
    // again, stays unconnected and running, and the latitude still reads the home 40.
    ASSERT_TRUE(peer.Send(AeroflyState(47.0f, 8.0f)));
    Expect(AeroflyMsgRegister);
    EXPECT_FALSE(IsUdpLinkConnected(AeroflyLink));
    EXPECT_EQ(Var(SimVarLatitude), 40.0);
    EXPECT_TRUE(IsUdpLinkRunning(AeroflyLink));
}

}  // namespace
