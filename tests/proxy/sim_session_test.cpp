// The proxy's SimConnect session against the test queue: what it asks of the
// simulator and what it makes of the answers.
#include "platform/simconnect/simconnect_queue.h"
#include "platform/threads.h"
#include "proxy/client_table.h"
#include "proxy/proxy_traffic.h"
#include "proxy/sim_session.h"
#include "proxy/udp_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test begins with the test queue enabled and reset, an open simulator handle, a begun
// session, empty traffic and UDP state, and one registered client. Recorded calls are cleared
// last, so counts in a test cover only what that test causes and not the session-start
// definitions.
class SimSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimConnectQueueEnable(true);
        SimConnectQueueReset();
        SimConnectQueueSetAvailable(true);
        ResetSimSession();
        ResetTraffic();
        ResetClientTable();
        ResetUdpServer();
        // The handle must be open before BeginSimSession, because the session start sends its data
        // definitions and subscriptions through SimConnectHandle.
        ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&SimConnectHandle, "test", nullptr, 0, nullptr, 0)));
        BeginSimSession();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The client goes into slot 0; SetTrafficWanted(0, ...) in the reconnect test relies on
        // that slot.
        RegisterClient(1, address);  // nothing is dispatched without a client
        // The session-start definitions would otherwise add to every count of AddToDataDefinition
        // below.
        SimConnectQueueClearCalls();
    }
    void TearDown() override
    {
        // The session ends while the queue is still enabled, so its closing calls reach the test
        // queue rather than a disabled one.
        EndSimSession();
        SimConnectQueueEnable(false);
    }
    ProxyAircraftState State()
    {
        ProxyAircraftState state{};
        // FillAircraftState copies the session's current state into a zeroed record, so a field no
        // answer has set reads as 0.
        FillAircraftState(&state);
        return state;
    }
    void InjectUserPosition(double lat, double lon)
    {
        // The order the state test checks: indicated airspeed 110, longitude, latitude, altitude
        // 4500, true heading 271, magnetic variation -2, bank 5. Longitude comes before latitude.
        double values[7] = {110.0, lon, lat, 4500.0, 271.0, -2.0, 5.0};
        // Answers request 10 on definition 4. Seven doubles (56 bytes) match the seven fields the
        // session start adds to definition 4.
        SimConnectQueueInjectDataByType(10, 1, 4, 1, 1, values, sizeof(values));
    }
    void InjectAtcId(uint32_t objectId, const char* atcId)
    {
        // The 32-byte buffer is zero-filled, and strncpy copies at most 31 characters, so the id
        // always ends in a zero even when it is long.
        char text[32] = {};
        std::strncpy(text, atcId, sizeof(text) - 1);
        // Answers the list request 6 on definition 3, the single-field definition that traffic
        // subscription adds.
        SimConnectQueueInjectDataByType(6, objectId, 3, 1, 1, text, sizeof(text));
    }
};

TEST_F(SimSessionTest, SessionStartDefinesTheUserDataAndSubscribesItsEvents)
{
    // The session is begun again on a fresh queue with the calls cleared first, so that what the
    // session start sends can be recorded.
    EndSimSession();
    SimConnectQueueReset();
    SimConnectQueueSetAvailable(true);
    ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&SimConnectHandle, "test", nullptr, 0, nullptr, 0)));
    SimConnectQueueClearCalls();
    BeginSimSession();
    std::vector<DWORD> definitions;
    std::vector<std::string> events;
    for (const SimWireRequest& call : SimConnectQueueCalls()) {
        // Consecutive fields of one definition collapse to a single entry, so the vector lists
        // definitions in the order they are first filled.
        if (call.kind == SimWireAddToDataDefinition && (definitions.empty() || definitions.back() != call.defineId))
            definitions.push_back(call.defineId);
        if (call.kind == SimWireSubscribeSystemEvent)
            events.push_back(call.name);
    }
    EXPECT_EQ(definitions, (std::vector<DWORD>{0, 1, 4, 5}));
    EXPECT_EQ(events, (std::vector<std::string>{"4sec", "PositionChanged", "Pause", "Sim"}));
    // Seven fields for definition 4 and nine for definition 5 fit the 7- and 9-double answers that
    // later tests inject for requests 10 and 11.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 4), 7u);
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 5), 9u);
}

