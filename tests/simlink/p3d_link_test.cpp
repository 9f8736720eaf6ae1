// The Prepar3D/FSX link: the connector library's binding and its failure
// path, then the SimConnect session against the in-process queue (standing
// in for the connector) with a loopback companion: connection, definitions,
// the aircraft data that waits for the companion, traffic and the close.
#include "simlink/p3d_link.h"

#include "app/command_table.h"
#include "app/program_root.h"
#include "config/settings.h"
#include "simlink/traffic_mode.h"
#include "display/frame_update.h"
#include "link_datagrams.h"
#include "maps/weather_radar.h"
#include "navdata/flight_plan.h"
#include "config/simulators.h"
#include "platform/simconnect/simconnect_queue.h"
#include "platform/threads.h"
#include "simlink/p3d_protocol.h"
#include "simlink/traffic_advisory.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "tests/support/temp_folder.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

namespace {

// Upper bound passed to every wait that expects something to arrive. Checks that expect nothing
// use shorter limits such as 200 or 300, so those cases end quickly.
constexpr int Wait = 5000;

double Var(SimVarId id)
{
    // Starts from a sentinel so that a variable P3dGetVar leaves untouched reads -12345 and not a
    // plausible 0.
    double v = -12345.0;
    P3dGetVar(id, &v);
    return v;
}

void SetSystemFolder(const std::string& folder)
{
    // The snprintf truncates to the buffer's size and always terminates it, so an over-long path
    // cannot run past SystemFolder.
    std::snprintf(SystemFolder, sizeof SystemFolder, "%s", folder.c_str());
}

TEST(P3dConnector, MissingLibraryShowsTheMessageAndSelectsPrepar3d)
{
    // A fresh empty folder holds no connector library, so loading has to fail.
    TempFolder folder;
    SetSystemFolder(folder.Path());
    Settings.UseSimulator = SimulatorFsx;
    EXPECT_FALSE(LoadSimConnectConnector());
    // The loader rewrites the FSX choice to 3 even though nothing was loaded.
    EXPECT_EQ(Settings.UseSimulator.load(), 3);
    // Nothing else happens: no probe, no connection, no crash.
    ConnectP3dLink();
    // With no bound calls, connect and poll must be no-ops. Reading the latitude then falls back
    // to the home position.
    PollP3dSimConnect();
    EXPECT_FALSE(IsP3dConnected());
    EXPECT_EQ(Var(SimVarLatitude), HomePosition.latitude.load());
}

TEST(P3dConnector, ALibraryWithoutTheExportsIsRefused)
{
    TempFolder folder;
    // The probe library is placed under the connector's file name, so the file is found but lacks
    // the exports the loader binds.
    std::filesystem::copy_file(TVL_PROBE_LIBRARY, folder / "libPlovikSimConnectP3D.so");
    SetSystemFolder(folder.Path());
    Settings.UseSimulator = SimulatorSimConnectConfig;
    EXPECT_FALSE(LoadSimConnectConnector());
    EXPECT_EQ(Settings.UseSimulator.load(), 3);
}

TEST(P3dConnector, TheShippedLibraryBindsAndFindsNoSimulatorWithoutOne)
{
    TempFolder folder;
    // The socket path points into an empty temp folder, so the shipped library finds no simulator
    // listening there.
    setenv("TVL_SIMCONNECT", (folder / "none.sock").c_str(), 1);
    SetSystemFolder(std::string(TVL_ROOT_DIR) + "/System");
    Settings.UseSimulator = SimulatorFsx;
    SetSimLinkEnabled(1);
    // A second load of an already bound library still reports success, and a successful load sets
    // the choice to 1.
    ASSERT_TRUE(LoadSimConnectConnector());
    EXPECT_TRUE(LoadSimConnectConnector());  // once loaded, loaded
    EXPECT_EQ(Settings.UseSimulator.load(), 1);
    ConnectP3dLink();
    // Twenty polls about 10 apart give the connect attempt time to run and fail against the
    // missing socket.
    for (int i = 0; i < 20; ++i) {
        PollP3dSimConnect();
        Sleep(10);
    }
    EXPECT_FALSE(IsP3dConnected());
    // Releases the real library so the fixture tests below can install the in-process queue's
    // calls instead.
    UnloadP3dConnector();
}

// A call table in the field order of P3dConnectorCalls, every entry pointing at the in-process
// queue. SetUp installs it with UseP3dConnectorCalls, so the link's SimConnect traffic is recorded
// and answered by the queue.
const P3dConnectorCalls QueueCalls = {
    SimConnect_Open,
    SimConnect_Close,
    SimConnect_AddToDataDefinition,
    SimConnect_RequestDataOnSimObject,
    SimConnect_RequestDataOnSimObjectType,
    SimConnect_CallDispatch,
    SimConnect_UnsubscribeFromSystemEvent,
    SimConnect_SubscribeToSystemEvent,
    SimConnect_SetSystemEventState,
};

P3dSimData MakeSimData(double latitude, double longitude)
{
    // Value-initialised, so padding and unset fields are zero. The title is written with a
    // terminator because blocks without one are refused.
    P3dSimData d{};
    std::snprintf(d.title, sizeof d.title, "%s", "Test Aircraft");
    d.latitude = latitude;
    d.longitude = longitude;
    d.altitude = 4500.0;
    d.trueHeading = 90.0;
    d.groundAltitude = 300.0;
    // The unit test expects this to read back as 100 within 1e-9.
    d.groundSpeed = 51.51;  // 100 knots
    d.waypointDistance = 12000.0;
    d.waypointIndex = 2.0;
    d.ete = 900.0;
    d.waypointEte = 300.0;
    // Expected back as 3280, so the link scales this field by 3.28.
    d.gpsAltitude = 1000.0;
    d.windDirection = 250.0;
    d.windSpeed = 12.0;
    d.temperature = 8.0;
    d.magneticVariation = 2.5;
    d.pitch = 3.0;
    d.bank = -10.0;
    d.heightAboveGround = 3500.0;
    d.verticalSpeed = 8.0;
    return d;
}

size_t Requests(DWORD requestId)
{
    // Counts the by-type data requests recorded with the given request id since the last clear of
    // the queue's calls.
    return SimConnectQueueCount(SimWireRequestDataByType, requestId);
}

// The radius of the last traffic list request, 0 when none.
DWORD LastListRadius()
{
    // Calls are scanned oldest first, so each later match overwrites the earlier one.
    DWORD radius = 0;
    for (const SimWireRequest& call : SimConnectQueueCalls())
        if (call.kind == SimWireRequestDataByType && call.requestId == P3dTrafficListRequest)
            radius = call.radiusMeters;
    return radius;
}

// The period last asked for an object's own request, -1 when none.
long LastObjectPeriod(DWORD objectId)
{
    long period = -1;
    // Per-object requests use the object id as request id, as InjectObject's answers do too.
    for (const SimWireRequest& call : SimConnectQueueCalls())
        if (call.kind == SimWireRequestData && call.requestId == objectId)
            period = static_cast<long>(call.period);
    return period;
}

class P3dLinkTest : public ::testing::Test {
protected:
    // The loopback companion. It is a fresh socket for each test, so no datagram is left over from
    // the one before.
    std::unique_ptr<UdpPeer> peer = std::make_unique<UdpPeer>();

