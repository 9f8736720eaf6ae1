// The Prepar3D/FSX SimConnect connection through the connector library:
// binding, the probe thread, open and close, the data definitions, the
// dispatch that runs inside the per-frame dispatch call on the GUI thread,
// the user aircraft's values, the AI traffic and P3dGetVar.
#include "simlink/p3d_link.h"

#include "config/language.h"
#include "platform/log.h"
#include "config/settings.h"
#include "simlink/traffic_mode.h"
#include "platform/library.h"
#include "platform/messagebox.h"
#include "platform/threads.h"
#include "platform/units.h"
#include "simlink/p3d_protocol.h"
#include "simlink/traffic_advisory.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

// Starts with the do-nothing defaults of P3dLinkCalls, so the dispatch can call reassertTopmost
// and measureRain before the program registers anything.
static P3dLinkCalls ProgramCalls;
// Copies the whole struct, so both hooks are replaced together; a hook the caller left as it is
// becomes a do-nothing call again.
void SetP3dLinkCalls(const P3dLinkCalls& calls) { ProgramCalls = calls; }

namespace {

// The source label that LogDroppedInput writes for every answer this link refuses.
const char LinkName[] = "P3D/FSX";
const char ClientName[] = "Tabrix Tervalingo 2.3";
// The probe opens its own short-lived connection under this name and closes it at once; the
// session that carries data uses ClientName instead.
const char ProbeName[] = "CheckConnection";
// The probe waits at most this long for a companion thread that outlived its
// connection, so that the GUI thread is never held for good.
constexpr int CompanionWaitSteps = 50;

// GUI thread: the library and the calls bound from it. The probe thread
// reads the calls; it is started after the binding and the unload waits
// for it.
HMODULE ConnectorModule = nullptr;
// Every pointer stays null until BindConnector or UseP3dConnectorCalls fills it. A failed bind,
// UnloadP3dConnector and a null UseP3dConnectorCalls zero it again, so no pointer into a freed
// library is kept.
P3dConnectorCalls Calls{};
// Set to 1 only after every export has been bound. PollP3dSimConnect, DisconnectP3dSimConnect and
// the traffic calls check it before they use Calls.
std::atomic<uint8_t> ConnectorLoaded{0};

// GUI thread only.
HANDLE SimConnection = nullptr;
// Set by the dispatch on the quit message. PollP3dSimConnect closes the session after the dispatch
// call returns, and each successful open clears the flag.
bool QuitReceived = false;
// The first four-second event starts the user-aircraft polling. Later events only decide whether
// to unsubscribe.
bool UserDataRequested = false;
// Traffic definitions and object events are registered once per connection;
// DisconnectP3dSimConnect clears this so the next connection registers them again.
bool TrafficDefined = false;
// Set once a traffic list answer has been handled. It gates per-object data, the position, add and
// remove events, and the radius widening.
bool ObjectsAnnounced = false;
// Starts at P3dTrafficRadiusStart; WidenTrafficRadius raises it and a position change or a new
// connection sets it back to the start value.
uint32_t TrafficRadius = P3dTrafficRadiusStart;
// Compared with LastUserAnswerTime, not with the wall clock, so the radius grows only while
// user-aircraft answers keep arriving.
double TrafficRadiusTimer = 0.0;
double LastUserAnswerTime = 0.0;

// Written by the probe thread, read by the GUI thread.
std::atomic<uint8_t> SimulatorReachable{0};
// Set by the GUI thread before the probe thread starts and cleared by that thread as its last
// step; WaitForProbe spins on it before Calls are closed, replaced or freed.
std::atomic<uint8_t> ProbeBusy{0};
// Written by the GUI thread, read by any thread (the companion asks).
std::atomic<uint8_t> Connected{0};
// Set by the dispatch, cleared by the companion thread at its start and end.
std::atomic<uint8_t> PositionValid{0};

// The user aircraft's values, written by the dispatch on the GUI thread and
// read by GetVar from any thread (the companion's map reload asks too).
struct P3dValues {
    // Each field is its own atomic, so readers on other threads need no lock. A reader can still
    // see fields from two different answers side by side.
    std::atomic<double> longitude{0}, latitude{0}, altitude{0}, trueHeading{0}, groundAltitude{0}, onGround{0},
        groundSpeed{0}, waypointDistance{0}, waypointIndex{0}, ete{0}, eta{0}, waypointEte{0}, waypointEta{0},
        gpsAltitude{0}, windDirection{0}, windSpeed{0}, temperature{0}, magneticVariation{0}, pitch{0}, bank{0},
        heightAboveGround{0}, verticalSpeed{0};
};
// All zero until the first stored answer; ResetP3dLink zeroes it again.
P3dValues Values;

// Copies field by field, one atomic store each; P3dSimData{} here zeroes every value.
void StoreValues(const P3dSimData& d)
{
    Values.longitude = d.longitude;
    Values.latitude = d.latitude;
    Values.altitude = d.altitude;
    Values.trueHeading = d.trueHeading;
    Values.groundAltitude = d.groundAltitude;
    Values.onGround = d.onGround;
    Values.groundSpeed = d.groundSpeed;
    Values.waypointDistance = d.waypointDistance;
    Values.waypointIndex = d.waypointIndex;
    Values.ete = d.ete;
    Values.eta = d.eta;
    Values.waypointEte = d.waypointEte;
    Values.waypointEta = d.waypointEta;
    Values.gpsAltitude = d.gpsAltitude;
    Values.windDirection = d.windDirection;
    Values.windSpeed = d.windSpeed;
    Values.temperature = d.temperature;
    Values.magneticVariation = d.magneticVariation;
    Values.pitch = d.pitch;
    Values.bank = d.bank;
    Values.heightAboveGround = d.heightAboveGround;
    Values.verticalSpeed = d.verticalSpeed;
}

// Checks every name in ConnectorExportNames before writing anything, so a library missing any
// export is refused with Calls untouched and the missing name logged.
bool BindConnector(HMODULE module)
{
    for (const char* name : ConnectorExportNames) {
        if (GetProcAddress(module, name) == nullptr) {
            WriteLogF("Connector export %s missing", name);
            return false;
        }
    }
    // Once all names are known to exist, the nine calls are looked up again and cast to their
    // function types.
    Calls.open = GetProcAddressAs<PK_SimConnect_OpenFn>(module, "PK_SimConnect_Open");
    Calls.close = GetProcAddressAs<PK_SimConnect_CloseFn>(module, "PK_SimConnect_Close");
    Calls.addToDataDefinition =
        GetProcAddressAs<PK_SimConnect_AddToDataDefinitionFn>(module, "PK_SimConnect_AddToDataDefinition");
    Calls.requestDataOnSimObject =
        GetProcAddressAs<PK_SimConnect_RequestDataOnSimObjectFn>(module, "PK_SimConnect_RequestDataOnSimObject");
    Calls.requestDataOnSimObjectType = GetProcAddressAs<PK_SimConnect_RequestDataOnSimObjectTypeFn>(
        module, "PK_SimConnect_RequestDataOnSimObjectType");
    Calls.callDispatch = GetProcAddressAs<PK_SimConnect_CallDispatchFn>(module, "PK_SimConnect_CallDispatch");
    Calls.unsubscribeFromSystemEvent = GetProcAddressAs<PK_SimConnect_UnsubscribeFromSystemEventFn>(
        module, "PK_SimConnect_UnsubscribeFromSystemEvent");
    Calls.subscribeToSystemEvent =
        GetProcAddressAs<PK_SimConnect_SubscribeToSystemEventFn>(module, "PK_SimConnect_SubscribeToSystemEvent");
    Calls.setSystemEventState =
        GetProcAddressAs<PK_SimConnect_SetSystemEventStateFn>(module, "PK_SimConnect_SetSystemEventState");
    return true;
}

void ShowConnectorMissing()
{
    // A modal, topmost box with error text 1. SelectP3dSimulator then closes any open session and
    // stores SimulatorP3dLast as the simulator choice.
    MessageBoxA(nullptr, GetErrorText(1), "Zorizeruverovu", MB_OK | MB_TASKMODAL | MB_TOPMOST);
    SelectP3dSimulator();
}

// The connector's open and close, with anything they throw taken as failure.
HRESULT GuardedOpen(HANDLE* handle, const char* name)
{
    // Callers test both SUCCEEDED and a non-null handle; the catch nulls the handle and gives
    // E_FAIL, so a throw fails both tests.
    try {
        return Calls.open(handle, name, nullptr, 0, nullptr, 0);
    } catch (...) {
        *handle = nullptr;
        return E_FAIL;
    }
}

// Anything the close throws is swallowed; the caller clears its own session state in either case.
void GuardedClose(HANDLE handle)
{
    try {
        Calls.close(handle);
    } catch (...) {
    }
}

// Runs once for each StartSimConnectThread. It learns whether the simulator answers by opening and
// closing a throwaway connection. It sets SimulatorReachable only on success and never clears it;
// DisconnectP3dSimConnect does that.
void P3dConnectionCheckThread(void*)
{
    // A probe started after an earlier success opens nothing.
    if (!SimulatorReachable.load()) {
        HANDLE probe = nullptr;
        if (SUCCEEDED(GuardedOpen(&probe, ProbeName)) && probe != nullptr) {
            GuardedClose(probe);
            SimulatorReachable = 1;
        }
    }
    // Cleared on every path, also after a failed open, so the next poll can start another probe.
    ProbeBusy = 0;
}

// No timeout: the wait lasts as long as the probe's own open and close take.
void WaitForProbe()
{
    while (ProbeBusy.load())
        Sleep(10);
}

// Asks for the ATC ID of every AI aircraft within the radius. Each aircraft answers as a by-type
// message with request ID P3dTrafficListRequest, which TakeTrafficListAnswer handles.
void RequestTrafficList(uint32_t radius)
{
    Calls.requestDataOnSimObjectType(SimConnection, P3dTrafficListRequest, P3dAtcIdDefinition, radius,
                                     SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
}

// Radius 0 with the user object type asks only for the user aircraft. TakeUserAircraft sends this
// request again after each answer, so the polling keeps going.
void RequestUserAircraft()
{
    Calls.requestDataOnSimObjectType(SimConnection, P3dUserRequest, P3dUserDefinition, 0,
                                     SIMCONNECT_SIMOBJECT_TYPE_USER);
}

// The request ID is the object ID, so each object has its own request; PERIOD_NEVER with the same
// ID stops it and PERIOD_SECOND renews it.
void SetObjectRequest(uint32_t objectId, SIMCONNECT_PERIOD period)
{
    Calls.requestDataOnSimObject(SimConnection, objectId, P3dTrafficDefinition, objectId, period, 0, 0, 0, 0);
}

void RestartTrafficScan()
{
    // The table is emptied and the radius set back before the new list request, so the answers
    // refill the table from its first slot.
    ResetTrafficTable();
    TrafficRadius = P3dTrafficRadiusStart;
    RequestTrafficList(TrafficRadius);
}

void P3dCancelTrafficRequests()
{
    if (SimConnection == nullptr)
        return;
    // Holds the table lock while it sends a NEVER request for every occupied slot. The slots stay
    // occupied; emptying them is up to the caller.
    TrafficTableLock lock;
    for (const TrafficEntry& e : TrafficTable)
        if (e.id != TrafficFreeId)
            SetObjectRequest(e.id, SIMCONNECT_PERIOD_NEVER);
}

// Runs once per connection, from P3dStartTraffic. The eight FLOAT64 fields are positional, so
// their order must match what ParseP3dTrafficValues reads. True heading is listed twice, first in
// radians and then in degrees.
void P3dDefineTrafficData()
{
    if (SimConnection == nullptr)
        return;
    ResetTrafficTable();
    static const struct {
        const char* name;
        const char* units;
    } TrafficDatums[] = {
        {"Plane Latitude", "degrees"},      {"Plane Longitude", "degrees"},
        {"Plane Altitude", "feet"},         {"VERTICAL SPEED", "Feet per second"},
        {"Plane Bank Degrees", "radians"},  {"Plane Heading Degrees True", "radians"},
        {"Plane Heading Degrees True", "degrees"}, {"Ground Velocity", "knots"},
    };
    for (const auto& d : TrafficDatums)
        Calls.addToDataDefinition(SimConnection, P3dTrafficDefinition, d.name, d.units, SIMCONNECT_DATATYPE_FLOAT64,
                                  0.0f, SIMCONNECT_UNUSED);
    // The ATC ID has a definition of its own, so list answers carry only the callsign and not the
    // eight traffic fields.
    Calls.addToDataDefinition(SimConnection, P3dAtcIdDefinition, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32,
                              0.0f, SIMCONNECT_UNUSED);
    Calls.subscribeToSystemEvent(SimConnection, P3dEventObjectAdded, "ObjectAdded");
    Calls.subscribeToSystemEvent(SimConnection, P3dEventObjectRemoved, "ObjectRemoved");
    Calls.setSystemEventState(SimConnection, P3dEventObjectAdded, SIMCONNECT_STATE_ON);
    Calls.setSystemEventState(SimConnection, P3dEventObjectRemoved, SIMCONNECT_STATE_ON);
    TrafficRadius = P3dTrafficRadiusStart;
    RequestTrafficList(TrafficRadius);
}

// The announcement of an aircraft found in the traffic list: a fresh entry in
// the first free slot, or only the callsign when it is known already.
void P3dAddTrafficObject(const char* callsign, uint32_t objectId)
{
    // TrafficFreeId marks an empty slot, so an object with that ID can never be stored.
    if (SimConnection == nullptr || objectId == TrafficFreeId)
        return;
    bool hasSlot = false;
    {
        TrafficTableLock lock;
        int slot = -1;
        // True when the object is already stored (slot is its index). False with slot 0 or more
        // gives the first free slot, and false with slot -1 means the table is full: nothing is
        // requested then.
        if (FindTrafficIdOrFree(objectId, &slot)) {
            std::snprintf(TrafficTable[slot].callsign, sizeof(TrafficTable[slot].callsign), "%s", callsign);
            hasSlot = true;
        } else if (slot >= 0) {
            TrafficEntry& e = TrafficTable[slot];
            e.id = objectId;
            std::snprintf(e.callsign, sizeof(e.callsign), "%s", callsign);
            e.valid = 0;
            e.reportCount = 0;
            e.lastReportTime = 0.0;
            // Capped at TrafficSlotCount, so a count that has fallen out of step cannot pass the
            // table size.
            TrafficCount = std::min(TrafficCount.load() + 1, TrafficSlotCount);
            hasSlot = true;
        }
    }
    // Sent after the lock is released. It is also sent for an object already known, which restarts
    // updates that P3dCancelTrafficRequests stopped before a re-listing.
    if (hasSlot)
        SetObjectRequest(objectId, SIMCONNECT_PERIOD_SECOND);
    // Set even when the table was full, so add and remove events keep being handled.
    ObjectsAnnounced = true;
}

// A traffic object's values; an entry not yet valid (or seen while paused or
// right after a switch of the traffic display) starts afresh, so its first
// interval is not measured from its announcement.
void P3dUpdateTrafficObject(const TrafficValues& v, uint32_t objectId)
{
    // The lock covers both the lookup and the write, so readers see an entry's values and timing
    // together.
    TrafficTableLock lock;
    int slot = FindTrafficId(objectId);
    if (slot < 0 || objectId == TrafficFreeId)
        return;
    TrafficEntry& e = TrafficTable[slot];
    double now = ClockSeconds();
    // A first report, a pause or a traffic display switch restarts the motion from these values,
    // with reportCount 1.
    if (!e.valid || SimPaused.load() != 0 || IsTrafficModeChanged() != 0) {
        RestartTrafficMotion(e, v.latitude, v.longitude, v.headingRad);
        e.reportCount = 1;
    } else {
        ContinueTrafficMotion(e);
        // For example, lastReportTime 10.00 and now 11.02 pass an interval of 1.02 s into the
        // mean.
        UpdateMeanReportInterval(e, now - e.lastReportTime);
    }
    e.values = v;
    e.lastReportTime = now;
    e.valid = 1;
    // Raised to cover the highest slot in use; an update in slot 4 while the count is 3 makes it
    // 5.
    if (slot + 1 > TrafficCount.load())
        TrafficCount = slot + 1;
}

void RemoveTrafficObject(uint32_t objectId)
{
    if (objectId == TrafficFreeId)
        return;
    TrafficTableLock lock;
    int slot = FindTrafficId(objectId);
    if (slot < 0)
        return;
    // The object's per-second request is cancelled before its slot is freed; the count is floored
    // at 0.
    SetObjectRequest(objectId, SIMCONNECT_PERIOD_NEVER);
    TrafficTable[slot].id = TrafficFreeId;
    TrafficTable[slot].valid = 0;
    TrafficCount = std::max(TrafficCount.load() - 1, 0);
}

// The user aircraft's answer. The values wait for the companion's ready step
// (MapReloadPending clear), so that the map reload does not run into them.
void TakeUserAircraft(const SIMCONNECT_RECV_SIMOBJECT_DATA* m, DWORD size)
{
    P3dSimData d;
    // Parsed from the data bytes after the message header. A refused answer is logged and leaves
    // the stored values as they were.
    LinkDrop drop = ParseP3dSimData(SimObjectDataBytes(m), SimObjectDataSize(size), &d);
    if (drop != LinkDrop::None) {
        LogDroppedInput(LinkName, drop);
    } else if (!MapReloadPending.load()) {
        StoreValues(d);
        LastUserAnswerTime = ClockSeconds();
        // An answer with either coordinate at exactly 0.0 is stored but does not count as a
        // position.
        if (d.latitude != 0.0 && d.longitude != 0.0) {
            double now = LastUserAnswerTime;
            // Two answers with the same clock time skip the rate step, so UpdatePositionRates is
            // never given a zero interval.
            if (now != LastDataTime.load()) {
                if (!VelocityVectorSeeded.load())
                    UpdateVelocityVector();
                // The first position only seeds PreviousPosition. Rates start with the second, for
                // example LastDataTime 20.0 and now 20.5 give an interval of 0.5 s.
                bool hadPosition = PreviousPosition.latitude.load() != 0.0 || PreviousPosition.longitude.load() != 0.0;
                // Rates change only while the ground speed is above zero.
                if (d.groundSpeed > 0.0 && hadPosition)
                    UpdatePositionRates(d.latitude, d.longitude, now - LastDataTime.load());
                PreviousPosition.latitude = d.latitude;
                PreviousPosition.longitude = d.longitude;
                LastDataTime = now;
            }
            PositionValid = 1;
        }
    }
    // The user aircraft is polled continuously.
    RequestUserAircraft();
}

void TakeTrafficListAnswer(const SIMCONNECT_RECV_SIMOBJECT_DATA* m, DWORD size)
{
    // An answer of entry 0 out of 0 means no aircraft were within the radius; it is ignored and
    // ObjectsAnnounced stays as it was.
    if (m->dwentrynumber == 0 && m->dwoutof == 0)
        return;
    char atcId[P3dAtcIdSize];
    LinkDrop drop = ParseP3dAtcId(SimObjectDataBytes(m), SimObjectDataSize(size), atcId);
    if (drop != LinkDrop::None) {
        LogDroppedInput(LinkName, drop);
        return;
    }
    P3dAddTrafficObject(atcId, m->dwObjectID);
}

void TakeObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA* m, DWORD size)
{
    // Per-object data that arrives before any announcement, or after P3dStopTraffic cleared the
    // flag, is dropped, and so is data of another definition.
    if (!ObjectsAnnounced || m->dwDefineID != P3dTrafficDefinition)
        return;
    TrafficValues v;
    LinkDrop drop = ParseP3dTrafficValues(SimObjectDataBytes(m), SimObjectDataSize(size), &v);
    if (drop != LinkDrop::None) {
        LogDroppedInput(LinkName, drop);
        return;
    }
    P3dUpdateTrafficObject(v, m->dwObjectID);
}

void TakeEvent(const SIMCONNECT_RECV_EVENT* e)
{
    switch (e->uEventID) {
    // The first tick starts the user polling. Later ticks do nothing while MapReloadPending is set
    // and unsubscribe from the four-second event once it is clear.
    case P3dEventFourSeconds:
        if (!UserDataRequested) {
            RequestUserAircraft();
            UserDataRequested = true;
        } else if (!MapReloadPending.load()) {
            Calls.unsubscribeFromSystemEvent(SimConnection, P3dEventFourSeconds);
        }
        break;
    // After a position change every object request is cancelled, the table is emptied and listing
    // starts again from the start radius.
    case P3dEventPositionChanged:
        if (ObjectsAnnounced) {
            P3dCancelTrafficRequests();
            RestartTrafficScan();
        }
        break;
    // Pause event: any nonzero dwData means paused; on resume the program is asked to take the
    // topmost place again.
    case P3dEventPause:
        SimPaused = e->dwData != 0 ? 1 : 0;
        if (e->dwData == 0)
            ProgramCalls.reassertTopmost();
        break;
    // Sim event: dwData 1 means running and any other value counts as paused; the inverse test of
    // the pause event.
    case P3dEventSim:
        SimPaused = e->dwData != 1 ? 1 : 0;
        if (e->dwData == 1)
            ProgramCalls.reassertTopmost();
        break;
    // The table is kept and the list is asked again at the current radius. Its answers renew the
    // requests of known objects and add new ones.
    case P3dEventObjectAdded:
        if (ObjectsAnnounced) {
            P3dCancelTrafficRequests();
            RequestTrafficList(TrafficRadius);
        }
        break;
    case P3dEventObjectRemoved:
        // For the add and remove event, dwData carries the object ID.
        if (ObjectsAnnounced)
            RemoveTrafficObject(e->dwData);
        break;
    default: break;
    }
}

// While aircraft are announced, the list request reaches 5 km further every
// 5 s of user-aircraft answers, up to 100 km.
void WidenTrafficRadius()
{
    // Widening waits for more than 5.0 s between user answers. For example, with the timer at
    // 100.0 and an answer at 105.2 the radius grows and the timer becomes 105.2. At the limit the
    // timer still moves, but no request is sent.
    if (!ObjectsAnnounced || QuitReceived || LastUserAnswerTime - TrafficRadiusTimer <= 5.0)
        return;
    if (TrafficRadius < P3dTrafficRadiusLimit) {
        TrafficRadius += P3dTrafficRadiusStep;
        RequestTrafficList(TrafficRadius);
    }
    TrafficRadiusTimer = LastUserAnswerTime;
}

// Called for each pending message inside callDispatch on the GUI thread. The rain hook runs for
// every message while the weather is on, and the radius check runs after every message.
void CALLBACK P3dDispatch(SIMCONNECT_RECV* message, DWORD size, void*)
{
    if (Settings.WeatherState.load()) {
        ProgramCalls.measureRain();
    }
    switch (message->dwID) {
    // A quit is only flagged here; the session closes in PollP3dSimConnect after callDispatch has
    // returned.
    case SIMCONNECT_RECV_ID_QUIT: QuitReceived = true; break;
    case SIMCONNECT_RECV_ID_EVENT:
    case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
        // The add and remove messages are read as plain events; their dwData holds the object ID.
        TakeEvent(static_cast<const SIMCONNECT_RECV_EVENT*>(message));
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
        TakeObjectData(static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(message), size);
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE: {
        auto* m = static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(message);
        // By-type answers are split by request ID; answers to any other request are ignored.
        if (m->dwRequestID == P3dTrafficListRequest)
            TakeTrafficListAnswer(m, size);
        else if (m->dwRequestID == P3dUserRequest)
            TakeUserAircraft(m, size);
        break;
    }
    default: break;  // exceptions and the rest: nothing to do
    }
    WidenTrafficRadius();
}

}  // namespace

