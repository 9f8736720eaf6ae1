// The map program's navigation tables: which folder each loader takes, what a
// missing or damaged file leaves, and the lookups over the loaded tables.
#include "navdata/nav_tables.h"

#include "navdata/nearest_airports.h"
#include "nav_fixtures.h"
#include "config/simulators.h"

#include <algorithm>
#include <cstring>

namespace {

class NavTables : public ::testing::Test {
  protected:
    // Database 6 with the MSFS simulator makes the loaders read Navdata/MSFS, as the first test
    // shows; tests that need another source change these settings after SetUp.
    void SetUp() override
    {
        Settings.NavDatabase = 6;
        Settings.UseSimulator = SimulatorMsfs;
    }
    void TearDown() override
    {
        // The tables are global, so each test frees them; otherwise the next test would see the
        // previous test's records.
        FreeNavdata();
        FreeObstacles();
    }
    // The tag becomes the first navaid's ident, the airport's ICAO and the fix's name, so a test
    // can tell which folder a loader read. Both navaids lie between longitudes 9.5 and 10.5, at
    // 9.9 and 10.4.
    void WriteSource(const std::string& folder, const char* tag)
    {
        root.WriteTable<NavaidRecord>("Navdata/" + folder + "/navdat.bin",
                                      {MakeNavaid(tag, 3, 53.6, 9.9, 113100), MakeNavaid("XX", 2, 53.1, 10.4, 38000)});
        root.WriteTable<AirportRecord>("Navdata/" + folder + "/apt.bin", {MakeAirport(tag, 53.63, 9.99)});
        root.WriteTable<FixRecord>("Navdata/" + folder + "/fixdat.bin", {MakeFix(tag, 53.7, 10.2)});
    }
    // Each test gets a new temporary root, built before SetUp runs.
    TempNavRoot root;
};

TEST_F(NavTables, LoadsTheSelectedSourceFolder)
{
    WriteSource("MSFS", "MSF");
    WriteSource("XPL", "XPL");
    LoadNavaids();
    LoadAirports();
    LoadFixes();
    EXPECT_EQ(GetNavaidCount(), 2);
    ASSERT_EQ(GetAirportCount(), 1);
    EXPECT_STREQ(GetAirport(0)->icao, "MSF");
    EXPECT_STREQ(GetFix(0)->name, "MSF");
    int32_t first, last;
    FindNavaidRange(&first, &last, 9.5, 10.5);
    EXPECT_EQ(last - first + 1, 2);
}

TEST_F(NavTables, WithoutADatabaseNavaidsFollowTheSimulatorAndAirportsOpenAip)
{
    Settings.NavDatabase = 0;
    Settings.UseSimulator = SimulatorXPlane;
    WriteSource("XPL", "XPL");
    WriteSource("MSFS", "MSF");
    LoadNavaids();
    LoadAirports();
    LoadFixes();
    // With no database chosen, navaids and fixes come from the X-Plane folder that matches the
    // simulator.
    EXPECT_STREQ(GetNavaid(0)->ident, "XPL");
    EXPECT_STREQ(GetFix(0)->name, "XPL");
    // No OpenAIP folder: airports fall back to MSFS.
    ASSERT_EQ(GetAirportCount(), 1);
    EXPECT_STREQ(GetAirport(0)->icao, "MSF");
}

TEST_F(NavTables, MissingFolderFallsBackToItsPartner)
{
    // Database 1 reads X-Plane data; with no XPL folder written, airports come from the FG folder.
    Settings.NavDatabase = 1;
    WriteSource("FG", "FGX");
    LoadAirports();
    LoadFixes();
    ASSERT_EQ(GetAirportCount(), 1);
    EXPECT_STREQ(GetAirport(0)->icao, "FGX");
    // Fixes have no partner folder: only the common file below Navdata.
    EXPECT_FALSE(IsFixTableLoaded());
    root.WriteTable<FixRecord>("Navdata/fixdat.bin", {MakeFix("COMMON", 50.0, 8.0)});
    LoadFixes();
    ASSERT_TRUE(IsFixTableLoaded());
    EXPECT_STREQ(GetFix(0)->name, "COMMON");
}

TEST_F(NavTables, FailedDownloadLeavesNavaidsEmptyAndTheSimulatorsData)
{
    // X-Plane data asked for, missing, and no downloader to fetch it.
    Settings.NavDatabase = 1;
    Settings.UseSimulator = SimulatorXPlane;
    WriteSource("FG", "FGX");
    WriteSource("MSFS", "MSF");
    // The XPL folder is missing and nothing can fetch it, so the navaid table stays empty and the
    // setting drops back to 0, which changes where the later loaders look.
    LoadNavaids();
    EXPECT_EQ(GetNavaidCount(), 0);
    EXPECT_EQ(Settings.NavDatabase, 0);
    // Now fixes follow the simulator (X-Plane, missing: the common file) and
    // airports the OpenAIP source (missing: MSFS).
    LoadAirports();
    ASSERT_EQ(GetAirportCount(), 1);
    EXPECT_STREQ(GetAirport(0)->icao, "MSF");
}

TEST_F(NavTables, NavaidLookupWaitsForTheFixes)
{
    WriteSource("MSFS", "MSF");
    LoadNavaids();
    int32_t first, last;
    FindNavaidRange(&first, &last, 9.0, 11.0);
    // Until the fix table is loaded, the navaid lookup answers -1 for both ends, even though the
    // navaids are in memory.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    LoadFixes();
    FindNavaidRange(&first, &last, 9.0, 11.0);
    EXPECT_EQ(last - first + 1, 2);
}

TEST_F(NavTables, MissingFilesLeaveEmptyTablesThatAnswerNothing)
{
    LoadNavaids();
    LoadAirports();
    LoadFixes();
    // With every file missing, ranges start at -1 and each getter gives null, for index 0 as for a
    // negative index.
    EXPECT_FALSE(IsAirportTableLoaded());
    int32_t first, last;
    FindAirportRange(&first, &last, 9.0, 11.0);
    EXPECT_EQ(first, -1);
    FindFixRange(&first, &last, 9.0, 11.0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(GetAirport(0), nullptr);
    EXPECT_EQ(GetNavaid(0), nullptr);
    EXPECT_EQ(GetFix(-1), nullptr);
    float lat, lon;
    EXPECT_FALSE(GetAirportCenter("EDDH", &lat, &lon));
}

TEST_F(NavTables, TruncatedAirportFileKeepsItsWholeRecords)
{
    std::vector<AirportRecord> airports;
    for (int i = 0; i < 6; ++i) {
        char icao[8];
        std::snprintf(icao, sizeof(icao), "ED%02d", i);
        airports.push_back(MakeAirport(icao, 50.0 + i, 6.0 + i));
    }
    std::vector<uint8_t> bytes = BuildNavFile(airports);
    // The header's count still says 6, but only four whole records plus 30 bytes of the fifth
    // remain; the load keeps the four complete ones.
    bytes.resize(4 + 4 * sizeof(AirportRecord) + 30);
    root.WriteBytes("Navdata/MSFS/apt.bin", bytes);
    LoadAirports();
    ASSERT_TRUE(IsAirportTableLoaded());
    EXPECT_EQ(GetAirportCount(), 4);
    EXPECT_EQ(GetAirport(4), nullptr);
    int32_t first, last;
    // The kept airports sit at longitudes 6 to 9. Only ED03, at 9.0, lies in 9.0..9.9, and ED04
    // and ED05 were cut off, so the next band is empty with last below first.
    FindAirportRange(&first, &last, 9.0, 9.9);
    ASSERT_EQ(last - first + 1, 1);
    EXPECT_STREQ(GetAirport(first)->icao, "ED03");
    FindAirportRange(&first, &last, 10.0, 11.9);
    EXPECT_LT(last, first);
}

TEST_F(NavTables, ObstaclesAreOptionalAndAnEmptyRangeUntilLoaded)
{
    int32_t first, last;
    LoadObstacles();
    EXPECT_FALSE(IsObstacleTableLoaded());
    FindObstacleRange(&first, &last, 9.0, 11.0);
    // Unlike the other tables, an unloaded obstacle table answers first 1 and last 0, an empty
    // range that a first..last loop skips.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 0);
    // Obstacles are read from the terrain root, not from Navdata.
    root.WriteTable<ObstacleRecord>("Terrain/obsdat.bin", {MakeObstacle(53.5, 9.8, 1200), MakeObstacle(53.4, 10.3, 300)});
    LoadObstacles();
    ASSERT_TRUE(IsObstacleTableLoaded());
    FindObstacleRange(&first, &last, 9.0, 11.0);
    EXPECT_EQ(last - first + 1, 2);
    EXPECT_EQ(GetObstacle(first)->height, 1200);
    FreeObstacles();
    FindObstacleRange(&first, &last, 9.0, 11.0);
    EXPECT_EQ(first, 1);
}

// A navigation file laid out byte by byte as another program writes it:
// records sorted by longitude, then the 360 slots. Empty degrees hold either
// the next degree's first record or the previous slot's value again.
template <class Record>
std::vector<uint8_t> HandWrittenFile(const std::vector<Record>& records, bool emptyRepeatsPrevious)
{
    // For each degree slot, the index of the first record whose slot is this one or later, or the
    // record count if there is none.
    uint32_t index[360];
    for (int slot = 0; slot < 360; ++slot) {
        uint32_t next = static_cast<uint32_t>(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            if (LongitudeSlot(RecordLongitude(records[i])) >= slot) {
                next = static_cast<uint32_t>(i);
                break;
            }
        }
        // Empty means no record follows or the next record belongs to a later slot. Example:
        // records 0 and 1 in slot s and record 2 in slot s+3 give slot s+1 the value 2 in next
        // mode, and in repeat mode 0, slot s's value.
        bool empty = next == records.size() || LongitudeSlot(RecordLongitude(records[next])) != slot;
        index[slot] = empty && emptyRepeatsPrevious ? (slot > 0 ? index[slot - 1] : 0) : next;
    }
    // Layout: a 4-byte record count, the raw records, then 360 four-byte slot entries, all copied
    // in host byte order.
    int32_t count = static_cast<int32_t>(records.size());
    std::vector<uint8_t> bytes(4 + records.size() * sizeof(Record) + sizeof index);
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(Record));
    std::memcpy(bytes.data() + 4 + records.size() * sizeof(Record), index, sizeof index);
    return bytes;
}

// The longitudes of the records a lookup gives for the band lo..hi, those of
// the band only.
template <class Record, class Get>
std::vector<double> InBand(void (*find)(int32_t*, int32_t*, double, double), Get get, double lo, double hi)
{
    // A first of -1 is clamped to 0, and a last of -1 ends the loop at once. Null records and
    // records outside lo..hi are dropped, so only the band's own longitudes are compared.
    int32_t first = -1, last = -1;
    find(&first, &last, lo, hi);
    std::vector<double> found;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const Record* r = get(i);
        if (r != nullptr && RecordLongitude(*r) >= lo && RecordLongitude(*r) <= hi)
            found.push_back(RecordLongitude(*r));
    }
    return found;
}