TEST_F(SimSessionTest, FirstFourSecondsEventAsksForTheUserDataOnce)
{
    // Two events arrive in one dispatch. Request 10 goes out once, but system state 1 is requested
    // for each event, which gives the count of 2.
    SimConnectQueueInjectEvent(0, 0);
    SimConnectQueueInjectEvent(0, 0);
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 10), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestSystemState, 1), 2u);
    std::vector<SimWireRequest> calls = SimConnectQueueCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].requestId, 10u);
    EXPECT_EQ(calls[1].requestId, 0u);
    EXPECT_EQ(calls[2].requestId, 11u);
}

TEST_F(SimSessionTest, NothingIsDispatchedWithoutAClient)
{
    // The client table is emptied, so dispatch leaves the injected event in the queue (1 pending)
    // and sends no request.
    ResetClientTable();
    SimConnectQueueInjectEvent(0, 0);
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueuePending(), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType), 0u);
}

TEST_F(SimSessionTest, UserPositionAnswerFillsTheStateAndAsksAgain)
{
    InjectUserPosition(47.25, 8.5);
    double user[7] = {400.0, 0.0, 61.7, 1371.6, 2.5, 3200.0, -8.0};
    // This is the answer to request 0 on definition 0. user[0]=400 becomes groundAltitude,
    // user[3]=1371.6 becomes gpsAltitude, and user[6]=-8 becomes verticalSpeed.
    SimConnectQueueInjectDataByType(0, 1, 0, 1, 1, user, sizeof(user));
    double gps[9] = {9000, 3, 1200, 43000, 300, 42000, 250, 12, 7.5};
    // This is the answer to request 11 on definition 5. gps[1]=3 becomes waypointIndex, gps[7]=12
    // becomes windSpeed, and gps[8]=7.5 becomes temperature.
    SimConnectQueueInjectDataByType(11, 1, 5, 1, 1, gps, sizeof(gps));
    DispatchSimMessages();
    ProxyAircraftState state = State();
    EXPECT_DOUBLE_EQ(state.latitude, 47.25);
    EXPECT_DOUBLE_EQ(state.longitude, 8.5);
    EXPECT_DOUBLE_EQ(state.indicatedAirspeed, 110.0);
    EXPECT_DOUBLE_EQ(state.trueHeading, 271.0);
    EXPECT_DOUBLE_EQ(state.magneticVariation, -2.0);
    EXPECT_DOUBLE_EQ(state.bank, 5.0);
    EXPECT_DOUBLE_EQ(state.groundAltitude, 400.0);
    EXPECT_DOUBLE_EQ(state.gpsAltitude, 1371.6);
    EXPECT_DOUBLE_EQ(state.verticalSpeed, -8.0);
    EXPECT_DOUBLE_EQ(state.windSpeed, 12.0);
    EXPECT_DOUBLE_EQ(state.temperature, 7.5);
    EXPECT_DOUBLE_EQ(state.waypointIndex, 3.0);
    // The position answer is followed by exactly one new request 10, since the calls were cleared
    // in SetUp.
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 10), 1u);
}

TEST_F(SimSessionTest, AnswersShorterThanTheirBlockChangeNothing)
{
    InjectUserPosition(47.25, 8.5);
    DispatchSimMessages();
    double half[3] = {1.0, 2.0, 3.0};
    // Three doubles (24 bytes) are shorter than the 56- and 72-byte blocks. Both answers are
    // dropped: latitude keeps its earlier 47.25 and windSpeed stays at its initial 0.
    SimConnectQueueInjectDataByType(10, 1, 4, 1, 1, half, sizeof(half));
    SimConnectQueueInjectDataByType(11, 1, 5, 1, 1, half, sizeof(half));
    DispatchSimMessages();
    EXPECT_DOUBLE_EQ(State().latitude, 47.25);
    EXPECT_DOUBLE_EQ(State().windSpeed, 0.0);
}

