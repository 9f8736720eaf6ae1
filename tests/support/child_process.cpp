// Starting test programs and waiting for them and for the port a peer announces.
#include "tests/support/child_process.h"

#include "tests/support/temp_folder.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// Where the child's standard error goes: to /dev/null, left as the test's own, or joined to the
// output file.
enum class Errors { Discard, Inherit, ToOutput };

pid_t Spawn(const std::vector<std::string>& args, const std::string& output, Errors errors)
{
    // argv points into the strings of args, which outlive the spawn call, and ends with the null
    // that posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input reads /dev/null, and standard output truncates or creates the output file.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors == Errors::Discard)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else if (errors == Errors::ToOutput)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Nothing else of the test goes along: a probe socket another thread
    // held at that moment would keep the program's own port for its whole
    // run, and the peer's lines would land there unread.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    // posix_spawn runs argv[0] as a path without searching PATH; any failure returns -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& output, bool discardErrors)
{
    return Spawn(args, output, discardErrors ? Errors::Discard : Errors::Inherit);
}

bool Child::Start(const std::vector<std::string>& args, const std::string& output, const std::string& folder)
{
    // The working folder is held only for the spawn call, so the child starts in folder.
    WorkingFolder here(folder);
    pid_ = Spawn(args, output, Errors::Discard);
    return pid_ > 0;
}

bool Child::StartSayingAll(const std::vector<std::string>& args, const std::string& output, const std::string& folder)
{
    WorkingFolder here(folder);
    pid_ = Spawn(args, output, Errors::ToOutput);
    return pid_ > 0;
}

Child::~Child()
{
    if (pid_ > 0) {
        // A child still running is killed and reaped so that none outlives the object.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int Child::Wait(int seconds)
{
    // Polls every 50 ms, 20 times per second; on exit pid_ becomes -1 so the destructor leaves it
    // alone, a signal gives 128 plus its number, and a time-out gives -1.
    for (int i = 0; i < seconds * 20 && pid_ > 0; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string WaitForAnnouncedPort(const std::string& output)
{
    // The file is reopened 200 times, 25 ms apart (about five seconds), and only its first line
    // counts: "port 4711" gives "4711"; a time-out gives an empty string.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(output);
        std::string line;
        if (std::getline(in, line) && line.find("port ") != std::string::npos)
            return line.substr(line.rfind(' ') + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
}
