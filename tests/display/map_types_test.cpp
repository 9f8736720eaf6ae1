// Map types: stepping, the catalogue from the server or offline, catalogue
// maps at a position, local stores; georeference files and offset.txt.
#include "config/settings.h"
#include "display/map_georeference.h"
#include "display/map_types.h"
#include "maps/http_download.h"
#include "maps/tile_cache.h"
#include "maps/tile_sources.h"
#include "navdata/zip_writer.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Builds an in-memory catalogue record. The west, south, east and north bounds go to lon_min,
// lat_min, lon_max and lat_max. It has twelve zoom levels, a png extension and mapindex -1, the
// index an unmatched record keeps in the saved catalogue.
MapCatalogueRecord Map(int lfd, const char* name, int type, int west, int south, int east, int north)
{
    MapCatalogueRecord m{};
    m.lfd = lfd;
    CopyCatalogueText(m.name, sizeof m.name, name);
    m.numZoomLevels = 12;
    m.lon_min = west;
    m.lat_min = south;
    m.lon_max = east;
    m.lat_max = north;
    m.type = type;
    m.mapindex = -1;
    CopyCatalogueText(m.extension, sizeof m.extension, "png");
    return m;
}

TEST(MapTypeSteps, ForwardPastTheLastLocalMapWrapsToThePreferredType)
{
    // Traced cases: from 2 a forward step gives -4, from -4 a forward step gives -3, a zero step
    // from -4 gives 2, and from 0 a backward step gives -1.
    EXPECT_EQ(StepMapType(2, 1, 3, -4), -4);
    EXPECT_EQ(StepMapType(-4, 1, 3, -4), -3);
    EXPECT_EQ(StepMapType(-4, 0, 3, -4), 2);
    EXPECT_EQ(StepMapType(0, -1, 3, -4), -1);
}

TEST(CatalogueAnswers, ListEndsAtTheHashToken)
{
    std::vector<int> ids;
    // Reading stops at the "#" token, so 99 is dropped. Each call replaces the list: "" empties
    // it, and in "x;;7" the non-numeric and empty tokens are skipped.
    ParseCatalogueList("12;15;#;99;", &ids);
    EXPECT_EQ(ids, (std::vector<int>{12, 15}));
    ParseCatalogueList("", &ids);
    EXPECT_TRUE(ids.empty());
    ParseCatalogueList("x;;7", &ids);
    EXPECT_EQ(ids, (std::vector<int>{7}));
}

TEST(CatalogueAnswers, EntryFieldsInTheirOrder)
{
    MapCatalogueRecord r{};
    // The fields come in this order: name, zoom levels, lon_min, lat_max, lon_max, lat_min, type,
    // extension, airac. The 23-character name is cut to 19 characters and "pngx" to "png" to fit
    // their fields. Three fields are too few, so the parse fails.
    ASSERT_TRUE(ParseCatalogueEntry("vfr_germany_long_name_x;12;5;56;15;47;11;pngx;2301", &r));
    EXPECT_STREQ(r.name, "vfr_germany_long_na");
    EXPECT_EQ(r.numZoomLevels, 12);
    EXPECT_EQ(r.lon_min, 5);
    EXPECT_EQ(r.lat_max, 56);
    EXPECT_EQ(r.lon_max, 15);
    EXPECT_EQ(r.lat_min, 47);
    EXPECT_EQ(r.type, 11);
    EXPECT_STREQ(r.extension, "png");
    EXPECT_EQ(r.airac, 2301);
    EXPECT_EQ(r.mapindex, -1);
    EXPECT_FALSE(ParseCatalogueEntry("short;1;2", &r));
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The map host points at the local test server, and ServermapIndex is reset so no
        // selection carries over from an earlier test.
        setenv("TVL_HOST_MAP", server.MapEntry(GetMakerServerHost()).c_str(), 1);
        Settings.ServermapIndex = -1;
    }
    TempFolder folder;
    // Members are built in declaration order, so the temp folder exists before it becomes the
    // working folder where the kept catalogue is written.
    WorkingFolder here{folder.Path()};
    HttpTestServer server;
};

