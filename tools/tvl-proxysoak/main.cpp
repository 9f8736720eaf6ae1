// tvl-proxysoak: an endurance run of TVL64. It starts tvl-simserver with many
// AI aircraft and TVL64 beside it, plays map programs that want traffic,
// restarts the simulator server's process at a fixed period, and prints
// TVL64's resident memory at the start, at every sample and at the end,
// with the states and traffic lists the map programs got meanwhile.
#include "simlink/proxy_protocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char Usage[] =
    "usage: tvl-proxysoak [options]\n"
    "  --minutes M      length of the run (10)\n"
    "  --restart-s S    the simulator server's process is restarted every S seconds (60)\n"
    "  --sample-s S     TVL64's memory is sampled every S seconds (60)\n"
    "  --ai N           AI aircraft of the simulator server (400)\n"
    "  --ai-step DEG    their spacing; the default puts them all within TVL64's\n"
    "                   100 km radius, so it lists as many as it holds (0.001)\n"
    "  --clients N      map programs, each wanting traffic (3)\n"
    "  --build DIR      build folder with root/System/TVL64 and tools/tvl-simserver\n"
    "                   (default: the folder above this program's)\n";

struct Options {
    double minutes = 10;
    double restartSeconds = 60;
    double sampleSeconds = 60;
    int ai = 400;
    std::string aiStep = "0.001";
    int clients = 3;
    std::string build;
};

// The SIGINT and SIGTERM handler sets this flag, and the sampling loop in main checks it on each
// pass. After the loop, the end figure is still printed, the map programs unregister and both
// children are stopped.
volatile sig_atomic_t Interrupted = 0;

void OnSignal(int)
{
    Interrupted = 1;
}

