// The simulator facade: dispatch by UseSimulator, the GetVar rules every
// link shares, the position rates and the pending set-position.
#include "simlink/sim_link.h"

#include "config/settings.h"
#include "navdata/flight_plan.h"
#include "navdata/map_centre.h"
#include "platform/threads.h"
#include "platform/units.h"
#include "simlink/aerofly_link.h"
#include "simlink/flightgear_link.h"
#include "simlink/fs2004_link.h"
#include "simlink/msfs_link.h"
#include "simlink/p3d_link.h"
#include "simlink/traffic_table.h"
#include "simlink/xplane_link.h"

#include <cmath>
#include <cstring>
#include <mutex>

// Dispatches each call to the row of a per-simulator operations table chosen by
// Settings.UseSimulator. UDP links start, stop and report connection through the shared UDP
// helpers; the others use their own functions. The GetVar rules are shared by every link: a manual
// position overrides the link, zero coordinates fall back to home, heading is extrapolated between
// samples, and position rates come from smoothed sample differences. Flags shared between the GUI
// thread and the link threads are atomics. The set-position request passes from GUI to link under
// one mutex.
std::atomic<uint8_t> ManualPositionMode{0};
SharedPosition ManualPosition;
std::atomic<uint8_t> ManualPositionValid{0};
// The clock time of the last accepted sample; ExtrapolateHeading and AcceptLinkPosition measure
// elapsed time from it.
std::atomic<double> LastDataTime{0.0};
SharedPosition PreviousPosition;
SharedPosition PositionRates;
// The last value ExtrapolateHeading returned; the next call measures heading change against it,
// not against the raw sample.
std::atomic<double> LastReturnedHeading{0.0};
// AcceptLinkPosition seeds the rates from speed and heading only while this is 0.
std::atomic<uint8_t> VelocityVectorSeeded{0};
std::atomic<uint8_t> SimPlanTaken{0};

// GUI thread writes; link threads read.
static std::atomic<uint8_t> DisplayResetting{0};
static std::atomic<uint8_t> LinkEnabled{0};
static std::atomic<uint8_t> FlightPlanShown{0};
// The link threads write it on each state; the GUI thread reads it.
static std::atomic<uint8_t> SimStateFlag{1};
// Set once before any link runs; the link threads call it.
static std::atomic<SimButtonHandler> ButtonHandler{nullptr};
// GUI thread only.
static double LastRestartTime = -1.0e9;

// The set-position request: GUI thread arms, the running link thread takes
// it. One lock so that the two coordinates always travel together.
static std::mutex SetPositionLock;
// A second request before the link takes the first overwrites it, so only the latest position is
// applied.
static bool SetPositionArmed = false;
static double SetPositionLatitude = 0.0;
static double SetPositionLongitude = 0.0;

double ClockSeconds()
{
    // Whole milliseconds, so two samples in the same millisecond share a timestamp.
    return static_cast<double>(ProgramClockMs()) / 1000.0;
}

// Prepar3D/FSX: the SimConnect session's own operations.
static const SimLinkOps P3dLinkOps = {.getVar = P3dGetVar,
                                      .setPosition = RequestSetPosition,
                                      .startTraffic = P3dStartTraffic,
                                      .stopTraffic = P3dStopTraffic,
                                      .pollFlightPlan = HasSimFlightPlan,
                                      .autoStart = PollP3dSimConnect,
                                      .connect = ConnectP3dLink,
                                      .isConnected = IsP3dConnected,
                                      .stop = DisconnectP3dSimConnect,
                                      .negativeKindsToZero = true};