TEST_F(CatalogueTest, TheServersCatalogueIsKeptForTheNextStart)
{
    server.SetBody("/tiles/catalog_2.php?tilename=list", "12;15;#");
    server.SetBody("/tiles/catalog_2.php?tilename=12", "vfr_de;12;5;56;15;47;11;png;2301");
    server.SetBody("/tiles/catalog_2.php?tilename=15", "ifr_de;11;5;56;15;47;12;jpg;2302");
    // Both listed entries are fetched, and records keep the list's order: record 1 is lfd 15.
    EXPECT_EQ(LoadCatalogue(true), 2);
    EXPECT_FALSE(IsOfflineMode());
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(1, &r));
    EXPECT_EQ(r.lfd, 15);
    EXPECT_STREQ(r.name, "ifr_de");
    ASSERT_EQ(CatalogueUpdates.size(), 2u);

    // Once the server is stopped, the next start reads the catalogue the first start kept, reports
    // offline mode and finds the same two records.
    server.Stop();
    EXPECT_EQ(LoadCatalogue(true), 2);
    EXPECT_TRUE(IsOfflineMode());
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_STREQ(r.name, "vfr_de");
}

TEST_F(CatalogueTest, AFailedEntryKeepsItsBareRecord)
{
    // No body is set for entry 12, so its fetch fails. It still counts, with its lfd and an empty
    // name.
    server.SetBody("/tiles/catalog_2.php?tilename=list", "12;#");
    EXPECT_EQ(LoadCatalogue(true), 1);
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_EQ(r.lfd, 12);
    EXPECT_EQ(r.name[0], 0);
}

// A server that drips its entries a byte at a time holds the start no longer
// than the one limit of all the start's texts.
TEST_F(CatalogueTest, ADrippingServerHoldsTheStartOnlyUntilTheLimit)
{
    // These deadlines are put back to 0, 0 at the end of the test so later tests are not held to
    // them.
    SetDownloadDeadlinesMs(0, 1000);
    server.SetBody("/tiles/catalog_2.php?tilename=list", "1;2;3;4;5;6;#");
    // All six entries get this dripping reply. At 150 ms a byte, the 32-byte body takes 4.8 s, and
    // six in a row take 28.8 s.
    HttpTestServer::Reply drip{200, "vfr_de;12;5;56;15;47;11;png;2301", HttpTestServer::Mode::Drip, true, 150};
    for (int id = 1; id <= 6; ++id)
        server.Set("/tiles/catalog_2.php?tilename=" + std::to_string(id), drip);
    auto start = std::chrono::steady_clock::now();
    // Entries cut off by the limit still count, as bare records.
    EXPECT_EQ(LoadCatalogue(true), 6);
    // Ended by the limit: the six drips one after the other take 29 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_EQ(r.name[0], 0);  // cut off, kept bare
    SetDownloadDeadlinesMs(0, 0);
    server.Stop();
}

// The start waits for a catalogue server that is slow to answer.
TEST_F(CatalogueTest, AListAnsweredAfterSevenSecondsIsTaken)
{
    HttpTestServer::Reply slow{200, "12;#"};
    // The list answers only after 7 s, and the start must wait for it rather than fall back to
    // offline.
    slow.delayMs = 7000;
    server.Set("/tiles/catalog_2.php?tilename=list", slow);
    server.SetBody("/tiles/catalog_2.php?tilename=12", "vfr_de;12;5;56;15;47;11;png;2301");
    EXPECT_EQ(LoadCatalogue(true), 1);
    EXPECT_FALSE(IsOfflineMode());
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_STREQ(r.name, "vfr_de");
}

