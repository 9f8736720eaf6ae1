// FlightGear's generic-protocol output as the map program reads it: the
// aircraft line ten times a second, the AI line twice a second, the route
// manager's file; each line sent and the time datagrams the map sends back
// are recorded.
#include "tools/tvl-simpeer/peer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// This is the loop period: the aircraft line goes out every cycle, ten times a second.
constexpr int CycleMs = 100;
// The AI line goes out on cycles 0, 5, 10 and so on, which is twice a second at 100 ms a cycle.
constexpr int AiEveryCycles = 5;

std::string Number(double v, int decimals)
{
    char text[32];
    // The value gets a fixed number of decimals; for example, 47.1234567 with 6 gives "47.123457",
    // and 3000.4 with 0 gives "3000".
    std::snprintf(text, sizeof(text), "%.*f", decimals, v);
    return text;
}

// The route manager's layout: departure and destination airports, then
// the waypoints between them.
void WriteRouteFile(const PeerOptions& o)
{
    // BuildPeerPlan fills PeerPlanCount waypoints, each written as a wp element numbered by its
    // index. The ofstream truncates any file already there.
    PeerWaypoint points[PeerPlanCount];
    BuildPeerPlan(o.path, points);
    std::ofstream out(o.route);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PropertyList>\n <version type=\"int\">2</version>\n"
        << " <departure>\n  <airport type=\"string\">EDDH</airport>\n  <runway type=\"string\">23</runway>\n"
        << " </departure>\n <destination>\n  <airport type=\"string\">EDDF</airport>\n </destination>\n <route>\n";
    for (int i = 0; i < PeerPlanCount; ++i) {
        out << "  <wp n=\"" << i << "\">\n   <type type=\"string\">navaid</type>\n"
            << "   <ident type=\"string\">" << points[i].ident << "</ident>\n"
            << "   <lon type=\"double\">" << Number(points[i].longitude, 6) << "</lon>\n"
            << "   <lat type=\"double\">" << Number(points[i].latitude, 6) << "</lat>\n"
            << "   <altitude-ft type=\"double\">" << Number(points[i].altitudeFt, 0) << "</altitude-ft>\n"
            << "  </wp>\n";
    }
    out << " </route>\n</PropertyList>\n";
}

// The first fields of a line, as a shorter protocol definition sends it
// (0: all of them).
std::string CutToFields(const std::string& line, int fields)
{
    // The function finds the fields-th semicolon and keeps the text before it. For "a;b;c;d" with
    // 2, the first search finds index 1 and moves on to 2, and the second finds 3, so the result
    // is "a;b". A line with fewer semicolons than that is returned whole.
    size_t at = 0;
    for (int i = 0; fields > 0 && i < fields; ++i) {
        at = line.find(';', at);
        if (at == std::string::npos)
            return line;
        if (i + 1 < fields)
            ++at;
    }
    return fields > 0 ? line.substr(0, at) : line;
}

std::string AircraftLine(const PeerOptions& o, double t, int button)
{
    PeerAircraft a = AircraftAt(o, t);
    std::string line;
    // There are sixteen numbers, each followed by ';'. For example, at 5000 ft the tenth one is 15
    // − 2 × 5 = 5.
    const double values[] = {a.altitudeFt, 10.0, a.point.longitude, a.point.latitude, a.heightFt,
                             a.point.headingDeg, a.speedKt, 270.0, 15.0, 15.0 - 2.0 * a.altitudeFt / 1000.0, 2.0,
                             0.0, 0.0, o.path.circle ? -15.0 : 0.0, 4200.0, 1800.0};
    const size_t eteField = 15;
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
        bool coordinate = i == 2 || i == 3;
        // Fields 2 and 3 get 6 decimals and the rest get 2. Field 15 is replaced by the --ete text
        // whenever one was given.
        line += (i == eteField && !o.ete.empty() ? o.ete : Number(values[i], coordinate ? 6 : 2)) + ";";
    }
    line += "1;0;0;";                    // waypoint index, weather, the spare field
    line += "D-ESIM;c172p;EDDH";         // callsign, aircraft, nearest airport
    // There are 32 flags, and only the one at index button is 1; a button of -1 sets none.
    for (int b = 0; b < 32; ++b)
        line += b == button ? ";1" : ";0";
    // The route path comes last; RunFlightGearPeer empties it when no plan is sent.
    line += ";" + o.route;
    return CutToFields(line, o.protocolFields) + "\n";
}

