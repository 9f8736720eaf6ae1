// The file-open and file-save dialogs: headless answers, the default
// extension, files that must exist, a name too long for the buffer, and the
// zenity call with a display.
#include "platform/dialogs.h"

#include "tests/support/fake_zenity.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kFilter[] = "Airspace color *.bin\0*.bin\0All files *.*\0*.*\0";

class FileDialogTest : public ::testing::Test {
protected:
    TempFolder folder;
    // The failing calls below check that this proposed name is left untouched. The zenity test
    // expects it joined to lpstrInitialDir as the --filename argument.
    char name[512] = "proposed.bin";
    OPENFILENAMEA dialog = {};

    void SetUp() override
    {
        dialog.lStructSize = sizeof dialog;
        dialog.lpstrFilter = kFilter;
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name;
        // The whole 512-byte buffer is offered, so the 600-character answer further down cannot
        // fit.
        dialog.nMaxFile = sizeof name;
        dialog.lpstrInitialDir = folder.Path().c_str();
        dialog.lpstrTitle = "Airspace Color";
        // Appended with its case as given: a bare answer "colours" comes back as "colours.BIN".
        dialog.lpstrDefExt = "BIN";
    }
    // Unset here so one test's answer does not carry into the next.
    void TearDown() override { unsetenv("TVL_DIALOG_ANSWER"); }
};

TEST_F(FileDialogTest, HeadlessAnswerLiesInTheInitialFolderAndGetsTheExtension)
{
    // A bare name with no folder and no extension is placed in the initial folder and given the
    // default extension.
    setenv("TVL_DIALOG_ANSWER", "colours", 1);
    ASSERT_TRUE(GetSaveFileNameA(&dialog));
    EXPECT_EQ(std::string(name), folder / "colours.BIN");
    // nFileOffset points into name just past the last slash, at the file part alone.
    EXPECT_EQ(std::string(name + dialog.nFileOffset), "colours.BIN");
    // An answer that already has a folder and an extension keeps both; ".BIN" is not added after
    // ".dat".
    setenv("TVL_DIALOG_ANSWER", (folder / "b.dat").c_str(), 1);
    ASSERT_TRUE(GetSaveFileNameA(&dialog));
    EXPECT_EQ(std::string(name), folder / "b.dat");
}

TEST_F(FileDialogTest, CancelMissingFileAndLongNameLeaveThePathAlone)
{
    // Without an answer the call counts as cancelled: FALSE, and name is unchanged.
    unsetenv("TVL_DIALOG_ANSWER");
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_STREQ(name, "proposed.bin");
    // With OFN_FILEMUSTEXIST an answer naming a missing file is refused, and name is not
    // overwritten.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    setenv("TVL_DIALOG_ANSWER", "missing.bin", 1);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_STREQ(name, "proposed.bin");
    WriteFileText(folder / "there.bin", "x");
    setenv("TVL_DIALOG_ANSWER", "there.bin", 1);
    ASSERT_TRUE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(std::string(name), folder / "there.bin");
    // The successful open wrote a full path into name, so the proposal is restored before the
    // length check.
    std::strcpy(name, "proposed.bin");
    dialog.Flags = 0;
    // 600 characters do not fit in 512 bytes: the answer is refused outright rather than cut, and
    // name keeps the proposal.
    setenv("TVL_DIALOG_ANSWER", std::string(600, 'a').c_str(), 1);
    EXPECT_FALSE(GetSaveFileNameA(&dialog));
    EXPECT_STREQ(name, "proposed.bin");
}

// Windows' filters take a name in either case; so do ours: a plan saved as
// "walktest.PLN" is listed by the load dialog's "*.pln".
TEST(FileDialogFilterTest, EveryPatternIsOfferedInBothCases)
{
    OPENFILENAMEA d = {};
    d.lpstrFilter = "Flightplan file *.pln\0*.pln\0Pictures\0*.jpg;*.PNG\0All files *.*\0*.*\0";
    // Each pattern is followed by its twin in the other case, and "*.pln;..." style lists are
    // split at the semicolon. "*.*" has no letters and stays single. Three filters give three
    // --file-filter arguments after the first one.
    std::vector<std::string> args = FileDialogArguments(&d, false);
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], "--file-filter=Flightplan file *.pln | *.pln *.PLN");
    EXPECT_EQ(args[2], "--file-filter=Pictures | *.jpg *.JPG *.PNG *.png");
    EXPECT_EQ(args[3], "--file-filter=All files *.* | *.*");
}

TEST_F(FileDialogTest, WithADisplayZenityChoosesTheFile)
{
    FakeZenity zenity;
    zenity.Answer(folder / "chosen.bin", 0);
    ASSERT_TRUE(GetSaveFileNameA(&dialog));
    EXPECT_EQ(std::string(name), folder / "chosen.bin");
    // The order is selection mode, --save, title, the initial folder joined with the proposed
    // name, then one argument per filter.
    EXPECT_EQ(zenity.Arguments(), "--file-selection\n--save\n--title=Airspace Color\n--filename=" +
                                      (folder / "proposed.bin") + "\n--file-filter=Airspace color *.bin | *.bin *.BIN\n"
                                      "--file-filter=All files *.* | *.*\n");
    // Empty output with exit status 1 is a cancel; name keeps the previous choice.
    zenity.Answer("", 1);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(std::string(name), folder / "chosen.bin");
}

}  // namespace