TEST_F(CatalogueTest, OutsideStartUpTheServerIsNotAsked)
{
    server.SetBody("/tiles/catalog_2.php?tilename=list", "12;#");
    // Outside start-up, LoadCatalogue returns 0 without a single request.
    EXPECT_EQ(LoadCatalogue(false), 0);
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(CatalogueTest, AnOfflineStartWithNoKeptCatalogueIsAnEmptyListNotAFailure)
{
    server.Stop();
    // With no server and no kept catalogue, the result is 0 and offline mode is set. It is not -1.
    EXPECT_EQ(LoadCatalogue(true), 0);
    EXPECT_TRUE(IsOfflineMode());
}

TEST_F(CatalogueTest, AKeptCatalogueThatCannotBeReadIsReported)
{
    // A file at the kept catalogue's name in the working folder that is not a database makes the
    // offline load return -1.
    WriteFileText(folder / "offline_catalogue.db", "not a database at all");
    server.Stop();
    EXPECT_EQ(LoadCatalogue(true), -1);
}

TEST_F(CatalogueTest, MapsAtAPositionAreFoundStrictlyInside)
{
    {
        // The records are replaced through the access object, which lives only within the braces,
        // before any lookup runs.
        CatalogueAccess access;
        access.Records() = {Map(1, "a", 11, 5, 50, 15, 56), Map(2, "b", 12, 5, 50, 15, 56), Map(3, "c", 11, 0, 40, 5, 50)};
    }
    // Latitude 50 lies on the border of records a and c, so with strict bounds neither matches.
    // Record b has type 12 and is skipped, and the selection stays -1.
    EXPECT_FALSE(SelectServerMapAt(11, 50.0, 10.0));
    EXPECT_EQ(GetSelectedCatalogueIndex(), -1);
    // The point 45, 2 lies inside c's 40–50 latitude and 0–5 longitude, so index 2 is selected.
    ASSERT_TRUE(SelectServerMapAt(11, 45.0, 2.0));
    EXPECT_EQ(GetSelectedCatalogueIndex(), 2);
    char name[20];
    GetCurrentMapName(name, sizeof name);
    EXPECT_STREQ(name, "c");
    // Syncing copies the selected index and its extension into Settings.
    SyncCatalogueSelection();
    EXPECT_EQ(Settings.ServermapIndex, 2);
    EXPECT_STREQ(Settings.BitmapExtension, "png");
}

TEST_F(CatalogueTest, LocalStoresAreMatchedByNameAndType)
{
    // The same two records are saved and put in memory, so the match below can be read back from
    // the saved catalogue.
    RebuildMapCatalogue({Map(1, "vfr", 11, 5, 50, 15, 56), Map(2, "vfr", 12, 5, 50, 15, 56)});
    {
        CatalogueAccess access;
        access.Records() = {Map(1, "vfr", 11, 5, 50, 15, 56), Map(2, "vfr", 12, 5, 50, 15, 56)};
    }
    // Only the record named "vfr" with type 11 matches. It gets blocal 1 and mapindex 4, and
    // record 1 (type 12) keeps blocal 0.
    EXPECT_TRUE(MatchCatalogueStore("vfr", 4, 11));
    EXPECT_FALSE(MatchCatalogueStore("ifr", 4, 11));
    MapCatalogueRecord r;
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_EQ(r.blocal, 1);
    EXPECT_EQ(r.mapindex, 4);
    ASSERT_TRUE(GetCatalogueRecord(1, &r));
    EXPECT_EQ(r.blocal, 0);
    std::vector<MapCatalogueRecord> saved;
    LoadMapCatalogue(&saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].mapindex, 4);
    EXPECT_EQ(saved[1].mapindex, -1);
    // Disabling looks the record up by its mapindex, 4, and clears its blocal.
    DisableCatalogueMap(4);
    ASSERT_TRUE(GetCatalogueRecord(0, &r));
    EXPECT_EQ(r.blocal, 0);
}

TEST(OffsetFile, RecordsOfTheMapsSectionOnly)
{
    TempFolder folder;
    std::string path = folder / "offset.txt";
    // Only lines under the header matching "hamburg chart" without regard to case are read, up to
    // [NEXT]. The "/" line and "short" are skipped. For "53 30 10 0 5 12 -7": latitude 53 + 30/60
    // = 53.5, longitude 10.0, radius 5/60 ≈ 0.0833, dx 12, dy -7. For "-33 30 -70 15 6": the sign
    // also applies to the minutes, giving -33.5 and -70.25, and north is -33.5 + 6/60 = -33.4.
    WriteFileText(path, "[OTHER]\n10 0 10 0 5 1 1\n[Hamburg Chart]\n53 30 10 0 5 12 -7\n"
                        "/53 30 10 0 5 1 1\nshort\n-33 30 -70 15 6 3 4\n[NEXT]\n1 0 1 0 5 9 9\n");
    LoadOffsetsFrom(path.c_str(), "hamburg chart");
    const auto& offsets = GetStagingOffsets();
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_DOUBLE_EQ(offsets[0].latitude, 53.5);
    EXPECT_DOUBLE_EQ(offsets[0].longitude, 10.0);
    EXPECT_NEAR(offsets[0].radius, 0.0833, 1e-4);
    EXPECT_EQ(offsets[0].dx, 12);
    EXPECT_EQ(offsets[0].dy, -7);
    EXPECT_DOUBLE_EQ(offsets[1].latitude, -33.5);
    EXPECT_DOUBLE_EQ(offsets[1].longitude, -70.25);
    EXPECT_DOUBLE_EQ(offsets[1].north, -33.4);
    // A missing file empties the staging list that the previous load filled.
    LoadOffsetsFrom((folder / "missing.txt").c_str(), "x");
    EXPECT_TRUE(GetStagingOffsets().empty());
}