    void SetUp() override
    {
        ASSERT_TRUE(peer->IsOpen());
        // The queue is enabled, reset and made available before the link is reset and handed the
        // queue calls. The link therefore starts against an empty queue that accepts the probe.
        SimConnectQueueEnable(true);
        SimConnectQueueReset();
        SimConnectQueueSetAvailable(true);
        ResetP3dLink();
        UseP3dConnectorCalls(&QueueCalls);
        Settings.UseSimulator = SimulatorPrepar3d;
        // Kept short so the registration retry test sees its time-outs end the link within its 3 *
        // Wait limit.
        Settings.InitialTimeout = 200;
        Settings.DebugMode = false;
        Settings.WeatherState = 0;
        HomePosition.latitude = 53.5;
        HomePosition.longitude = 10.0;
        // Points the link's UDP side at the loopback peer. The client id 4321 is what the register
        // datagram must carry.
        ActiveSimPort = peer->Port();
        ActiveSimAddress.Set("127.0.0.1");
        ClientIdTag = 4321;
        SetSimLinkEnabled(1);
        // Waits until the program clock has started, since the link's timers read it.
        ASSERT_TRUE(WaitFor([] { return ClockSeconds() > 0.0; }, Wait));
    }

    void TearDown() override
    {
        // The session is closed before the UDP thread is stopped, and both happen before the call
        // table is dropped and the queue is disabled. This way, nothing touches the queue once it
        // is switched off.
        DisconnectP3dSimConnect();
        StopAndJoinUdpLinkThread();
        UseP3dConnectorCalls(nullptr);
        SimConnectQueueEnable(false);
    }

    // The connect command and the frames after it, until the session is open.
    void Connect()
    {
        ConnectP3dLink();
        ASSERT_TRUE(WaitFor(
            [] {
                // The link only advances when polled: one poll runs the probe, and a later one
                // opens the session.
                PollP3dSimConnect();
                return IsP3dConnected();
            },
            Wait));
    }

    // Registers with the companion and lets its first tick run the ready step.
    void RegisterCompanion(uint32_t slot = 3)
    {
        std::vector<uint8_t> d;
        // The companion first waits for the link's register datagram. It answers with the slot and
        // then a state message, which triggers the ready step.
        ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
        ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgRegistered, slot)));
        ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgState)));
        ASSERT_TRUE(peer->ReceiveType(P3dMsgMapReady, &d, Wait));
        // The ready step clears MapReloadPending. Waiting for that keeps later checks from racing
        // the link's UDP thread.
        ASSERT_TRUE(WaitFor([] { return MapReloadPending.load() == 0; }, Wait));
    }

    void ConnectReady()
    {
        Connect();
        RegisterCompanion();
        // Clears the recorded calls so counts in the tests start after connection and
        // registration.
        SimConnectQueueClearCalls();
    }

    void InjectUser(const P3dSimData& d)
    {
        // Queues an answer to the user request with the user definition, then polls so the link
        // dispatches it at once.
        SimConnectQueueInjectDataByType(P3dUserRequest, 1, P3dUserDefinition, 1, 1, &d, sizeof d);
        PollP3dSimConnect();
    }

    void InjectListed(uint32_t objectId, const char* atcId)
    {
        // Zero-filled and sized to P3dAtcIdSize, so the callsign always carries its terminator.
        char text[P3dAtcIdSize] = {};
        std::snprintf(text, sizeof text, "%s", atcId);
        SimConnectQueueInjectDataByType(P3dTrafficListRequest, objectId, P3dAtcIdDefinition, 1, 1, text, sizeof text);
        PollP3dSimConnect();
    }

    void InjectObject(uint32_t objectId, double latitude, double longitude)
    {
        TrafficValues v{latitude, longitude, 3000.0, 0.0, 0.0, 1.5708, 90.0, 140.0};
        // The object id doubles as request id, matching the per-object request the link sends for
        // a listed aircraft.
        SimConnectQueueInjectData(objectId, objectId, P3dTrafficDefinition, &v, sizeof v);
        PollP3dSimConnect();
    }
};