bool LoadSimConnectConnector()
{
    // The library is loaded once; later calls return at once until UnloadP3dConnector or
    // UseP3dConnectorCalls clears the flag.
    if (ConnectorLoaded.load())
        return true;
    char path[600];
    // Loaded from SystemFolder, or from the current folder when SystemFolder is empty.
    std::snprintf(path, sizeof path, "%s\\PlovikSimConnectP3D.dll", SystemFolder[0] ? SystemFolder : ".");
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr)
        WriteLogF("Connector library not loaded: %s", GetLibraryErrorText());
    // On failure the module is freed, Calls are zeroed and the message is shown. ConnectorLoaded
    // stays 0, so the next call tries again and shows the message again.
    if (module == nullptr || !BindConnector(module)) {
        if (module != nullptr)
            FreeLibrary(module);
        Calls = P3dConnectorCalls{};
        ShowConnectorMissing();
        return false;
    }
    ConnectorModule = module;
    ConnectorLoaded = 1;
    return true;
}

void StartSimConnectThread()
{
    if (!LoadSimConnectConnector())
        return;
    if (Connected.load() || ProbeBusy.load())
        return;
    // Waits at most 50 × 100 ms = 5 s for a companion thread that is still running.
    for (int i = 0; i < CompanionWaitSteps && IsP3dLinkRunning(); ++i)
        Sleep(100);
    // Set before the thread starts, so a second call in the meantime returns early; reset when the
    // start reports failure.
    ProbeBusy = 1;
    if (_beginthread(P3dConnectionCheckThread, 0, nullptr) == 0)
        ProbeBusy = 0;
}

