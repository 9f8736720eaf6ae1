// Running a part of a test in the test program started again.
#include "tests/support/test_child.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, from which Start copies the entries a child should inherit.
extern char** environ;

namespace {

// The child's role, value and namespace request travel in these variables; Start sets them afresh
// and drops any inherited ones.
const char* const RoleVariable = "TVL_TEST_CHILD_ROLE";
const char* const ValueVariable = "TVL_TEST_CHILD_VALUE";
const char* const NamespaceVariable = "TVL_TEST_CHILD_NAMESPACE";
// The child's end of the pipe to its parent.
constexpr int ToldDescriptor = 3;

// Kept as is in a process that never asked for a namespace; PrepareTestChild overwrites it, with
// an empty text on success.
std::string namespaceFailure = "the test did not ask for a namespace";
bool inNamespace = false;

// Opens the file and writes text in one call; true only when every byte went in.
bool WriteWhole(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// As root a mount namespace alone, else a user namespace that maps the
// caller to root in it; mounts made in it stay in it.
bool EnterMountNamespace()
{
    // A mount namespace alone is tried first; when that fails, a user namespace is made too and
    // the caller mapped to root in it.
    if (unshare(CLONE_NEWNS) != 0) {
        // Read before unshare, since the maps written below must name the ids from outside the new
        // namespace.
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Denying setgroups is needed before an unprivileged process may write gid_map; the result
        // is not checked.
        WriteWhole("/proc/self/setgroups", "deny");
        if (!WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return false;
    }
    // Making the whole tree private recursively keeps mounts made later in this namespace from
    // propagating out of it.
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "".
    return value ? value : "";
}

}  // namespace

std::string TestChildRole() { return Variable(RoleVariable); }

std::string TestChildValue() { return Variable(ValueVariable); }

void TellTestParent(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // Descriptor 3 is the pipe's write end, put there by Start; a partial write goes on from
        // done, a failed one gives up without a report.
        ssize_t n = write(ToldDescriptor, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void PrepareTestChild()
{
    if (TestChildRole().empty())
        return;
    // Close-on-exec, so programs this child starts do not hold the pipe open and keep the parent
    // from seeing the child's end.
    fcntl(ToldDescriptor, F_SETFD, FD_CLOEXEC);
    if (Variable(NamespaceVariable).empty())
        return;
    inNamespace = EnterMountNamespace();
    // errno here comes from the call in EnterMountNamespace that failed.
    namespaceFailure = inNamespace ? "" : std::string("no mount namespace: ") + std::strerror(errno);
}

bool TestChildHasNamespace(std::string* failure)
{
    *failure = namespaceFailure;
    return inNamespace;
}

bool TestChild::Start(const std::string& role, const std::string& value, bool ownNamespace)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Only inside a running test, whose name selects the child's test, and only while this object
    // has no child.
    if (!test || pid_ > 0)
        return false;
    int pipe[2];
    // Both ends are close-on-exec; the child keeps only the copy dup2'd onto descriptor 3, since
    // dup2 clears that flag.
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    // One temporary folder for every child of this process; pid and object address in the name
    // give each TestChild its own output file.
    static TempFolder outputs;
    output_ = outputs / ("child-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));

    std::vector<std::string> args = {"/proc/self/exe",
                                     std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    std::vector<std::string> variables = {std::string(RoleVariable) + "=" + role,
                                          std::string(ValueVariable) + "=" + value};
    if (ownNamespace)
        variables.push_back(std::string(NamespaceVariable) + "=1");
    for (char** v = environ; *v; ++v) {
        std::string entry = *v;
        // Inherited child variables and GTEST_ settings are dropped, so the child takes only its
        // own role and keeps the filter above.
        if (entry.rfind("TVL_TEST_CHILD_", 0) != 0 && entry.rfind("GTEST_", 0) != 0)
            variables.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error joins standard output in the file that Output reads.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], ToldDescriptor);
    // Everything above descriptor 3 is closed in the child, so no other descriptor of the test
    // reaches it.
    posix_spawn_file_actions_addclosefrom_np(&actions, ToldDescriptor + 1);
    // Started through the path the kernel gives this program, not the name it was started by.
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    bool started = false;
    if (length > 0) {
        self[length] = '\0';
        argv[0] = self;
        started = posix_spawn(&pid_, self, &actions, nullptr, argv.data(), envp.data()) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end; otherwise the pipe would never report the child's end.
    close(pipe[1]);
    if (!started) {
        close(pipe[0]);
        pid_ = -1;
        return false;
    }
    told_ = pipe[0];
    return true;
}

std::string TestChild::Read(size_t count)
{
    std::string text;
    char piece[512];
    // Stops at count bytes, at end of file or on an error; ReadAll passes npos to read to the end.
    while (told_ >= 0 && text.size() < count) {
        ssize_t n = read(told_, piece, std::min(sizeof piece, count - text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(piece, static_cast<size_t>(n));
    }
    return text;
}

std::string TestChild::ReadAll() { return Read(std::string::npos); }

bool TestChild::HasEnded() const
{
    if (told_ < 0)
        return pid_ <= 0;
    // POLLHUP is reported even when not requested; a positive result with it set means every
    // writer, the child included, has closed.
    pollfd end = {told_, 0, 0};
    return poll(&end, 1, 0) > 0 && (end.revents & POLLHUP);
}

int TestChild::Wait(int seconds)
{
    if (pid_ <= 0)
        return -1;
    // The child's end of the pipe closes when it ends.
    if (told_ >= 0) {
        pollfd end = {told_, POLLHUP, 0};
        int waited = 0;
        // seconds * 10 idle polls of 100 ms: the default 120 allows 1200. Data that arrives is
        // read and dropped without counting, and end of file breaks out.
        while (waited < seconds * 10) {
            int ready = poll(&end, 1, 100);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0) {
                char drop[512];
                if (read(told_, drop, sizeof drop) <= 0)
                    break;
                continue;
            }
            waited++;
        }
        // Timed out: Kill ends and reaps the child.
        if (waited >= seconds * 10) {
            Kill();
            return -1;
        }
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (told_ >= 0) {
        close(told_);
        told_ = -1;
    }
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void TestChild::Kill()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (told_ >= 0) {
        close(told_);
        told_ = -1;
    }
}

std::string TestChild::Output() const { return output_.empty() ? "" : ReadFileText(output_); }

// A child still running when the object goes is killed and reaped.
TestChild::~TestChild() { Kill(); }
