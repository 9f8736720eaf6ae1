// The map program's navigation tables: which file each loader takes, what a
// bad file leaves behind, and the lookups the layers and lists run.
#include "navdata/nav_tables.h"

#include "platform/log.h"
#include "config/settings.h"
#include "navdata/airport_details.h"
#include "navdata/airspaces.h"
#include "navdata/airways.h"
#include "navdata/nav_file_io.h"
#include "navdata/nav_source.h"
#include "config/text_lines.h"
#include "navdata/nearest_airports.h"
#include "platform/files.h"
#include "navdata/missing_file.h"

#include <cstdio>
#include <cstring>

uint8_t NavDownloadOffered = 0;

// GUI thread only.
static NavTable<NavaidRecord> navaids;
// True only after a navdat.bin load opened a file. FindNavaidRange also waits on fixesLoaded.
static bool navaidsPresent = false;
static NavTable<AirportRecord> airports;
static bool airportsLoaded = false;
// Starts at 1 and is bumped by every LoadAirports and FreeNavdata, so a cache that remembers 0
// rebuilds on first use.
static uint32_t airportGeneration = 1;
static NavTable<FixRecord> fixes;
static bool fixesLoaded = false;
static NavTable<ObstacleRecord> obstacles;
static bool obstaclesLoaded = false;

static constexpr int PathSize = 512;

template <class Record>
static void ClearTable(NavTable<Record>* table)
{
    // Swapping with a fresh empty container takes the old contents away with the temporary.
    // Resetting the index keeps stale longitude ranges from pointing into the emptied records.
    NavRecords<Record>().swap(table->records);
    table->index = LongitudeIndex{};
}

static bool PathExists(const char* path)
{
    char resolved[PathSize];
    // ResolvePath serves only as an existence test here; the resolved text is discarded.
    return ResolvePath(path, resolved, sizeof(resolved));
}

// Reads path into table; false when it cannot be opened. A damaged file
// keeps what was sound in it and leaves a log line.
template <class Record>
static bool LoadTable(const char* path, NavTable<Record>* table)
{
    char problem[160];
    NavFileResult result = ReadNavFile(path, table, problem, sizeof(problem));
    if (result == NavFileDamaged)
        WriteLogF("Navigation file %s damaged: %s", path, problem);
    // A damaged file still counts as loaded with whatever records were sound. Only a file that
    // cannot be opened is a failure.
    return result != NavFileMissing;
}

// The first source of `choices` that the source rule picks, with its fallback
// taken when the first file is missing; `otherwise` (and its fallback) when
// the rule picks none.
struct SourceChoice {
    NavSource source;
    NavSource fallback;
};

// Takes the first selected entry of choices, else otherwise. For example, with NavDatabase 0 and
// X-Plane running, {XPL, FG} is picked: the XPL file is used if it exists, otherwise the FG path.
// With count 0 the rule is skipped and otherwise is always used.
static void ChooseNavFile(char* path, const SourceChoice* choices, int count, SourceChoice otherwise,
                          const char* file)
{
    SourceChoice pick = otherwise;
    for (int i = 0; i < count; ++i) {
        if (IsNavSourceSelected(choices[i].source)) {
            pick = choices[i];
            break;
        }
    }
    FormatNavdataPath(path, PathSize, pick.source, file);
    // The fallback path is not itself checked. If it is also absent, the loader's open fails and
    // reports that fallback path.
    if (pick.fallback != pick.source && !PathExists(path))
        FormatNavdataPath(path, PathSize, pick.fallback, file);
}

void LoadNavaids()
{
    // When no nav data is there, the function returns before clearing, so the previous navaid
    // table and flag stay as they were.
    if (!CheckForNavData())
        return;
    ClearTable(&navaids);
    navaidsPresent = false;
    static const SourceChoice choices[] = {
        {NavSourceXPL, NavSourceFG},   {NavSourceFG, NavSourceXPL},    {NavSourceP3D, NavSourceFSX},
        {NavSourceMSFS, NavSourceP3D}, {NavSourceFSX, NavSourceP3D},   {NavSourceFS9, NavSourceFSX},
        {NavSourceAFS2, NavSourceMSFS},
    };
    char path[PathSize];
    // OpenAIP has itself as fallback, so its path is used without an existence check.
    ChooseNavFile(path, choices, 7, {NavSourceOpenAIP, NavSourceOpenAIP}, "navdat.bin");
    if (!LoadTable(path, &navaids)) {
        ShowFileNotFound(path);
        return;
    }
    navaidsPresent = true;
}

