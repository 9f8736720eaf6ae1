// The SQLite tile stores, terrain.db and the offline map catalogue.
#include "config/settings.h"
#include "display/map_types.h"
#include "maps/http_download.h"
#include "maps/tile_stores.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs SQL that must succeed and puts SQLite's message into the assertion, or empty text when
// SQLite gave none. As an ASSERT inside a void helper, a failure returns from this helper only,
// and the calling test carries on.
void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// An MBTiles-style store with one tile per (z, x, y) whose bytes name it.
void MakeStore(const std::string& path, bool withTable = true)
{
    // Writes nine rows: zoom 7 to 9 by column 0 to 2, all in row 5. Any query for row 6 or another
    // row therefore finds nothing. With withTable false the file is still a valid database, but it
    // holds only an unrelated table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (withTable) {
        Exec(db, "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (int z = 7; z <= 9; z++) {
            for (int x = 0; x < 3; x++) {
                std::string bytes = "tile " + std::to_string(z) + "/" + std::to_string(x) + "/5";
                sqlite3_bind_int(insert, 1, z);
                sqlite3_bind_int(insert, 2, x);
                sqlite3_bind_int(insert, 3, 5);
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because bytes is
                // destroyed on every pass of the loop.
                sqlite3_bind_blob(insert, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                // Resetting lets the one prepared statement be bound and stepped again for the
                // next tile.
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
    } else {
        Exec(db, "CREATE TABLE other (a integer)");
    }
    sqlite3_close(db);
}

// Takes the bounds as west, south, east and north, stored as lon_min, lat_min, lon_max and
// lat_max, and stores layer as mapindex. Every record starts with 12 zoom levels, blocal 1,
// extension png and airac 2301, values that later tests compare against.
MapCatalogueRecord Map(int lfd, const char* name, int type, int layer, int west, int south, int east, int north)
{
    MapCatalogueRecord r{};
    r.lfd = lfd;
    CopyCatalogueText(r.name, sizeof r.name, name);
    r.numZoomLevels = 12;
    r.lon_min = west;
    r.lat_min = south;
    r.lon_max = east;
    r.lat_max = north;
    r.type = type;
    r.mapindex = layer;
    r.blocal = 1;
    CopyCatalogueText(r.extension, sizeof r.extension, "png");
    r.airac = 2301;
    return r;
}

class TileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings.DebugMode = 1;
        // Points the stores at this test's temp folder, so bare names such as enroute.db resolve
        // to the files MakeStore writes there.
        SetLocalMapPath(folder.Path().c_str());
    }
    void TearDown() override { CloseTileDatabases(); }

    // Takes over a buffer handed back by a query, copies it into a string and releases it with
    // free, so each buffer a successful query returns is read and freed through here once.
    std::string Blob(uint8_t* data, uint32_t size)
    {
        std::string text(reinterpret_cast<char*>(data), size);
        free(data);
        return text;
    }

    TempFolder folder;
    // here is declared after folder, so it is built from an existing path and destroyed before the
    // folder it points at.
    WorkingFolder here{folder.Path()};
};

TEST_F(TileStoreTest, QueriesByZoomColumnAndRowAsTheyStand)
{
    MakeStore(folder / "enroute.db");
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // A hit returns 1 with the bytes of tile 8/2/5. Row 6 was never written, so the second query
    // returns -1 and leaves data null.
    ASSERT_EQ(OpenAndQueryZoomColumnRow(2, "enroute.db", 8, 2, 5, &data, &size), 1);
    EXPECT_EQ(Blob(data, size), "tile 8/2/5");
    EXPECT_EQ(OpenAndQueryZoomColumnRow(2, "enroute.db", 8, 2, 6, &data, &size), -1);
    EXPECT_EQ(data, nullptr);
}

TEST_F(TileStoreTest, ReadsLocalChartTilesFromTheRequestPath)
{
    MakeStore(folder / "enroute.db");
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Zoom, column and row are taken from the tilename parameter of the request path, 9/1/5,
    // despite the trailing space. Afterwards GetChartLayer reports the layer passed, 2.
    ASSERT_EQ(ReadLocalChartTile("/tiles/vfr.php?tilename=9/1/5.png&id=3&val=4 ", "g11_9/1/5.png", &data, &size, 2),
              1);
    EXPECT_EQ(Blob(data, size), "tile 9/1/5");
    EXPECT_EQ(GetChartLayer(), 2);
}

TEST_F(TileStoreTest, PerZoomStoresAreQueriedByColumnAndRow)
{
    // The store's name carries the request's zoom, 8, while its rows hold zooms 7 to 9.
    MakeStore(folder / "Sec_8.db");
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ReadLocalChartTile("/t.php?tilename=8/0/5.jpg&id=1", "x", &data, &size, 11), 1);
    // No zoom in the query: the first row of that column and row answers.
    EXPECT_EQ(Blob(data, size), "tile 7/0/5");
}