HRESULT OpenSimConnect()
{
    if (!LoadSimConnectConnector())
        return E_FAIL;
    if (Connected.load())
        return S_OK;
    HANDLE handle = nullptr;
    HRESULT result = GuardedOpen(&handle, ClientName);
    if (SUCCEEDED(result) && handle != nullptr) {
        // QuitReceived is cleared so a quit from the last session cannot close this one, and the
        // startup traffic options are applied to the new session.
        SimConnection = handle;
        Connected = 1;
        QuitReceived = false;
        ApplyStartupTrafficOptions();
        WriteLog("Connected to P3D/FSX");
        return result;
    }
    WriteLog("Connect to P3D/FSX failed");
    // A success code with a null handle is reported as E_FAIL.
    return FAILED(result) ? result : E_FAIL;
}

HRESULT DefineSimConnectData()
{
    if (SimConnection == nullptr)
        return E_FAIL;
    // Title comes first as a 256-byte string and the FLOAT64 fields follow. Values are positional,
    // so this order must match ParseP3dSimData.
    Calls.addToDataDefinition(SimConnection, P3dUserDefinition, "Title", nullptr, SIMCONNECT_DATATYPE_STRING256, 0.0f,
                              SIMCONNECT_UNUSED);
    static const struct {
        const char* name;
        const char* units;
    } UserDatums[] = {
        {"Plane Longitude", "degrees"},    {"Plane Latitude", "degrees"},
        {"Plane Altitude", "feet"},        {"PLANE HEADING DEGREES TRUE", "degrees"},
        {"GROUND ALTITUDE", "Meters"},     {"SIM ON GROUND", "Bool"},
        {"GPS GROUND SPEED", "Meters per second"}, {"GPS WP DISTANCE", "Meters"},
        {"GPS FLIGHT PLAN WP INDEX", nullptr}, {"GPS ETE", "seconds"},
        {"GPS ETA", "seconds"},            {"GPS WP ETE", "seconds"},
        {"GPS WP ETA", "seconds"},         {"GPS POSITION ALT", "Meters"},
        {"AMBIENT WIND DIRECTION", "degrees"}, {"AMBIENT WIND VELOCITY", "knots"},
        {"AMBIENT TEMPERATURE", "Celsius"}, {"MAGVAR", "degrees"},
        {"PLANE PITCH DEGREES", "degrees"}, {"PLANE BANK DEGREES", "degrees"},
        {"PLANE ALT ABOVE GROUND", "feet"}, {"VERTICAL SPEED", "feet per second"},
    };
    // Ties the table's length to P3dSimValueCount at compile time.
    static_assert(sizeof(UserDatums) / sizeof(UserDatums[0]) == P3dSimValueCount);
    for (const auto& d : UserDatums)
        Calls.addToDataDefinition(SimConnection, P3dUserDefinition, d.name, d.units, SIMCONNECT_DATATYPE_FLOAT64, 0.0f,
                                  SIMCONNECT_UNUSED);
    Calls.subscribeToSystemEvent(SimConnection, P3dEventFourSeconds, "4sec");
    Calls.subscribeToSystemEvent(SimConnection, P3dEventPositionChanged, "PositionChanged");
    Calls.subscribeToSystemEvent(SimConnection, P3dEventPause, "Pause");
    HRESULT result = Calls.subscribeToSystemEvent(SimConnection, P3dEventSim, "Sim");
    // One dispatch right after subscribing; its result is not checked, and the result of the Sim
    // subscription is returned.
    Calls.callDispatch(SimConnection, P3dDispatch, nullptr);
    return result;
}