TEST_F(P3dLinkTest, ConnectProbesThenOpensDefinesTheUserDataAndStartsTheCompanion)
{
    Connect();
    std::vector<SimWireRequest> calls = SimConnectQueueCalls();
    std::vector<std::string> opens;
    for (const SimWireRequest& c : calls)
        if (c.kind == SimWireOpen)
            opens.push_back(c.name);
    // Exactly two opens: the probe under its own name, then the session under the program's name.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0], "CheckConnection");
    EXPECT_EQ(opens[1], "Tabrix Tervalingo 2.3");
    // Only the probe is closed; the session stays open.
    EXPECT_EQ(SimConnectQueueCount(SimWireClose), 1u);  // the probe's
    // The user definition has 23 entries, and the first one added is the title as a 256-byte
    // string.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dUserDefinition), 23u);
    for (const SimWireRequest& c : calls) {
        if (c.kind == SimWireAddToDataDefinition) {
            EXPECT_STREQ(c.name, "Title");
            EXPECT_EQ(c.datumType, SIMCONNECT_DATATYPE_STRING256);
            break;
        }
    }
    // Each of the four system events is subscribed exactly once on opening.
    for (DWORD event : {P3dEventFourSeconds, P3dEventPositionChanged, P3dEventPause, P3dEventSim})
        EXPECT_EQ(SimConnectQueueCount(SimWireSubscribeSystemEvent, event), 1u) << event;
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    // The companion link starts with the session, and its first datagram carries the client id set
    // in SetUp.
    EXPECT_EQ(ParseLinkRequest(d).clientId, 4321);
    EXPECT_TRUE(IsP3dLinkRunning());
}

TEST_F(P3dLinkTest, WithoutTheCompanionsReadyStepThePositionStaysHome)
{
    Connect();
    // The four-second event is what triggers the first user data request.
    SimConnectQueueInjectEvent(P3dEventFourSeconds, 0);
    PollP3dSimConnect();
    EXPECT_EQ(Requests(P3dUserRequest), 1u);
    InjectUser(MakeSimData(47.25, 8.5));
    // Data arrives before the ready step, so the position stays at home and the altitude at 0.
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
    EXPECT_EQ(Var(SimVarLongitude), 10.0);
    EXPECT_EQ(Var(SimVarAltitude), 0.0);
    // Data is not taken, yet the answer still triggers the next request.
    EXPECT_EQ(Requests(P3dUserRequest), 2u);  // asked again all the same
}

TEST_F(P3dLinkTest, AfterTheReadyStepTheValuesComeOutInTheUnitsOfTheVariableTable)
{
    ConnectReady();
    InjectUser(MakeSimData(47.25, 8.5));
    // After the ready step, each field lands in its variable. Only the ground speed and GPS
    // altitude are converted; the rest pass through unchanged.
    EXPECT_EQ(Var(SimVarLatitude), 47.25);
    EXPECT_EQ(Var(SimVarLongitude), 8.5);
    EXPECT_EQ(Var(SimVarAltitude), 4500.0);
    EXPECT_EQ(Var(SimVarGroundAltitude), 300.0);
    EXPECT_NEAR(Var(SimVarGroundSpeed), 100.0, 1e-9);
    EXPECT_EQ(Var(SimVarWaypointDistance), 12000.0);
    EXPECT_EQ(Var(SimVarWaypointIndex), 2.0);
    EXPECT_EQ(Var(SimVarEte), 900.0);
    EXPECT_EQ(Var(SimVarWaypointEte), 300.0);
    EXPECT_NEAR(Var(SimVarGpsAltitude), 3280.0, 1e-9);
    EXPECT_EQ(Var(SimVarWindDirection), 250.0);
    EXPECT_EQ(Var(SimVarWindSpeed), 12.0);
    EXPECT_EQ(Var(SimVarTemperature), 8.0);
    EXPECT_EQ(Var(SimVarMagneticVariation), 2.5);
    EXPECT_EQ(Var(SimVarPitch), 3.0);
    EXPECT_EQ(Var(SimVarBank), -10.0);
    EXPECT_EQ(Var(SimVarHeightAboveGround), 3500.0);
    EXPECT_EQ(Var(SimVarVerticalSpeed), 8.0);
    // Variable 21 is not fed from the block and reads 0.
    EXPECT_EQ(Var(21), 0.0);
    // Calls were cleared in ConnectReady, so this single request is the one that follows the
    // injected answer.
    EXPECT_EQ(Requests(P3dUserRequest), 1u);
}

