// The profile API against Windows' rules: look-up, cutting, defaults,
// writes that keep the rest of the file, atomic replacement, other writers.
#include "platform/profile.h"
#include "platform/sync.h"

#include "tests/support/temp_folder.h"
#include "tests/support/test_child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so folder must stay declared above it: members are initialised in
    // declaration order.
    std::string ini = folder / "Test.ini";

    // Reads into a fixed 256-byte buffer, so any size passed must stay at most 256. The return
    // value is ignored and the result is taken up to its NUL. The default "DEF" lets a test tell a
    // missing key from a key with an empty value.
    std::string Get(const char* section, const char* key, const char* def = "DEF", DWORD size = 256)
    {
        char out[256];
        GetPrivateProfileStringA(section, key, def, out, size, ini.c_str());
        return out;
    }
};

// Each missing level (file, section, key) falls back to the default. A null default gives an empty
// string rather than "DEF".
TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(Get("Main", "Key"), "DEF");
    WriteFileText(ini, "[Main]\nKey=1\n");
    EXPECT_EQ(Get("Other", "Key"), "DEF");
    EXPECT_EQ(Get("Main", "Missing"), "DEF");
    EXPECT_EQ(Get("Main", "Missing", nullptr), "");
}

TEST_F(ProfileTest, DefaultLosesTrailingBlanksOnly)
{
    // Only trailing blanks are cut: "  ab c   " keeps its two leading spaces and becomes "  ab c".
    EXPECT_EQ(Get("Main", "Key", "  ab c   "), "  ab c");
    EXPECT_EQ(Get("Main", "Key", "        "), "");
}

TEST_F(ProfileTest, SectionsAndKeysMatchIgnoringCase)
{
    // Both the section name and the key name are compared without regard to case.
    WriteFileText(ini, "[Zorizeruverovu Plovik]\nUseSimulator=4\n");
    EXPECT_EQ(Get("zorizeruverovu PLOVIK", "usesimulator"), "4");
}

TEST_F(ProfileTest, ValuesAreTrimmedAndLoseOnePairOfQuotes)
{
    // Each line tests one rule: blanks around keys and values are trimmed, tabs included; one
    // matching pair of outer quotes, double or single, is removed; unmatched or lone quotes stay.
    WriteFileText(ini, "[S]\n  a  =   spaced value \t \n"
                       "b=\"quoted\"\n"
                       "c='single'\n"
                       "d=\"\"twice\"\"\n"
                       "e=\"mixed'\n"
                       "f=\"\n"
                       "g=\n");
    EXPECT_EQ(Get("S", "a"), "spaced value");
    EXPECT_EQ(Get("S", "b"), "quoted");
    EXPECT_EQ(Get("S", "c"), "single");
    // Only the outer pair goes: ""twice"" loses one quote at each end and keeps the inner pair.
    EXPECT_EQ(Get("S", "d"), "\"twice\"");
    EXPECT_EQ(Get("S", "e"), "\"mixed'");
    // A single quote character is not a pair, so it stays as the whole value.
    EXPECT_EQ(Get("S", "f"), "\"");
    EXPECT_EQ(Get("S", "g"), "");
}

TEST_F(ProfileTest, ResultIsCutToTheCallersBuffer)
{
    WriteFileText(ini, "[S]\nk=abcdefgh\n");
    char out[5] = "xxxx";
    // A 5-byte buffer holds 4 characters and the NUL. The count returned excludes the NUL:
    // "abcdefgh" gives "abcd" and 4.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", out, 5, ini.c_str()), 4u);
    EXPECT_STREQ(out, "abcd");
    // A default is cut the same way as a value from the file.
    EXPECT_EQ(GetPrivateProfileStringA("S", "none", "0123456789", out, 5, ini.c_str()), 4u);
    EXPECT_STREQ(out, "0123");
    char one[1] = {'x'};
    // With room for the NUL alone, the result is empty and the count is 0.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", one, 1, ini.c_str()), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(ProfileTest, FirstDuplicateKeyWins)
{
    // k and K are the same key, so the first line wins. The same key in another section is
    // separate.
    WriteFileText(ini, "[S]\nk=first\nK=second\n[T]\nk=other\n");
    EXPECT_EQ(Get("S", "k"), "first");
    EXPECT_EQ(Get("T", "k"), "other");
}

TEST_F(ProfileTest, KeysBeforeAnySectionAreNotInOne)
{
    // A key above the first header belongs to no section, so it is not found under S.
    WriteFileText(ini, "k=loose\n[S]\nx=1\n");
    EXPECT_EQ(Get("S", "k"), "DEF");
}

TEST_F(ProfileTest, ListsSectionNamesAndKeyNames)
{
    // The "; note" line is a comment, so it is neither a key nor a break in section One.
    WriteFileText(ini, "[One]\na=1\n; note\nb=2\n[Two]\n");
    char out[64];
    // With a null section the names are listed, each followed by a NUL, and the list ends with one
    // more NUL. The count excludes that last NUL, hence n + 1 bytes are compared.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", out, sizeof out, ini.c_str());
    EXPECT_EQ(std::string(out, n + 1), std::string("One\0Two\0\0", 9));
    // A null key lists the keys of the section, found as "one" without regard to case.
    n = GetPrivateProfileStringA("one", nullptr, "", out, sizeof out, ini.c_str());
    EXPECT_EQ(std::string(out, n + 1), std::string("a\0b\0\0", 5));
    char small[7];
    // In 7 bytes "Two" is cut to "T" so that the list still ends in two NULs. The count, 5, covers
    // "One\0T\0".
    n = GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, ini.c_str());
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(small, 7), std::string("One\0T\0\0", 7));
}