TEST_F(SimSessionTest, PauseAndSimEventsSetTheStateFlag)
{
    // Event 3 with data 1 sets paused. Event 4 with data 1 clears it, and event 4 with data 0 sets
    // it again, so event 4's data is the inverse of the flag.
    SimConnectQueueInjectEvent(3, 1);
    DispatchSimMessages();
    EXPECT_EQ(State().paused, 1u);
    SimConnectQueueInjectEvent(4, 1);
    DispatchSimMessages();
    EXPECT_EQ(State().paused, 0u);
    SimConnectQueueInjectEvent(4, 0);
    DispatchSimMessages();
    EXPECT_EQ(State().paused, 1u);
}

TEST_F(SimSessionTest, QuitEndsTheSessionAndTheNextOneAsksAgain)
{
    SimConnectQueueInjectEvent(0, 0);
    // A quit after the first four-second event sets SessionEnd. BeginSimSession must clear both
    // SessionEnd and the once-only mark, which is why the next first event asks for request 10
    // again.
    SimConnectQueueInjectQuit();
    DispatchSimMessages();
    EXPECT_TRUE(SessionEnd);
    BeginSimSession();
    EXPECT_FALSE(SessionEnd);
    SimConnectQueueClearCalls();
    SimConnectQueueInjectEvent(0, 0);
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 10), 1u);
}

TEST_F(SimSessionTest, ASimulatorThatVanishesEndsTheSession)
{
    // A vanished simulator ends the session like a quit, but it is not counted as a mismatch.
    SimConnectQueueDisconnect();
    DispatchSimMessages();
    EXPECT_TRUE(SessionEnd);
    EXPECT_FALSE(MismatchEnd);
}

TEST_F(SimSessionTest, SetPositionWritesTheInitialPositionWithTheNextAnswer)
{
    // user[1]=1.0 becomes OnGround 1 and user[4]=3.0 becomes Pitch 3 in the position written
    // below.
    double user[7] = {0, 1.0, 0, 0, 3.0, 0, 0};  // on the ground, pitch 3
    SimConnectQueueInjectDataByType(0, 1, 0, 1, 1, user, sizeof(user));
    InjectUserPosition(47.25, 8.5);
    DispatchSimMessages();
    // Arming writes nothing at once. The write waits for the next request-10 answer, which
    // supplies altitude 4500, heading 271 and airspeed 110; the armed point supplies latitude 46
    // and longitude 7.
    ArmSetPosition(46.0, 7.0);
    EXPECT_EQ(SimConnectQueueCount(SimWireSetData), 0u);
    InjectUserPosition(47.26, 8.51);
    DispatchSimMessages();
    std::vector<SimWireRequest> calls = SimConnectQueueCalls();
    const SimWireRequest* write = nullptr;
    for (const SimWireRequest& call : calls)
        write = call.kind == SimWireSetData ? &call : write;
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->defineId, 1u);
    ASSERT_EQ(write->dataSize, sizeof(SIMCONNECT_DATA_INITPOSITION));
    SIMCONNECT_DATA_INITPOSITION position;
    std::memcpy(&position, write->data, sizeof(position));
    EXPECT_DOUBLE_EQ(position.Latitude, 46.0);
    EXPECT_DOUBLE_EQ(position.Longitude, 7.0);
    EXPECT_DOUBLE_EQ(position.Altitude, 4500.0);
    EXPECT_DOUBLE_EQ(position.Heading, 271.0);
    EXPECT_DOUBLE_EQ(position.Pitch, 3.0);
    EXPECT_EQ(position.OnGround, 1u);
    EXPECT_EQ(position.Airspeed, 110u);
    SimConnectQueueClearCalls();
    InjectUserPosition(47.27, 8.52);
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueueCount(SimWireSetData), 0u);  // once only
}