// Indexed by UseSimulator; row 0 is no simulator.
static const SimLinkOps SimLinkTable[] = {
    {},
    P3dLinkOps, // 1 FSX
    P3dLinkOps, // 2 FSX through simconnect.cfg
    P3dLinkOps, // 3 Prepar3D
    {.getVar = XPlaneGetVar,
     .setPosition = RequestSetPosition,
     .startTraffic = XPlaneStartTraffic,
     .stopTraffic = SetTrafficOffRequest,
     .pollFlightPlan = HasSimFlightPlan,
     .udp = &XPlaneLink,
     // X-Plane's step has always handed its values back through MSFS's SetVar.
     .setVar = MsfsSetVar,
     .setsWaypointValues = true,
     .setsDestinationTime = true},
    // FS2004 asks for traffic with the same request flag as MSFS.
    {.getVar = Fs2004GetVar,
     .startTraffic = MsfsStartTraffic,
     .stopTraffic = SetTrafficOffRequest,
     .pollFlightPlan = HasSimFlightPlan,
     .udp = &Fs2004Link,
     .setVar = Fs2004SetVar,
     .setsWaypointValues = true,
     .setsDestinationTime = true},
    // FlightGear's plan is its route manager's file.
    {.getVar = FlightGearGetVar,
     .startTraffic = FlightGearStartTraffic,
     .stopTraffic = SetTrafficOffRequest,
     .pollFlightPlan = LoadFlightGearRoute,
     .udp = &FlightGearLink,
     .setVar = FlightGearSetVar,
     .setsWaypointValues = true,
     .setsDestinationTime = true},
    {.getVar = MsfsGetVar,
     .setPosition = RequestSetPosition,
     .startTraffic = MsfsStartTraffic,
     .stopTraffic = SetTrafficOffRequest,
     .pollFlightPlan = HasSimFlightPlan,
     .udp = &MsfsLink,
     .setVar = MsfsSetVar,
     .setsDestinationTime = true,
     .negativeKindsToZero = true},
    // Aerofly's plan is completed on the GUI thread, which owns the airport
    // archives.
    {.getVar = AeroflyGetVar,
     .pollFlightPlan = HasSimFlightPlan,
     .udp = &AeroflyLink,
     .afterAutoStart = CompleteAeroflyPlan,
     .setVar = AeroflySetVar,
     // The waypoint's distance and time, as the others get them: without
     // them DIST and ETE of the active waypoint stayed 0.
     .setsWaypointValues = true,
     .setsDestinationTime = true,
     .findsActiveWaypoint = true,
     .negativeKindsToZero = true},
};
// The table needs exactly one row for each value up to SimulatorAerofly; a new simulator value
// needs a new row here.
static_assert(sizeof(SimLinkTable) / sizeof(SimLinkTable[0]) == SimulatorAerofly + 1);

const SimLinkOps* SimLinkOpsOf(int simulator)
{
    // Callers must handle null for any value outside the range.
    if (simulator < SimulatorP3dFirst || simulator > SimulatorAerofly)
        return nullptr;
    return &SimLinkTable[simulator];
}

static const SimLinkOps* SelectedLink()
{
    return SimLinkOpsOf(Settings.UseSimulator.load());
}

void SimLinkGetVar(SimVarId id, double* out)
{
    // In manual mode latitude and longitude never reach the link. If no manual position is valid,
    // *out is left untouched.
    if ((id == SimVarLatitude || id == SimVarLongitude) && ManualPositionMode.load()) {
        if (ManualPositionValid.load())
            *out = id == SimVarLatitude ? ManualPosition.latitude.load() : ManualPosition.longitude.load();
        return;
    }
    if (const SimLinkOps* link = SelectedLink())
        link->getVar(id, out);
}

void GetAircraftPosition(double* latitude, double* longitude)
{
    *latitude = MapCenter.latitude.load();
    *longitude = MapCenter.longitude.load();
    SimLinkGetVar(SimVarLatitude, latitude);
    SimLinkGetVar(SimVarLongitude, longitude);
}

void SimLinkSetPosition(double latitude, double longitude)
{
    const SimLinkOps* link = SelectedLink();
    // Rows that leave setPosition unset ignore the request.
    if (link && link->setPosition)
        link->setPosition(latitude, longitude);
}

bool SimLinkStartTraffic()
{
    const SimLinkOps* link = SelectedLink();
    return link && link->startTraffic && link->startTraffic();
}

void SimLinkStopTraffic()
{
    const SimLinkOps* link = SelectedLink();
    if (link && link->stopTraffic)
        link->stopTraffic();
}

void SimLinkAutoStart()
{
    const SimLinkOps* link = SelectedLink();
    if (!link)
        return;
    // UDP rows start only if enabled; every row without udp is the shared operations row, which
    // sets autoStart. afterAutoStart runs after either path.
    if (link->udp)
        StartUdpLinkIfEnabled(*link->udp);
    else
        link->autoStart();
    if (link->afterAutoStart)
        link->afterAutoStart();
}

void SimLinkConnect()
{
    const SimLinkOps* link = SelectedLink();
    // Unlike auto-start, the UDP link here is started without the enabled check.
    if (link && link->udp)
        StartUdpLink(*link->udp);
    else if (link)
        link->connect();
}

bool SimLinkPollFlightPlan()
{
    const SimLinkOps* link = SelectedLink();
    // Every non-empty row sets pollFlightPlan, so only a null row needs the guard.
    return link && link->pollFlightPlan();
}

bool SimLinkIsConnected()
{
    const SimLinkOps* link = SelectedLink();
    if (!link)
        return false;
    return link->udp ? IsUdpLinkConnected(*link->udp) : link->isConnected();
}

bool IsSimulatorConnected()
{
    int sim = Settings.UseSimulator.load();
    // The shared-operations range asks whether that link's session is running, not whether it is
    // connected.
    if (sim >= SimulatorP3dFirst && sim <= SimulatorP3dLast)
        return IsP3dLinkRunning();
    if (sim > SimulatorP3dLast && sim <= SimulatorAerofly)
        return SimLinkIsConnected();
    return false;
}