TEST_F(P3dLinkTest, ABlockWithoutItsTerminatedTitleOrWithBadNumbersIsNotTaken)
{
    ConnectReady();
    // One good block sets the values that every rejected block below must leave alone.
    InjectUser(MakeSimData(47.0, 8.0));
    P3dSimData d = MakeSimData(48.0, 9.0);
    // Fills the whole title so it has no terminator.
    std::memset(d.title, 'A', sizeof d.title);
    InjectUser(d);
    d = MakeSimData(48.0, 9.0);
    d.altitude = std::numeric_limits<double>::quiet_NaN();
    InjectUser(d);
    // A latitude of 91 is out of range.
    d = MakeSimData(91.0, 9.0);
    InjectUser(d);
    // A block cut short of its values.
    d = MakeSimData(48.0, 9.0);
    // Declares 8 bytes fewer than the structure, so the last value is missing.
    SimConnectQueueInjectDataByType(P3dUserRequest, 1, P3dUserDefinition, 1, 1, &d, sizeof d - 8);
    PollP3dSimConnect();
    // The values from the first block survive all four bad ones.
    EXPECT_EQ(Var(SimVarLatitude), 47.0);
    EXPECT_EQ(Var(SimVarAltitude), 4500.0);
    EXPECT_EQ(Requests(P3dUserRequest), 5u);  // every answer is followed by the next request
}

TEST_F(P3dLinkTest, TheFourSecondEventAsksOnceAndIsDroppedOnceTheMapIsLoaded)
{
    Connect();
    SimConnectQueueInjectEvent(P3dEventFourSeconds, 0);
    PollP3dSimConnect();
    SimConnectQueueInjectEvent(P3dEventFourSeconds, 0);
    // While the map is still pending, the event stays subscribed, and the second event asks for
    // nothing more.
    PollP3dSimConnect();  // the map is still to be loaded: kept
    EXPECT_EQ(SimConnectQueueCount(SimWireUnsubscribeSystemEvent), 0u);
    RegisterCompanion();
    SimConnectQueueInjectEvent(P3dEventFourSeconds, 0);
    PollP3dSimConnect();
    // Once the map is loaded, the next event unsubscribes it. Across all three events only one
    // user request goes out.
    EXPECT_EQ(SimConnectQueueCount(SimWireUnsubscribeSystemEvent, P3dEventFourSeconds), 1u);
    EXPECT_EQ(Requests(P3dUserRequest), 1u);
}

TEST_F(P3dLinkTest, PauseAndSimEventsSetThePausedState)
{
    Connect();
    // For the pause event, 1 means paused and 0 means running.
    SimConnectQueueInjectEvent(P3dEventPause, 1);
    PollP3dSimConnect();
    EXPECT_EQ(SimPaused.load(), 1);
    SimConnectQueueInjectEvent(P3dEventPause, 0);
    PollP3dSimConnect();
    EXPECT_EQ(SimPaused.load(), 0);
    // The sim event is the other way round: 0 sets the paused state and 1 clears it.
    SimConnectQueueInjectEvent(P3dEventSim, 0);
    PollP3dSimConnect();
    EXPECT_EQ(SimPaused.load(), 1);
    SimConnectQueueInjectEvent(P3dEventSim, 1);
    PollP3dSimConnect();
    EXPECT_EQ(SimPaused.load(), 0);
}

TEST_F(P3dLinkTest, TrafficIsDefinedOnceAndAnnouncedAircraftAreAskedForEverySecond)
{
    ConnectReady();
    // Starting traffic adds 8 traffic entries and one ATC id entry. It subscribes to added
    // objects, sets the removed-object event's state, and asks for a list at 5000 m.
    ASSERT_TRUE(P3dStartTraffic());
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dTrafficDefinition), 8u);
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dAtcIdDefinition), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireSubscribeSystemEvent, P3dEventObjectAdded), 1u);
    EXPECT_EQ(SimConnectQueueCount(SimWireSetSystemEventState, P3dEventObjectRemoved), 1u);
    EXPECT_EQ(LastListRadius(), 5000u);
    // Traffic counts as on only once a list answer names an aircraft.
    EXPECT_FALSE(IsP3dTrafficOn());

    InjectListed(1001, "DLH123");
    EXPECT_TRUE(IsP3dTrafficOn());
    EXPECT_EQ(TrafficCount.load(), 1);
    int slot = FindTrafficId(1001);
    ASSERT_EQ(slot, 0);
    EXPECT_STREQ(TrafficTable[slot].callsign, "DLH123");
    // The slot exists but is not valid until the aircraft's own data arrives. Its data is asked
    // for with a period of one second.
    EXPECT_EQ(TrafficTable[slot].valid, 0);
    EXPECT_EQ(LastObjectPeriod(1001), static_cast<long>(SIMCONNECT_PERIOD_SECOND));

    InjectObject(1001, 47.1, 8.1);
    EXPECT_EQ(TrafficTable[slot].valid, 1);
    // The first report fills both the values and the displayed latitude.
    EXPECT_EQ(TrafficTable[slot].reportCount, 1);
    EXPECT_EQ(TrafficTable[slot].values.latitude, 47.1);
    EXPECT_EQ(TrafficTable[slot].displayedLatitude, 47.1);
    InjectObject(1001, 47.2, 8.1);
    EXPECT_EQ(TrafficTable[slot].reportCount, 2);
    // The second report keeps the first report's latitude as the previous one.
    EXPECT_EQ(TrafficTable[slot].previousLatitude, 47.1);

    // Announced again (a rescan): only the callsign changes, no second slot.
    InjectListed(1001, "DLH124");
    EXPECT_EQ(TrafficCount.load(), 1);
    EXPECT_STREQ(TrafficTable[slot].callsign, "DLH124");
    // Switched on again later: no second definition.
    ASSERT_TRUE(P3dStartTraffic());
    // A second start reuses the existing definition, so the count stays at 8.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dTrafficDefinition), 8u);
}

