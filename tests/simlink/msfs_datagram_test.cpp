// Malformed proxy datagrams: truncated, oversized, random and with counts
// beyond their arrays. The MSFS link must neither crash nor take any of them.
#include "simlink/msfs_link.h"

#include "app/command_table.h"
#include "config/settings.h"
#include "navdata/flight_plan.h"
#include "proxy_datagrams.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "tests/support/link_state.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The handler's result is ignored: these tests judge only by the shared state before and after.
void Feed(const std::vector<uint8_t>& d)
{
    HandleMsfsDatagram(d.data(), d.size());
}

// Writes only when all 4 bytes fit. Short random datagrams and short truncated forms keep their
// own bytes instead of being written past their end; for example, a 6-byte datagram gets the magic
// but no type.
void PutU32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    if (d.size() >= at + 4)
        std::memcpy(d.data() + at, &v, 4);
}

// Everything a datagram could change, to compare before and after.
struct Observed {
    // Compared with memcmp, so a stored NaN counts as unchanged only if its bits are.
    double state[LinkStateFieldCount];
    // The whole traffic table as raw bytes, free slots included, so a change in any slot shows.
    std::vector<uint8_t> traffic;
    FlightPlanRecord plan;
    int32_t trafficCount;
    bool ending;
    int32_t lastButton;
    uint8_t proxyAlive;
    uint8_t connected;

    static Observed Take()
    {
        Observed o{};
        for (int i = 0; i < LinkStateFieldCount; ++i)
            o.state[i] = LinkAircraftState[i].load();
        // The table is copied byte for byte; ExpectUnchanged compares these bytes.
        const uint8_t* t = reinterpret_cast<const uint8_t*>(TrafficTable);
        o.traffic.assign(t, t + sizeof(TrafficTable));
        CopyFlightPlan(&o.plan);
        o.trafficCount = TrafficCount.load();
        o.ending = IsMsfsLinkEnding();
        o.lastButton = GetLastButton();
        o.proxyAlive = ProxyAlive.load();
        o.connected = IsUdpLinkConnected(MsfsLink);
        return o;
    }
};

// Compares field by field, with memcmp for the state and the plan. A NaN that stays bit-identical
// then passes where EXPECT_EQ would fail. The label says which pass of the test changed something.
void ExpectUnchanged(const Observed& a, const Observed& b, const char* what)
{
    EXPECT_EQ(std::memcmp(a.state, b.state, sizeof(a.state)), 0) << what;
    EXPECT_EQ(a.traffic, b.traffic) << what;
    EXPECT_EQ(std::memcmp(&a.plan, &b.plan, sizeof(a.plan)), 0) << what;
    EXPECT_EQ(a.trafficCount, b.trafficCount) << what;
    EXPECT_EQ(a.ending, b.ending) << what;
    EXPECT_EQ(a.lastButton, b.lastButton) << what;
    EXPECT_EQ(a.proxyAlive, b.proxyAlive) << what;
}

class MsfsDatagramTest : public ::testing::Test {
protected:
    FreshLinkState linkState;
    void SetUp() override
    {
        // SetUp builds a baseline that is not empty: registered with slot 2, a state, a 2-waypoint
        // plan and one traffic record. A malformed datagram that cleared anything would therefore
        // show.
        Feed(ShortReply(MsgRegistered, 2));
        Feed(StateDatagram(47.0, 8.0));
        Feed(FlightPlanDatagram(1, 2));
        Feed(TrafficDatagram({MakeTraffic(21, "ABC", 47.1, 8.1)}));
        ASSERT_EQ(TrafficCount.load(), 1);
        ASSERT_FALSE(IsMsfsLinkEnding());
    }