// Called once per frame. Without the connector it does nothing. While the simulator is not known
// to answer it starts a probe if the link is enabled. Once it answers it opens, defines and starts
// the companion, and after that it dispatches each frame and disconnects on a quit or a failed
// dispatch.
void PollP3dSimConnect()
{
    if (!ConnectorLoaded.load())
        return;
    if (!SimulatorReachable.load()) {
        if (IsSimLinkEnabled())
            StartSimConnectThread();
        return;
    }
    if (!Connected.load()) {
        if (FAILED(OpenSimConnect()))
            return;
        DefineSimConnectData();
        StartP3dLink();
    } else if (SimConnection != nullptr) {
        HRESULT result = Calls.callDispatch(SimConnection, P3dDispatch, nullptr);
        if (QuitReceived || FAILED(result))
            DisconnectP3dSimConnect();
    }
    // Restarts the companion when it stopped while the session is still open.
    if (Connected.load() && !IsP3dLinkRunning())
        StartP3dLink();
}

void ConnectP3dLink()
{
    StartSimConnectThread();
    // SimulatorReachable is read right after the probe thread is started, so the open here happens
    // only if a probe has succeeded by then; otherwise PollP3dSimConnect connects later.
    if (!SimulatorReachable.load() || FAILED(OpenSimConnect()))
        return;
    DefineSimConnectData();
    PollP3dSimConnect();
    StartP3dLink();
}