TEST_F(P3dLinkTest, EmptyOrUnterminatedListAnswersAnnounceNothing)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    // A zero-length answer with no data is ignored.
    SimConnectQueueInjectDataByType(P3dTrafficListRequest, 0, P3dAtcIdDefinition, 0, 0, nullptr, 0);
    char text[P3dAtcIdSize];
    // The text fills the buffer without a terminator, so the answer names nobody.
    std::memset(text, 'X', sizeof text);
    SimConnectQueueInjectDataByType(P3dTrafficListRequest, 1002, P3dAtcIdDefinition, 1, 1, text, sizeof text);
    // An object id that is the free-slot mark is no aircraft.
    InjectListed(TrafficFreeId, "FREE");
    EXPECT_FALSE(IsP3dTrafficOn());
    // None of the three answers creates a slot or switches traffic on.
    EXPECT_EQ(TrafficCount.load(), 0);
    EXPECT_EQ(FindTrafficId(1002), -1);
}

TEST_F(P3dLinkTest, TheRadiusGrowsEveryFiveSecondsUpTo100kmAndFallsBackOnAPositionChange)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    InjectListed(1001, "DLH123");
    InjectUser(MakeSimData(47.0, 8.0));
    // The first user block comes before five seconds have passed, so the radius is unchanged.
    EXPECT_EQ(GetP3dTrafficRadius(), 5000u);  // not five seconds yet
    // Each round ages the timer past five seconds, and the next user block raises the radius by
    // 5000 and asks for a new list at it. Nineteen rounds take it from 10000 to 100000.
    for (uint32_t expected = 10000; expected <= 100000; expected += 5000) {
        AgeP3dTrafficTimer(5.5);
        InjectUser(MakeSimData(47.0, 8.0));
        ASSERT_EQ(GetP3dTrafficRadius(), expected);
        ASSERT_EQ(LastListRadius(), expected);
    }
    // At 100000 the radius is capped: another aged round neither grows it nor sends a list
    // request.
    size_t lists = Requests(P3dTrafficListRequest);
    AgeP3dTrafficTimer(5.5);
    InjectUser(MakeSimData(47.0, 8.0));
    EXPECT_EQ(GetP3dTrafficRadius(), 100000u);
    EXPECT_EQ(Requests(P3dTrafficListRequest), lists);

    // A position change drops the radius to 5000 and clears the table. It also cancels 1001's
    // request by setting the period to never.
    SimConnectQueueInjectEvent(P3dEventPositionChanged, 0);
    PollP3dSimConnect();
    EXPECT_EQ(GetP3dTrafficRadius(), 5000u);
    EXPECT_EQ(LastListRadius(), 5000u);
    EXPECT_EQ(TrafficCount.load(), 0);
    EXPECT_EQ(LastObjectPeriod(1001), static_cast<long>(SIMCONNECT_PERIOD_NEVER));
}

TEST_F(P3dLinkTest, ANewObjectInTheSimulatorRescansAtTheCurrentRadius)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    InjectListed(1001, "DLH123");
    // One aged round raises the radius to 10000 before the object appears.
    AgeP3dTrafficTimer(5.5);
    InjectUser(MakeSimData(47.0, 8.0));
    size_t lists = Requests(P3dTrafficListRequest);
    SimConnectQueueInjectObjectAddRemove(P3dEventObjectAdded, 1005);
    PollP3dSimConnect();
    // The added-object event sends one list request at the current 10000 and cancels 1001's
    // request, but 1001 keeps its slot.
    EXPECT_EQ(Requests(P3dTrafficListRequest), lists + 1);
    EXPECT_EQ(LastListRadius(), 10000u);
    EXPECT_EQ(LastObjectPeriod(1001), static_cast<long>(SIMCONNECT_PERIOD_NEVER));
    EXPECT_EQ(FindTrafficId(1001), 0);  // kept until the rescan announces it again
}

TEST_F(P3dLinkTest, ARemovedAircraftLeavesItsSlotAndLowersTheCount)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    InjectListed(1001, "DLH123");
    InjectListed(1002, "AFR456");
    ASSERT_EQ(TrafficCount.load(), 2);
    SimConnectQueueInjectObjectAddRemove(P3dEventObjectRemoved, 1001);
    PollP3dSimConnect();
    // The removed aircraft's slot 0 is freed and marked invalid, and its request is cancelled. The
    // other aircraft stays.
    EXPECT_EQ(TrafficCount.load(), 1);
    EXPECT_EQ(FindTrafficId(1001), -1);
    EXPECT_EQ(TrafficTable[0].valid, 0);
    EXPECT_EQ(LastObjectPeriod(1001), static_cast<long>(SIMCONNECT_PERIOD_NEVER));
    // An id that is not in the table changes nothing.
    SimConnectQueueInjectObjectAddRemove(P3dEventObjectRemoved, 4711);
    PollP3dSimConnect();
    EXPECT_EQ(TrafficCount.load(), 1);
    // Data for an aircraft that is no longer listed is dropped.
    InjectObject(1001, 47.1, 8.1);
    EXPECT_EQ(FindTrafficId(1001), -1);
}