    // The well-formed datagrams of every type the link takes.
    static std::vector<std::vector<uint8_t>> ValidForms()
    {
        // The extra keep-alive and button forms use a type offset from the base, so ranges of
        // types are exercised too, not just single values.
        return {ShortReply(MsgProxyShutdown), StateDatagram(12.0, 13.0), FlightPlanDatagram(1, 3),
                ShortReply(MsgRegistered, 9),  ShortReply(MsgRegisterRefused), TrafficDatagram({MakeTraffic(31, "X", 1, 2)}),
                RemovedDatagram({21}),         ShortReply(MsgKeepAlive),        ShortReply(MsgKeepAlive + 50),
                ShortReply(MsgControllerButton), ShortReply(MsgControllerButton + 30)};
    }
};

TEST_F(MsfsDatagramTest, TruncatedDatagramsOfEveryTypeAreDropped)
{
    Observed before = Observed::Take();
    // Every prefix length from 0 up to one byte short of the whole. A truncated shutdown must not
    // end the link, and a truncated keep-alive must not mark the proxy alive.
    for (const auto& valid : ValidForms())
        for (size_t n = 0; n < valid.size(); ++n)
            HandleMsfsDatagram(valid.data(), n);
    ExpectUnchanged(before, Observed::Take(), "truncated");
}

TEST_F(MsfsDatagramTest, OversizedDatagramsOfEveryTypeAreDropped)
{
    Observed before = Observed::Take();
    for (auto valid : ValidForms())
        for (size_t extra : {1, 4, 7, 24, 80, 1000}) {
            std::vector<uint8_t> d = valid;
            // Padding with 0xA5 adds bytes that are not zero. Any length other than the exact one
            // must be dropped.
            d.resize(valid.size() + extra, 0xA5);
            Feed(d);
        }
    ExpectUnchanged(before, Observed::Take(), "oversized");
}

TEST_F(MsfsDatagramTest, CountsBeyondTheArraysAreDropped)
{
    Observed before = Observed::Take();
    // Traffic: 200 records (one more than a list holds), its length matching.
    std::vector<ProxyTrafficRecord> many(200, MakeTraffic(50, "M", 1.0, 2.0));
    Feed(TrafficDatagram(many));
    // Counts that would overflow a length computed in 32 bits.
    auto traffic = TrafficDatagram({MakeTraffic(51, "N", 1.0, 2.0)});
    // The count at byte 8 is overwritten while the records stay the same. 2 is a plain count
    // beyond the one record that arrived.
    for (uint32_t count : {0x03333334u, 0x40000000u, 0xFFFFFFFFu, 2u}) {
        PutU32(traffic, 8, count);
        Feed(traffic);
    }
    // 201 ids in a single removal list.
    std::vector<uint32_t> ids(201, 21);
    Feed(RemovedDatagram(ids));
    auto removed = RemovedDatagram({21});
    for (uint32_t count : {0x40000000u, 0xFFFFFFFFu, 2u}) {
        PutU32(removed, 8, count);
        Feed(removed);
    }
    // 301 waypoints, one more than the 300 that the random test later holds the plan to.
    Feed(FlightPlanDatagram(1, 301));
    auto plan = FlightPlanDatagram(1, 2);
    // A count of 3 claims more waypoints than the 2 sent, and 1 claims fewer. Both disagree with
    // the length and must be dropped.
    for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 3u, 1u}) {
        PutU32(plan, 12, count);
        Feed(plan);
    }
    ExpectUnchanged(before, Observed::Take(), "counts");
}

TEST_F(MsfsDatagramTest, RandomBodiesOfCheckedTypesAreDropped)
{
    Observed before = Observed::Take();
    // A fixed seed makes every run feed the same datagrams, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (uint32_t type : {MsgAircraftState, MsgFlightPlan, MsgTraffic, MsgTrafficRemoved}) {
        for (int round = 0; round < 2000; ++round) {
            // Bodies from 8 to 407 bytes, with the right magic and type over the first 8.
            std::vector<uint8_t> d(8 + random() % 400);
            for (auto& b : d)
                b = static_cast<uint8_t>(random());
            PutU32(d, 0, ProxyMagic);
            PutU32(d, 4, type);
            Feed(d);
        }
    }
    ExpectUnchanged(before, Observed::Take(), "random");
}