void SetSimButtonHandler(SimButtonHandler handler) { ButtonHandler = handler; }

void PassSimButton(int32_t button)
{
    // Loaded once, so a handler set meanwhile is not half-read; a press is dropped while none is
    // set.
    if (SimButtonHandler handler = ButtonHandler.load())
        handler(button);
}

void SetSimStateFlag(uint8_t state) { SimStateFlag = state; }

uint8_t GetSimStateFlag() { return SimStateFlag.load(); }

void SimLinkStopOf(int simulator)
{
    const SimLinkOps* link = SimLinkOpsOf(simulator);
    if (link && link->udp)
        StopUdpLink(*link->udp);
    else if (link)
        link->stop();
}

void SimLinkRestartIfDue(double now, bool mayStart)
{
    // Restarts are tried at most once per 3 seconds. Example: last try at 10.0 skips 12.5 and
    // tries at 13.1. The time is recorded even when mayStart is false, which restarts the wait.
    if (SimLinkIsConnected() || now - LastRestartTime <= 3.0)
        return;
    LastRestartTime = now;
    if (mayStart)
        SimLinkAutoStart();
}

bool HasSimFlightPlan()
{
    FlightPlanLock lock;
    if (!FlightPlan.present)
        return false;
    // Notes that the program took the simulator's plan; when no plan is present it stays
    // unchanged.
    SimPlanTaken = 1;
    return true;
}

void SetDisplayResetting(uint8_t resetting)
{
    DisplayResetting = resetting;
}

bool IsDisplayResetting()
{
    return DisplayResetting.load() != 0;
}

void SetSimLinkEnabled(uint8_t enabled)
{
    // Any non-zero value is stored as 1.
    LinkEnabled = enabled != 0 ? 1 : 0;
}

bool IsSimLinkEnabled()
{
    return LinkEnabled.load() != 0;
}

void GetSimIpAddress(char* out, size_t size)
{
    ActiveSimAddress.Get(out, size);
}

void RequestSetPosition(double latitude, double longitude)
{
    std::lock_guard<std::mutex> lock(SetPositionLock);
    SetPositionLatitude = latitude;
    SetPositionLongitude = longitude;
    SetPositionArmed = true;
}

bool TakePendingSetPosition(double* latitude, double* longitude)
{
    std::lock_guard<std::mutex> lock(SetPositionLock);
    if (!SetPositionArmed)
        return false;
    *latitude = SetPositionLatitude;
    *longitude = SetPositionLongitude;
    // Clearing the flag under the lock means each request is handed out once.
    SetPositionArmed = false;
    return true;
}

void SetFlightPlanState(uint8_t state)
{
    FlightPlanShown = state;
    // Keeps the atomic copy for the link threads alongside the setting that IsFlightPlanActive
    // reads.
    Settings.FlightPlanState = state;
}

bool IsFlightPlanActive() { return Settings.FlightPlanState != 0; }

bool IsFlightPlanShown()
{
    return FlightPlanShown.load() != 0;
}

bool GetShowFrame()
{
    return Settings.ShowFrame != 0;
}

char KeyToSoftkeyChar(int key)
{
    // The keys are the upper-case codes of the softkey characters.
    static const char SoftkeyChars[] = "123456789cOVFKMRSTLXB0";
    static const int SoftkeyKeyCount = 21;
    // Lower-case table letters are compared by their upper-case code and returned in lower case; 0
    // means no softkey.
    for (int i = 0; i < SoftkeyKeyCount; ++i) {
        char c = SoftkeyChars[i];
        int code = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
        if (key == code)
            return c;
    }
    return 0;
}

double PositionOrHome(SimVarId id, double latitude, double longitude)
{
    // A zero in either coordinate returns home for both, so a link that has not reported a
    // position shows home. Example: (0, 8.5) gives home.
    if (latitude == 0.0 || longitude == 0.0)
        return id == SimVarLatitude ? HomePosition.latitude.load() : HomePosition.longitude.load();
    return id == SimVarLatitude ? latitude : longitude;
}

double ExtrapolateHeading(double heading)
{
    double dt = ClockSeconds() - LastDataTime.load();
    double result = heading;
    // Extrapolates only within 0.5 s of the last sample. Example: heading 10 after a returned 350
    // gives d = -340; heading is under 90, so d + 360 = 20 is used and the result is 10 + 20 * dt.
    if (dt < 0.5) {
        double d = heading - LastReturnedHeading.load();
        if (d > -180.0 && d < 180.0)
            result = heading + d * dt;
        else if (heading >= 90.0)
            result = heading + (d - 360.0) * dt;
        else
            result = heading + (d + 360.0) * dt;
    }
    LastReturnedHeading = result;
    return result;
}