TEST_F(SimSessionTest, FlightPlanStateIsTakenOnlyAfterTheFirstFourSecondsEvent)
{
    // A system-state answer before any four-second event starts no further system-state request.
    SimConnectQueueInjectSystemState(1, "/nonexistent/plan.pln");
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestSystemState), 0u);
}

class TrafficTest : public SimSessionTest {
protected:
    // Subscribes, then feeds one list answer for object 1001, which leaves the scan active with
    // that aircraft listed.
    void SwitchOn()
    {
        ASSERT_TRUE(SubscribeAiTraffic());
        InjectAtcId(1001, "DLH123");
        DispatchSimMessages();
        ASSERT_TRUE(TrafficScanActive);
    }
};

TEST_F(TrafficTest, FirstSubscriptionDefinesTrafficOnceAndAsksForTheList)
{
    ASSERT_TRUE(SubscribeAiTraffic());
    // Definition 2 gets eight fields, matching the 8-double per-object answers. A second
    // subscription adds no fields but still sends one new list request 6.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 2), 8u);
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 3), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireSetSystemEventState), 2u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
    SimConnectQueueClearCalls();
    ASSERT_TRUE(SubscribeAiTraffic());
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition), 0u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
}

TEST_F(TrafficTest, SubscriptionWithoutSimulatorWaitsForTheNextUserAnswer)
{
    HANDLE h = SimConnectHandle;
    // With no handle, subscription fails and is only marked pending. The next position answer,
    // once the handle is back, sends the list request and clears the mark.
    SimConnectHandle = nullptr;
    EXPECT_FALSE(SubscribeAiTraffic());
    EXPECT_TRUE(TrafficSubscribePending);
    SimConnectHandle = h;
    InjectUserPosition(47.0, 8.0);
    DispatchSimMessages();
    EXPECT_FALSE(TrafficSubscribePending);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
}

TEST_F(TrafficTest, ListedAircraftGetTheirPositionsEverySecond)
{
    SwitchOn();
    ASSERT_EQ(ProxyTrafficCount, 1u);
    EXPECT_STREQ(ProxyTrafficList[0].atcId, "DLH123");
    // The per-object request uses the object id 1001 as its request id.
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestData, 1001), 1u);
    double values[8] = {47.1, 8.1, 5000, 10, 0.1, 1.5, 86.0, 250};
    SimConnectQueueInjectData(1001, 1001, 2, values, sizeof(values));
    // 56 bytes is one double short of definition 2's 64, so only the full answer is applied:
    // values[0] becomes latitude and values[7] becomes ground speed.
    SimConnectQueueInjectData(1001, 1001, 2, values, 7 * sizeof(double));  // short: dropped
    DispatchSimMessages();
    EXPECT_DOUBLE_EQ(ProxyTrafficList[0].latitude, 47.1);
    EXPECT_DOUBLE_EQ(ProxyTrafficList[0].groundSpeed, 250.0);
}

TEST_F(TrafficTest, AnAircraftIsListedOnceEvenWithALongAtcId)
{
    SwitchOn();
    // 1001 and the repeated 1002 are not listed again. The stored id keeps only the first eight
    // characters, "VERYLONG".
    InjectAtcId(1001, "DLH123");
    InjectAtcId(1002, "VERYLONGCALLSIGN");
    InjectAtcId(1002, "VERYLONGCALLSIGN");
    DispatchSimMessages();
    ASSERT_EQ(ProxyTrafficCount, 2u);
    EXPECT_STREQ(ProxyTrafficList[1].atcId, "VERYLONG");
}