void SelectP3dSimulator()
{
    DisconnectP3dSimConnect();
    Settings.UseSimulator = SimulatorP3dLast;
}

void DisconnectP3dSimConnect()
{
    // Nothing is closed while the display is being re-created; the probe is awaited first so the
    // connector is not used from two threads at once.
    if (!ConnectorLoaded.load() || SimConnection == nullptr || IsDisplayResetting())
        return;
    WaitForProbe();
    GuardedClose(SimConnection);
    UserDataRequested = false;
    PositionValid = 0;
    SimConnection = nullptr;
    Connected = 0;
    TrafficDefined = false;
    SimPlanTaken = 0;
    // Clearing reachability makes the next poll probe again before it reopens.
    SimulatorReachable = 0;
    StopP3dLink();
    if (ObjectsAnnounced) {
        ResetTrafficTable();
        ClearTrafficTargets();
    }
    // The next connection asks for the traffic the user chose afresh, also
    // when no aircraft had been announced in this one.
    ResetTrafficMode();
    ObjectsAnnounced = false;
}

bool IsP3dConnected()
{
    return Connected.load() != 0;
}

bool P3dStartTraffic()
{
    // Both timers are set to now, so the first widening waits a full 5 s from the start. The first
    // call per connection defines the traffic data; later calls only list again while nothing is
    // announced.
    if (!ConnectorLoaded.load() || !Connected.load() || SimConnection == nullptr)
        return false;
    TrafficRadiusTimer = ClockSeconds();
    LastUserAnswerTime = TrafficRadiusTimer;
    if (!TrafficDefined) {
        TrafficDefined = true;
        P3dDefineTrafficData();
    } else if (!ObjectsAnnounced) {
        RequestTrafficList(TrafficRadius);
    }
    return true;
}