TEST_F(MsfsDatagramTest, NonNumbersNeverReachTheStateOrTheTable)
{
    ProxyAircraftState s = MakeState(46.0, 7.0);
    // NaN and the two infinities are spread over three fields, while latitude and longitude stay
    // finite.
    s.altitude = std::nan("");
    s.trueHeading = -INFINITY;
    s.pitch = INFINITY;
    Feed(StateDatagram(s));
    double v = 0.0;
    MsfsGetVar(SimVarLatitude, &v);
    // The finite latitude is taken, while altitude, pitch and heading keep the values they had
    // from the setup state.
    EXPECT_EQ(v, 46.0);
    MsfsGetVar(SimVarAltitude, &v);
    EXPECT_EQ(v, 3000.0);
    MsfsGetVar(SimVarPitch, &v);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(LinkAircraftState[LinkHeading].load(), 90.0);

    ProxyTrafficRecord r = MakeTraffic(60, "NAN", std::nan(""), 8.0);
    Feed(TrafficDatagram({r}));
    // A traffic record with a NaN latitude is never put in the table.
    EXPECT_EQ(FindTrafficId(60), -1);
}

TEST_F(MsfsDatagramTest, WrongMagicIsIgnored)
{
    Observed before = Observed::Take();
    for (auto d : ValidForms()) {
        // Only the magic differs from the well-formed datagrams.
        PutU32(d, 0, 2021);
        Feed(d);
    }
    ExpectUnchanged(before, Observed::Take(), "magic");
}

TEST_F(MsfsDatagramTest, RandomDatagramsOfAnyTypeNeverCrash)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> d(random() % 600);
        for (auto& b : d)
            b = static_cast<uint8_t>(random());
        PutU32(d, 0, ProxyMagic);
        // One round in four uses any 32-bit type; the others use a type below 260.
        PutU32(d, 4, random() % 4 == 0 ? random() : random() % 260);
        Feed(d);
    }
    // Whatever it took, the table and the plan stay within their bounds.
    EXPECT_GE(TrafficCount.load(), 0);
    EXPECT_LE(TrafficCount.load(), TrafficSlotCount);
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_GE(plan.count, 0);
    EXPECT_LE(plan.count, 300);
}

TEST_F(MsfsDatagramTest, UnexpectedTypesBelowKeepAliveEndTheLink)
{
    // Type 9 is below the keep-alive type and is no type the link knows, so it ends the link.
    Feed(ShortReply(9));
    EXPECT_TRUE(IsMsfsLinkEnding());
}

// Datagrams from a link that has not registered, on fresh link state.
class MsfsDatagramUnregistered : public ::testing::Test {
protected:
    FreshLinkState linkState;
};

// Traffic is a registered-only type. Before registration it ends the link and is not stored.
TEST_F(MsfsDatagramUnregistered, RegisteredOnlyTypesEndTheLinkBeforeRegistration)
{
    Feed(TrafficDatagram({MakeTraffic(1, "A", 1.0, 2.0)}));
    EXPECT_TRUE(IsMsfsLinkEnding());
    EXPECT_EQ(FindTrafficId(1), -1);
}

TEST_F(MsfsDatagramUnregistered, PlanWithNoWaypointsSetsPresentAndCountZero)
{
    // A present plan with no waypoints is taken even before registration and does not end the
    // link.
    Feed(FlightPlanDatagram(1, 0));
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_EQ(plan.present, 1);
    EXPECT_EQ(plan.count, 0);
    EXPECT_FALSE(IsMsfsLinkEnding());
}

TEST_F(MsfsDatagramUnregistered, PlanNotPresentChangesNothing)
{
    RouteChanged = 0;
    // A plan flagged not present leaves the record empty and RouteChanged at 0, even with 2
    // waypoints in it.
    Feed(FlightPlanDatagram(0, 2));
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_EQ(plan.present, 0);
    EXPECT_EQ(plan.count, 0);
    EXPECT_EQ(RouteChanged.load(), 0);
}