TEST_F(TileStoreTest, AStoreWithoutTheTableGivesNoTileAndALogLine)
{
    MakeStore(folder / "icao.db", false);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(OpenAndQueryZoomColumnRow(5, "icao.db", 8, 1, 5, &data, &size), -1);
    // The SQLite error text for the missing table is expected in the log file inside the temp
    // folder.
    EXPECT_NE(ReadFileText(folder / "Tervalingo.log").find("no such table: tiles"), std::string::npos);
}

TEST_F(TileStoreTest, AMissingStoreSwitchesItsCatalogueMapOff)
{
    {
        // The braces end this CatalogueAccess before ReadLocalChartTile works on the same records.
        CatalogueAccess access;
        access.Records() = {Map(1, "vfr_a", 11, 4, 5, 45, 15, 55), Map(2, "vfr_b", 11, 4, 5, 45, 15, 55)};
    }
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // No store exists for layer 4, so the read fails. Only the first record of that layer, index
    // 0, has blocal cleared, and index 1 keeps its 1.
    EXPECT_EQ(ReadLocalChartTile("/t.php?tilename=8/0/5.jpg&id=1", "x", &data, &size, 4), -1);
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_EQ(r.blocal, 0);
    ASSERT_TRUE(GetCatalogueRecord(1, &r));
    EXPECT_EQ(r.blocal, 1);
}

TEST_F(TileStoreTest, ACorruptStoreIsNoTile)
{
    // 4096 bytes of x do not form an SQLite file, so the query fails and no buffer is handed back.
    WriteFileText(folder / "ercl.db", std::string(4096, 'x'));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(OpenAndQueryZoomColumnRow(4, "ercl.db", 8, 1, 5, &data, &size), -1);
    EXPECT_EQ(data, nullptr);
}

TEST_F(TileStoreTest, TerrainTilesComeFromTheirLatitudeTable)
{
    MakeFolders(folder / "System");
    MakeFolders(folder / "Terrain");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "Terrain/terrain.db").c_str(), &db), SQLITE_OK);
    Exec(db, "CREATE TABLE terrain_N47 (longitude integer, tile_data blob)");
    Exec(db, "INSERT INTO terrain_N47 VALUES (11, x'4a5047')");
    sqlite3_close(db);
    // The terrain read runs with System as the working folder, a sibling of Terrain.
    WorkingFolder system(folder / "System");
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // Tables are per latitude, as in terrain_N47, and rows are keyed by longitude: 11 exists and
    // 12 does not.
    ASSERT_EQ(ReadTerrainTileFromDb("N47", 11, &data, &size), 1);
    EXPECT_EQ(Blob(data, size), "JPG");
    EXPECT_EQ(ReadTerrainTileFromDb("N47", 12, &data, &size), -1);
    // A latitude name carrying extra SQL text is expected to give no tile, just like an unknown
    // table.
    EXPECT_EQ(ReadTerrainTileFromDb("N47 WHERE 1=1; --", 11, &data, &size), -1);
    CloseTerrainDatabase();
}

TEST_F(TileStoreTest, CatalogueRebuildsAndLoadsBack)
{
    // The apostrophe in the first name and the negative longitude must survive the round trip. The
    // second name has 31 characters and comes back cut to 19, and its blocal of 5 comes back as 1.
    std::vector<MapCatalogueRecord> maps = {Map(7, "O'Hare chart", 11, 3, -90, 40, -85, 45),
                                            Map(9, "a name far longer than nineteen", 12, 0, 0, 0, 1, 1)};
    maps[1].blocal = 5;
    RebuildMapCatalogue(maps);
    RebuildMapCatalogue(maps);  // dropped and made again, not doubled
    std::vector<MapCatalogueRecord> loaded;
    LoadMapCatalogue(&loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_STREQ(loaded[0].name, "O'Hare chart");
    EXPECT_EQ(loaded[0].lon_min, -90);
    EXPECT_EQ(loaded[0].lat_max, 45);
    EXPECT_STREQ(loaded[0].extension, "png");
    EXPECT_EQ(loaded[1].blocal, 1);
    EXPECT_EQ(strlen(loaded[1].name), 19u);
}

TEST_F(TileStoreTest, MissingCatalogueLeavesTheListAsItWas)
{
    std::vector<MapCatalogueRecord> list = {Map(1, "keep", 11, 0, 0, 0, 1, 1)};
    // No catalogue file exists yet in this folder, so loading leaves the one-record list as it was
    // passed in.
    LoadMapCatalogue(&list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].name, "keep");
}

