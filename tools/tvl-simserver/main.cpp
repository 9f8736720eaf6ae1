// tvl-simserver: a simulator for the SimConnect stand-in. It listens on the
// stand-in's socket, serves one client at a time with a scripted aircraft and
// AI traffic, and takes commands from a control file (see usage).
#include "platform/simconnect/simconnect_wire.h"
#include "tools/tvl-simserver/sim_client.h"
#include "tools/tvl-simserver/sim_world.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs a stand-alone simulator server: it parses options into world and client settings, listens
// on a Unix stream socket and serves at most one client at a time. The main loop wakes every 10 ms
// or on socket activity, then accepts, serves the client, applies the quit-after timer and polls
// the control file every 50 ms. File-level globals hold the state that the option parser, the
// command runner and the loop share. Order matters: the default socket path is fetched before
// options may override it, and the world is initialised before starting traffic is added.
const char Usage[] =
    "usage: tvl-simserver [options]\n"
    "  --socket PATH        socket to listen on (default $TVL_SIMCONNECT or the runtime folder)\n"
    "  --path LAT,LON;...   the path the aircraft flies, two points or more\n"
    "  --speed KT           ground speed (120)\n"
    "  --altitude FT        altitude (3000)\n"
    "  --wind DIR,KT        wind (270,15)\n"
    "  --ai N               N AI aircraft near the start of the path\n"
    "  --ai-step DEG        each one DEG further north-east than the last (0.05)\n"
    "  --four-sec-ms MS     period of the \"4sec\" event (4000)\n"
    "  --plan FILE          answer \"FlightPlan\" with FILE instead of writing the path as a plan\n"
    "  --quit-after S       send QUIT S seconds after a client connected\n"
    "  --mismatch           answer every open with a version-mismatch exception\n"
    "  --control FILE       read commands from FILE, then delete it, every 50 ms:\n"
    "                       quit | vanish | mismatch | pause 0|1 | ai-add ATCID LAT LON FT |\n"
    "                       ai-remove ATCID | plan FILE | exit\n"
    "  --verbose            print what happens\n";

// Set only by the signal handler; the main loop checks it on each pass and then shuts down.
volatile std::sig_atomic_t StopSignal = 0;
// Sized to sun_path so that the copy in Listen always fits; snprintf cuts longer paths.
char SocketPath[sizeof(sockaddr_un::sun_path)];
// Empty until set by --plan or filled by main with "<socket>.pln"; the "plan" command replaces it
// while running.
char PlanFile[600];
std::string ControlFile;
double QuitAfter = -1.0;
double AiStep = 0.05;
// The loop time of the latest accepted client, which QuitAfter counts from.
double ConnectedAt = 0.0;
bool ServerExit = false;

void OnSignal(int)
{
    StopSignal = 1;
}

// Monotonic seconds, so wall-clock changes never move the scripted timeline.
double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Replaces the default path, e.g. "47,8;47.5,8.8" gives two points; any bad or out-of-range point,
// or fewer than two points, fails.
bool ParsePath(const char* text, WorldOptions* options)
{
    options->path.clear();
    std::stringstream stream(text);
    std::string point;
    while (std::getline(stream, point, ';')) {
        PathPoint p;
        if (std::sscanf(point.c_str(), "%lf,%lf", &p.lat, &p.lon) != 2)
            return false;
        if (p.lat < -90 || p.lat > 90 || p.lon < -180 || p.lon > 180)
            return false;
        options->path.push_back(p);
    }
    return options->path.size() >= 2;
}

// Options into world and client settings; false on anything not understood.
bool ParseOptions(int argc, char** argv, WorldOptions* world, ClientOptions* client, int* aiCount)
{
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option except these two takes the next argument, so an option missing its value at
        // the end fails; bad numbers go through atof/atoi as 0.
        bool takesValue = o != "--mismatch" && o != "--verbose";
        if (takesValue && v == nullptr)
            return false;
        if (o == "--socket") std::snprintf(SocketPath, sizeof(SocketPath), "%s", v);
        else if (o == "--path") { if (!ParsePath(v, world)) return false; }
        else if (o == "--speed") world->speedKt = std::atof(v);
        else if (o == "--altitude") world->altitudeFt = std::atof(v);
        else if (o == "--wind") { if (std::sscanf(v, "%lf,%lf", &world->windDirection, &world->windSpeedKt) != 2) return false; }
        else if (o == "--ai") *aiCount = std::atoi(v);
        else if (o == "--ai-step") AiStep = std::atof(v);
        else if (o == "--four-sec-ms") client->fourSecondsMs = std::atof(v);
        else if (o == "--plan") std::snprintf(PlanFile, sizeof(PlanFile), "%s", v);
        else if (o == "--quit-after") QuitAfter = std::atof(v);
        else if (o == "--control") ControlFile = v;
        else if (o == "--mismatch") client->mismatchOnOpen = true;
        else if (o == "--verbose") client->verbose = true;
        else return false;
        // Skips the value just used.
        if (takesValue)
            ++i;
    }
    return true;
}

int Listen()
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy includes the terminator.
    std::memcpy(address.sun_path, SocketPath, std::strlen(SocketPath) + 1);
    // Removes a leftover socket file from an earlier run, which would otherwise make bind fail.
    unlink(SocketPath);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The first word picks the command; unknown words are ignored, and a missing pause value means