// Only an id stored whole keeps an answer out: ids that share their first
// eight characters are different aircraft, each listed once by object id.
TEST_F(TrafficTest, AircraftWhoseIdsShareTheirFirstEightCharactersAreBothListed)
{
    SwitchOn();
    InjectAtcId(2001, "ABCDEFGHIJ1");
    InjectAtcId(2002, "ABCDEFGHIJ2");
    InjectAtcId(2001, "ABCDEFGHIJ1");
    // 2003 is left out, so the count of 3 is 1001, 2001 and 2002 in arrival order.
    InjectAtcId(2003, "DLH123");  // the whole id of a listed one
    DispatchSimMessages();
    ASSERT_EQ(ProxyTrafficCount, 3u);
    EXPECT_EQ(ProxyTrafficList[1].objectId, 2001u);
    EXPECT_EQ(ProxyTrafficList[2].objectId, 2002u);
    EXPECT_STREQ(ProxyTrafficList[2].atcId, "ABCDEFGH");
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestData, 2002), 1u);
}

// A list request the simulator refuses (or never answers) is asked again,
// so traffic that some client wants never stays stopped.
TEST_F(TrafficTest, AListRequestAnsweredWithAnExceptionIsAskedAgain)
{
    ASSERT_TRUE(SubscribeAiTraffic());
    SimConnectQueueInjectException(SIMCONNECT_EXCEPTION_ERROR, 40, 0);
    DispatchSimMessages();
    SimConnectQueueClearCalls();
    bool askedAgain = false;
    // Waits up to 500 rounds of 10 ms, about five seconds, for the list request to be repeated
    // after the exception.
    for (int i = 0; i < 500 && !askedAgain; ++i) {
        Sleep(10);
        DispatchSimMessages();
        askedAgain = SimConnectQueueCount(SimWireRequestDataByType, 6) > 0;
    }
    ASSERT_TRUE(askedAgain);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
    InjectAtcId(1001, "DLH123");
    DispatchSimMessages();
    EXPECT_EQ(ProxyTrafficCount, 1u);
    // Answered: nothing more is asked while the scan runs.
    SimConnectQueueClearCalls();
    // About 1.5 seconds with an answered list must produce no further list request.
    for (int i = 0; i < 150; ++i) {
        Sleep(10);
        DispatchSimMessages();
    }
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 0u);
}

// Answers to a request made before the last client switched traffic off
// start no per-object request and list nothing.
TEST_F(TrafficTest, AnswersAfterTrafficWasSwitchedOffStartNothing)
{
    ASSERT_TRUE(SubscribeAiTraffic());
    // Traffic is stopped after the request went out, so the late answer below lists nothing and
    // starts no per-object request.
    StopTrafficScan();
    SimConnectQueueClearCalls();
    InjectAtcId(1001, "DLH123");
    DispatchSimMessages();
    EXPECT_EQ(ProxyTrafficCount, 0u);
    EXPECT_FALSE(TrafficScanActive);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestData), 0u);
}

// Definitions and subscriptions live as long as one connection: after a
// reconnect a client that still wants traffic gets it defined and asked again.
TEST_F(TrafficTest, AReconnectDefinesAndAsksForTrafficAgainWhileAClientWantsIt)
{
    ASSERT_TRUE(SetTrafficWanted(0, true));
    SwitchOn();
    EndSimSession();
    ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&SimConnectHandle, "test", nullptr, 0, nullptr, 0)));
    BeginSimSession();
    // A new connection empties the list, because its object ids belong to the old connection.
    EXPECT_EQ(ProxyTrafficCount, 0u);  // object ids of the last connection
    SimConnectQueueClearCalls();
    InjectUserPosition(47.0, 8.0);
    DispatchSimMessages();
    // The first position answer of the new connection re-adds definition 3, re-subscribes two
    // system events and asks for the list again.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 3), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireSubscribeSystemEvent), 2u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
    InjectAtcId(1005, "SWR12");
    DispatchSimMessages();
    ASSERT_EQ(ProxyTrafficCount, 1u);
    EXPECT_EQ(ProxyTrafficList[0].objectId, 1005u);

    // Nobody wants it: the next connection asks for nothing.
    ASSERT_TRUE(SetTrafficWanted(0, false));
    EndSimSession();
    ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&SimConnectHandle, "test", nullptr, 0, nullptr, 0)));
    BeginSimSession();
    SimConnectQueueClearCalls();
    InjectUserPosition(47.0, 8.0);
    DispatchSimMessages();
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 0u);
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, 3), 0u);
}

