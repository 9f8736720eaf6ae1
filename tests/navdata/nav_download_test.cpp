// Missing navigation data: the request for the downloader, the package it
// leaves, and what a missing downloader or a failed download leave.
#include "navdata/nav_tables.h"

#include "nav_fixtures.h"
#include "config/simulators.h"
#include "platform/profile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Path of the built downloader; tests that need it copy it into the temporary root's System
// folder.
const std::string Downloader = std::string(TVL_ROOT_DIR) + "/System/PlovikDownload";

// Counts renames of install.ini; the hook lambda captures nothing, so the count lives in a global.
int RequestWrites = 0;

class NavDownload : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Settings.NavDatabase = 5;  // FlightGear, whose folder is missing
        Settings.UseSimulator = SimulatorFlightGear;
        Settings.TopMost = 0;
        // This language reappears as the request's Language key.
        CopyText(Settings.Language, sizeof(Settings.Language), "de");
        root.WriteText("System/Plovik.ini", "");
        NavDownloadOffered = 0;
    }
    void TearDown() override { FreeNavdata(); }
    void InstallDownloader()
    {
        std::filesystem::copy_file(Downloader, root.root() + "/System/PlovikDownload");
    }
    // Sources in the public formats for the downloader to find.
    void OfferSources()
    {
        root.WriteText("src/apt.dat", "I\n1000 Version\n1 53 0 0 EDDH Hamburg\n"
                                      "100 46 1 0 0 0 0 0 05 53.620 9.966 0 0 0 0 0 0 23 53.638 10.005 0 0 0 0 0 0\n99\n");
        root.WriteText("src/nav.dat", "I\n810 Version\n3 53.6877 10.2052 46 11310 130 4.0 HAM HAMBURG VOR-DME\n99\n");
        // The third argument 1 overwrites any value left by an earlier test.
        setenv("TVL_NAVDATA_SOURCE", root.Path("src").c_str(), 1);
    }
    TempNavRoot root;
};

TEST_F(NavDownload, PresentDataOrOpenAipNeedsNoDownload)
{
    // A navdat.bin in the FG folder counts as data present for database 5.
    root.WriteTable<NavaidRecord>("Navdata/FG/navdat.bin", {MakeNavaid("HAM", 3, 53.7, 10.2)});
    EXPECT_TRUE(CheckForNavData());
    // Database 9 passes even with the whole Navdata folder removed, and no download is offered.
    Settings.NavDatabase = 9;
    std::filesystem::remove_all(root.root() + "/Navdata");
    EXPECT_TRUE(CheckForNavData());
    EXPECT_EQ(NavDownloadOffered, 0);
}

TEST_F(NavDownload, MissingDownloaderFailsAndDropsTheDatabase)
{
    EXPECT_FALSE(CheckForNavData());
    // Without a downloader the check fails and the database falls back to 0.
    EXPECT_EQ(Settings.NavDatabase, 0);
    // The request was written all the same.
    char value[512];
    GetPrivateProfileStringA("Tervalingo", "Filename", "", value, sizeof(value),
                             (root.root() + "/System/install.ini").c_str());
    EXPECT_STREQ(value, "FGpak.exe");
    GetPrivateProfileStringA("Tervalingo", "Language", "", value, sizeof(value),
                             (root.root() + "/System/install.ini").c_str());
    EXPECT_STREQ(value, "de");
}

TEST_F(NavDownload, TheRequestReachesItsFileInOneWrite)
{
    RequestWrites = 0;
    // The hook runs before each rename into place, so one count for install.ini means all keys
    // went in with a single write.
    SetProfileBeforeRenameHook([](const char* path) {
        if (std::strstr(path, "install.ini"))
            RequestWrites++;
    });
    EXPECT_FALSE(CheckForNavData());
    // Cleared so later tests do not count.
    SetProfileBeforeRenameHook(nullptr);
    EXPECT_EQ(RequestWrites, 1);
    char value[512];
    GetPrivateProfileStringA("Tervalingo", "NavigationDatabase", "", value, sizeof(value),
                             (root.root() + "/System/install.ini").c_str());
    EXPECT_STREQ(value, "/navdatabase/FGpak.exe");
}

TEST_F(NavDownload, DownloadWithoutAPackageFails)
{
    InstallDownloader();
    setenv("TVL_NAVDATA_SOURCE", root.Path("empty").c_str(), 1);
    setenv("FG_ROOT", root.Path("empty").c_str(), 1);
    if (std::filesystem::exists("/usr/share/games/flightgear") || std::filesystem::exists("/usr/share/flightgear"))
        GTEST_SKIP() << "this machine has navigation data the downloader would find";
    EXPECT_FALSE(CheckForNavData());
    // The download was offered, but with no package the database drops to 0.
    EXPECT_EQ(NavDownloadOffered, 1);
    EXPECT_EQ(Settings.NavDatabase, 0);
}

TEST_F(NavDownload, LoadingNavaidsFetchesTheMissingPackage)
{
    InstallDownloader();
    OfferSources();
    // Loading navaids runs the check itself and fetches the package when the table is missing.
    LoadNavaids();
    EXPECT_EQ(NavDownloadOffered, 1);
    EXPECT_EQ(Settings.NavDatabase, 5);
    // One record, HAM, from the offered nav.dat.
    EXPECT_EQ(GetNavaidCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(root.root() + "/Navdata/FGpak.exe"));  // deleted after its run
    EXPECT_FALSE(std::filesystem::exists(root.root() + "/Navdata/FGpak"));      // removed itself
    LoadAirports();
    // The airports came with the same package: EDDH from apt.dat.
    EXPECT_EQ(GetAirportCount(), 1);
}

}  // namespace