TEST(Georeference, PolynomialCoefficientsGoStraightToTheActiveSet)
{
    ActiveGeoreference = MapGeoreference{};
    // For kind 2, the first row of seven fills a and the second fills b, and the kind is returned.
    // The coefficients reach the active set at once, but its kind stays 0 until the set is
    // applied.
    ASSERT_EQ(ParseGeoreference("2  1 2 3 4 5 6 7\n 8 9 10 11 12 13 14\n"), 2);
    EXPECT_EQ(StagingGeoreference.kind, 2);
    EXPECT_DOUBLE_EQ(StagingGeoreference.b[6], 14.0);
    EXPECT_DOUBLE_EQ(ActiveGeoreference.a[0], 1.0);
    EXPECT_EQ(ActiveGeoreference.kind, 0);  // the kind changes only when applied
    ApplyMapGeoreference();
    EXPECT_EQ(ActiveGeoreference.kind, 2);
}

TEST(Georeference, GridPointsAreReadNorthRowFirst)
{
    // North 54, south 53, east 11 and west 10 with 0.5° steps give (54-53)/0.5+1 = 3 rows and 3
    // columns. The nine x,y pairs fill the northern row first, so points[2][1] is the eighth pair,
    // (100, 200). Corner 2 is the southern row's last point: x 200, latitude 53.
    ASSERT_EQ(ParseGeoreference("1 54 53 11 10 0.5 0.5  0 0 100 0 200 0  0 100 100 100 200 100  0 200 100 200 "
                                "200 200"),
              1);
    const MapGeoreference& g = StagingGeoreference;
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.columns, 3);
    EXPECT_EQ(g.points[2][1].x, 100);
    EXPECT_EQ(g.points[2][1].y, 200);
    EXPECT_EQ(GetGridCornerRecord().corners[2].x, 200);
    EXPECT_FLOAT_EQ(GetGridCornerRecord().corners[2].latitude, 53.0f);
    ApplyMapGeoreference();
    EXPECT_EQ(ActiveGeoreference.points[1][1].x, 100);
}

TEST(Georeference, OversizedOrBrokenGridsReadNoPoints)
{
    StagingGeoreference = MapGeoreference{};
    // A 0–60° span in 1° steps gives 61 rows. That is recorded, but no point is read, even though
    // "5 5" follows.
    ASSERT_EQ(ParseGeoreference("1 60 0 60 0 1 1 5 5"), 1);
    EXPECT_EQ(StagingGeoreference.rows, 61);
    EXPECT_EQ(StagingGeoreference.points[0][0].x, 0);
    // With steps of 0, the grid gets no rows and no points, yet the kind is still returned.
    ASSERT_EQ(ParseGeoreference("1 54 53 11 10 0 0"), 1);
    EXPECT_EQ(StagingGeoreference.rows, 0);
    EXPECT_EQ(ParseGeoreference(""), -1);
}

// Values that are no numbers, or numbers no map holds, refuse the file where
// it is read: nothing of it reaches the staging or the active set, and the
// staging kind places nothing.
TEST(Georeference, FilesWithValuesNoMapHoldsAreRefusedWhole)
{
    const char* refused[] = {
        "2  nan 2 3 4 5 6 7\n 8 9 10 11 12 13 14\n",
        "2  1e300 2 3 4 5 6 7\n 8 9 10 11 12 13 14\n",
        "0  1 2 3 4 5 6 inf\n 8 9 10 11 12 13 14\n",
        "0  1 2 3 4 5 6 1e3\n 8 9 10 11 12 13 14\n",  // 1000 x lon^2 x lat^2 passes 2e9 pixels
        "2  1 2 3 4 5 6 7\n 8 9 10 11 12\n",          // cut short
        "2  1 2 3 4 5 6 7\n 8 9 10 11 12 13 fourteen\n",
        "1 1e300 53 11 10 0.5 0.5",
        "1 54 nan 11 10 0.5 0.5",
        "1 54 53 11 -1e308 0.5 0.5",
        "1 54 53 11 10 0.5 1e300",
        "1 54 53 11 10 0.5 0.5  0 0 100 0 200 0  0 100 100 1e300 200 100  0 200 100 200 200 200",
        "1 54 53 11 10 0.5 0.5  0 0 100 0 200 0  0 100 100 100 200 100  0 200 100 200 200",
        "1 54 53 11 10 0.5 0.5  0 0 100 0 200 0  0 100 100.5 100 200 100  0 200 100 200 200 200",
        "1e300 1 2 3",
    };
    // The marker 42 in the active set shows that no refused file reaches it.
    ActiveGeoreference = MapGeoreference{};
    ActiveGeoreference.a[0] = 42.0;
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // The staging set is preset before each text, so the checks show that a refusal changes
        // only its kind, to GeorefRefused.
        StagingGeoreference = MapGeoreference{};
        StagingGeoreference.kind = GeorefGrid;
        StagingGeoreference.a[6] = 5.0;
        StagingGeoreference.rows = 3;
        EXPECT_EQ(ParseGeoreference(text, "test"), -1);
        EXPECT_EQ(StagingGeoreference.kind, GeorefRefused);
        EXPECT_EQ(StagingGeoreference.a[6], 5.0);
        EXPECT_EQ(StagingGeoreference.rows, 3);
        EXPECT_EQ(ActiveGeoreference.a[0], 42.0);
        // Projecting with the refused staging set overwrites 1, 1 with 0, 0.
        double x = 1, y = 1;
        ProjectWithGeoreference(StagingGeoreference, &x, &y, 10.0, 53.5);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
    }
    // Values at the edges of their ranges are a map's.
    EXPECT_EQ(ParseGeoreference("1 90 -90 180 -180 180 180  0 0 100 0 200 0  0 100 100 100 200 100"), 1);
    EXPECT_EQ(ParseGeoreference("2  -9000 1000 0 0 0 0 0\n 54000 0 -1000 0 0 0 0\n"), 2);
}

