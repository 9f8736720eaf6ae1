// The MSFS link thread over the proxy protocol, its state block and GetVar.
#include "simlink/msfs_link.h"

#include "platform/log.h"
#include "navdata/flight_plan.h"
#include "platform/threads.h"
#include "simlink/link_state.h"
#include "simlink/proxy_protocol.h"
#include "simlink/traffic_advisory.h"
#include "simlink/traffic_table.h"
#include "simlink/udp_link.h"
#include "simlink/sim_link.h"

#include <climits>
#include <cmath>

// Shared accessor of the menu: the simulator state flag.

std::atomic<double> LinkAircraftState[LinkStateFieldCount];
// Set only by a keep-alive reply in its own short form. The link thread clears it before it opens
// the session and again after its loop ends, so a value of 1 always comes from the current
// session.
std::atomic<uint8_t> ProxyAlive{0};

static LinkSession MsfsSession("MSFS WSA error %d");
// Link thread only: the receive buffer and the one request record, which
// keeps its fields from one request to the next.
static uint8_t ReceiveBuffer[ProxyReceiveBufferSize];
static ProxyRequest Request;

static constexpr LinkStateAccess<LinkStateField> State(LinkAircraftState);

// Only type and clientId are set here; every other field keeps what the last caller put there,
// since the record is shared and never cleared between requests. Type goes back to 0 after the
// send, so a later send without a type set never repeats the old one.
static bool SendMsfsRequest(uint32_t type)
{
    Request.type = type;
    Request.clientId = MsfsSession.clientId;
    bool sent = SendLinkDatagram(&MsfsSession, &Request, sizeof(Request));
    Request.type = 0;
    return sent;
}

static void EndMsfsLink()
{
    MsfsSession.stop = 1;
}

static void StoreAircraftState(const ProxyAircraftState& st)
{
    // The whole state is dropped, and the session is not marked connected, when either coordinate
    // is within 0.01 degrees of zero or is NaN, since NaN fails the comparison. For example,
    // latitude 0.005 with longitude 45 stores nothing.
    if (!(std::fabs(st.latitude) > 0.01 && std::fabs(st.longitude) > 0.01))
        return;
    StoreCommonAircraftValues(State, st);
    State.Store(LinkGroundAltitude, st.groundAltitude);
    State.Store(LinkWaypointIndex, st.waypointIndex);
    State.Store(LinkWaypointEte, st.waypointEte);
    State.Store(LinkWaypointEta, st.waypointEta);
    // Any nonzero pause value from the proxy becomes 1.
    SimPaused = st.paused != 0 ? 1 : 0;

    MsfsSession.connected = 1;
    double latitude = State[LinkLatitude];
    double longitude = State[LinkLongitude];
    if (latitude != 0.0 && longitude != 0.0)
        AcceptLinkPosition(latitude, longitude);
    LowerLinkTimeoutOnce(&MsfsSession);
}

// False only when the record does not parse. HandleByType then reports the datagram as not taken.
static bool HandleAircraftState(const void* data, size_t size)
{
    ProxyAircraftState st;
    if (!ParseProxyAircraftState(data, size, &st))
        return false;
    StoreAircraftState(st);
    return true;
}

static bool HandleFlightPlan(const void* data, size_t size)
{
    ProxyFlightPlanHeader header;
    const uint8_t* waypoints = nullptr;
    if (!ParseProxyFlightPlan(data, size, &header, &waypoints))
        return false;
    // A plan record whose present flag is clear is checked but not stored, so the plan already
    // held stays.
    if (header.present)
        StoreFlightPlanMessage(data, size);
    return true;
}

static bool HandleRegistered(const void* data, size_t size)
{
    ProxyShortReply reply;
    if (!ParseProxyShortReply(data, size, &reply))
        return false;
    // Every later request carries this slot index, so the order of these stores matters: slotIndex
    // and linkReady are set before registered.
    MsfsSession.slotIndex = reply.slotIndex;
    MsfsSession.linkReady = 1;
    // The proxy answers every request sent before its answer came: one line.
    if (MsfsSession.registered.exchange(1) == 0)
        WriteLog("Connected to MSFS");
    return true;
}