TEST_F(P3dLinkTest, StoppingTrafficCancelsEveryObjectRequest)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    InjectListed(1001, "DLH123");
    InjectListed(1002, "AFR456");
    // Stopping cancels each listed aircraft's request, empties the table and turns traffic off.
    P3dStopTraffic();
    EXPECT_FALSE(IsP3dTrafficOn());
    EXPECT_EQ(TrafficCount.load(), 0);
    EXPECT_EQ(LastObjectPeriod(1001), static_cast<long>(SIMCONNECT_PERIOD_NEVER));
    EXPECT_EQ(LastObjectPeriod(1002), static_cast<long>(SIMCONNECT_PERIOD_NEVER));
}

TEST_F(P3dLinkTest, QuitClosesTheSessionAndTheCompanionAndTheNextPollProbesAgain)
{
    ConnectReady();
    ASSERT_TRUE(P3dStartTraffic());
    InjectListed(1001, "DLH123");
    InjectUser(MakeSimData(47.0, 8.0));
    // A quit message closes the session and clears traffic. It also stops the companion link and
    // returns the position to home.
    SimConnectQueueInjectQuit();
    PollP3dSimConnect();
    EXPECT_FALSE(IsP3dConnected());
    EXPECT_FALSE(IsP3dLinkRunning());
    EXPECT_EQ(FindTrafficId(1001), -1);
    EXPECT_EQ(Var(SimVarLatitude), 53.5);
    std::vector<uint8_t> d;
    // The unregister datagram carries the slot 3 that RegisterCompanion assigned.
    ASSERT_TRUE(peer->ReceiveType(P3dMsgUnregister, &d, Wait));
    EXPECT_EQ(ParseLinkRequest(d).slotIndex, 3);
    // The simulator is gone: the probe fails and nothing opens.
    SimConnectQueueSetAvailable(false);
    SimConnectQueueClearCalls();
    for (int i = 0; i < 20; ++i) {
        PollP3dSimConnect();
        Sleep(5);
    }
    EXPECT_FALSE(IsP3dConnected());
    EXPECT_EQ(SimConnectQueueCount(SimWireOpen), 0u);
    // It comes back: probed, opened, defined.
    SimConnectQueueSetAvailable(true);
    ASSERT_TRUE(WaitFor(
        [] {
            PollP3dSimConnect();
            return IsP3dConnected();
        },
        Wait));
    // Reconnecting defines the 23 user entries again, as in the first session.
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dUserDefinition), 23u);
}

// The connector loader's choice of Prepar3D closes the open session first.
TEST_F(P3dLinkTest, SelectingPrepar3dDisconnectsTheSession)
{
    ConnectReady();
    // The choice starts at another value, so the test can see SelectP3dSimulator set it to
    // Prepar3D while also closing the session.
    Settings.UseSimulator = SimulatorSimConnectConfig;
    SelectP3dSimulator();
    EXPECT_FALSE(IsP3dConnected());
    EXPECT_FALSE(IsP3dLinkRunning());
    EXPECT_EQ(Settings.UseSimulator.load(), SimulatorPrepar3d);
}

// One frame of the display, which starts and polls the link.
void Frame()
{
    float x = 0, y = 0, h = 0, m = 0, r = 0;
    // A frame with a null first argument and a 640 by 480 area. UpdateFrame writes into the five
    // locals, which are then ignored.
    UpdateFrame(nullptr, UpdateModeFrame, &x, &y, &h, &m, &r, 640, 480);
}

// The simulator quits and comes back: the traffic the user chose is asked
// for in the new session, also when a frame ran while the session was down.
TEST_F(P3dLinkTest, TrafficIsAskedForAgainAfterTheSimulatorRestarts)
{
    // Radar mode 1 with a reset traffic mode makes the session's opening switch traffic on.
    Settings.RadarMode = 1;
    ResetTrafficMode();
    ConnectReady();  // the session's opening switched the traffic on
    Frame();
    ASSERT_EQ(TrafficOn, 1);
    SimConnectQueueInjectQuit();
    // This frame runs while the session is closed, so its traffic start finds no session.
    Frame();  // its start step finds the session closed
    ASSERT_FALSE(IsP3dConnected());
    Frame();
    // Calls are cleared before reconnecting, so the 8 traffic entries counted below come from the
    // new session only.
    SimConnectQueueClearCalls();
    ASSERT_TRUE(WaitFor(
        [] {
            PollP3dSimConnect();
            return IsP3dConnected();
        },
        Wait));
    // The first frame in the new session asks for traffic again, and traffic stays on.
    Frame();
    EXPECT_EQ(SimConnectQueueCount(SimWireAddToDataDefinition, P3dTrafficDefinition), 8u);
    EXPECT_EQ(TrafficOn, 1);
    // Settings is global, so the radar mode is put back for the tests that follow.
    Settings.RadarMode = 0;
}

TEST_F(P3dLinkTest, ASimulatorThatVanishesClosesTheSession)
{
    ConnectReady();
    // The queue drops the connection without a quit message; the next poll notices and closes both
    // sides.
    SimConnectQueueDisconnect();
    PollP3dSimConnect();
    EXPECT_FALSE(IsP3dConnected());
    EXPECT_FALSE(IsP3dLinkRunning());
}