// Airports follow NavDatabase alone, so UseSimulator plays no part here.
static SourceChoice AirportSource()
{
    // NavDatabase 0 or any unknown value reads the OpenAIP airports, falling back to MSFS when
    // that file is missing.
    switch (Settings.NavDatabase) {
    case 1: return {NavSourceXPL, NavSourceFG};
    case 5: return {NavSourceFG, NavSourceXPL};
    case 4: return {NavSourceP3D, NavSourceFSX};
    case 6: return {NavSourceMSFS, NavSourceP3D};
    case 7: return {NavSourceAFS2, NavSourceMSFS};
    case 3: return {NavSourceFSX, NavSourceP3D};
    case 2: return {NavSourceFS9, NavSourceFSX};
    default: return {NavSourceOpenAIP, NavSourceMSFS};
    }
}

void LoadAirports()
{
    // Bumped before the load, so the generation changes even when the load then fails.
    ++airportGeneration;
    ClearTable(&airports);
    airportsLoaded = false;
    char path[PathSize];
    ChooseNavFile(path, nullptr, 0, AirportSource(), "apt.bin");
    if (!LoadTable(path, &airports)) {
        ShowFileNotFound(path);
        return;
    }
    airportsLoaded = true;
}

void LoadFixes()
{
    ClearTable(&fixes);
    fixesLoaded = false;
    static const NavSource order[] = {NavSourceMSFS, NavSourceAFS2, NavSourceP3D, NavSourceXPL,
                                      NavSourceFSX,  NavSourceFG,   NavSourceFS9};
    // Fixes are chosen in this order, MSFS first. When no source is selected, the MSFS folder is
    // used.
    NavSource source = PickNavSource(order, 7);
    char path[PathSize];
    FormatNavdataPath(path, PathSize, source == NavSourceOpenAIP ? NavSourceMSFS : source, "fixdat.bin");
    if (!LoadTable(path, &fixes)) {
        // Second try: a fixdat.bin directly under Navdata. When both fail, the message names this
        // second path.
        FormatText(path, sizeof(path), "%s/Navdata/fixdat.bin", DataFolder);
        if (!LoadTable(path, &fixes)) {
            ShowFileNotFound(path);
            return;
        }
    }
    fixesLoaded = true;
}

void LoadObstacles()
{
    // Obstacles load once. FreeObstacles must run before they can be read again.
    if (obstaclesLoaded)
        return;
    char path[PathSize];
    FormatText(path, sizeof(path), "%s/Terrain/obsdat.bin", TerrainFolder);
    if (!PathExists(path))
        return;  // obstacles are optional: no message
    // A file that existed a moment ago but cannot be opened leaves obstaclesLoaded false with no
    // message.
    if (LoadTable(path, &obstacles))
        obstaclesLoaded = true;
}

// Obstacles are left alone here. The dependent stores are freed with the tables, and the airport
// generation is bumped so caches rebuild.
void FreeNavdata()
{
    ClearTable(&navaids);
    navaidsPresent = false;
    ClearTable(&airports);
    airportsLoaded = false;
    ++airportGeneration;
    ClearTable(&fixes);
    fixesLoaded = false;
    ClearAirportDetailLoaded();
    FreeAirportDetails();
    ClearAirways();
    FreeAirspaces();
    ClearCurrentAirportIcao();
}

void FreeObstacles()
{
    ClearTable(&obstacles);
    obstaclesLoaded = false;
}

// Commands run this from the GUI loop between frames, on the thread that
// draws, so no frame can be using the tables while they are freed.
void ReloadNavdata()
{
    // Freeing comes first, so airport details, airways and airspaces do not outlive the tables
    // they were built from.
    FreeNavdata();
    LoadNavaids();
    LoadAirports();
    LoadFixes();
    RequestAirspaceReload();
}