// All eight values must be finite. A record with a NaN or an infinity is skipped alone, and the
// rest of its batch is still merged.
static bool IsAircraftRecordSound(const ProxyTrafficRecord& r)
{
    const double values[] = {r.latitude, r.longitude, r.altitude, r.verticalSpeed,
                             r.bank, r.headingRad, r.headingDeg, r.groundSpeed};
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

static bool HandleTraffic(const void* data, size_t size)
{
    uint32_t count = 0;
    const uint8_t* records = nullptr;
    if (!ParseProxyTraffic(data, size, &count, &records))
        return false;
    // Whole seconds of the program clock.
    double now = static_cast<double>(ProgramClockMs() / 1000);
    // One lock is held for the whole batch rather than one per record.
    TrafficTableLock lock;
    for (uint32_t i = 0; i < count; ++i) {
        ProxyTrafficRecord r;
        ReadProxyTrafficRecord(records, i, &r);
        if (!IsAircraftRecordSound(r))
            continue;
        TrafficValues v{r.latitude, r.longitude, r.altitude, r.verticalSpeed,
                        r.bank, r.headingRad, r.headingDeg, r.groundSpeed};
        MergeTrafficReport(r.objectId, r.atcId, v, now, 0);
    }
    return true;
}

static bool HandleTrafficRemoved(const void* data, size_t size)
{
    uint32_t count = 0;
    const uint8_t* ids = nullptr;
    if (!ParseProxyTrafficRemoved(data, size, &count, &ids))
        return false;
    TrafficTableLock lock;
    for (uint32_t i = 0; i < count; ++i)
        RemoveTrafficId(ReadProxyRemovedId(ids, i));
    return true;
}

// A reply that carries nothing but its type (shutdown, refusal, keep-alive,
// button) is still only taken in its own 24-byte form.
static bool IsShortReply(const void* data, size_t size)
{
    ProxyShortReply reply;
    return ParseProxyShortReply(data, size, &reply);
}

// Types that are only sent to registered clients; before registration they
// mean the proxy and the link disagree, and the link starts over.
static bool HandleRegisteredOnly(uint32_t type, const void* data, size_t size)
{
    // Before the registration, any of these three types ends the link and counts as not taken.
    if (!MsfsSession.registered.load()) {
        EndMsfsLink();
        return false;
    }
    if (type == MsgAircraftState)
        return HandleAircraftState(data, size);
    if (type == MsgTraffic)
        return HandleTraffic(data, size);
    return HandleTrafficRemoved(data, size);
}

// Handles one datagram by type; true when it was taken.
static bool HandleByType(uint32_t type, const void* data, size_t size)
{
    // The return value says whether the datagram was taken. HandleMsfsDatagram ignores it, so a
    // malformed record is dropped without counting as a receive error.
    switch (type) {
    case MsgAircraftState:
    case MsgTraffic:
    case MsgTrafficRemoved:
        return HandleRegisteredOnly(type, data, size);
    case MsgFlightPlan:
        return HandleFlightPlan(data, size);
    case MsgRegistered:
        return HandleRegistered(data, size);
    case MsgProxyShutdown:
    case MsgRegisterRefused:
        if (!IsShortReply(data, size))
            return false;
        EndMsfsLink();
        return true;
    default:
        break;
    }
    if (type >= MsgControllerButton && type <= static_cast<uint32_t>(INT_MAX)) {
        if (!IsShortReply(data, size))
            return false;
        // The first button type maps to 1, the next one to 2, and so on. Types above INT_MAX fall
        // through because they would not fit the signed value.
        PassSimButton(static_cast<int32_t>(type - (MsgControllerButton - 1)));
        return true;
    }
    if (type >= MsgKeepAlive && type <= ProxyKeepAliveLast) {
        if (!IsShortReply(data, size))
            return false;
        ProxyAlive = 1;
        return true;
    }
    // An unknown type below the keep-alive range ends the link. Any other type nothing matched is
    // only dropped.
    if (type < MsgKeepAlive)
        EndMsfsLink();
    return false;
}

bool HandleMsfsDatagram(const void* data, size_t size)
{
    uint32_t magic = 0;
    uint32_t type = 0;
    if (!ReadProxyHeader(data, size, &magic, &type) || magic != ProxyMagic)
        return false;
    // Any datagram with the proxy's magic raises the flag, before its type or length is checked.
    SetSimStateFlag(1);
    // Whatever it carries, the proxy is there: one it cannot take is dropped
    // but keeps the link.
    NoteLinkSignOfLife(&MsfsSession);
    HandleByType(type, data, size);
    return true;
}

static void SendTrafficRequests()
{
    // Each flag is taken with exchange, so only one of on and off goes per pass. If both are set,
    // on is sent and off waits for the next pass.
    if (TrafficOnRequest.exchange(0)) {
        // For traffic on, the table and the targets are cleared before the request goes out. For
        // traffic off, they are cleared after the request is sent.
        ResetTrafficTable();
        ClearTrafficTargets();
        Request.slotIndex = MsfsSession.slotIndex.load();
        SendMsfsRequest(MsgTrafficOn);
    } else if (TrafficOffRequest.exchange(0)) {
        Request.slotIndex = MsfsSession.slotIndex.load();
        SendMsfsRequest(MsgTrafficOff);
        ResetTrafficTable();
        ClearTrafficTargets();
    }
}

static void SendSetPositionRequest()
{
    double latitude = 0.0;
    double longitude = 0.0;
    if (!TakePendingSetPosition(&latitude, &longitude))
        return;
    // The coordinates stay in the shared record after the send, which is harmless because no other
    // request sends with them.
    Request.latitude = latitude;
    Request.longitude = longitude;
    Request.slotIndex = MsfsSession.slotIndex.load();
    SendMsfsRequest(MsgSetPosition);
}

// Requests wait for the registration: before it the slot index is not ours.
static void SendPendingRequests(LinkSession* s)
{
    if (!s->registered.load())
        return;
    // While the ready step does its work, traffic requests wait for a later pass. The set-position
    // request goes in every pass.
    if (!RunLinkReadyStep(s, true))
        SendTrafficRequests();
    SendSetPositionRequest();
}

static void ReceiveOnePass(LinkSession* s)
{
    int n = ReceiveLinkDatagram(s, ReceiveBuffer, sizeof(ReceiveBuffer));
    // A datagram without the proxy's magic counts as a failed receive.
    if (n < 0 || !HandleMsfsDatagram(ReceiveBuffer, static_cast<size_t>(n)))
        HandleLinkReceiveError(s);
}

static void MsfsLinkThread(LinkSession* s)
{
    ProxyAlive = 0;
    if (!OpenLinkSession(s))
        return;
    // The request record is zeroed at each start, so slotIndex or coordinates from an earlier
    // session never go out.
    Request = ProxyRequest{};
    RunRegisteringLinkLoop(s, {SendMsfsRequest, MsgRegister, MsgUnregister, ReceiveOnePass, SendPendingRequests,
                               true, true});
    ProxyAlive = 0;
    CloseLinkSession(s);
}

const UdpLink MsfsLink = {&MsfsSession, MsfsLinkThread};

bool IsMsfsLinkEnding()
{
    // True while the session's stop flag is set. EndMsfsLink raises it on shutdown, on refusal, on
    // an unknown low type, and on a registered-only type that arrives early.
    return MsfsSession.stop.load() != 0;
}

void MsfsGetVar(SimVarId id, double* out)
{
    switch (id) {
    case SimVarAltitude: *out = State[LinkAltitude]; return;
    // The aircraft counts as on the ground at a height of 10.0 or less. For example, 10.0 gives 1
    // and 10.5 gives 0.
    case SimVarOnGround: *out = State[LinkHeightAboveGround] > 10.0 ? 0.0 : 1.0; return;
    case SimVarWaypointIndex: *out = State[LinkWaypointIndex]; return;
    // The variation is taken away from the stored direction, and GetVar reports it with its sign
    // flipped. With wind 270 and variation 5, the direction read is 265 and the variation read is
    // -5.
    case SimVarWindDirection: *out = State[LinkWindDirection] - State[LinkMagneticVariation]; return;
    case SimVarWindSpeed: *out = State[LinkWindSpeed]; return;
    case SimVarMagneticVariation: *out = -State[LinkMagneticVariation]; return;
    case SimVarVerticalSpeed: *out = State[LinkVerticalSpeed]; return;
    default:
        // An id not listed above is read from the shared block. An id that block cannot give reads
        // as 0.
        if (!ReadLinkStateVar(LinkAircraftState, id, out))
            *out = 0.0;
        return;
    }
}

void MsfsSetVar(SimVarId id, double value) { StoreRouteVar(State, id, value); }
