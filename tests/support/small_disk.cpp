// A tmpfs in a mount namespace of a forked child: nothing of it is seen by
// the test process or anyone else, and it goes with the child.
#include "tests/support/small_disk.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int UnavailableCode = 77;
constexpr int ChildSeconds = 120;

bool WriteWhole(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// A namespace of its own: as root a mount namespace alone, else a user
// namespace that maps the caller to root in it.
bool EnterMountNamespace()
{
    if (unshare(CLONE_NEWNS) == 0)
        return true;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    WriteWhole("/proc/self/setgroups", "deny");
    return WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
           WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n");
}

}  // namespace

SmallDiskRun RunOnSmallDisk(const std::string& folder, long size, const std::function<std::string()>& body,
                            std::string* failure)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *failure = "no pipe";
        return SmallDiskRun::Unavailable;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        *failure = "no fork";
        return SmallDiskRun::Unavailable;
    }
    if (child == 0) {
        close(report[0]);
        std::string options = "size=" + std::to_string(size);
        std::string said;
        int code = 0;
        if (!EnterMountNamespace() || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            said = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
            code = UnavailableCode;
        } else {
            said = body();
            code = said.empty() ? 0 : 1;
        }
        if (!said.empty() && write(report[1], said.data(), said.size()) < 0) {
            // The exit code still tells.
        }
        _exit(code);
    }
    close(report[1]);
    // A child that hangs fails the test instead of holding up the whole run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ChildSeconds);
    std::string said;
    bool hung = false;
    char piece[512];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait = {report[0], POLLIN, 0};
        int ready = left.count() > 0 ? poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            hung = true;
            kill(child, SIGKILL);
            break;
        }
        ssize_t n = read(report[0], piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(piece, static_cast<size_t>(n));
    }
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *failure = said;
    if (hung) {
        *failure = "the child did not end within " + std::to_string(ChildSeconds) + " s";
        return SmallDiskRun::Failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == UnavailableCode)
        return SmallDiskRun::Unavailable;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return SmallDiskRun::Passed;
    if (failure->empty())
        *failure = "the child ended with status " + std::to_string(status);
    return SmallDiskRun::Failed;
}

bool FillDiskLeaving(const std::string& folder, long free)
{
    std::string filler = folder + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    long written = 0;
    for (;;) {
        ssize_t n = write(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    long pages = free / 4096;
    bool ok = written >= pages * 4096 && ftruncate(fd, written - pages * 4096) == 0 && fsync(fd) == 0;
    close(fd);
    struct statvfs st;
    return ok && statvfs(folder.c_str(), &st) == 0 && static_cast<long>(st.f_bavail * st.f_frsize) >= pages * 4096;
}