TEST_F(NavTables, BothWaysOfFillingEmptyDegreesFindEveryRecordOfEveryTable)
{
    // Degrees 8, 9, 12 and 179 hold records; 10, 11 and the rest are empty.
    const std::vector<double> lons = {8.2, 8.7, 9.1, 9.5, 9.9, 12.4, 179.3};
    std::vector<NavaidRecord> navaids;
    std::vector<AirportRecord> airports;
    std::vector<FixRecord> fixes;
    std::vector<ObstacleRecord> obstacles;
    // All four tables get the same longitudes, so one expected list serves every table.
    for (double lon : lons) {
        navaids.push_back(MakeNavaid("N", 3, 50.0, lon));
        airports.push_back(MakeAirport("EAAA", 50.0, lon));
        fixes.push_back(MakeFix("F", 50.0, lon));
        obstacles.push_back(MakeObstacle(50.0, lon, 500));
    }
    // The bands cover part of one degree, a single point, the two empty degrees, several degrees
    // around a gap, the last degree and the whole span.
    const std::pair<double, double> bands[] = {{8.0, 8.99}, {9.0, 9.99}, {9.5, 9.5}, {10.0, 11.9},
                                               {9.0, 12.9}, {12.0, 12.9}, {179.0, 179.9}, {8.0, 179.9}};
    std::vector<std::vector<double>> seen[2];
    for (bool repeats : {false, true}) {
        // Each fill mode starts from freed tables, so its files are read fresh.
        FreeNavdata();
        FreeObstacles();
        root.WriteBytes("Navdata/MSFS/navdat.bin", HandWrittenFile(navaids, repeats));
        root.WriteBytes("Navdata/MSFS/apt.bin", HandWrittenFile(airports, repeats));
        root.WriteBytes("Navdata/MSFS/fixdat.bin", HandWrittenFile(fixes, repeats));
        root.WriteBytes("Terrain/obsdat.bin", HandWrittenFile(obstacles, repeats));
        LoadNavaids();
        LoadAirports();
        LoadFixes();
        LoadObstacles();
        for (auto [lo, hi] : bands) {
            std::vector<double> expected;
            // Expected longitudes, in file order, are those whose slot lies between the band's
            // slots and whose value lies in the band.
            for (double lon : lons)
                if (LongitudeSlot(lon) >= LongitudeSlot(lo) && LongitudeSlot(lon) <= LongitudeSlot(hi) &&
                    lon >= lo && lon <= hi)
                    expected.push_back(lon);
            std::string where = (repeats ? "repeating " : "next ") + std::to_string(lo) + ".." + std::to_string(hi);
            EXPECT_EQ((InBand<NavaidRecord>(FindNavaidRange, GetNavaid, lo, hi)), expected) << where;
            EXPECT_EQ((InBand<AirportRecord>(FindAirportRange, GetAirport, lo, hi)), expected) << where;
            EXPECT_EQ((InBand<FixRecord>(FindFixRange, GetFix, lo, hi)), expected) << where;
            EXPECT_EQ((InBand<ObstacleRecord>(FindObstacleRange, GetObstacle, lo, hi)), expected) << where;
            seen[repeats].push_back(InBand<FixRecord>(FindFixRange, GetFix, lo, hi));
        }
    }
    // Both fill modes must give the fix lookup identical results for every band.
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(NavTables, AirportCentreIsTheMeanOfItsBoundsByExactIcao)
{
    // The bounds are set by hand: the centre is (53.62 + 53.65) / 2 = 53.635 and (9.97 + 10.01) /
    // 2 = 9.99. EDDHX comes first and shares the prefix, so only an exact match finds EDDH; the
    // lowercase name fails.
    AirportRecord a = MakeAirport("EDDH", 0.0, 0.0);
    a.latA = 53.62;
    a.latB = 53.65;
    a.lonA = 9.97;
    a.lonB = 10.01;
    root.WriteTable<AirportRecord>("Navdata/MSFS/apt.bin", {MakeAirport("EDDHX", 1.0, 1.0), a});
    LoadAirports();
    float lat, lon;
    ASSERT_TRUE(GetAirportCenter("EDDH", &lat, &lon));
    EXPECT_FLOAT_EQ(lat, 53.635f);
    EXPECT_FLOAT_EQ(lon, 9.99f);
    EXPECT_FALSE(GetAirportCenter("eddh", &lat, &lon));
}

TEST_F(NavTables, FixByNameIsExactAndNeedsAName)
{
    // Two TABUM fixes share longitude 9.27, and the lookup gives the first one in the file. An
    // empty name and the prefix TAB both fail.
    root.WriteTable<FixRecord>("Navdata/MSFS/fixdat.bin",
                               {MakeFix("TABUM", 49.84, 9.27), MakeFix("TABUM", 1.0, 9.27), MakeFix("ALSIK", 53.9, 10.5)});
    LoadFixes();
    double lat, lon;
    ASSERT_TRUE(FindFixByName("ALSIK", &lat, &lon));
    EXPECT_DOUBLE_EQ(lat, 53.9);
    ASSERT_TRUE(FindFixByName("TABUM", &lat, &lon));
    EXPECT_DOUBLE_EQ(lat, 49.84);  // the sorted file keeps the order of equal longitudes
    EXPECT_FALSE(FindFixByName("", &lat, &lon));
    EXPECT_FALSE(FindFixByName("TAB", &lat, &lon));
}

TEST_F(NavTables, FreeEmptiesTheTablesAndTheCurrentIcao)
{
    WriteSource("MSFS", "EDDH");
    LoadNavaids();
    LoadAirports();
    LoadFixes();
    FindNearestAirportsAround(53.63, 9.99, 9.0, 11.0);
    SelectNearestAirport(0);
    EXPECT_STREQ(GetCurrentAirport()->icao, "EDDH");
    // Freeing empties the tables and also resets the current airport's ICAO to the empty string.
    FreeNavdata();
    EXPECT_EQ(GetAirportCount(), 0);
    EXPECT_EQ(GetNavaid(0), nullptr);
    EXPECT_STREQ(GetCurrentAirport()->icao, "");
    // Reload reads the same files again: one airport and two navaids.
    ReloadNavdata();
    EXPECT_EQ(GetAirportCount(), 1);
    EXPECT_EQ(GetNavaidCount(), 2);
}

}  // namespace