TEST_F(ProfileTest, IntegersFollowTheRuntimeConversion)
{
    // b is trimmed to -7, and c with its 0x prefix reads as hex 31. d stops at the first non-digit
    // (12). e has no digits and gives 0, while the empty f gives the default 5.
    WriteFileText(ini, "[S]\na=42\nb= -7 \nc=0x1F\nd=12abc\ne=abc\nf=\n");
    EXPECT_EQ(GetPrivateProfileIntA("S", "a", 5, ini.c_str()), 42u);
    // Negative numbers come back in the unsigned return and are cast back to INT to compare.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("S", "b", 5, ini.c_str())), -7);
    EXPECT_EQ(GetPrivateProfileIntA("S", "c", 5, ini.c_str()), 31u);
    EXPECT_EQ(GetPrivateProfileIntA("S", "d", 5, ini.c_str()), 12u);
    EXPECT_EQ(GetPrivateProfileIntA("S", "e", 5, ini.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("S", "f", 5, ini.c_str()), 5u);
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("S", "missing", -3, ini.c_str())), -3);
}

TEST_F(ProfileTest, WriteCreatesFileAndSection)
{
    // Writing to a missing file creates it with the section header and key line, each ending in
    // "\n".
    EXPECT_TRUE(WritePrivateProfileStringA("Main", "Key", "v1", ini.c_str()));
    EXPECT_EQ(ReadFileText(ini), "[Main]\nKey=v1\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Second", "Other", "v2", ini.c_str()));
    EXPECT_EQ(Get("second", "other"), "v2");
    EXPECT_EQ(Get("Main", "Key"), "v1");
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLineAndComment)
{
    const std::string before = "; settings\n"
                               "[Main]\n"
                               "Path=C:\\x\n"
                               "; keep me\n"
                               "Key=old\n"
                               "Tail=1\n"
                               "\n"
                               "[Other]\n"
                               "Key=other\n";
    WriteFileText(ini, before);
    // The key is found without regard to case, and the replaced line takes the caller's spelling
    // "key=new". Every other byte stays.
    EXPECT_TRUE(WritePrivateProfileStringA("MAIN", "key", "new", ini.c_str()));
    std::string expected = before;
    expected.replace(expected.find("Key=old"), 7, "key=new");
    EXPECT_EQ(ReadFileText(ini), expected);

    EXPECT_TRUE(WritePrivateProfileStringA("Main", "Added", "2", ini.c_str()));
    // A new key goes after the section's last key line, before the blank line that ends it: "+ 1"
    // places it right after "Tail=1\n".
    expected.insert(expected.find("\n\n[Other]") + 1, "Added=2\n");
    EXPECT_EQ(ReadFileText(ini), expected);
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection)
{
    WriteFileText(ini, "[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    // A null value removes just that key's line.
    EXPECT_TRUE(WritePrivateProfileStringA("a", "X", nullptr, ini.c_str()));
    EXPECT_EQ(ReadFileText(ini), "[A]\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    // A null key removes the whole section, its header and its keys.
    EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(ReadFileText(ini), "[A]\ny=2\n[C]\nw=4\n");
    // Deleting from a section that does not exist still returns TRUE.
    EXPECT_TRUE(WritePrivateProfileStringA("None", "k", nullptr, ini.c_str()));
}

TEST_F(ProfileTest, WrittenLineBreaksCannotSplitTheFile)
{
    // Line breaks in the value come back as spaces, so the text never becomes a header or a key of
    // its own.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "a\n[Evil]\nx=1", ini.c_str()));
    EXPECT_EQ(Get("Evil", "x"), "DEF");
    EXPECT_EQ(Get("S", "k"), "a [Evil] x=1");
}

TEST_F(ProfileTest, KeepsWindowsLineEnds)
{
    // Lines ending in "\r\n" read normally, and an added line takes the same "\r\n" ending.
    WriteFileText(ini, "[S]\r\nk=1\r\n");
    EXPECT_EQ(Get("S", "k"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "j", "2", ini.c_str()));
    EXPECT_EQ(ReadFileText(ini), "[S]\r\nk=1\r\nj=2\r\n");
}

TEST_F(ProfileTest, FindsAFileSpeltInAnotherCaseAndBackslashes)
{
    MakeFolders(folder / "System");
    WriteFileText(folder / "System/Plovik.ini", "[S]\nk=found\n");
    // The backslashes and the case differ from the file on disk. Both the read and the write must
    // resolve to System/Plovik.ini rather than making a new file.
    std::string spelt = folder.Path() + "\\system\\PLOVIK.INI";
    char out[32];
    GetPrivateProfileStringA("S", "k", "", out, sizeof out, spelt.c_str());
    EXPECT_STREQ(out, "found");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "again", spelt.c_str()));
    EXPECT_EQ(ReadFileText(folder / "System/Plovik.ini"), "[S]\nk=again\n");
}