TEST_F(P3dLinkTest, NothingClosesWhileTheDisplayIsRecreated)
{
    ConnectReady();
    SetDisplayResetting(1);
    // While the display is being recreated, a disconnect request leaves the session and companion
    // running. Once resetting ends, the same call closes the session.
    DisconnectP3dSimConnect();
    EXPECT_TRUE(IsP3dConnected());
    EXPECT_TRUE(IsP3dLinkRunning());
    SetDisplayResetting(0);
    DisconnectP3dSimConnect();
    EXPECT_FALSE(IsP3dConnected());
}

// ---- the companion's UDP link ----

TEST(P3dCompanionDatagram, OnlyDatagramsWithTheCompanionsMagicAreTaken)
{
    // A null or 4-byte datagram is refused, and so is a 12-byte one with another magic. A 12-byte
    // one with the companion's magic is taken.
    EXPECT_FALSE(HandleP3dCompanionDatagram(nullptr, 0));
    EXPECT_FALSE(HandleP3dCompanionDatagram(WordReply(P3dCompanionMagic, P3dMsgKeepAlive).data(), 4));
    EXPECT_FALSE(HandleP3dCompanionDatagram(WordReply(2020, P3dMsgKeepAlive).data(), 12));
    EXPECT_TRUE(HandleP3dCompanionDatagram(WordReply(P3dCompanionMagic, P3dMsgKeepAlive).data(), 12));
    // A slot reply cut short registers nothing.
    EXPECT_TRUE(HandleP3dCompanionDatagram(WordReply(P3dCompanionMagic, P3dMsgRegistered, 3).data(), 10));
    EXPECT_FALSE(IsP3dLinkRegistered());
}

TEST_F(P3dLinkTest, WithoutAnAnswerRegistrationRepeatsUntilFiveTimeOutsAndThePollStartsItAgain)
{
    Connect();
    std::vector<uint8_t> d;
    // Two register datagrams arrive with no answer in between, which shows the link repeating
    // registration.
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    ASSERT_TRUE(WaitFor([] { return !IsP3dLinkRunning(); }, 3 * Wait));
    // Only the UDP side ends after the time-outs; the SimConnect session stays open.
    EXPECT_TRUE(IsP3dConnected());  // the SimConnect session stays
    // Drains the repeated registers so the next one received must come from the restart.
    while (peer->Receive(&d, 50)) {
    }
    // A poll with the session open starts the companion link again.
    PollP3dSimConnect();
    EXPECT_TRUE(IsP3dLinkRunning());
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
}

TEST_F(P3dLinkTest, TheCompanionsStopEndsTheLinkAndAcceptedChangesNothing)
{
    Connect();
    RegisterCompanion(7);
    // An accepted message followed by a weather message. Once the weather flag is set, the
    // accepted one has been handled, and the link must still be running.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgAccepted, 0, 20, 1)));
    // Datagrams are taken in order: once the weather after it is in, so is it.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgWeather, 0, 20, 1)));
    ASSERT_TRUE(WaitFor([] { return SimWeatherFlag.load() == 1; }, Wait));
    EXPECT_TRUE(IsP3dLinkRunning());
    // The companion's stop makes the link unregister with slot 7 and client id 4321, then end.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgStop)));
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgUnregister, &d, Wait));
    EXPECT_EQ(ParseLinkRequest(d).slotIndex, 7);
    EXPECT_EQ(ParseLinkRequest(d).clientId, 4321);
    ASSERT_TRUE(WaitFor([] { return !IsP3dLinkRunning(); }, Wait));
}

TEST_F(P3dLinkTest, ARefusedRegistrationEndsTheLink)
{
    Connect();
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    // A refusal ends the link without an unregister, since no slot was ever granted.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgRefused)));
    ASSERT_TRUE(WaitFor([] { return !IsP3dLinkRunning(); }, Wait));
    EXPECT_FALSE(peer->ReceiveType(P3dMsgUnregister, &d, 200));
}

TEST_F(P3dLinkTest, TheWeatherStateGoesFirstThenTheRadarStateThenTheRain)
{
    // With weather state 1, the registration triggers a weather request with value 1, followed by
    // the radar state and then the rain request.
    Settings.WeatherState = 1;
    Connect();
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgRegistered, 2)));
    std::vector<uint32_t> types;
    // Repeated registers may still arrive before the reply lands, so they are skipped. The first
    // three other datagrams are kept in arrival order.
    while (types.size() < 3 && peer->Receive(&d, Wait)) {
        UdpLinkRequest r = ParseLinkRequest(d);
        if (r.type == P3dMsgRegister)
            continue;
        types.push_back(r.type);
        EXPECT_EQ(r.slotIndex, 2);
        if (r.type == P3dMsgWeatherRequest) {
            EXPECT_EQ(r.value, 1u);
        }
        if (r.type == P3dMsgRainRequest) {
            EXPECT_EQ(static_cast<int32_t>(r.value), GetRainIntensity());
        }
    }
    EXPECT_EQ(types, (std::vector<uint32_t>{P3dMsgWeatherRequest, P3dMsgRadarState, P3dMsgRainRequest}));
}