template <class Record>
static void TableRange(const NavTable<Record>& table, int32_t* first, int32_t* last, double lonA, double lonB)
{
    FindTableRange(table, lonA, lonB, first, last);
}

void FindNavaidRange(int32_t* first, int32_t* last, double lonA, double lonB)
{
    *first = *last = -1;
    // Navaids answer only when both the navaid and fix tables loaded; otherwise the caller sees
    // -1/-1.
    if (navaidsPresent && fixesLoaded)
        TableRange(navaids, first, last, lonA, lonB);
}

void FindAirportRange(int32_t* first, int32_t* last, double lonA, double lonB)
{
    *first = *last = -1;
    if (airportsLoaded)
        TableRange(airports, first, last, lonA, lonB);
}

void FindFixRange(int32_t* first, int32_t* last, double lonA, double lonB)
{
    // This range goes straight to FindTableRange, with no loaded check and no -1 preset.
    TableRange(fixes, first, last, lonA, lonB);
}

void FindObstacleRange(int32_t* first, int32_t* last, double lonA, double lonB)
{
    if (!obstaclesLoaded) {
        *first = 1;
        *last = 0;
        return;
    }
    TableRange(obstacles, first, last, lonA, lonB);
}

// Example: west -190, east -170 gives 170..180 and -179.999999..-170. Example: west 170, east 190
// gives 170..-179.999999 and 180..-170 as a/b pairs. In each case a[k] pairs with b[k].
LongitudeBands SplitLongitudeBand(double west, double east)
{
    const double justEastOfDateLine = -179.999999;
    if (west < -180.0)
        return {{west + 360.0, justEastOfDateLine}, {180.0, east}, 2};
    if (east > 180.0)
        return {{west, justEastOfDateLine}, {180.0, east - 360.0}, 2};
    return {{west, 0}, {east, 0}, 1};
}

template <class Record>
static const Record* RecordAt(const NavTable<Record>& table, int32_t i)
{
    // Negative indices and indices at or past the end both give null. The cast to size_t happens
    // only after the negative check.
    if (i < 0 || static_cast<size_t>(i) >= table.records.size())
        return nullptr;
    return &table.records[i];
}

const NavaidRecord* GetNavaid(int32_t i) { return RecordAt(navaids, i); }
const AirportRecord* GetAirport(int32_t i) { return RecordAt(airports, i); }
const FixRecord* GetFix(int32_t i) { return RecordAt(fixes, i); }
const ObstacleRecord* GetObstacle(int32_t i) { return RecordAt(obstacles, i); }

int32_t GetNavaidCount() { return static_cast<int32_t>(navaids.records.size()); }
int32_t GetAirportCount() { return static_cast<int32_t>(airports.records.size()); }
int32_t GetFixCount() { return static_cast<int32_t>(fixes.records.size()); }
int32_t GetObstacleCount() { return static_cast<int32_t>(obstacles.records.size()); }
bool IsAirportTableLoaded() { return airportsLoaded; }
uint32_t GetAirportTableGeneration() { return airportGeneration; }
bool IsFixTableLoaded() { return fixesLoaded; }
bool IsObstacleTableLoaded() { return obstaclesLoaded; }

bool GetAirportCenter(const char* icao, float* lat, float* lon)
{
    if (icao == nullptr)
        return false;
    // A linear scan where the first match wins, so a later duplicate ICAO is never returned. On no
    // match, lat and lon are untouched.
    for (const AirportRecord& airport : airports.records) {
        if (std::strcmp(airport.icao, icao) == 0) {
            *lat = static_cast<float>(AirportLatitude(airport));
            *lon = static_cast<float>(RecordLongitude(airport));
            return true;
        }
    }
    return false;
}

bool FindFixByName(const char* ident, double* lat, double* lon)
{
    // The search runs over the fix records in file order, even when no fix table is loaded.
    return FindFixInTable(fixes.records.data(), fixes.records.size(), ident, lat, lon);
}
