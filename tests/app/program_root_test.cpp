// The program root search (working folder, INI keys, registry), the paths it
// leaves, the INI writer, the language preset and the chart helpers.
#include "app/program_root.h"

#include "config/language.h"
#include "config/settings.h"
#include "display/map_view.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Root(const char* folder)
{
    char root[512];
    return RootFromWorkingFolder(folder, root, sizeof root) ? root : "<none>";
}

TEST(RootFromWorkingFolderTest, CutsAtTheLastComponentNamedSystem)
{
    // The cut happens only at a whole component spelt system in any case, and at the last such
    // component: "/a/System/b/SYSTEM/Sub" keeps "/a/System/b", and "/System" leaves an empty root.
    EXPECT_EQ(Root("/home/pilot/Maps/Plovik/System"), "/home/pilot/Maps/Plovik");
    EXPECT_EQ(Root("/d/Tools/SystemX/Plovik/System"), "/d/Tools/SystemX/Plovik");
    EXPECT_EQ(Root("/data/mysystem/Plovik/system"), "/data/mysystem/Plovik");
    EXPECT_EQ(Root("/a/System/b/SYSTEM/Sub"), "/a/System/b");
    EXPECT_EQ(Root("/System"), "");
    EXPECT_EQ(Root("/opt/Systems/Plovik"), "<none>");
    // Components that only begin with System, such as Systems or Systemfolder, do not count.
    EXPECT_EQ(Root("/opt/Plovik/Systemfolder"), "<none>");
    char tiny[4];
    // A root that does not fit the buffer is reported as failure; "/long/path" needs 11 bytes, but
    // tiny has 4.
    EXPECT_FALSE(RootFromWorkingFolder("/long/path/System", tiny, sizeof tiny));
}

