// The deletion log replayed at start-up and shutdown (line endings, foreign
// separators, over-long lines, what it may delete), and the Winsock start.
#include "maps/http_download.h"
#include "maps/tile_cache.h"
#include "maps/tile_sources.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class DeletionLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolders(folder / "cache/15");
        SetTileCacheFolder((folder / "cache").c_str());
    }
    void TearDown() override { SetTileCacheFolder(""); }
    TempFolder folder;
    WorkingFolder here{folder.Path()};
};

TEST_F(DeletionLogTest, DeletesTheListedTilesOfTheCacheThenTheLog)
{
    ASSERT_TRUE(WriteFileText(folder / "cache/15/15_1_2.png", "x"));
    ASSERT_TRUE(WriteFileText(folder / "cache/15/15_3_4.jpg", "x"));
    ASSERT_TRUE(WriteFileText(folder / "cache/15/15_5_6.png", "x"));
    // Backslashes as the home platform writes them; a CRLF line; a last
    // line without its line feed; a tile already gone.
    ASSERT_TRUE(WriteFileText(folder / "FilesToDelete.log", "cache/15/15_1_2.png\r\ncache/15/gone.png\n\n" +
                                                                folder.Path() + "\\cache\\15\\15_3_4.jpg"));
    ProcessDeletionLog();
    EXPECT_FALSE(Exists(folder / "cache/15/15_1_2.png"));
    EXPECT_FALSE(Exists(folder / "cache/15/15_3_4.jpg"));
    EXPECT_TRUE(Exists(folder / "cache/15/15_5_6.png"));
    EXPECT_FALSE(Exists(folder / "FilesToDelete.log"));
}

// Whoever can write the log names what it deletes: only a picture lying
// right in a tile cache folder is taken, whatever the path's spelling.
TEST_F(DeletionLogTest, NothingButATileOfTheCacheIsDeleted)
{
    MakeFolders(folder / "Airports");
    MakeFolders(folder / "cache/15/deeper");
    MakeFolders(folder / "cache/maps");
    const char* kept[] = {"Airports/Airports.txt", "Plovik.ini",          "cache/15/notes.txt",
                          "cache/15/deeper/1_1_1.png", "cache/maps/1_1_1.png", "cache/1_1_1.png", "victim.png"};
    for (const char* name : kept)
        ASSERT_TRUE(WriteFileText(folder / name, "x"));
    ASSERT_EQ(symlink((folder / "victim.png").c_str(), (folder / "cache/15/15_7_7.png").c_str()), 0);
    std::string log = "cache/15/../../Airports/Airports.txt\n" + folder / "Plovik.ini" + "\n" +
                      "cache/15/../../victim.png\ncache/15/15_7_7.png\n";
    for (const char* name : kept)
        log += std::string(name) + "\n";
    ASSERT_TRUE(WriteFileText(folder / "FilesToDelete.log", log));
    ProcessDeletionLog();
    for (const char* name : kept)
        EXPECT_TRUE(Exists(folder / name)) << name;
    EXPECT_TRUE(Exists(folder / "cache/15/15_7_7.png"));
    EXPECT_FALSE(Exists(folder / "FilesToDelete.log"));
}

// At start-up the settings have not yet said where the cache is: the log
// waits for the end of the run.
TEST_F(DeletionLogTest, BeforeTheCacheIsKnownTheLogIsKept)
{
    SetTileCacheFolder("");
    ASSERT_TRUE(WriteFileText(folder / "cache/15/15_1_2.png", "x"));
    ASSERT_TRUE(WriteFileText(folder / "FilesToDelete.log", "cache/15/15_1_2.png\n"));
    ProcessDeletionLog();
    EXPECT_TRUE(Exists(folder / "cache/15/15_1_2.png"));
    EXPECT_TRUE(Exists(folder / "FilesToDelete.log"));
    SetTileCacheFolder((folder / "cache").c_str());
    ProcessDeletionLog();
    EXPECT_FALSE(Exists(folder / "cache/15/15_1_2.png"));
}

TEST_F(DeletionLogTest, MissingLogDoesNothing)
{
    ASSERT_TRUE(WriteFileText(folder / "cache/15/a.png", "x"));
    ProcessDeletionLog();
    EXPECT_TRUE(Exists(folder / "cache/15/a.png"));
}

TEST_F(DeletionLogTest, OverlongLineIsSkippedWhole)
{
    // Read in 260-character pieces, the rest of this line would name a file
    // that exists; no piece of it may be taken for a path.
    ASSERT_TRUE(WriteFileText(folder / "cache/15/victim.png", "x"));
    ASSERT_TRUE(WriteFileText(folder / "cache/15/after.png", "x"));
    ASSERT_TRUE(WriteFileText(folder / "FilesToDelete.log",
                              std::string(260, 'z') + "cache/15/victim.png\ncache/15/after.png\n"));
    ProcessDeletionLog();
    EXPECT_TRUE(Exists(folder / "cache/15/victim.png"));
    EXPECT_FALSE(Exists(folder / "cache/15/after.png"));
    EXPECT_FALSE(Exists(folder / "FilesToDelete.log"));
}

TEST(Winsock, StartSetsTheNetworkUpFlagAndStopClearsIt)
{
    ASSERT_EQ(StartWinsock(), 0);
    EXPECT_TRUE(IsNetworkUp());
    StopWinsock();
    EXPECT_FALSE(IsNetworkUp());
}

}  // namespace