// off.
void RunCommand(const std::string& line, double now)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit") {
        EndClient(true);
    } else if (command == "vanish") {
        EndClient(false);
    } else if (command == "mismatch") {
        SendVersionMismatch();
    } else if (command == "pause") {
        int on = 0;
        words >> on;
        SendPause(on != 0);
    } else if (command == "ai-add") {
        std::string id;
        double lat = 0, lon = 0, ft = 0;
        // The command runs only if all four values read; the id is cut to 31 characters.
        if (words >> id >> lat >> lon >> ft)
            SendObjectAdded(AddAiAircraft(id.substr(0, 31), lat, lon, ft, now));
    } else if (command == "ai-remove") {
        std::string id;
        words >> id;
        uint32_t objectId = RemoveAiAircraft(id);
        // A return of 0 means no AI aircraft had that id, so nothing is sent.
        if (objectId != 0)
            SendObjectRemoved(objectId);
    } else if (command == "plan") {
        // The next "FlightPlan" answers name this file, as after loading
        // another plan in the simulator.
        std::string file;
        // Takes the rest of the line, so a file name with spaces stays whole.
        if (std::getline(words >> std::ws, file) && !file.empty())
            std::snprintf(PlanFile, sizeof(PlanFile), "%s", file.c_str());
    } else if (command == "exit") {
        ServerExit = true;
    }
}

void ReadControlFile(double now)
{
    if (ControlFile.empty())
        return;
    std::ifstream in(ControlFile);
    if (!in)
        return;
    std::string line;
    std::string all;
    while (std::getline(in, line))
        all += line + "\n";
    in.close();
    // Found empty: the writer has opened it and not yet written; taken next time.
    if (all.empty())
        return;
    // Deleted before the commands run, so each batch runs once, and a writer can then create the
    // next file.
    unlink(ControlFile.c_str());
    std::istringstream lines(all);
    while (std::getline(lines, line))
        RunCommand(line, now);
}

void AcceptClient(int listener, const ClientOptions& options, double now)
{
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // A client that closed just before this one connected (a connection
    // probe) has its close waiting unread: take it first.
    ServeClient(now);
    // One simulator serves one client here; later ones are turned away.
    if (ClientConnected()) {
        close(fd);
        return;
    }
    BeginClient(fd, options, now);
    ConnectedAt = now;
}

// With step 0.05, AI001 sits 0.05° north and east of the first path point at 2000 ft, and AI003
// sits 0.15° off at 3000 ft.
void AddStartingTraffic(int count, const WorldOptions& world)
{
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof(id), "AI%03d", i + 1);
        double step = AiStep * (i + 1);
        AddAiAircraft(id, world.path[0].lat + step, world.path[0].lon + step, 2000 + 500 * i, 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    WorldOptions world;
    // The default path, used unless --path replaces it.
    world.path = {{47.0, 8.0}, {47.5, 8.8}, {47.2, 9.4}};
    ClientOptions client;
    int aiCount = 0;
    // The default socket path is set first so that --socket can override it.
    if (!SimConnectSocketPath(SocketPath, sizeof(SocketPath)) || !ParseOptions(argc, argv, &world, &client, &aiCount)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    InitWorld(world);
    double start = Now();
    AddStartingTraffic(aiCount, world);
    // A plan is written from the path only when --plan gave none; a failure is reported but not
    // fatal.
    if (PlanFile[0] == '\0') {
        std::snprintf(PlanFile, sizeof(PlanFile), "%s.pln", SocketPath);
        if (!WritePathFlightPlan(PlanFile))
            std::fprintf(stderr, "tvl-simserver: cannot write %s\n", PlanFile);
    }
    client.planPath = PlanFile;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // A write to a client that has gone then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    int listener = Listen();
    if (listener < 0) {
        std::fprintf(stderr, "tvl-simserver: cannot listen on %s\n", SocketPath);
        return 1;
    }
    std::printf("tvl-simserver: listening on %s\n", SocketPath);
    std::fflush(stdout);
    double nextControl = 0.0;
    while (!StopSignal && !ServerExit) {
        // The client slot is passed to poll only when connected; otherwise just the listener is
        // watched.
        pollfd fds[2] = {{listener, POLLIN, 0}, {ClientSocket(), POLLIN, 0}};
        // The 10 ms timeout keeps ServeClient running for timed events even when no socket is
        // active.
        poll(fds, ClientConnected() ? 2 : 1, 10);
        // Time is measured from start, the same zero as the starting traffic's time.
        double now = Now() - start;
        if (fds[0].revents & POLLIN)
            AcceptClient(listener, client, now);
        ServeClient(now);
        if (QuitAfter >= 0 && ClientConnected() && now - ConnectedAt >= QuitAfter)
            EndClient(true);
        if (now >= nextControl) {
            nextControl = now + 0.05;
            ReadControlFile(now);
        }
        std::fflush(stdout);
    }
    // The client is dropped without a quit message, and the socket file is removed so the next run
    // can bind.
    EndClient(false);
    close(listener);
    unlink(SocketPath);
    return 0;
}