// Twenty places, as the protocol file we ship sends them: the traffic first,
// the empty places at 0/0.
std::string AiLine(const PeerOptions& o, double t)
{
    const int places = 20;
    // The line starts with the place count and adds seven fields per place. Traffic i is named
    // TVS100 plus i, and its altitude rises by 500 ft times i % 3, so the extra is 0, 500, 1000
    // and then repeats.
    std::string line = std::to_string(places);
    for (int i = 0; i < places; ++i) {
        if (i < o.trafficCount) {
            PathPoint p = TrafficPosition(o.path, i, o.trafficCount, t);
            line += ";TVS" + std::to_string(100 + i) + ";" + Number(p.headingDeg, 1) + ";" +
                    Number(o.path.altitudeFt + 500.0 * (i % 3), 0) + ";" + Number(p.latitude, 6) + ";" +
                    Number(p.longitude, 6) + ";" + std::to_string(3000 + i) + ";1";
        } else {
            line += ";;0.0;0;0.000000;0.000000;0;0";
        }
    }
    return line + "\n";
}

void RecordTimes(int timeSocket)
{
    if (timeSocket < 0)
        return;
    // poll with timeout 0 never blocks, so every queued time datagram is read on each call, even
    // without a record file. Each one is cut at its first newline, and 63 bytes at most are kept.
    pollfd p{timeSocket, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char text[64];
        ssize_t n = recv(timeSocket, text, sizeof(text) - 1, 0);
        if (n <= 0)
            break;
        text[n] = '\0';
        if (Record) {
            std::fprintf(Record, "%.3f time=%.*s\n", Now(), static_cast<int>(std::strcspn(text, "\n")), text);
            std::fflush(Record);
        }
    }
}

}  // namespace

void RunFlightGearPeer(PeerOptions* o, int socket, int timeSocket)
{
    // The route file is written only when a plan is sent and a path was given. Without a plan, the
    // route is cleared, so each aircraft line ends with an empty field.
    if (o->plan && !o->route.empty())
        WriteRouteFile(*o);
    if (!o->plan)
        o->route.clear();
    const sockaddr_in map = Loopback(o->port);
    const sockaddr_in mapAi = Loopback(o->aiPort);
    bool buttonSent = false;
    for (long cycle = 0; !StopRequested; ++cycle) {
        double t = Now();
        // The silent window runs from stopAt up to, but not including, stopAt plus silence. For
        // example, --stop-at 20 with --silence 3 sends nothing from 20 s until 23 s, while time
        // datagrams are still recorded.
        bool silent = o->stopAt >= 0.0 && t >= o->stopAt && t < o->stopAt + o->silence;
        if (!silent) {
            int button = -1;
            // The button goes out once, in the first cycle at or after buttonAt.
            if (o->button >= 0 && !buttonSent && t >= o->buttonAt) {
                button = o->button;
                buttonSent = true;
            }
            std::string line = AircraftLine(*o, t, button);
            SendTo(socket, map, line.data(), line.size());
            if (Record) {
                std::fprintf(Record, "%.3f line sent\n", t);
                std::fflush(Record);
            }
            // The cycle count keeps running during silence, so the AI line stays on multiples of
            // five.
            if (o->trafficCount > 0 && cycle % AiEveryCycles == 0) {
                std::string ai = AiLine(*o, t);
                SendTo(socket, mapAi, ai.data(), ai.size());
            }
        }
        RecordTimes(timeSocket);
        // poll with no descriptors just sleeps 100 ms. The time spent building and sending is not
        // subtracted, so cycles run slightly longer than 100 ms.
        poll(nullptr, 0, CycleMs);
        // duration is compared with Now(), whose clock starts when main first calls it.
        if (o->duration > 0.0 && Now() >= o->duration)
            break;
    }
}