TEST_F(TrafficTest, EmptyListAnswerAddsNothing)
{
    ASSERT_TRUE(SubscribeAiTraffic());
    // A zero-size list answer neither lists anything nor starts the scan.
    SimConnectQueueInjectDataByType(6, 0, 3, 0, 0, nullptr, 0);
    DispatchSimMessages();
    EXPECT_EQ(ProxyTrafficCount, 0u);
    EXPECT_FALSE(TrafficScanActive);
}

TEST_F(TrafficTest, ListHoldsAtMost199AndUnlistedRemovalsAreIgnored)
{
    SwitchOn();
    for (uint32_t i = 0; i < 250; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "AI%u", i);
        InjectAtcId(2000 + i, id);
    }
    DispatchSimMessages();
    // 1001 plus 198 of the 250 new answers fill the 199 places; the rest are dropped. Removing ids
    // 2000 to 2197 and 1001 empties the list, which shows those were the listed ones.
    EXPECT_EQ(ProxyTrafficCount, 199u);
    for (uint32_t i = 0; i < 198; ++i)
        SimConnectQueueInjectObjectAddRemove(20008, 2000 + i);
    SimConnectQueueInjectObjectAddRemove(20008, 1001);
    SimConnectQueueInjectObjectAddRemove(20008, 777);  // never listed: ignored
    DispatchSimMessages();
    EXPECT_EQ(ProxyTrafficCount, 0u);
    EXPECT_EQ(TrafficRemovedCount, 199u);
}

TEST_F(TrafficTest, RemovalKeepsTheOrderOfTheOthersAndStopsTheRequest)
{
    SwitchOn();
    InjectAtcId(1002, "B");
    InjectAtcId(1003, "C");
    DispatchSimMessages();
    SimConnectQueueClearCalls();
    SimConnectQueueInjectObjectAddRemove(20008, 1002);
    DispatchSimMessages();
    ASSERT_EQ(ProxyTrafficCount, 2u);
    EXPECT_EQ(ProxyTrafficList[0].objectId, 1001u);
    EXPECT_EQ(ProxyTrafficList[1].objectId, 1003u);
    EXPECT_EQ(TrafficRemovedCount, 1u);
    std::vector<SimWireRequest> calls = SimConnectQueueCalls();
    bool stopped = false;
    for (const SimWireRequest& call : calls)
        stopped |= call.kind == SimWireRequestData && call.requestId == 1002 && call.period == SIMCONNECT_PERIOD_NEVER;
    EXPECT_TRUE(stopped);
}

TEST_F(TrafficTest, PositionChangeRescansFromAnEmptyList)
{
    SwitchOn();
    SimConnectQueueClearCalls();
    // Event 2 empties the list and sends one new list request.
    SimConnectQueueInjectEvent(2, 0);
    DispatchSimMessages();
    EXPECT_EQ(ProxyTrafficCount, 0u);
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestDataByType, 6), 1u);
}

TEST_F(TrafficTest, StoppingTheScanEmptiesTheListsAndStopsEveryRequest)
{
    SwitchOn();
    SimConnectQueueClearCalls();
    StopTrafficScan();
    EXPECT_EQ(ProxyTrafficCount, 0u);
    EXPECT_FALSE(TrafficScanActive);
    // Stopping the scan re-issues request 1001 once, which stops the per-object request of the one
    // listed aircraft.
    EXPECT_EQ(SimConnectQueueCount(SimWireRequestData, 1001), 1u);
}

}  // namespace