void P3dStopTraffic()
{
    // Object requests are cancelled but the slots are kept. TrafficDefined stays set, so the next
    // P3dStartTraffic only asks for the list again.
    if (ConnectorLoaded.load())
        P3dCancelTrafficRequests();
    ObjectsAnnounced = false;
    TrafficCount = 0;
}

void UnloadP3dConnector()
{
    // The probe may still be calling through Calls, so it must end before the library is freed.
    WaitForProbe();
    if (ConnectorModule != nullptr)
        FreeLibrary(ConnectorModule);
    ConnectorModule = nullptr;
    Calls = P3dConnectorCalls{};
    ConnectorLoaded = 0;
}

void UseP3dConnectorCalls(const P3dConnectorCalls* calls)
{
    WaitForProbe();
    // Replaces Calls without touching ConnectorModule; null zeroes them and marks the connector as
    // not loaded.
    Calls = calls != nullptr ? *calls : P3dConnectorCalls{};
    ConnectorLoaded = calls != nullptr ? 1 : 0;
}

void ResetP3dLink()
{
    WaitForProbe();
    // Forgets the handle without closing it, and puts every flag, the radius, the timers and the
    // values back to their start state.
    SimConnection = nullptr;
    QuitReceived = false;
    UserDataRequested = false;
    TrafficDefined = false;
    ObjectsAnnounced = false;
    TrafficRadius = P3dTrafficRadiusStart;
    TrafficRadiusTimer = 0.0;
    LastUserAnswerTime = 0.0;
    SimulatorReachable = 0;
    Connected = 0;
    PositionValid = 0;
    StoreValues(P3dSimData{});
}

