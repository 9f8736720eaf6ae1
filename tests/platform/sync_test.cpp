// Named mutexes across threads and processes, and named shared memory.
#include "platform/sync.h"

#include "tests/support/temp_folder.h"
#include "tests/support/test_child.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder as XDG_RUNTIME_DIR, so the lock files the mutex layer
// writes land there and stay apart from those of other tests.
class SyncTest : public ::testing::Test {
protected:
    TempFolder locks;
    // The process id in the name keeps mutex names apart between test processes running at once; a
    // test that needs one name in parent and child overwrites it.
    std::string name = "TVL_Mutex" + std::to_string(getpid());

    // Overwrite is 1, so any runtime folder inherited from the environment is replaced before the
    // test body creates a named object.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", locks.Path().c_str(), 1); }
};

// The child's side of a test: the named objects of the test that started it,
// in its runtime folder.
bool InChild(const char* role)
{
    // In the parent, or in a child started for another role, this returns false and the test body
    // goes on as the parent.
    if (TestChildRole() != role)
        return false;
    // The parent passes its own runtime folder as the child's value (see the Start calls), so both
    // processes resolve the same lock files.
    setenv("XDG_RUNTIME_DIR", TestChildValue().c_str(), 1);
    return true;
}

TEST_F(SyncTest, MutexOfAKilledProcessIsObtainedByTheNextWaiter)
{
    // One name in both processes: each test has a runtime folder of its own.
    name = "TVL_MutexHeld";
    // The child reports "y" only once it owns the mutex, then pauses forever, so it lets go only
    // by being killed.
    if (InChild("holder")) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        TellTestParent(WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 ? "y" : "n");
        for (;;)
            pause();
    }
    TestChild child;
    ASSERT_TRUE(child.Start("holder", locks.Path()));
    // Read(1) blocks for the child's one-character report; the streamed Output() shows what the
    // child printed if it said "n" or nothing.
    ASSERT_EQ(child.Read(1), "y") << child.Output();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    // ERROR_ALREADY_EXISTS shows the parent opened the child's mutex instead of making a fresh
    // one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The 50 ms wait must time out while the child still holds the mutex.
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    child.Kill();
    // Once the owning process is gone, the waiting parent must get the mutex; 10 s only bounds the
    // wait.
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(SyncTest, TheOwnerMayWaitAgainAndMustReleaseAsOften)
{
    // With initial ownership on a new name the creator owns the mutex once; ERROR_SUCCESS shows
    // the name was new.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A second wait by the owner succeeds at once and raises the ownership count from 1 to 2.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> other{WAIT_FAILED};
    // tryOther waits from a fresh thread with a 20 ms timeout and releases at once if it got the
    // mutex, so the count is unchanged afterwards; join makes the result ready before it is read.
    auto tryOther = [&] {
        std::thread([&] { other = WaitForSingleObject(mutex, 20); if (other == WAIT_OBJECT_0) ReleaseMutex(mutex); }).join();
        return other.load();
    };
    // Count 2 → 1: the mutex is still owned, so the other thread times out; the next release
    // brings it to 0, and a third fails with ERROR_NOT_OWNER.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryOther(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(tryOther(), WAIT_OBJECT_0);
    CloseHandle(mutex);
}

TEST_F(SyncTest, OnlyTheOwningThreadReleases)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // released starts TRUE, so the check passes only if the other thread's ReleaseMutex really
    // returned FALSE.
    BOOL released = TRUE;
    std::thread([&] { released = ReleaseMutex(mutex); }).join();
    EXPECT_FALSE(released);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(SyncTest, SecondHandleInTheProcessSharesTheMutex)
{
    HANDLE first = CreateMutexA(nullptr, FALSE, name.c_str());
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Ownership is not given to a handle that opened an existing mutex.
    EXPECT_FALSE(ReleaseMutex(second));
    // Ownership is taken through the first handle; the thread waiting on the second one times out,
    // and releasing through the second handle succeeds, because both name one mutex owned by this
    // thread.
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    DWORD fromThread = WAIT_FAILED;
    std::thread([&] { fromThread = WaitForSingleObject(second, 10); }).join();
    EXPECT_EQ(fromThread, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(second));
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(SyncTest, MutexIsFreeAgainOnceEveryHandleIsClosed)
{
    // Closing the only handle removes the mutex, so creating the name again reports ERROR_SUCCESS,
    // not ERROR_ALREADY_EXISTS.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    CloseHandle(mutex);
    mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mutex);
}