TEST_F(ProfileTest, WriteIntoAMissingFolderFails)
{
    std::string bad = folder / "no/such/Test.ini";
    // The write creates no folders, so it reports failure.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", bad.c_str()));
}

TEST_F(ProfileTest, NoticesAChangeByAnotherWriterOfTheSameSize)
{
    WriteFileText(ini, "[S]\nk=1\n");
    EXPECT_EQ(Get("S", "k"), "1");
    // The new file has the same size as the old one, so a read must notice the change by something
    // other than size.
    WriteFileText(ini, "[S]\nk=2\n");
    EXPECT_EQ(Get("S", "k"), "2");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "3", ini.c_str()));
    // Even after the API's own write, a later outside change is what the next read sees.
    WriteFileText(ini, "[S]\nk=4\n");
    EXPECT_EQ(Get("S", "k"), "4");
}

TEST_F(ProfileTest, InterruptedWriteLeavesTheOldFileWhole)
{
    // The test runs again in a child with role "writer". Its hook exits with code 3 just before
    // the rename, so the write stops after its new text is made but before the file is replaced.
    if (TestChildRole() == "writer") {
        SetProfileBeforeRenameHook([](const char*) { _exit(3); });
        WritePrivateProfileStringA("S", "k", "new and much longer value", TestChildValue().c_str());
        _exit(0);
    }
    const std::string before = "[S]\nk=old\nother=kept\n";
    WriteFileText(ini, before);
    TestChild child;
    ASSERT_TRUE(child.Start("writer", ini));
    // Exit code 3 proves the hook ran, so the old file was checked at that exact point.
    EXPECT_EQ(child.Wait(), 3) << child.Output();
    EXPECT_EQ(ReadFileText(ini), before);
    EXPECT_EQ(Get("S", "k"), "old");
}

TEST_F(ProfileTest, AReadOnlyFileIsNotWritten)
{
    const std::string before = "[S]\nk=old\n";
    WriteFileText(ini, before);
    // Mode 0444 makes the file read-only until the mode is set back below.
    chmod(ini.c_str(), 0444);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", ini.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A section deletion is refused too, and the file stays byte for byte as before.
    EXPECT_FALSE(WritePrivateProfileStringA("S", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(ReadFileText(ini), before);
    EXPECT_EQ(Get("S", "k"), "old");
    chmod(ini.c_str(), 0644);
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "new", ini.c_str()));
    EXPECT_EQ(Get("S", "k"), "new");
}