// A catalogue that is a link to a pipe is neither read (which would wait for
// a writer for good) nor written.
TEST_F(TileStoreTest, ACatalogueLinkedToAPipeIsLeftAlone)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(symlink("pipe", "offline_catalogue.db"), 0);
    // Both the rebuild and the index write have to return without blocking on the pipe. The lstat
    // below then checks that the name pipe is still a FIFO and was not replaced by a regular file.
    RebuildMapCatalogue({Map(7, "a", 11, 0, 0, 0, 1, 1)});
    SetMapIndex(7, 6);
    std::vector<MapCatalogueRecord> list = {Map(1, "keep", 11, 0, 0, 0, 1, 1)};
    LoadMapCatalogue(&list);
    ASSERT_EQ(list.size(), 1u);
    struct stat st;
    ASSERT_EQ(lstat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(TileStoreTest, EditionsAreComparedPerMap)
{
    RebuildMapCatalogue({Map(7, "a", 11, 0, 0, 0, 1, 1), Map(8, "b", 12, 0, 0, 0, 1, 1)});
    // Each update is matched to the map of its number. Map 7 still has airac 2301, so nothing is
    // newer: the call returns false and the entry's type becomes -1.
    std::vector<CatalogueUpdate> same = {{7, 11, 2301}};
    EXPECT_FALSE(CompareCatalogueAirac(&same));
    EXPECT_EQ(same[0].type, -1);
    std::vector<CatalogueUpdate> newer = {{7, 11, 2301}, {8, 12, 2302}};
    // Map 8's 2302 is past its stored 2301, so the call returns true and that entry keeps type 12.
    // The unchanged map 7 entry is still set to -1.
    EXPECT_TRUE(CompareCatalogueAirac(&newer));
    EXPECT_EQ(newer[0].type, -1);
    EXPECT_EQ(newer[1].type, 12);
}

TEST_F(TileStoreTest, MapIndexIsWrittenForTheMapNumber)
{
    RebuildMapCatalogue({Map(7, "a", 11, 0, 0, 0, 1, 1), Map(8, "b", 12, 0, 0, 0, 1, 1)});
    // Only the record with map number 8 changes, and records load back in the order the rebuild
    // wrote them.
    SetMapIndex(8, 6);
    std::vector<MapCatalogueRecord> loaded;
    LoadMapCatalogue(&loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].mapindex, 0);
    EXPECT_EQ(loaded[1].mapindex, 6);
}

TEST_F(TileStoreTest, LocalMapsAreReadWithoutNumberOrFlag)
{
    // The rebuild creates the catalogue file so that the localmaps table can be added to it.
    RebuildMapCatalogue({});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("offline_catalogue.db", &db), SQLITE_OK);
    // These columns follow their own order, with lat_max before lon_max and lat_min last, and
    // there is no map number or local flag column.
    Exec(db, "CREATE TABLE localmaps (name text, numZoomLevels int, lon_min int, lat_max int, lon_max int, lat_min "
             "int, type int, mapindex int, extension text, airac int)");
    Exec(db, "INSERT INTO localmaps VALUES ('vfr_de', 12, 5, 55, 15, 47, 11, 2, 'png', 2301)");
    sqlite3_close(db);
    std::vector<MapCatalogueRecord> maps;
    LoadLocalMaps(&maps);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_STREQ(maps[0].name, "vfr_de");
    EXPECT_EQ(maps[0].mapindex, 2);
    // Both absent columns read back as 0.
    EXPECT_EQ(maps[0].lfd, 0);
    EXPECT_EQ(maps[0].blocal, 0);
}

TEST_F(TileStoreTest, MaxZoomComesFromTheMapStrictlyAroundTheCentre)
{
    {
        CatalogueAccess access;
        access.Records() = {Map(1, "edge", 11, 0, 10, 50, 12, 52), Map(2, "topo_nz", 12, 0, 166, -48, 179, -34)};
        // The edge map spans longitude 10 to 12 and latitude 50 to 52 and now has 9 zoom levels;
        // topo_nz is the only type 12 map.
        access.Records()[0].numZoomLevels = 9;
    }
    EXPECT_EQ(GetMapMaxZoomAt(11, 50.0, 11.0), 11);  // on the southern bound: outside
    // Arguments are type, latitude and longitude. Latitude 51 lies strictly between 50 and 52 and
    // longitude 11 between 10 and 12, so the edge map answers with its 9 levels and becomes the
    // current map.
    EXPECT_EQ(GetMapMaxZoomAt(11, 51.0, 11.0), 9);
    char name[20];
    GetCurrentMapName(name, sizeof name);
    EXPECT_STREQ(name, "edge");
    EXPECT_EQ(GetMapMaxZoomAt(11, 0.0, 0.0), 9);  // the last answer again
    // Type 12 leads to topo_nz, whose box holds latitude -40 and longitude 175.
    EXPECT_EQ(GetMapMaxZoomAt(12, -40.0, 175.0), 17);
}

} // namespace