uint32_t GetP3dTrafficRadius()
{
    return TrafficRadius;
}

bool IsP3dTrafficOn()
{
    return ObjectsAnnounced;
}

void AgeP3dTrafficTimer(double seconds)
{
    // Moving the timer back makes the next answer widen sooner. For example, aging by 6 s makes
    // the very next user answer pass the 5 s test.
    TrafficRadiusTimer -= seconds;
}

void ClearP3dPositionValid()
{
    PositionValid = 0;
}

void P3dGetVar(SimVarId id, double* out)
{
    switch (id) {
    case SimVarLatitude:
    case SimVarLongitude:
        // Without a valid position, PositionOrHome is given 0,0.
        if (PositionValid.load())
            *out = PositionOrHome(id, Values.latitude.load(), Values.longitude.load());
        else
            *out = PositionOrHome(id, 0.0, 0.0);
        return;
    case SimVarHeading: *out = ExtrapolateHeading(Values.trueHeading.load()); return;
    case SimVarAltitude: *out = Values.altitude.load(); return;
    case SimVarGroundAltitude: *out = Values.groundAltitude.load(); return;
    case SimVarClock: *out = ClockSeconds(); return;
    case SimVarOnGround: *out = Values.onGround.load(); return;
    // Ground speed is stored in metres per second and returned in knots.
    case SimVarGroundSpeed: *out = Values.groundSpeed.load() / MetresPerSecondPerKnot; return;
    case SimVarWaypointDistance: *out = Values.waypointDistance.load(); return;
    case SimVarWaypointIndex: *out = Values.waypointIndex.load(); return;
    case SimVarEte: *out = Values.ete.load(); return;
    case SimVarEta: *out = Values.eta.load(); return;
    case SimVarWaypointEte: *out = Values.waypointEte.load(); return;
    case SimVarWaypointEta: *out = Values.waypointEta.load(); return;
    // GPS altitude is stored in metres and returned multiplied by FeetPerMetre2.
    case SimVarGpsAltitude: *out = Values.gpsAltitude.load() * FeetPerMetre2; return;
    case SimVarWindDirection: *out = Values.windDirection.load(); return;
    case SimVarWindSpeed: *out = Values.windSpeed.load(); return;
    case SimVarTemperature: *out = Values.temperature.load(); return;
    case SimVarMagneticVariation: *out = Values.magneticVariation.load(); return;
    case SimVarPitch: *out = Values.pitch.load(); return;
    case SimVarBank: *out = Values.bank.load(); return;
    case SimVarHeightAboveGround: *out = Values.heightAboveGround.load(); return;
    case SimVarVerticalSpeed: *out = Values.verticalSpeed.load(); return;
    case SimVarLatitudeRate: *out = PositionRates.latitude.load(); return;
    case SimVarLongitudeRate: *out = PositionRates.longitude.load(); return;
    // An ID this link does not serve answers 0.
    default: *out = 0.0; return;
    }
}