// The clock is monotonic, so the restart, sample and end deadlines in main do not move when the
// wall clock is changed. For example, 5 s and 250000000 ns give 5.25.
double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The parent gets the child's pid (or -1 when fork fails). The child reads standard input from
// /dev/null and writes both stdout and stderr to the truncated output file. It then runs args[0]
// as a path, with no PATH search, and exits with 127 when an open or execv fails.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Sends SIGTERM and then checks up to 500 times, 10 ms apart, which is about 5 s in all, before
// sending SIGKILL and waiting without limit. Either way the child is reaped. A pid of zero or
// less, such as a failed fork's -1, is ignored, so no process group is ever signalled.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool Running(pid_t pid)
{
    // waitpid with WNOHANG returns 0 only while the child still runs; once the child has ended and
    // been reaped, it returns the pid or -1.
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

// Resident memory in kB from /proc, -1 when it cannot be read.
long ResidentKb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    // Every line is scanned and the last VmRSS line wins. strtol skips the spaces after the label
    // and stops at the " kB" unit.
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

uint16_t FreeUdpPort()
{
    // Binding to port 0 on loopback lets the kernel choose a free port, which getsockname reads
    // back before the socket is closed. main hands that port to TVL64 through TVL64_PORT and also
    // sends the map requests to it.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// One map program: a UDP socket, its slot and what it received.
struct MapClient {
    int fd = -1;
    // Each request carries this value, set in main to 700 plus the client's index.
    int32_t id = 0;
    // The value stays -1 until a registration answer arrives; main treats any negative slot as not
    // registered.
    int32_t slot = -1;
    long states = 0;
    long trafficLists = 0;
    // This is the 32-bit count at offset 8 of the latest traffic list, shown in the aircraft
    // column.
    uint32_t lastTrafficCount = 0;
};

void SendRequest(const MapClient& c, uint16_t port, uint32_t type)
{
    // The request is built in the field order of ProxyRequest, with the message type, this
    // client's slot and id, and zeros elsewhere. The return value of sendto is not checked.
    ProxyRequest r{0, type, c.slot, c.id, 0.0, 0.0};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(c.fd, &r, sizeof(r), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

// Reads what waits; a registration answer gives the slot, traffic is counted.
void Drain(MapClient* c)
{
    // All clients share one static buffer; recv truncates any datagram longer than 20000 bytes.
    static uint8_t datagram[20000];
    while (true) {
        // With MSG_DONTWAIT, recv returns -1 once the queue is empty; that case, and any datagram
        // shorter than 8 bytes, ends the drain.
        ssize_t n = recv(c->fd, datagram, sizeof(datagram), MSG_DONTWAIT);
        if (n < 8)
            return;
        uint32_t type;
        // The type is the 32-bit word at offset 4, copied in host byte order, just as the slot and
        // the count at offset 8 are.
        std::memcpy(&type, datagram + 4, 4);
        if (type == MsgRegistered && n >= 12)
            std::memcpy(&c->slot, datagram + 8, 4);
        else if (type == MsgAircraftState)
            ++c->states;
        else if (type == MsgTraffic && n >= 12) {
            ++c->trafficLists;
            std::memcpy(&c->lastTrafficCount, datagram + 8, 4);
        }
    }
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    // Every option takes a value, so a trailing option name or an unknown one fails the parse.
    // atof and atoi give 0 for text that is not a number. The checks below reject that for
    // minutes, periods and clients, but --ai 0 is allowed, and clients must be between 1 and 20.
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (k == "--minutes") o->minutes = std::atof(v);
        else if (k == "--restart-s") o->restartSeconds = std::atof(v);
        else if (k == "--sample-s") o->sampleSeconds = std::atof(v);
        else if (k == "--ai") o->ai = std::atoi(v);
        else if (k == "--ai-step") o->aiStep = v;
        else if (k == "--clients") o->clients = std::atoi(v);
        else if (k == "--build") o->build = v;
        else return false;
    }
    return o->minutes > 0 && o->restartSeconds > 0 && o->sampleSeconds > 0 && o->clients > 0 && o->clients <= 20 &&
           o->ai >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The default build folder is the folder of argv[0] plus "/..". For example,
    // "b/tools/tvl-proxysoak" gives "b/tools/..", and a bare name gives "./..".
    if (o.build.empty()) {
        std::string self = argv[0];
        size_t slash = self.rfind('/');
        o.build = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/..";
    }
    std::string proxyPath = o.build + "/root/System/TVL64";
    std::string simPath = o.build + "/tools/tvl-simserver";
    if (access(proxyPath.c_str(), X_OK) != 0 || access(simPath.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "tvl-proxysoak: %s or %s is missing\n", proxyPath.c_str(), simPath.c_str());
        return 1;
    }
    // mkdtemp replaces the XXXXXX. The folder holds the simulator socket, the output files and the
    // XDG runtime folder; it is left in place, and its path is printed at the end.
    char folderTemplate[] = "/tmp/tvl-proxysoak-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    std::string folder = folderTemplate;
    uint16_t port = FreeUdpPort();
    // These variables are set before either child is spawned, so both inherit the same port and
    // socket path.
    setenv("TVL64_PORT", std::to_string(port).c_str(), 1);
    setenv("TVL_SIMCONNECT", (folder + "/sim.sock").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::vector<std::string> simArgs{simPath, "--ai", std::to_string(o.ai), "--ai-step", o.aiStep,
                                     "--path", "47.0,8.0;47.0,10.0"};
    int simRuns = 0;
    // Each start writes to a new numbered file (sim1.out, sim2.out, ...). It then waits up to 500
    // × 10 ms for the socket file to appear, and returns the pid even if the file never shows up.
    auto startSim = [&] {
        pid_t pid = Spawn(simArgs, folder + "/sim" + std::to_string(++simRuns) + ".out");
        for (int i = 0; i < 500 && access((folder + "/sim.sock").c_str(), F_OK) != 0; ++i)
            usleep(10000);
        return pid;
    };
    pid_t sim = startSim();
    // TVL64 starts only once the simulator server's socket exists, or once that wait has run out.
    pid_t proxy = Spawn({proxyPath, "soak"}, folder + "/proxy.out");

    std::vector<MapClient> clients(static_cast<size_t>(o.clients));
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i].fd = socket(AF_INET, SOCK_DGRAM, 0);
        clients[i].id = 700 + static_cast<int32_t>(i);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(clients[i].fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        // 4 << 20 asks for 4194304 bytes of receive buffer; the kernel may grant less.
        int size = 4 << 20;
        setsockopt(clients[i].fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    }
    // Registered and wanting traffic, as map programs with traffic shown.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // There are up to 100 passes, 100 ms apart, about 10 s in all. On every pass, each client
        // that still lacks a slot sends its registration again.
        bool all = true;
        for (MapClient& c : clients) {
            Drain(&c);
            if (c.slot < 0) {
                SendRequest(c, port, MsgRegister);
                all = false;
            }
        }
        if (all)
            break;
        usleep(100000);
    }
    // If any client is still unregistered, the run ends with both children stopped and exit code
    // 1. Otherwise each client asks for traffic.
    for (MapClient& c : clients) {
        if (c.slot < 0) {
            std::fprintf(stderr, "tvl-proxysoak: a map program could not register\n");
            Stop(proxy);
            Stop(sim);
            return 1;
        }
        SendRequest(c, port, MsgTrafficOn);
    }
    // The start figure once the first traffic list is in: the lists are full.
    double waitUntil = Now() + 30;
    // The loop waits up to 30 s for client 0's first traffic list. The run starts even if none
    // came, and the aircraft column then shows 0.
    while (Now() < waitUntil && clients[0].trafficLists == 0) {
        for (MapClient& c : clients)
            Drain(&c);
        usleep(20000);
    }

    std::printf("tvl-proxysoak: %d AI aircraft, %d map programs, simulator restarted every %.0f s, %.1f minutes\n",
                o.ai, o.clients, o.restartSeconds, o.minutes);
    std::printf("%8s %10s %9s %8s %8s %9s\n", "minute", "rss_kB", "delta_kB", "states", "lists", "aircraft");
    double start = Now();
    long startKb = ResidentKb(proxy);
    // The first row is minute 0, with delta 0, and with no states or lists counted yet.
    std::printf("%8.1f %10ld %9d %8s %8s %9u\n", 0.0, startKb, 0, "-", "-", clients[0].lastTrafficCount);
    std::fflush(stdout);
    // All deadlines count from the start figure. They are advanced by their period rather than
    // from the current time, so a late pass does not shift later restarts or samples.
    double nextRestart = start + o.restartSeconds;
    double nextSample = start + o.sampleSeconds;
    double end = start + o.minutes * 60;
    long lastStates = 0, lastLists = 0;
    int restarts = 0;
    bool failed = false;
    while (!Interrupted) {
        for (MapClient& c : clients)
            Drain(&c);
        double now = Now();
        // If TVL64 has ended, the loop stops, and the run reports failure through exit code 1.
        if (!Running(proxy)) {
            std::printf("tvl-proxysoak: TVL64 ended during the run\n");
            failed = true;
            break;
        }
        // Restarts happen only before the end. The old socket file is removed so that startSim's
        // wait finds the new server's socket rather than the stale file.
        if (now >= nextRestart && now < end) {
            Stop(sim);
            unlink((folder + "/sim.sock").c_str());
            sim = startSim();
            ++restarts;
            nextRestart += o.restartSeconds;
        }
        // A row is printed at each sample time and once at the end. Its states and lists are
        // client 0's counts since the previous row; for example, totals of 600 and then 1200 print
        // 600.
        if (now >= nextSample || now >= end) {
            long kb = ResidentKb(proxy);
            long states = clients[0].states, lists = clients[0].trafficLists;
            std::printf("%8.1f %10ld %9ld %8ld %8ld %9u\n", (now - start) / 60.0, kb, kb - startKb,
                        states - lastStates, lists - lastLists, clients[0].lastTrafficCount);
            std::fflush(stdout);
            lastStates = states;
            lastLists = lists;
            nextSample += o.sampleSeconds;
            if (now >= end)
                break;
        }
        usleep(20000);
    }
    // Growth per minute uses the configured minutes, not the time actually elapsed. For example,
    // 1500 kB over 10 minutes gives 150.0, and std::max keeps the divisor above zero.
    long endKb = ResidentKb(proxy);
    std::printf("tvl-proxysoak: start %ld kB, end %ld kB, growth %ld kB (%.1f kB a minute), %d restarts\n", startKb,
                endKb, endKb - startKb, (endKb - startKb) / std::max(o.minutes, 1e-9), restarts);
    // Every map program unregisters and closes its socket before TVL64 is stopped.
    for (MapClient& c : clients) {
        SendRequest(c, port, MsgUnregister);
        close(c.fd);
    }
    Stop(proxy);
    Stop(sim);
    std::printf("tvl-proxysoak: output of the run in %s\n", folder.c_str());
    return failed ? 1 : 0;
}