TEST_F(MsfsDatagramTest, GetVarConversions)
{
    ProxyAircraftState s = MakeState(47.0, 8.0);
    s.windDirection = 100.0;
    s.magneticVariation = 10.0;
    s.heightAboveGround = 10.0;
    s.verticalSpeed = 12.5;
    s.groundAltitude = 400.0;
    Feed(StateDatagram(s));
    double v = 0.0;
    MsfsGetVar(SimVarWindDirection, &v);
    // The wind direction reads as the direction less the variation: 100 - 10 = 90.
    EXPECT_EQ(v, 90.0);
    MsfsGetVar(SimVarMagneticVariation, &v);
    // The variation is read with its sign flipped: 10 becomes -10.
    EXPECT_EQ(v, -10.0);
    MsfsGetVar(SimVarOnGround, &v);
    // A height above ground of exactly 10 still counts as on the ground; 10.5 below does not.
    EXPECT_EQ(v, 1.0);  // 10 ft is on the ground
    MsfsGetVar(SimVarVerticalSpeed, &v);
    EXPECT_EQ(v, 12.5);
    MsfsGetVar(SimVarGroundAltitude, &v);
    EXPECT_EQ(v, 400.0);
    s.heightAboveGround = 10.5;
    Feed(StateDatagram(s));
    MsfsGetVar(SimVarOnGround, &v);
    EXPECT_EQ(v, 0.0);
}

TEST_F(MsfsDatagramTest, GpsWritesWaypointDistanceAndTimes)
{
    MsfsSetVar(SimVarWaypointDistance, 1852.0);
    MsfsSetVar(SimVarEte, 600.0);
    MsfsSetVar(SimVarWaypointEte, 120.0);
    // The altitude is not writable, so it keeps the 3000 of the setup state.
    MsfsSetVar(SimVarAltitude, 1.0);  // not writable
    double v = 0.0;
    MsfsGetVar(SimVarWaypointDistance, &v);
    EXPECT_EQ(v, 1852.0);
    MsfsGetVar(SimVarEte, &v);
    EXPECT_EQ(v, 600.0);
    MsfsGetVar(SimVarWaypointEte, &v);
    EXPECT_EQ(v, 120.0);
    MsfsGetVar(SimVarAltitude, &v);
    EXPECT_EQ(v, 3000.0);
}

// The thread's own receive: a datagram longer than its buffer arrives cut
// and is dropped like any other wrong length.
TEST(MsfsDatagramLive, DatagramLargerThanTheBufferIsDropped)
{
    // No fixture is used here, so the test stops the link thread itself at the end.
    UdpPeer peer;
    Settings.InitialTimeout = 500;
    ActiveSimPort = peer.Port();
    ActiveSimAddress.Set("127.0.0.1");
    ASSERT_TRUE(StartUdpLink(MsfsLink));
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer.ReceiveType(MsgRegister, &d, 5000));
    ASSERT_TRUE(peer.Send(ShortReply(MsgRegistered, 1)));
    std::vector<ProxyTrafficRecord> many(250, MakeTraffic(70, "BIG", 1.0, 2.0));
    // 250 records make the datagram larger than the thread's receive buffer.
    auto big = TrafficDatagram(many);  // 20020 bytes
    ASSERT_TRUE(peer.Send(big));
    // The state sent after the oversized datagram arrives, which shows the thread kept running;
    // the big datagram's traffic is not stored.
    ASSERT_TRUE(peer.Send(StateDatagram(45.0, 9.0)));
    ASSERT_TRUE(WaitFor([] { return LinkAircraftState[LinkLatitude].load() == 45.0; }, 5000));
    EXPECT_EQ(FindTrafficId(70), -1);
    EXPECT_TRUE(IsUdpLinkRunning(MsfsLink));
    StopAndJoinUdpLinkThread();
}

}  // namespace