TEST_F(SyncTest, UnknownHandlesAreRefused)
{
    // The address of a local is a pointer the layer never handed out as a handle.
    int notAHandle = 0;
    EXPECT_EQ(WaitForSingleObject(&notAHandle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(ReleaseMutex(&notAHandle));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_TRUE(CloseHandle(mutex));
    // A handle that was already closed is refused on a second close.
    EXPECT_FALSE(CloseHandle(mutex));
}

// lstat reports a symbolic link's own mode, not its target's; the mask keeps permission, setuid,
// setgid and sticky bits, and 0 for a missing path matches no expected mode.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(SyncTest, NewLockFilesAreTheUsersAlone)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    // Each name has a .lock and an .open file, and one guard file is shared by all names; all
    // three must be readable and writable by the owner only.
    EXPECT_EQ(ModeOf(locks / ("tvl-mutex-" + name + ".lock")), 0600u);
    EXPECT_EQ(ModeOf(locks / ("tvl-mutex-" + name + ".open")), 0600u);
    EXPECT_EQ(ModeOf(locks / "tvl-mutex.guard"), 0600u);
    CloseHandle(mutex);
}

TEST_F(SyncTest, AnExistingLockFileKeepsItsMode)
{
    // A lock file made beforehand with mode 0640 must still work as a mutex and keep that mode.
    std::string lock = locks / ("tvl-mutex-" + name + ".lock");
    ASSERT_TRUE(WriteFileText(lock, ""));
    chmod(lock.c_str(), 0640);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ModeOf(lock), 0640u);
    CloseHandle(mutex);
}

// Someone who can write the lock folder plants a link to a file of ours, or a
// FIFO that would hold the open: the mutex is refused and nothing changes.
TEST_F(SyncTest, APlantedLinkOrFifoIsRefusedAndLeftAlone)
{
    // The target lies outside the lock folder, so its mode and content stay unchanged only if the
    // link is not followed.
    TempFolder elsewhere;
    std::string victim = elsewhere / "settings.ini";
    ASSERT_TRUE(WriteFileText(victim, "keep"));
    chmod(victim.c_str(), 0600);
    ASSERT_EQ(symlink(victim.c_str(), (locks / ("tvl-mutex-" + name + ".lock")).c_str()), 0);
    // The mutex is refused with ERROR_ACCESS_DENIED instead of being created through the link.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ModeOf(victim), 0600u);
    EXPECT_EQ(ReadFileText(victim), "keep");

    // A second name keeps the link above out of this case; here the FIFO sits at the .open path.
    std::string fifoName = name + "f";
    ASSERT_EQ(mkfifo((locks / ("tvl-mutex-" + fifoName + ".open")).c_str(), 0600), 0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, fifoName.c_str()), nullptr);
}

// Without a runtime folder the locks go to a folder of the user's own below
// the temporary folder, never into the shared one itself.
TEST_F(SyncTest, WithoutARuntimeFolderLocksLiveInAPrivateFolder)
{
    // Without XDG_RUNTIME_DIR the layer falls back to TMPDIR, which points to a fresh temporary
    // folder here.
    unsetenv("XDG_RUNTIME_DIR");
    TempFolder temp;
    setenv("TMPDIR", temp.Path().c_str(), 1);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    // The private folder is named after the effective user id and must be 0700, its lock file
    // 0600.
    std::string own = temp / ("tvl-" + std::to_string(geteuid()));
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_EQ(ModeOf(own + "/tvl-mutex-" + name + ".lock"), 0600u);
    CloseHandle(mutex);

    // A folder of that name that others may write is not used.
    std::string otherName = name + "x";
    // Making the folder writable by all must make the next mutex fail; the mode and TMPDIR are
    // restored afterwards.
    chmod(own.c_str(), 0777);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, otherName.c_str()), nullptr);
    chmod(own.c_str(), 0700);
    unsetenv("TMPDIR");
}

TEST_F(SyncTest, NamedMappingIsSharedWithAnotherProcess)
{
    // A fixed name, since parent and child must find the same mapping.
    std::string mappingName = "TVLFileMappingObject";
    if (InChild("reader")) {
        // The child maps the whole mapping (size 0), checks for the parent's "17", writes "answer"
        // back, and reports the check through its exit code; _exit ends it without running exit
        // handlers.
        HANDLE other = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str());
        char* seen = static_cast<char*>(MapViewOfFile(other, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        bool same = seen && strcmp(seen, "17") == 0;
        if (seen)
            strcpy(seen, "answer");
        _exit(same ? 0 : 1);
    }
    // INVALID_HANDLE_VALUE asks for 256 bytes backed by no file; ERROR_SUCCESS shows the name was
    // new.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, mappingName.c_str());
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 256));
    ASSERT_NE(view, nullptr);
    strcpy(view, "17");
    TestChild child;
    ASSERT_TRUE(child.Start("reader", locks.Path()));
    // Exit code 0 means the child read "17"; the parent then sees the child's "answer" in its own
    // view.
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_STREQ(view, "answer");
    // Creating the same name again returns the existing mapping and sets ERROR_ALREADY_EXISTS.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, mappingName.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // Unmapping a view that is already unmapped fails.
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(again);
    CloseHandle(mapping);
    // After both handles are closed the name can no longer be opened.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str()), nullptr);
}

TEST_F(SyncTest, MappingRefusesViewsOutsideIt)
{
    // A nameless 256-byte mapping: a 4096-byte view, a view at offset 4096 and a named mapping of
    // size 0 are all refused.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4096), nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 4096, 1), nullptr);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "x"), nullptr);
    CloseHandle(mapping);
}

} // namespace