TEST_F(ProfileTest, ReaderSeesOnlyWholeFilesWhileAnotherProcessWrites)
{
    if (TestChildRole() == "writer") {
        TellTestParent("go");
        // The two values differ in length, so each rewrite moves [Tail]. A reader that saw a
        // half-written file would miss [Tail] or get a cut value.
        for (int i = 0; i < 300; i++) {
            const char* value = i % 2 ? "short" : "a much longer value that moves the tail";
            if (!WritePrivateProfileStringA("S", "value", value, TestChildValue().c_str()))
                _exit(1);
        }
        _exit(0);
    }
    WriteFileText(ini, "[Head]\nfirst=1\n[S]\nvalue=short\n[Tail]\nlast=yes\n");
    TestChild child;
    ASSERT_TRUE(child.Start("writer", ini));
    ASSERT_EQ(child.Read(2), "go") << child.Output();
    int bad = 0;
    int reads = 0;
    // Reads as long as the writer writes: its pipe ends with it.
    for (bool writing = true; writing || reads < 10; reads++) {
        std::string value = Get("S", "value");
        if (value != "short" && value != "a much longer value that moves the tail")
            bad++;
        // [Head] and [Tail] surround the changing key, so a torn file shows up in at least one of
        // them.
        if (Get("Tail", "last") != "yes" || Get("Head", "first") != "1")
            bad++;
        // Once the child has ended, the loop goes on only until ten reads are done in all.
        writing = !child.HasEnded();
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    // The last pass has i = 299, which is odd, so "short" is the final value.
    EXPECT_EQ(Get("S", "value"), "short");
}

TEST_F(ProfileTest, ThreadsWritingAtOnceLoseNoKey)
{
    // The two threads write different sections of one file. All 200 keys survive only if each
    // read-modify-replace runs apart from the other's.
    std::thread a([this] {
        for (int i = 0; i < 100; i++)
            WritePrivateProfileStringA("A", ("k" + std::to_string(i)).c_str(), "a", ini.c_str());
    });
    std::thread b([this] {
        for (int i = 0; i < 100; i++)
            WritePrivateProfileStringA("B", ("k" + std::to_string(i)).c_str(), "b", ini.c_str());
    });
    a.join();
    b.join();
    for (int i = 0; i < 100; i++) {
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(Get("A", key.c_str()), "a");
        EXPECT_EQ(Get("B", key.c_str()), "b");
    }
}

// A writer of many keys rewrites the file once: the writes are held, reads
// see them, and the file changes only when the batch ends, under whatever
// name the file was written.
int Renames = 0;

TEST_F(ProfileTest, WritesOfABatchReachTheFileOnceAtItsEnd)
{
    // Written before the hook is set, so this write's rename is not counted.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "kept", "1", ini.c_str()));
    Renames = 0;
    SetProfileBeforeRenameHook([](const char*) { Renames++; });
    BeginProfileWriteBatch(ini.c_str());
    for (int i = 0; i < 50; i++)
        WritePrivateProfileStringA("S", ("k" + std::to_string(i)).c_str(), std::to_string(i).c_str(), ini.c_str());
    // Changes the working folder so "./Test.ini" names the same file. The batch must treat the two
    // spellings as one file.
    WorkingFolder inFolder(folder.Path());
    WritePrivateProfileStringA("T", "relative", "yes", "./Test.ini");
    EXPECT_EQ(Get("S", "k49"), "49");
    EXPECT_EQ(Get("T", "relative"), "yes");
    EXPECT_EQ(Renames, 0);
    // During the batch, reads see the held writes but the file on disk is unchanged.
    EXPECT_EQ(ReadFileText(ini), "[S]\nkept=1\n");
    EXPECT_TRUE(EndProfileWriteBatch());
    // Ending the batch replaces the file once, with all 51 writes in it.
    EXPECT_EQ(Renames, 1);
    SetProfileBeforeRenameHook(nullptr);
    std::string text = ReadFileText(ini);
    EXPECT_NE(text.find("kept=1\nk0=0\n"), std::string::npos);
    EXPECT_NE(text.find("k49=49\n"), std::string::npos);
    EXPECT_NE(text.find("[T]\nrelative=yes\n"), std::string::npos);
    // After the batch every write goes to the file at once again.
    WritePrivateProfileStringA("S", "after", "1", ini.c_str());
    EXPECT_NE(ReadFileText(ini).find("after=1"), std::string::npos);
}

TEST_F(ProfileTest, AWriteThatChangesNothingLeavesTheFileAsItIs)
{
    ASSERT_TRUE(WriteFileText(ini, "[S]\r\nk=v\r\n"));
    Renames = 0;
    SetProfileBeforeRenameHook([](const char*) { Renames++; });
    // Setting k to the value it already has does not replace the file, and the "\r\n" ends stay.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", ini.c_str()));
    EXPECT_EQ(Renames, 0);
    EXPECT_EQ(ReadFileText(ini), "[S]\r\nk=v\r\n");
    // A changed value, a new key and a new section are written as before.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "w", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "new", "v", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("T", "k", "v", ini.c_str()));
    // One replacement each for the changed value, the new key and the new section.
    EXPECT_EQ(Renames, 3);
    SetProfileBeforeRenameHook(nullptr);
    EXPECT_EQ(ReadFileText(ini), "[S]\r\nk=w\r\nnew=v\r\n[T]\r\nk=v\r\n");
    // A file that is not there is made by a write.
    std::remove(ini.c_str());
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", ini.c_str()));
    EXPECT_EQ(Get("S", "k"), "v");
}

}  // namespace