TEST_F(P3dLinkTest, PlanButtonsAndTheSimulatorsWeatherArriveOnceRegistered)
{
    Connect();
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgRegister, &d, Wait));
    // Before the registration a plan is not taken.
    RouteChanged = 0;
    // A plan sent before registration is dropped; RouteChanged is still 0 after RegisterCompanion.
    ASSERT_TRUE(peer->Send(PlanDatagram(P3dCompanionMagic, P3dMsgFlightPlan, 4)));
    RegisterCompanion();
    EXPECT_EQ(RouteChanged.load(), 0);

    // Five waypoints with the simulator's active index 2. The fifth one's ident is WP4.
    ASSERT_TRUE(peer->Send(PlanDatagram(P3dCompanionMagic, P3dMsgFlightPlan, 5, 2)));
    ASSERT_TRUE(WaitFor([] { return RouteChanged.load() == 1; }, Wait));
    FlightPlanRecord plan;
    CopyFlightPlan(&plan);
    EXPECT_EQ(plan.present, 1);
    EXPECT_EQ(plan.count, 5);
    EXPECT_EQ(plan.simActiveIndex, 2);
    EXPECT_STREQ(plan.waypoints[4].ident, "WP4");

    // A count past what arrived: the datagram is dropped whole.
    RouteChanged = 0;
    std::vector<uint8_t> cut = PlanDatagram(P3dCompanionMagic, P3dMsgFlightPlan, 6);
    // The datagram claims six waypoints but is 24 bytes short, so the whole plan is dropped.
    cut.resize(cut.size() - 24);
    ASSERT_TRUE(peer->Send(cut));

    // The button goes after the cut plan, so once it is seen, the plan has been handled, and
    // RouteChanged must still be 0. Button offset 3 reads back as 4.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgButton + 3)));
    ASSERT_TRUE(WaitFor([] { return GetLastButton() == 4; }, Wait));
    EXPECT_EQ(RouteChanged.load(), 0);
    // The weather message's last word sets SimWeatherFlag to 1, and then to 0.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgWeather, 0, 20, 1)));
    ASSERT_TRUE(WaitFor([] { return SimWeatherFlag.load() == 1; }, Wait));
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgWeather, 0, 20, 0)));
    ASSERT_TRUE(WaitFor([] { return SimWeatherFlag.load() == 0; }, Wait));
}

TEST_F(P3dLinkTest, OnlyTheCompanionsOwnAddressIsHeard)
{
    Connect();
    RegisterCompanion();
    // A second socket on another loopback address sends a button and a stop to the link's sending
    // port. Both must be ignored.
    UdpPeer stranger(0, "127.0.0.2");
    ASSERT_TRUE(stranger.IsOpen());
    ASSERT_TRUE(stranger.SendTo(peer->SenderPort(), WordReply(P3dCompanionMagic, P3dMsgButton + 8)));
    ASSERT_TRUE(stranger.SendTo(peer->SenderPort(), WordReply(P3dCompanionMagic, P3dMsgStop)));
    // The companion's own button comes after them.
    ASSERT_TRUE(peer->Send(WordReply(P3dCompanionMagic, P3dMsgButton + 2)));
    ASSERT_TRUE(WaitFor([] { return GetLastButton() == 3; }, Wait));
    EXPECT_TRUE(IsP3dLinkRunning());
}

TEST_F(P3dLinkTest, ADatagramWithoutTheCompanionsMagicIsAFailedReceive)
{
    Settings.WeatherState = 1;
    Connect();
    RegisterCompanion();
    std::vector<uint8_t> d;
    // Registering with weather state 1 sends one weather request, which is consumed here.
    ASSERT_TRUE(peer->ReceiveType(P3dMsgWeatherRequest, &d, Wait));  // the registration's
    // Keep-alives from beside the companion hold every time-out off.
    uint16_t port = peer->SenderPort();
    UdpPeer beside;
    std::atomic<bool> alive{true};
    // Keep-alives go out every 50 while the check runs, so no time-out can fire. Any new weather
    // request must then come from the failed receive.
    std::thread keepAlive([&] {
        while (alive.load()) {
            beside.SendTo(port, WordReply(P3dCompanionMagic, P3dMsgKeepAlive));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The companion itself sends a datagram with another magic. This counts as a failed receive
    // and leads to a fresh weather request.
    ASSERT_TRUE(peer->Send(WordReply(2020, P3dMsgKeepAlive)));
    bool asked = peer->ReceiveType(P3dMsgWeatherRequest, &d, Wait);
    alive = false;
    // The sender is stopped and joined before the result is checked, so the thread ends while
    // beside and port are still in scope.
    keepAlive.join();
    EXPECT_TRUE(asked);
    Settings.WeatherState = 0;
}

TEST_F(P3dLinkTest, SetPositionGoesOnceWithLatitudeThenLongitude)
{
    Connect();
    RegisterCompanion(4);
    // One request yields a single datagram of exactly UdpLinkRequest size. It carries slot 4, the
    // latitude in first and the longitude in second.
    RequestSetPosition(47.5, 8.25);
    std::vector<uint8_t> d;
    ASSERT_TRUE(peer->ReceiveType(P3dMsgSetPosition, &d, Wait));
    UdpLinkRequest r = ParseLinkRequest(d);
    EXPECT_EQ(d.size(), sizeof(UdpLinkRequest));
    EXPECT_EQ(r.slotIndex, 4);
    EXPECT_EQ(r.first, 47.5);
    EXPECT_EQ(r.second, 8.25);
    // No second set-position datagram follows within 300, so the request is sent once, not
    // repeated.
    EXPECT_FALSE(peer->ReceiveType(P3dMsgSetPosition, &d, 300));
}

}  // namespace