TEST(Georeference, GridPixelsFarOutsideStayWithinTheLimit)
{
    // A grid of a tenth of a degree whose points lie 1e8 pixels apart,
    // asked for a place on the other side of the earth.
    ASSERT_EQ(ParseGeoreference("1 54 53.9 10.1 10 0.1 0.1  0 0 100000000 0  0 100000000 100000000 100000000"), 1);
    // This grid is 2 by 2, from 53.9–54° and 10–10.1°. Projecting longitude -170, latitude -60
    // extrapolates far out, and the result must stay within ±GeorefPixelLimit.
    double x = 0, y = 0;
    ProjectWithGeoreference(StagingGeoreference, &x, &y, -170.0, -60.0);
    EXPECT_GE(x, -GeorefPixelLimit);
    EXPECT_LE(x, GeorefPixelLimit);
    EXPECT_GE(y, -GeorefPixelLimit);
    EXPECT_LE(y, GeorefPixelLimit);
}

TEST(OffsetFile, LinesWithValuesNoMapHoldsAreNoRecords)
{
    TempFolder folder;
    std::string path = folder / "offset.txt";
    // Each line is dropped for a single value: a nan latitude, a 1e300 radius, a dx beyond int, or
    // a 1e308 longitude. Only the last line, with dx 1, remains.
    WriteFileText(path, "[Hamburg Chart]\nnan 30 10 0 5 12 -7\n53 30 10 0 1e300 12 -7\n"
                        "53 30 10 0 5 99999999999 -7\n53 30 1e308 0 5 1 1\n53 30 10 0 5 1 1\n");
    LoadOffsetsFrom(path.c_str(), "hamburg chart");
    ASSERT_EQ(GetStagingOffsets().size(), 1u);
    EXPECT_EQ(GetStagingOffsets()[0].dx, 1);
}

TEST(Georeference, SheetSchemeHasNoOffsets)
{
    // Scheme 3 needs no further text, and it leaves the offset list empty.
    ASSERT_EQ(ParseGeoreference("3"), 3);
    EXPECT_TRUE(GetStagingOffsets().empty());
}

TEST(Georeference, ZippedFileIsReadFromThePackageBesideTheFolder)
{
    TempFolder folder;
    std::string package = folder / "area12.zip";
    // The package area12.zip lies beside the folder and holds area12/georef2.txt with CRLF lines.
    // For kind 0, b[0] is the first value of the second row, 7.
    ASSERT_TRUE(WriteZipArchive(package.c_str(), {{"area12/georef2.txt", "0\r\n1 2 3 4 5 6 7\r\n7 6 5 4 3 2 1\r\n"}}));
    StagingGeoreference = MapGeoreference{};
    EXPECT_EQ(LoadZippedGeoreferenceFrom((folder.Path() + "/area12/").c_str(), "georef2.txt"), 0);
    EXPECT_EQ(StagingGeoreference.kind, 0);
    EXPECT_DOUBLE_EQ(StagingGeoreference.b[0], 7.0);
    // An entry not in the package gives -2, distinct from the -1 of a refused text.
    EXPECT_EQ(LoadZippedGeoreferenceFrom((folder.Path() + "/area12/").c_str(), "other.txt"), -2);
}

} // namespace