// Each test gets a fresh program tree under a temporary folder, with one file in its System
// folder.
class ProgramRootTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string root = folder / "Maps/Plovik";

    void SetUp() override
    {
        MakeFolders(root + "/System");
        WriteFileText(root + "/System/QRDLX30_11.fxo", "effect");
        // Sends configuration lookups into the temporary folder, where the registry test writes
        // config/tervalingo/registry.ini.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        unsetenv("TVL_MESSAGEBOX_ANSWER");
    }

    // Runs the search from folder; returns what it printed (its messages).
    std::string LocateFrom(const std::string& from)
    {
        WorkingFolder here(from);
        // The search's messages are captured from standard error.
        testing::internal::CaptureStderr();
        LocateProgramRoot();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(ProgramRootTest, StartedInSystemTakesTheRootAsSpelt)
{
    std::string said = LocateFrom(root + "/System");
    EXPECT_EQ(std::string(ProgramRoot), root);
    EXPECT_EQ(std::string(SystemFolder), root + "/System");
    EXPECT_STREQ(IniFileName, "Plovik.ini");
    EXPECT_EQ(std::string(IniFilePath), root + "/System/Plovik.ini");
    EXPECT_EQ(said, "");
}

TEST_F(ProgramRootTest, SystemFolderTakesTheSpellingOnDisk)
{
    std::string other = folder / "Other/plovik";
    MakeFolders(other + "/system");
    WriteFileText(other + "/system/QRDLX30_11.fxo", "effect");
    std::string said = LocateFrom(other + "/system");
    EXPECT_EQ(std::string(ProgramRoot), other);
    EXPECT_EQ(std::string(SystemFolder), other + "/system");
    EXPECT_EQ(said, "");
}

TEST_F(ProgramRootTest, OutsideSystemThePathKeyOfTheIniDecides)
{
    std::string elsewhere = folder / "Elsewhere";
    MakeFolders(elsewhere);
    // Rewrites the root with backslashes, and the INI below adds a trailing one, so the Path value
    // arrives in Windows form and must still resolve to root.
    std::string windowsStyle = root;
    for (char& c : windowsStyle)
        c = c == '/' ? '\\' : c;
    WriteFileText(elsewhere + "/Plovik.ini", "[Zirazadirurova Plovik]\nPath=" + windowsStyle + "\\\n");
    LocateFrom(elsewhere);
    EXPECT_EQ(std::string(ProgramRoot), root);
    EXPECT_EQ(std::string(IniFilePath), root + "/System/Plovik.ini");
}

TEST_F(ProgramRootTest, KorvaneIniIsAskedWhenPlovikIniSaysNone)
{
    std::string elsewhere = folder / "Elsewhere";
    MakeFolders(elsewhere);
    // A Path of None sends the search on to Korvane.ini in the same folder.
    WriteFileText(elsewhere + "/Plovik.ini", "[Zorizeruverovu Plovik]\nPath=None\n");
    WriteFileText(elsewhere + "/Korvane.ini", "[Zirazadirurova Korvane]\nPath=" + root + "\n");
    LocateFrom(elsewhere);
    EXPECT_EQ(std::string(ProgramRoot), root);
}

TEST_F(ProgramRootTest, RegistryDecidesWhenBothIniKeysSayNone)
{
    std::string elsewhere = folder / "Elsewhere";
    MakeFolders(elsewhere);
    WriteFileText(elsewhere + "/Plovik.ini", "[Zorizeruverovu Plovik]\nPath=None\n");
    MakeFolders(folder / "config/tervalingo");
    WriteFileText(folder / "config/tervalingo/registry.ini",
                  "[Software\\Tabrix Software\\Plovik]\nInstallPath=" + root + "\n");
    // Records whether a top-level Plovik.ini already existed, so the check below fails only if the
    // search creates or removes one.
    bool topHadIni = access("/Plovik.ini", F_OK) == 0;
    LocateFrom(elsewhere);
    EXPECT_EQ(std::string(ProgramRoot), root);
    // The root is recorded in the settings file below it, never at the top
    // of the file system.
    EXPECT_EQ(ReadFileText(root + "/System/Plovik.ini"), "[Zorizeruverovu Plovik]\nPath=" + root + "\n");
    EXPECT_EQ(access("/Plovik.ini", F_OK) == 0, topHadIni);
}

TEST_F(ProgramRootTest, NoRootAnywhereEndsTheProgram)
{
    std::string elsewhere = folder / "Elsewhere";
    MakeFolders(elsewhere);
    WriteFileText(elsewhere + "/Plovik.ini", "[Zorizeruverovu Plovik]\nPath=None\n");
    WorkingFolder here(elsewhere);
    // EXPECT_EXIT runs the search in a child process, which must exit with code 255 and print the
    // message.
    EXPECT_EXIT(LocateProgramRoot(), testing::ExitedWithCode(255), "root directory not found");
}

TEST_F(ProgramRootTest, NoIniOutsideSystemLeavesTheRootEmptyAndWarns)
{
    std::string elsewhere = folder / "Elsewhere";
    MakeFolders(elsewhere);
    std::string said = LocateFrom(elsewhere);
    // With no INI found the root stays empty, so SystemFolder becomes "/System", the empty root
    // joined with System.
    EXPECT_STREQ(ProgramRoot, "");
    EXPECT_STREQ(SystemFolder, "/System");
    EXPECT_NE(said.find("probably not started at the Plovik/System directory"), std::string::npos) << said;
    // WasStartedOutsideSystem reflects the most recent search only.
    EXPECT_TRUE(WasStartedOutsideSystem());
    // Started in System again, the next search has nothing to say.
    EXPECT_EQ(LocateFrom(root + "/System"), "");
    EXPECT_FALSE(WasStartedOutsideSystem());
}

TEST_F(ProgramRootTest, WriteIniStringWritesIntoTheSystemFolder)
{
    LocateFrom(root + "/System");
    // The arguments are value, file, section, key, as the expected
    // "[DirectX]\nDriverType=HARDWARE\n" shows.
    WriteIniString("HARDWARE", "System.info", "DirectX", "DriverType");
    EXPECT_EQ(ReadFileText(root + "/System/System.info"), "[DirectX]\nDriverType=HARDWARE\n");
    // With SystemFolder emptied, the write must not land at the top of the file system.
    SystemFolder[0] = '\0';
    WriteIniString("x", "Stray.ini", "S", "k");
    EXPECT_NE(access("/Stray.ini", F_OK), 0);
}

TEST(LanguagePresetTest, TakesTheLanguageOfTheLocale)
{
    // LC_ALL and LC_MESSAGES are cleared because they take precedence over LANG in a POSIX locale
    // lookup.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    SetLanguageFromLocale();
    EXPECT_STREQ(Settings.Language, "de");
    setenv("LANG", "C", 1);
    SetLanguageFromLocale();
    EXPECT_STREQ(Settings.Language, "en");
    // A code the search does not accept falls back to "en", the same as "C".
    setenv("LANG", "toolong_XX", 1);
    SetLanguageFromLocale();
    EXPECT_STREQ(Settings.Language, "en");
}

TEST(ChartLevelScaleTest, FollowsTheLevelAndTheZoomOutSteps)
{
    CurrentChartLevel = 0;
    ChartZoomOutSteps = 0;
    EXPECT_FLOAT_EQ(GetChartLevelScale(), 1.0f);
    ChartZoomOutSteps = 3;
    // At level 0 each zoom-out step halves the scale: 3 steps give 1/2^3 = 0.125, and even 1000
    // steps must still give a positive scale.
    EXPECT_FLOAT_EQ(GetChartLevelScale(), 0.125f);
    ChartZoomOutSteps = 1000;
    EXPECT_GT(GetChartLevelScale(), 0.0f);
    // ChartZoomOutSteps is still 1000 here, yet levels 1 to 4 keep their fixed scales, so the
    // steps count only at level 0.
    const float expected[] = {2.0f, 3.0f, 4.0f, 6.0f};
    for (int level = 1; level <= 4; level++) {
        CurrentChartLevel = level;
        EXPECT_FLOAT_EQ(GetChartLevelScale(), expected[level - 1]);
    }
    // Levels outside 1 to 4 give a scale of 1.
    CurrentChartLevel = 7;
    EXPECT_FLOAT_EQ(GetChartLevelScale(), 1.0f);
    CurrentChartLevel = -1;
    EXPECT_FLOAT_EQ(GetChartLevelScale(), 1.0f);
}

class ChartLineTest : public ::testing::Test {
protected:
    TempFolder folder;

    // Writes a language file holding only the given General texts; numbering is by position, so
    // the four fillers put the page text at 4.
    void Load(const std::string& general)
    {
        MakeFolders(folder / "System");
        MakeFolders(folder / "Languages");
        WriteFileText(folder / "Languages/language_xx.ini", "[Tooltip]\n[General]\n" + general + "[Note]\n");
        WorkingFolder here(folder / "System");
        ASSERT_EQ(LoadLanguage("xx"), 0);
    }
};

TEST_F(ChartLineTest, PageLineFormatsPageAndCount)
{
    Load("0=a\n1=b\n2=c\n3=d\n4=Page %d of %d\n5=No page\n");
    Settings.PDFPages = 12;
    // Formats General 4 with the page and Settings.PDFPages, so 3 and 12 give "Page 3 of 12".
    FormatPdfPageLine(3);
    EXPECT_STREQ(ChartStatusText, "Page 3 of 12");
    FormatPdfNoPageLine();
    EXPECT_STREQ(ChartStatusText, "No page");
}

TEST_F(ChartLineTest, PageLineWithOtherConversionsIsShownNotFormatted)
{
    Load("0=a\n1=b\n2=c\n3=d\n4=Page %s of %n\n");
    FormatPdfPageLine(3);
    // A text whose conversions are not the expected two %d is shown as written, not formatted.
    EXPECT_STREQ(ChartStatusText, "Page %s of %n");
    FormatPdfNoPageLine();
    // General 5 is absent from this file, so the no-page line is empty.
    EXPECT_STREQ(ChartStatusText, "");
}

} // namespace
