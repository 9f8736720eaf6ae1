// Files and paths: normalising, case-insensitive look-up that never lowers a
// path, and the Win32 file calls' results on success and failure.
#include "platform/files.h"

#include "platform/sync.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FilesTest : public ::testing::Test {
protected:
    TempFolder folder;

    // The text in out is returned whether or not the path was found, so callers see the best
    // spelling even for missing paths.
    std::string Resolve(const std::string& path, bool* found = nullptr)
    {
        char out[PATH_MAX];
        bool hit = ResolvePath(path.c_str(), out, sizeof out);
        if (found)
            *found = hit;
        return out;
    }
};

TEST(NormalizePathTest, TurnsEveryBackslashIntoSlash)
{
    char path[] = "..\\Languages\\language_de.ini";
    EXPECT_STREQ(NormalizePath(path), "../Languages/language_de.ini");
    EXPECT_EQ(NormalizePath(nullptr), nullptr);
}

TEST_F(FilesTest, ResolvesEachComponentInMixedCase)
{
    MakeFolders(folder / "Plovik/System");
    MakeFolders(folder / "Plovik/Bitmaps");
    WriteFileText(folder / "Plovik/Bitmaps/Arial_14.fnt", "x");
    bool found = false;
    // Each component is matched regardless of case and rewritten to its spelling on disk. ".."
    // stays a component and is not collapsed, so "System/.." remains in the result.
    std::string got = Resolve(folder.Path() + "\\PLOVIK\\system\\..\\bitmaps\\arial_14.FNT", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(got, folder / "Plovik/System/../Bitmaps/Arial_14.fnt");
}

TEST_F(FilesTest, KeepsTheGivenCaseOfWhatIsMissing)
{
    MakeFolders(folder / "Data");
    bool found = true;
    // "DATA" is corrected to "Data", but the missing last component keeps the case it was given,
    // and found is false.
    std::string got = Resolve(folder.Path() + "/DATA/New File.TXT", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(got, folder / "Data/New File.TXT");
    // Once a folder is missing, every component after it is kept exactly as written.
    got = Resolve(folder.Path() + "/Nowhere/Sub/X.txt", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(got, folder / "Nowhere/Sub/X.txt");
}

TEST_F(FilesTest, PrefersTheExactSpelling)
{
    // Both spellings exist side by side, and an exact match wins over a case-insensitive one.
    MakeFolders(folder / "maps");
    MakeFolders(folder / "MAPS");
    EXPECT_EQ(Resolve(folder / "MAPS"), folder / "MAPS");
    EXPECT_EQ(Resolve(folder / "maps"), folder / "maps");
}

TEST_F(FilesTest, ResolvesRelativePaths)
{
    MakeFolders(folder / "System");
    WorkingFolder here(folder / "System");
    WriteFileText(folder / "Plovik.ini", "x");
    // A relative path stays relative and is resolved against the working folder set above.
    EXPECT_EQ(Resolve("..\\plovik.INI"), "../Plovik.ini");
    EXPECT_EQ(Resolve(".\\"), "./");
}

TEST_F(FilesTest, ResolveCutsToTheCallersBuffer)
{
    // Eight bytes hold seven characters and the NUL. The result is false when the path had to be
    // cut.
    char out[8];
    EXPECT_FALSE(ResolvePath("/a/very/long/path/that/does/not/fit", out, sizeof out));
    EXPECT_EQ(strlen(out), 7u);
    // A null path gives false and an empty string in out.
    EXPECT_FALSE(ResolvePath(nullptr, out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST_F(FilesTest, OpenFileFindsDataSpeltInAnotherCase)
{
    MakeFolders(folder / "Navdata/MSFS");
    WriteFileText(folder / "Navdata/MSFS/apt.bin", "data");
    // OpenFile resolves the backslashes and the wrong case before opening the file.
    FILE* file = OpenFile((folder.Path() + "\\NAVDATA\\msfs\\APT.BIN").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // Eight bytes are asked for and the four in the file are returned, so text keeps its NUL.
    EXPECT_EQ(fread(text, 1, sizeof text, file), 4u);
    fclose(file);
    EXPECT_STREQ(text, "data");
}

TEST_F(FilesTest, AttributesTellFilesFoldersAndMissingPaths)
{
    WriteFileText(folder / "a.txt", "x");
    // The name is matched regardless of case. A file reports NORMAL, a folder DIRECTORY, and a
    // missing path INVALID with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesA((folder / "A.TXT").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(folder.Path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((folder / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, CopyAndMoveRespectExistingTargets)
{
    WriteFileText(folder / "a.txt", "alpha");
    WriteFileText(folder / "b.txt", "beta");
    // TRUE refuses an existing target, and b.txt keeps its text.
    EXPECT_FALSE(CopyFileA((folder / "a.txt").c_str(), (folder / "b.txt").c_str(), TRUE));
    EXPECT_EQ(ReadFileText(folder / "b.txt"), "beta");
    EXPECT_TRUE(CopyFileA((folder / "a.txt").c_str(), (folder / "b.txt").c_str(), FALSE));
    EXPECT_EQ(ReadFileText(folder / "b.txt"), "alpha");
    // The same file spelled in another case is refused as a target, and its contents survive.
    EXPECT_FALSE(CopyFileA((folder / "a.txt").c_str(), (folder / "A.TXT").c_str(), FALSE));
    EXPECT_EQ(ReadFileText(folder / "a.txt"), "alpha");

    // MoveFileA never overwrites: with b.txt present it fails, and a.txt is still there for the
    // move to c.txt.
    EXPECT_FALSE(MoveFileA((folder / "a.txt").c_str(), (folder / "b.txt").c_str()));
    EXPECT_TRUE(MoveFileA((folder / "a.txt").c_str(), (folder / "c.txt").c_str()));
    EXPECT_EQ(ReadFileText(folder / "c.txt"), "alpha");
    EXPECT_EQ(GetFileAttributesA((folder / "a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, ReplacingAFileRenamesANewOneOverItKeepingItsMode)
{
    std::string path = folder / "wpl.bin";
    std::string other = folder / "other-name";
    ASSERT_TRUE(WriteFileText(path, "old contents"));
    chmod(path.c_str(), 0640);
    // The hard link shares the old file's data, so it shows whether the new text was written into
    // that file or placed beside it.
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    EXPECT_TRUE(ReplaceFileContents(path.c_str(), "new", 3));
    EXPECT_EQ(ReadFileText(path), "new");
    // Written beside and renamed over, never into the old file.
    EXPECT_EQ(ReadFileText(other), "old contents");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A missing target is created, and zero bytes is a valid length.
    EXPECT_TRUE(ReplaceFileContents((folder / "fresh").c_str(), "", 0));
    EXPECT_EQ(ReadFileText(folder / "fresh"), "");
}

TEST_F(FilesTest, AReadOnlyFileIsNotReplaced)
{
    std::string path = folder / "wpl.bin";
    ASSERT_TRUE(WriteFileText(path, "kept"));
    // Mode 0444 makes the replace fail with ERROR_ACCESS_DENIED, leaving "kept".
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(ReplaceFileContents(path.c_str(), "lost", 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileText(path), "kept");
    // A folder as target, and a target inside a missing folder, are both refused.
    EXPECT_FALSE(ReplaceFileContents(folder.Path().c_str(), "x", 1));
    EXPECT_FALSE(ReplaceFileContents((folder / "missing/x").c_str(), "x", 1));
    // Nothing is left behind by the refusals.
    EXPECT_EQ(GetFileAttributesA((folder / "wpl.bin.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Names in the folder, for what a failed write may leave behind.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the list compares equal to a vector literal.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FilesTest, AFullDiskKeepsTheOldFileWholeAndLeavesNoTemporary)
{
    std::string path = folder / "track.bin";
    ASSERT_TRUE(WriteFileText(path, "the old track"));
    std::string bigger(48008, 'n');
    // With this hook set, the 48008-byte text fails while the 5-byte one below succeeds.
    SetFullDiskForTests(40960);
    EXPECT_FALSE(ReplaceFileContents(path.c_str(), bigger.data(), bigger.size()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The printer reports success, yet the failed write still refuses the replace.
    EXPECT_FALSE(ReplaceFileByPrinting(path.c_str(), [&bigger](FILE* f) { return fputs(bigger.c_str(), f) >= 0; }));
    EXPECT_EQ(ReadFileText(path), "the old track");
    // Only the original file remains: no temporary survives either failure.
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"track.bin"});
    // What fits is written as before.
    EXPECT_TRUE(ReplaceFileContents(path.c_str(), "short", 5));
    EXPECT_EQ(ReadFileText(path), "short");
    // A disk that finds no room only at the flush.
    SetFullDiskForTests(-1, true);
    EXPECT_FALSE(ReplaceFileContents(path.c_str(), "flushed", 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFileText(path), "short");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"track.bin"});
    // After this call the same 48008-byte text that failed before is written whole.
    SetFullDiskForTests(-1);
    EXPECT_TRUE(ReplaceFileContents(path.c_str(), bigger.data(), bigger.size()));
    EXPECT_EQ(ReadFileText(path), bigger);
}

TEST_F(FilesTest, PrintedFilesReplaceTheOldOneOnlyWhenThePrinterSucceeds)
{
    std::string path = folder / "size.txt";
    ASSERT_TRUE(WriteFileText(path, "old"));
    EXPECT_TRUE(ReplaceFileByPrinting(path.c_str(), [](FILE* f) { return fprintf(f, "%d %d\n", 320, 240) > 0; }));
    EXPECT_EQ(ReadFileText(path), "320 240\n");
    // The printer wrote "half" and then returned false: the old text stays, and the partial output
    // is not left in the folder.
    EXPECT_FALSE(ReplaceFileByPrinting(path.c_str(), [](FILE* f) {
        fputs("half", f);
        return false;
    }));
    EXPECT_EQ(ReadFileText(path), "320 240\n");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"size.txt"});
}

TEST_F(FilesTest, AWriteThroughALinkReplacesTheFileItNamesAndKeepsTheLink)
{
    MakeFolders(folder / "elsewhere");
    std::string target = folder / "elsewhere/Plovik.ini";
    std::string link = folder / "Plovik.ini";
    ASSERT_TRUE(WriteFileText(target, "[old]\n"));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The new text lands in the file the link names, and lstat shows the link itself is still a
    // link.
    EXPECT_TRUE(ReplaceFileContents(link.c_str(), "[new]\n", 6));
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileText(target), "[new]\n");
}

// A pipe, a folder or a link that leads nowhere, behind a link or not, is
// left as it is; the program goes on without the file.
TEST_F(FilesTest, AWriteToAnythingButARegularFileIsRefused)
{
    std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MakeFolders(folder / "dir");
    const std::pair<std::string, std::string> links[] = {
        {"Plovik.ini", fifo}, {"track.bin", folder / "dir"}, {"plan.pln", folder / "nowhere"}};
    for (const auto& [name, target] : links)
        ASSERT_EQ(symlink(target.c_str(), (folder / name).c_str()), 0);
    // The pipe is also tried directly, not only through a link.
    for (const std::string& path : {folder / "Plovik.ini", folder / "track.bin", folder / "plan.pln", fifo}) {
        EXPECT_FALSE(IsReplaceableFile(path.c_str())) << path;
        EXPECT_FALSE(ReplaceFileContents(path.c_str(), "[new]\n", 6)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        std::string part = path + ".part";
        ASSERT_TRUE(WriteFileText(part, "finished"));
        // A finished part aimed at a target that is not a regular file is refused and removed, as
        // the access check shows.
        EXPECT_FALSE(CommitReplacementFile(part.c_str(), path.c_str())) << path;
        EXPECT_NE(access(part.c_str(), F_OK), 0);
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const auto& link : links) {
        ASSERT_EQ(lstat((folder / link.first).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    // The dangling link's target is not created by any of the refusals.
    EXPECT_NE(access((folder / "nowhere").c_str(), F_OK), 0);
    // Nor does a read wait on the pipe for a writer.
    uint32_t length = 1;
    EXPECT_EQ(GetFileLength((folder / "Plovik.ini").c_str(), &length), -1);
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(IsPlainFile((folder / "Plovik.ini").c_str()));
    // A device is only asked about: a write could destroy it were it taken.
    ASSERT_EQ(symlink("/dev/null", (folder / "null").c_str()), 0);
    EXPECT_FALSE(IsReplaceableFile((folder / "null").c_str()));
    // A name that does not exist yet counts as replaceable, since it would simply be created.
    EXPECT_TRUE(IsReplaceableFile((folder / "new-file").c_str()));
}

TEST_F(FilesTest, AFileAToolFinishedIsPutInPlaceOrTakenAway)
{
    std::string path = folder / "pdf.png";
    std::string part = folder / "pdf.png.part.png";
    ASSERT_TRUE(WriteFileText(path, "old picture"));
    ASSERT_TRUE(WriteFileText(part, "new picture"));
    EXPECT_TRUE(CommitReplacementFile(part.c_str(), path.c_str()));
    EXPECT_EQ(ReadFileText(path), "new picture");
    // The part is renamed into place, so only pdf.png is listed afterwards.
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"pdf.png"});
    // A part with nowhere to go is removed; the file stays.
    ASSERT_TRUE(WriteFileText(part, "stray"));
    // The target's folder is missing, so the commit fails and the part is deleted.
    EXPECT_FALSE(CommitReplacementFile(part.c_str(), (folder / "missing/pdf.png").c_str()));
    // A part that was never made fails without touching the existing file.
    EXPECT_FALSE(CommitReplacementFile((folder / "never-made").c_str(), path.c_str()));
    EXPECT_EQ(ReadFileText(path), "new picture");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"pdf.png"});
}

TEST_F(FilesTest, DeleteRemovesFilesButNotFolders)
{
    WriteFileText(folder / "gone.txt", "x");
    // The file is found regardless of case. A second delete fails because the file is gone.
    EXPECT_TRUE(DeleteFileA((folder / "GONE.txt").c_str()));
    EXPECT_FALSE(DeleteFileA((folder / "gone.txt").c_str()));
    MakeFolders(folder / "sub");
    EXPECT_FALSE(DeleteFileA((folder / "sub").c_str()));
    EXPECT_EQ(GetFileAttributesA((folder / "sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, FoldersAreCreatedOnceAndRemovedWhenEmpty)
{
    std::string sub = folder / "New";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    // "NEW" matches the existing "New" regardless of case, so creation fails with
    // ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CreateDirectoryA((folder / "NEW").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    WriteFileText(sub + "/f", "x");
    // A folder that still holds a file is not removed.
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    DeleteFileA((sub + "/f").c_str());
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST_F(FilesTest, ModuleFileNameIsTheRunningProgram)
{
    char path[PATH_MAX];
    // The returned count excludes the NUL, matching strlen.
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(strlen(path), n);
    EXPECT_NE(std::string(path).find("test_platform"), std::string::npos);
    char small[5];
    // When the name is cut, the return equals the buffer size: four characters and a NUL.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(strlen(small), 4u);
}

TEST_F(FilesTest, CurrentFolderFollowsSetAndReportsTheSizeNeeded)
{
    MakeFolders(folder / "System");
    char before[PATH_MAX];
    ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
    // Backslashes and the wrong case are resolved; the folder reported afterwards uses the
    // spelling on disk.
    EXPECT_TRUE(SetCurrentDirectoryA((folder.Path() + "\\system").c_str()));
    char here[PATH_MAX];
    DWORD n = GetCurrentDirectoryA(sizeof here, here);
    EXPECT_EQ(std::string(here), folder / "System");
    // Too small a buffer returns the size needed including the NUL, which is one more than the
    // length returned above.
    EXPECT_EQ(GetCurrentDirectoryA(3, here), n + 1);
    EXPECT_FALSE(SetCurrentDirectoryA((folder / "missing").c_str()));
    // The previous folder is restored so later tests resolve relative paths as before.
    EXPECT_TRUE(SetCurrentDirectoryA(before));
}

TEST_F(FilesTest, FileExistsForFilesAndFolders)
{
    WorkingFolder here(folder.Path());
    WriteFileText(folder / "file.txt", "");
    mkdir("sub", 0755);
    // FileExists returns 1 for files and folders alike, matching names regardless of case and
    // accepting backslashes. It returns 0 for a missing name or null.
    EXPECT_EQ(FileExists("file.txt"), 1);
    EXPECT_EQ(FileExists(".\\FILE.TXT"), 1);
    EXPECT_EQ(FileExists("sub"), 1);
    EXPECT_EQ(FileExists("missing"), 0);
    EXPECT_EQ(FileExists(nullptr), 0);
}

TEST_F(FilesTest, IsDirectoryOnlyForFolders)
{
    std::string root = folder / "Maps/Plovik";
    MakeFolders(root + "/System");
    WriteFileText(root + "/System/QRDLX30_11.fxo", "effect");
    EXPECT_TRUE(IsDirectory(root.c_str()));
    // Mixed separators and wrong case still resolve to the folder.
    EXPECT_TRUE(IsDirectory((folder / "maps\\PLOVIK").c_str()));
    EXPECT_FALSE(IsDirectory((root + "/System/QRDLX30_11.fxo").c_str()));
    EXPECT_FALSE(IsDirectory((folder / "missing").c_str()));
    EXPECT_FALSE(IsDirectory(nullptr));
}

} // namespace