bool ReadLinkStateVar(const std::atomic<double>* state, SimVarId id, double* out)
{
    // Relaxed loads: each field is read on its own, with no ordering against the others.
    auto field = [state](LinkStateField f) { return state[f].load(std::memory_order_relaxed); };
    switch (id) {
    case SimVarLatitude:
    case SimVarLongitude: *out = PositionOrHome(id, field(LinkLatitude), field(LinkLongitude)); return true;
    case SimVarHeading: *out = ExtrapolateHeading(field(LinkHeading)); return true;
    case SimVarGroundAltitude: *out = field(LinkGroundAltitude); return true;
    case SimVarClock: *out = ClockSeconds(); return true;
    // The state holds metres per second; dividing by MetresPerSecondPerKnot gives knots.
    case SimVarGroundSpeed: *out = field(LinkGroundSpeed) / MetresPerSecondPerKnot; return true;
    case SimVarWaypointDistance: *out = field(LinkWaypointDistance); return true;
    case SimVarEte: *out = field(LinkEte); return true;
    case SimVarEta: *out = field(LinkEta); return true;
    case SimVarWaypointEte: *out = field(LinkWaypointEte); return true;
    case SimVarWaypointEta: *out = field(LinkWaypointEta); return true;
    case SimVarGpsAltitude: *out = field(LinkGpsAltitude); return true;
    case SimVarTemperature: *out = field(LinkTemperature); return true;
    case SimVarPitch: *out = field(LinkPitch); return true;
    case SimVarBank: *out = field(LinkBank); return true;
    case SimVarHeightAboveGround: *out = field(LinkHeightAboveGround); return true;
    case SimVarLatitudeRate: *out = PositionRates.latitude.load(); return true;
    case SimVarLongitudeRate: *out = PositionRates.longitude.load(); return true;
    // False for ids without a field, so the caller can answer them in its own way.
    default: return false;
    }
}

double SimActiveWaypointIndex()
{
    FlightPlanLock lock;
    return FlightPlan.simActiveIndex;
}

void NotConnectedGetVar(SimVarId id, double* out)
{
    if (id == SimVarLatitude || id == SimVarLongitude)
        *out = PositionOrHome(id, 0.0, 0.0);
    else if (id == SimVarClock)
        *out = ClockSeconds();
    else
        *out = 0.0;
}

// One rate: smoothed, and reset to 0 on a jump of a degree or more (or a
// value that does not compare).
static void UpdateRate(std::atomic<double>& rate, double value, double previous, double dt)
{
    double delta = value - previous;
    if (std::fabs(delta) < 1.0)
        rate = 0.99 * rate.load() + delta * 0.01 / dt;
    else
        rate = 0.0;
}

void UpdatePositionRates(double latitude, double longitude, double dt)
{
    UpdateRate(PositionRates.latitude, latitude, PreviousPosition.latitude.load(), dt);
    UpdateRate(PositionRates.longitude, longitude, PreviousPosition.longitude.load(), dt);
}

void UpdateVelocityVector()
{
    // Read through the selected link: the data that just arrived is its own.
    double speed = 0.0;
    double heading = 0.0;
    SimLinkGetVar(SimVarGroundSpeed, &speed);
    SimLinkGetVar(SimVarHeading, &heading);
    double metresPerSecond = speed * MetresPerSecondPerKnot;
    // Heading 0 puts all speed into latitude and heading 90 all into longitude; the angle is
    // converted with DegreesPerRadian1.
    PositionRates.latitude = std::cos(heading / DegreesPerRadian1) * metresPerSecond / RateMetresPerDegree;
    PositionRates.longitude = std::sin(heading / DegreesPerRadian1) * metresPerSecond / RateMetresPerDegree;
    VelocityVectorSeeded = 1;
}

void AcceptLinkPosition(double latitude, double longitude)
{
    double now = ClockSeconds();
    // Zero coordinates are ignored. So is a sample with the same timestamp as the last, which
    // would make dt 0 in UpdateRate's division.
    if (latitude == 0.0 || longitude == 0.0 || now == LastDataTime.load())
        return;
    if (!VelocityVectorSeeded.load())
        UpdateVelocityVector();
    // The first sample has nothing to measure against: a rate from (0, 0)
    // would only wipe the seeded vector.
    if (PreviousPosition.latitude.load() != 0.0 || PreviousPosition.longitude.load() != 0.0)
        UpdatePositionRates(latitude, longitude, now - LastDataTime.load());
    PreviousPosition.latitude = latitude;
    PreviousPosition.longitude = longitude;
    // Updated last, so the rate above uses the time since the previous sample.
    LastDataTime = now;
}

void ResetSimLinkRestart()
{
    // Moves the last try far into the past, so the next SimLinkRestartIfDue is not held by the
    // 3-second wait.
    LastRestartTime = -1.0e9;
}
