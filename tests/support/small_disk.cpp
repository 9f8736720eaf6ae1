// A tmpfs in a mount namespace of a child process (the test program started
// again): nothing of it is seen by the test process or anyone else, and it
// goes with the child.
#include "tests/support/small_disk.h"

#include "tests/support/test_child.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The role the restarted test program runs under; RunOnSmallDisk compares TestChildRole with it to
// tell whether it is the child or the test itself.
const char* const SmallDiskRole = "small-disk";
// Exit code the child uses when no file system could be made; the parent turns it into
// SmallDiskRun::Unavailable rather than Failed.
constexpr int UnavailableCode = 77;

// The child's side: mounts the file system, runs body, tells what it found
// and ends.
[[noreturn]] void RunBodyOnSmallDisk(const std::string& folder, long size, const std::function<std::string()>& body)
{
    std::string said;
    int code = 0;
    std::string options = "size=" + std::to_string(size);
    if (!TestChildHasNamespace(&said)) {
        code = UnavailableCode;
    } else if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        said = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
        code = UnavailableCode;
    } else {
        said = body();
        // Any text body returns counts as a failure: exit code 1, which the parent reports as
        // Failed with that text.
        code = said.empty() ? 0 : 1;
    }
    TellTestParent(said);
    // _exit ends the child here, so it never returns into the test that called RunOnSmallDisk and
    // runs no static destructors or atexit handlers.
    _exit(code);
}

}  // namespace

SmallDiskRun RunOnSmallDisk(const std::string& folder, long size, const std::function<std::string()>& body,
                            std::string* failure)
{
    // The restarted program reaches this same call in the same test; there it becomes the child
    // and never returns.
    if (TestChildRole() == SmallDiskRole)
        RunBodyOnSmallDisk(folder, size, body);
    TestChild child;
    if (!child.Start(SmallDiskRole, "", true)) {
        *failure = "the test program could not be started again";
        return SmallDiskRun::Unavailable;
    }
    *failure = child.ReadAll();
    int code = child.Wait();
    if (code == -1) {
        *failure = "the child did not end in time";
        return SmallDiskRun::Failed;
    }
    if (code == UnavailableCode)
        return SmallDiskRun::Unavailable;
    if (code == 0)
        return SmallDiskRun::Passed;
    // A report the child sent is kept in preference to the generic exit message.
    if (failure->empty())
        *failure = "the child ended with " + std::to_string(code) + ":\n" + child.Output();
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
    // Zeros are written until the file system refuses a write, so written ends as what the disk
    // could hold.
    for (;;) {
        ssize_t n = write(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Rounded down to whole 4096-byte pages: free 10000 gives pages 2, so truncating the filler
    // frees 8192 bytes.
    long pages = free / 4096;
    bool ok = written >= pages * 4096 && ftruncate(fd, written - pages * 4096) == 0 && fsync(fd) == 0;
    close(fd);
    struct statvfs st;
    return ok && statvfs(folder.c_str(), &st) == 0 && static_cast<long>(st.f_bavail * st.f_frsize) >= pages * 4096;
}
