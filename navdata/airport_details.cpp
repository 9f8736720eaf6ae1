// The airport-detail loader: the archive chain of the source, the rows of an
// airport's entry, its frequencies and its taxiway names. Every count read
// from a row bounds only what is kept; the lines it announces are consumed
// even when they are dropped, so they are never mistaken for rows.
#include "navdata/airport_details.h"

#include "config/language.h"
#include "platform/log.h"
#include "config/settings.h"
#include "navdata/nav_source.h"
#include "navdata/nearest_airports.h"
#include "config/text_lines.h"
#include "navdata/zip_entry.h"
#include "platform/files.h"
#include "platform/messagebox.h"
#include "navdata/missing_file.h"
#include "platform/units.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Starts with the header's do-nothing defaults, so loading works before SetAirportDetailCalls
// runs. Registering replaces both calls at once, and a call the caller leaves at its default stays
// a no-op.
static AirportDetailCalls Calls;
void SetAirportDetailCalls(const AirportDetailCalls& calls) { Calls = calls; }

// Line buffers below are EntryLineMax + 1 bytes and ReadZipEntryLine is given EntryLineMax, which
// leaves room for the terminator.
static constexpr size_t EntryLineMax = 210;
static constexpr int PathSize = 512;

// GUI thread only.
static AirportDetail detail;
// Set only at the end of a successful load, once frequencies are in, and before taxi names are
// read.
static bool detailLoaded = false;
// Set after taxi names as well. FreeAirportDetails clears only this flag, not detailLoaded.
static bool detailsReady = false;
// A message box shown from here is not shown again while it is open.
static std::atomic<bool> messageOpen{false};

// The reference stays valid for the program's life, but its contents change at every reset or
// load.
const AirportDetail& GetAirportDetail()
{
    return detail;
}

bool IsAirportDetailLoaded() { return detailLoaded; }
bool AreAirportDetailsReady() { return detailsReady; }
void ClearAirportDetailLoaded() { detailLoaded = false; }
int32_t GetParkingCount() { return static_cast<int32_t>(detail.parking.size()); }

// Swapping with empty vectors releases the memory of the two largest tables (up to 3500 pavements
// and 5000 taxi names). Runways and helipads are only cleared. The header and detailLoaded are
// left as they are.
void FreeAirportDetails()
{
    std::vector<PavementPolygon>().swap(detail.pavements);
    std::vector<TaxiNameRecord>().swap(detail.taxiNames);
    detail.runways.clear();
    detail.helipads.clear();
    detailsReady = false;
}

void ResetAirportDetails()
{
    FreeAirportDetails();
    detail.linearFeatures.clear();
    detail.features140.clear();
    detail.boundary.clear();
    detail.parking.clear();
    detail.coms.clear();
    // Zeroes all six counters at once, because LoadFrequencies only increments them.
    std::memset(detail.comTypeCounts, 0, sizeof(detail.comTypeCounts));
    detail.comTypeCountMax = 0;
    detail.comRowCount = 0;
    detail.longestRunway = 0.0;
    detail.header = AirportHeader{};
    detailLoaded = false;
}

// ---- Surface classes ----

static const int GeneralSurfaceClasses[20] = {0, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 1, 1, 2};
static const int MsfsSurfaceClasses[25] = {2, 1, 2, 4, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1};
static const int XPlaneSurfaceClasses[16] = {2, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2, 2, 1};

// The index is long long, so a uint32_t code or an int code + 1 can never wrap into a valid slot.
// For example, code 19 of the general table gives index 20 and class 0.
template <size_t N>
static int ClassAt(const int (&table)[N], long long index)
{
    return (index >= 0 && index < static_cast<long long>(N)) ? table[index] : 0;
}

static bool IsXPlaneData()
{
    return Settings.NavDatabase == 1 || Settings.NavDatabase == 5;
}

// The runway code is shifted by one before lookup, while the two functions below index by the code
// itself. For example, X-Plane data with code 3 reads slot 4, which holds class 3.
int GetRunwaySurfaceClass(int code)
{
    long long index = static_cast<long long>(code) + 1;
    return IsXPlaneData() ? ClassAt(XPlaneSurfaceClasses, index) : ClassAt(GeneralSurfaceClasses, index);
}

// Unlike GetSurfaceClassOfSource, a NavDatabase of 7 falls through to the general table here.
int GetAirportSurfaceClass(uint32_t code)
{
    if (IsXPlaneData())
        return ClassAt(XPlaneSurfaceClasses, code);
    if (Settings.NavDatabase == 6)
        return ClassAt(MsfsSurfaceClasses, code);
    return ClassAt(GeneralSurfaceClasses, code);
}

int GetSurfaceClassOfSource(int navDatabase, uint32_t code)
{
    if (navDatabase == 1 || navDatabase == 5)
        return ClassAt(XPlaneSurfaceClasses, code);
    if (navDatabase == 6 || navDatabase == 7)
        return ClassAt(MsfsSurfaceClasses, code);
    return ClassAt(GeneralSurfaceClasses, code);
}

// ---- Archive and file choice ----

struct ArchiveChain {
    NavSource source;
    // Up to three archives: a source folder, with or without "Default".
    struct {
        NavSource folder;
        bool inDefault;
    } archives[3];
    int count;
};

// Order matters: LoadAirportEntry takes the first chain whose source is selected. Within a chain,
// archives are tried in the listed order and the first that holds the entry wins.
static const ArchiveChain ArchiveChains[] = {
    {NavSourceXPL, {{NavSourceXPL, true}, {NavSourceFG, false}, {NavSourceFG, true}}, 3},
    {NavSourceFG, {{NavSourceFG, true}, {NavSourceXPL, true}, {NavSourceFSX, true}}, 3},
    {NavSourceP3D, {{NavSourceP3D, true}, {NavSourceFSX, true}}, 2},
    {NavSourceMSFS, {{NavSourceMSFS, true}, {NavSourceP3D, true}}, 2},
    {NavSourceAFS2, {{NavSourceAFS2, true}, {NavSourceMSFS, true}}, 2},
    {NavSourceFSX, {{NavSourceFSX, true}, {NavSourceXPL, true}}, 2},
    {NavSourceFS9, {{NavSourceFS9, true}, {NavSourceFSX, true}}, 2},
};

// An ICAO that can name an archive and an entry: letters and digits only.
static bool IsUsableIcao(const char* icao)
{
    size_t length = std::strlen(icao);
    if (length == 0 || length > 9)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::isalnum(static_cast<unsigned char>(icao[i])))
            return false;
    return true;
}

// Loads icao's entry into the shared zip buffer from the first archive of
// the source's chain that has it.
static bool LoadAirportEntry(const char* icao)
{
    if (!IsUsableIcao(icao))
        return false;
    const ArchiveChain* chain = nullptr;
    for (const ArchiveChain& c : ArchiveChains) {
        if (IsNavSourceSelected(c.source)) {
            chain = &c;
            break;
        }
    }
    if (chain == nullptr)
        return false;  // OpenAIP has no archives
    // For example, "EDDH" gives the entry name "E/EDDH.txt" and the archive file "E.zip".
    char name[32];
    std::snprintf(name, sizeof(name), "%c/%s.txt", icao[0], icao);
    for (int i = 0; i < chain->count; ++i) {
        char path[PathSize];
        FormatText(path, sizeof(path), "%s/Navdata/%s/%s%c.zip", DataFolder,
                      NavSourceFolder(chain->archives[i].folder), chain->archives[i].inDefault ? "Default/" : "",
                      icao[0]);
        // Later archives of the chain are not opened once one of them has the entry.
        if (LoadZipEntry(path, name))
            return true;
    }
    return false;
}

// ---- Rows ----

static int RowCode(const char* line)
{
    // Only the first four characters reach atoi. So "100 2000 ..." gives 100, and a row starting
    // "12345" gives 1234.
    char code[5];
    CopyText(code, sizeof(code), line);
    return std::atoi(code);
}

static bool IsHeaderCode(int code)
{
    return code == 1 || code == 16 || code == 17;
}

// Reads the next `count` lines as "lat lon" points, keeping at most keep of
// them in points; false when the entry ended first.
static bool ReadPointLines(long long count, std::vector<GeoPoint>* points, size_t keep)
{
    char line[EntryLineMax + 1];
    for (long long i = 0; i < count; ++i) {
        if (!ReadZipEntryLine(line, EntryLineMax))
            return false;
        GeoPoint p{0.0, 0.0};
        if (std::sscanf(line, "%lf %lf", &p.lat, &p.lon) == 2 && points != nullptr && points->size() < keep)
            points->push_back(p);
    }
    return true;
}

static void SkipPointLines(long long count)
{
    ReadPointLines(count, nullptr, 0);
}

// The blank-separated words of a row. A field is read from its own word
// only, so a word longer than its field is cut and never runs into the next.
struct RowWords {
    // Words past the 32nd are not recorded and read as missing. The runway row uses up to word 23.
    static constexpr int Max = 32;
    // Pointers into the split line, not terminated at the word's end. The line must outlive the
    // RowWords.
    const char* start[Max];
    int length[Max];
    int count;
};

static void SplitWords(const char* line, RowWords* words)
{
    words->count = 0;
    const char* p = line;
    while (words->count < RowWords::Max) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        words->start[words->count] = start;
        words->length[words->count] = static_cast<int>(p - start);
        ++words->count;
    }
}

// atoi stops at the blank after the word, so the unterminated word reads correctly. A missing word
// gives 0.
static int WordInt(const RowWords& w, int i)
{
    return i < w.count ? std::atoi(w.start[i]) : 0;
}

static double WordDouble(const RowWords& w, int i)
{
    return i < w.count ? std::strtod(w.start[i], nullptr) : 0.0;
}

// Reads the word as base 16, so "FF00" gives 65280. A missing word gives 0.
static uint32_t WordHex(const RowWords& w, int i)
{
    return i < w.count ? static_cast<uint32_t>(std::strtoul(w.start[i], nullptr, 16)) : 0;
}

// A word longer than the field is cut to size - 1. For example, "ILSABCDEF" in an 8-byte ident
// keeps "ILSABCD".
static void WordText(const RowWords& w, int i, char* out, size_t size)
{
    out[0] = '\0';
    if (i >= w.count)
        return;
    size_t n = std::min(static_cast<size_t>(w.length[i]), size - 1);
    std::memcpy(out, w.start[i], n);
    out[n] = '\0';
}

// The text from word i to the end of the line (a name with blanks).
static void TextFromWord(const RowWords& w, int i, char* out, size_t size)
{
    out[0] = '\0';
    if (i < w.count) {
        CopyText(out, size, w.start[i]);
        StripLineEnd(out);
    }
}

// Words i and i + 1 as latitude and longitude; a missing word reads as 0.
static GeoPoint WordPoint(const RowWords& w, int i)
{
    return {WordDouble(w, i), WordDouble(w, i + 1)};
}

// Needs code, elevation and ICAO. Later missing words leave zeros or empty names. The result is
// built locally, so *header is untouched when the row is too short.
static bool ParseHeader(const char* line, AirportHeader* header)
{
    RowWords w;
    SplitWords(line, &w);
    if (w.count < 3)
        return false;
    AirportHeader h{};
    h.rowCode = WordInt(w, 0);
    h.elevation = WordInt(w, 1);
    WordText(w, 2, h.icao, sizeof(h.icao));
    h.magVar = WordDouble(w, 3);
    h.lat = WordDouble(w, 4);
    h.lon = WordDouble(w, 5);
    for (int k = 0; k < 4; ++k) {
        WordText(w, 6 + k, h.names[k], sizeof(h.names[k]));
        UnderscoresToBlanks(h.names[k]);
    }
    *header = h;
    return true;
}

// Corner words run from 6 to 17, two per point. Rows with fewer than 4 words are ignored.
static void ParseRunway(const char* line)
{
    RowWords w;
    SplitWords(line, &w);
    if (w.count < 4)
        return;
    RunwayRecord r{};
    r.rowCode = WordInt(w, 0);
    r.length = WordDouble(w, 1);
    r.width = WordDouble(w, 2);
    r.surface = WordInt(w, 3);
    WordText(w, 4, r.ilsIdent1, sizeof(r.ilsIdent1));
    r.ilsFrequency1 = WordDouble(w, 5);
    for (int k = 0; k < 6; ++k)
        r.points[k] = WordPoint(w, 6 + 2 * k);
    WordText(w, 18, r.designator1, sizeof(r.designator1));
    r.heading1 = WordDouble(w, 19);
    r.ilsFrequency2 = WordDouble(w, 20);
    WordText(w, 21, r.designator2, sizeof(r.designator2));
    r.heading2 = WordDouble(w, 22);
    WordText(w, 23, r.ilsIdent2, sizeof(r.ilsIdent2));
    // Updated before the MaxRunways check, so a runway that is not kept still counts towards the
    // view scale.
    detail.longestRunway = std::max(detail.longestRunway, r.length);
    if (detail.runways.size() < MaxRunways)
        detail.runways.push_back(r);
}

static void ParseHelipad(const char* line)
{
    RowWords w;
    SplitWords(line, &w);
    // The cap is checked before parsing. Helipads never change longestRunway.
    if (w.count < 3 || detail.helipads.size() >= MaxHelipads)
        return;
    RunwayRecord r{};
    r.rowCode = WordInt(w, 0);
    r.length = WordDouble(w, 1);
    r.surface = WordInt(w, 2);
    WordText(w, 3, r.designator1, sizeof(r.designator1));
    r.heading1 = WordDouble(w, 4);
    for (int k = 0; k < 4; ++k)
        r.points[k] = WordPoint(w, 5 + 2 * k);
    detail.helipads.push_back(r);
}

static void ParsePavement(const char* line)
{
    RowWords w;
    SplitWords(line, &w);
    PavementPolygon poly{};
    poly.rowCode = WordInt(w, 0);
    poly.kind = WordInt(w, 1);
    // Read before the word check. With fewer than three words the row returns without consuming
    // any point lines.
    int count = WordInt(w, 2);
    if (w.count < 3 || count < 0)
        return;
    // Past the cap the announced lines are still consumed, so they are not parsed as rows.
    if (detail.pavements.size() >= MaxPavements) {
        SkipPointLines(count);
        return;
    }
    poly.value4 = WordInt(w, 3);
    poly.valueA = WordDouble(w, 4);
    poly.valueB = WordDouble(w, 5);
    // Kind 0 (or a negative kind) carries a hex colour and a one-word name. Other kinds carry
    // value3 and a name that may contain blanks.
    if (poly.kind < 1) {
        poly.colour = WordHex(w, 6);
        WordText(w, 7, poly.name, sizeof(poly.name));
    } else {
        poly.value3 = WordDouble(w, 6);
        TextFromWord(w, 7, poly.name, sizeof(poly.name));
    }
    // keep equals count, so every parsable point is kept. pointCount can be less than count when
    // lines fail to parse.
    ReadPointLines(count, &poly.points, static_cast<size_t>(count));
    poly.pointCount = static_cast<int32_t>(poly.points.size());
    detail.pavements.push_back(std::move(poly));
}

static void ParseLinearFeature(const char* line, int code)
{
    RowWords w;
    SplitWords(line, &w);
    LinearFeature f{};
    f.rowCode = code;
    int count;
    // Row 130 announces its count in word 2, and row 170 in word 1. A missing count reads as 0, so
    // no lines are consumed.
    if (code == 130) {
        f.value2 = WordInt(w, 1);
        count = WordInt(w, 2);
        f.value4 = WordInt(w, 3);
        f.valueA = WordDouble(w, 4);
        f.valueB = WordDouble(w, 5);
        f.colour = WordHex(w, 6);
        TextFromWord(w, 7, f.name, sizeof(f.name));
    } else {
        count = WordInt(w, 1);
        TextFromWord(w, 2, f.name, sizeof(f.name));
    }
    if (count < 0)
        return;
    if (detail.linearFeatures.size() >= MaxLinearFeatures) {
        SkipPointLines(count);
        return;
    }
    ReadPointLines(count, &f.points, static_cast<size_t>(count));
    f.pointCount = static_cast<int32_t>(f.points.size());
    detail.linearFeatures.push_back(std::move(f));
}

// Rows "<code> <count>" followed by count point lines.
static int AnnouncedCount(const char* line)
{
    RowWords w;
    SplitWords(line, &w);
    return w.count >= 2 ? WordInt(w, 1) : -1;
}

static void ParseFeature140(const char* line)
{
    int count = AnnouncedCount(line);
    if (count < 0)
        return;
    if (detail.features140.size() >= MaxFeatures140) {
        SkipPointLines(count);
        return;
    }
    std::vector<GeoPoint> points;
    // At most six points are kept, but all announced lines are read. For example, a count of 9
    // consumes 9 lines and keeps the first 6 that parse.
    ReadPointLines(count, &points, Feature140Points);
    Feature140 f{};
    f.rowCode = 140;
    f.pointCount = static_cast<int32_t>(points.size());
    std::copy(points.begin(), points.end(), f.points);
    detail.features140.push_back(f);
}

static void ParseBoundary(const char* line)
{
    int count = AnnouncedCount(line);
    // The keep limit applies to the whole boundary, not per row. A second 190 row only adds points
    // until 10 are held in total.
    if (count >= 0)
        ReadPointLines(count, &detail.boundary, MaxBoundaryPoints);
}

// The stand chosen belongs to the airport selected by name, which sets it
// anew when chosen; other airports' details (the nearest, a plan's
// destination read for the terrain warning) once took it away every second.
static bool KeepsChosenStand()
{
    const char* selected = Settings.SelectedAirport;
    return selected[0] != '\0' && std::strcmp(selected, "NEAREST") != 0;
}

static void ParseParking(const char* line)
{
    int count = AnnouncedCount(line);
    if (count < 0)
        return;
    // Cleared once per parking row, before its lines are read, so even a row with no stands clears
    // the chosen stand.
    if (!KeepsChosenStand())
        Calls.clearParkPosition();
    char text[EntryLineMax + 1];
    for (int i = 0; i < count; ++i) {
        if (!ReadZipEntryLine(text, EntryLineMax))
            return;
        RowWords w;
        SplitWords(text, &w);
        // A short line, or one past MaxParking, is skipped after it has been read, so the
        // announced lines are still used up. Missing heading, size, colour, number or name words
        // read as zero or empty.
        if (w.count < 2 || detail.parking.size() >= MaxParking)
            continue;
        ParkingRecord p{};
        p.lat = WordDouble(w, 0);
        p.lon = WordDouble(w, 1);
        p.heading = WordDouble(w, 2);
        p.size = WordDouble(w, 3);
        p.colour = WordHex(w, 4);
        p.number = WordInt(w, 5);
        WordText(w, 6, p.name, sizeof(p.name));
        UnderscoresToBlanks(p.name);
        detail.parking.push_back(p);
    }
}

// Reads the airport's rows after its header, up to the next airport.
static void ReadAirportRows()
{
    char line[EntryLineMax + 1];
    while (ReadZipEntryLine(line, EntryLineMax)) {
        int code = RowCode(line);
        // The next airport's header ends this airport. That header line is consumed and not
        // parsed.
        if (IsHeaderCode(code))
            break;
        switch (code) {
        case 100:
        case 101: ParseRunway(line); break;
        case 102: ParseHelipad(line); break;
        case 110: ParsePavement(line); break;
        case 130:
        case 170: ParseLinearFeature(line, code); break;
        case 140: ParseFeature140(line); break;
        case 190: ParseBoundary(line); break;
        case 150: ParseParking(line); break;
        // Rows 50 to 55 are only counted here. The frequencies themselves come from com.txt.
        case 50: case 51: case 52: case 53: case 54: case 55:
            if (detail.comRowCount < MaxComRecords)
                ++detail.comRowCount;
            break;
        // Other codes are read as single lines and ignored.
        default: break;
        }
    }
}

// Finds the header row of icao in the loaded entry.
static bool FindHeader(const char* icao, AirportHeader* header)
{
    char line[EntryLineMax + 1];
    while (ReadZipEntryLine(line, EntryLineMax)) {
        // ParseHeader writes into *header for every header row tried, so on a false result *header
        // holds the last header parsed. The ICAO must match exactly.
        if (IsHeaderCode(RowCode(line)) && ParseHeader(line, header) && std::strcmp(header->icao, icao) == 0)
            return true;
    }
    return false;
}

// ---- com.txt and taxi.txt ----

static void ChooseComFile(char* path)
{
    struct Pair {
        NavSource first;
        NavSource second;
    };
    static const Pair pairs[] = {
        {NavSourceXPL, NavSourceFG},    {NavSourceFG, NavSourceXPL},   {NavSourceP3D, NavSourceFSX},
        {NavSourceMSFS, NavSourceP3D},  {NavSourceAFS2, NavSourceMSFS}, {NavSourceFSX, NavSourceP3D},
        {NavSourceFS9, NavSourceFSX},
    };
    // Used when no source of the pairs is selected.
    Pair pick{NavSourceOpenAIP, NavSourceMSFS};
    for (const Pair& p : pairs) {
        if (IsNavSourceSelected(p.first)) {
            pick = p;
            break;
        }
    }
    char resolved[PathSize];
    FormatNavdataPath(path, PathSize, pick.first, "com.txt");
    // The second source's com.txt is chosen without checking that it exists; LoadFrequencies
    // reports it when it cannot be opened.
    if (!ResolvePath(path, resolved, sizeof(resolved)))
        FormatNavdataPath(path, PathSize, pick.second, "com.txt");
}

// True when line is an airport line of com.txt, "<count> <icao>", for icao:
// the ICAO must be a whole word, so "EDD" never takes the lines of "EDDH".
static bool IsComHeaderOf(const std::string& line, const char* icao, int* count)
{
    char word[32];
    // %31s keeps the word within its 32-byte buffer.
    return std::sscanf(line.c_str(), "%d %31s", count, word) == 2 && std::strcmp(word, icao) == 0;
}

static void LoadFrequencies(const char* icao)
{
    char path[PathSize];
    ChooseComFile(path);
    FILE* f = OpenFile(path, "r");
    if (f == nullptr) {
        ShowFileNotFound(path);
        return;
    }
    std::string line;
    int count = 0;
    bool found = false;
    while (!found && ReadTextLine(f, &line))
        found = IsComHeaderOf(line, icao, &count);
    // With no airport line, count is 0 and nothing is read. A larger count is cut to MaxComRecords
    // lines.
    count = found ? std::clamp(count, 0, MaxComRecords) : 0;
    for (int i = 0; i < count && ReadTextLine(f, &line); ++i) {
        ComRecord c{};
        // A line with fewer than two numbers is skipped but still uses one of the count lines.
        // With only two fields the name stays empty.
        if (std::sscanf(line.c_str(), "%d %d %31s", &c.type, &c.frequency, c.name) < 2)
            continue;
        UnderscoresToBlanks(c.name);
        detail.coms.push_back(c);
        // Only types 50 to 55 are counted. For example, type 52 increments comTypeCounts[2].
        if (c.type >= 50 && c.type <= 55)
            ++detail.comTypeCounts[c.type - 50];
    }
    std::fclose(f);
}

// One taxi.txt line of the airport: "icao name skipped count lat lon ...".
static void ParseTaxiLine(const std::string& line)
{
    TaxiNameRecord t{};
    int count = 0;
    int nameStart = 0, nameEnd = 0, used = 0;
    // Words of any length; the name is cut to what its field holds.
    if (std::sscanf(line.c_str(), "%*s %n%*s%n %*s %d%n", &nameStart, &nameEnd, &count, &used) < 1 || used == 0 ||
        count < 0)
        return;
    CopyText(t.name, sizeof(t.name), line.substr(nameStart, nameEnd - nameStart).c_str());
    const char* p = line.c_str() + used;
    for (int i = 0; i < count; ++i) {
        GeoPoint point;
        int step = 0;
        // Stops at the first pair that does not parse, so pointCount can be less than the count
        // written.
        if (std::sscanf(p, "%lf %lf%n", &point.lat, &point.lon, &step) < 2)
            break;
        p += step;
        t.points.push_back(point);
    }
    t.pointCount = static_cast<int32_t>(t.points.size());
    detail.taxiNames.push_back(std::move(t));
}

static bool IsTaxiLineOf(const std::string& line, const char* icao)
{
    size_t length = std::strlen(icao);
    // The ICAO must be followed by a blank or the end of the line, so "EDD" never matches "EDDH"
    // lines.
    return line.compare(0, length, icao) == 0 && (line.size() == length || line[length] == ' ' || line[length] == '\t');
}

void LoadTaxiNames(const char* icao)
{
    std::vector<TaxiNameRecord>().swap(detail.taxiNames);
    char path[PathSize];
    FormatText(path, sizeof(path), "%s/Navdata/taxi.txt", DataFolder);
    FILE* f = OpenFile(path, "r");
    if (f == nullptr) {
        ShowFileNotFound(path);
        return;
    }
    std::string line;
    bool seen = false;
    while (ReadTextLine(f, &line)) {
        if (!IsTaxiLineOf(line, icao)) {
            // An airport's lines are taken to be consecutive. Reading stops at the first other
            // line after a match, and lines past MaxTaxiNames are read but dropped.
            if (seen)
                break;
            continue;
        }
        seen = true;
        if (detail.taxiNames.size() < MaxTaxiNames)
            ParseTaxiLine(line);
    }
    std::fclose(f);
}

// ---- Loading ----

static void ShowMissingAirport()
{
    bool expected = false;
    // Only the caller that flips the flag from false shows the box. A second caller returns at
    // once without waiting.
    if (!messageOpen.compare_exchange_strong(expected, true))
        return;
    MessageBoxA(nullptr, GetErrorText(5), "Zorizeruverovu", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST);
    // Cleared only after the task-modal box has been dismissed.
    messageOpen = false;
}

bool LoadAirportDetails(const char* icao)
{
    char wanted[10];
    // A null result of the nearest lookup becomes an empty ICAO below.
    if (icao != nullptr && std::strcmp(icao, "NEAREST") == 0)
        icao = GetNearestAirportIcao(0);
    // Cut to 9 characters. An empty ICAO fails LoadAirportEntry without a log line or message.
    CopyText(wanted, sizeof(wanted), icao ? icao : "");
    // The same airport already loaded returns true without reading anything.
    if (detailLoaded && std::strcmp(detail.header.icao, wanted) == 0)
        return true;

    // Reset first, so on any failure no airport is loaded.
    ResetAirportDetails();
    if (!LoadAirportEntry(wanted)) {
        if (wanted[0] != '\0') {
            WriteLogF("No airport details for %s", wanted);
            ShowMissingAirport();
        }
        return false;
    }
    AirportHeader header;
    bool found = FindHeader(wanted, &header);
    if (found) {
        detail.header = header;
        ReadAirportRows();
    }
    // The zip buffer is freed on both paths before returning.
    FreeZipEntry();
    if (!found)
        return false;

    // Higher surface codes first; equal codes keep file order. For example, surfaces 1, 3, 1
    // become 3, 1, 1.
    std::stable_sort(detail.runways.begin(), detail.runways.end(),
                     [](const RunwayRecord& a, const RunwayRecord& b) { return a.surface > b.surface; });
    Calls.setAirportViewScale(detail.longestRunway);
    LoadFrequencies(wanted);
    // The largest of the six type counts, 0 when com.txt gave no frequencies of types 50 to 55.
    detail.comTypeCountMax = *std::max_element(detail.comTypeCounts, detail.comTypeCounts + 6);
    // Set before taxi names load, so IsAirportDetailLoaded is already true while
    // AreAirportDetailsReady is still false.
    detailLoaded = true;
    LoadTaxiNames(wanted);
    detailsReady = true;
    return true;
}

bool LookupAirportHeader(char* icao, double* headerValue, char* name1, char* name2, char* name3, char* name4)
{
    char wanted[10];
    CopyText(wanted, sizeof(wanted), icao);
    if (!LoadAirportEntry(wanted))
        return false;
    char line[EntryLineMax + 1];
    AirportHeader header{};
    bool found = false;
    // Takes the first header row of the entry, whatever its ICAO, unlike ReadAirportHeader. The
    // loaded details are not touched.
    while (!found && ReadZipEntryLine(line, EntryLineMax))
        found = IsHeaderCode(RowCode(line)) && ParseHeader(line, &header);
    FreeZipEntry();
    if (!found)
        return false;
    // The ICAO as found replaces the caller's, up to 10 bytes including the terminator.
    CopyText(icao, sizeof(header.icao), header.icao);
    *headerValue = header.magVar;
    char* names[4] = {name1, name2, name3, name4};
    for (int i = 0; i < 4; ++i)
        CopyText(names[i], AirportNameSize, header.names[i]);
    return true;
}

bool ReadAirportHeader(const char* icao, AirportHeader* header)
{
    char wanted[10];
    CopyText(wanted, sizeof(wanted), icao ? icao : "");
    if (!LoadAirportEntry(wanted))
        return false;
    // This loads the shared zip buffer, as a full load does, but leaves detail unchanged.
    bool found = FindHeader(wanted, header);
    FreeZipEntry();
    return found;
}

// ---- Derived values ----

double GetNearestRunwayEndDistance(double lon, double lat, int32_t* elevation)
{
    *elevation = detail.header.elevation;
    double best = -1.0;
    // Only kept runways are searched, not helipads. An end is the midpoint of corners 1 and 2, or
    // of corners 3 and 4.
    for (const RunwayRecord& r : detail.runways) {
        for (int end = 0; end < 2; ++end) {
            const GeoPoint& a = r.points[end * 2];
            const GeoPoint& b = r.points[end * 2 + 1];
            double midLat = (a.lat + b.lat) / 2.0;
            double midLon = (a.lon + b.lon) / 2.0;
            // Longitude difference is scaled by the cosine of the end's latitude, to give a flat
            // distance in degrees.
            double dlon = (midLon - lon) * std::cos(midLat * RadiansPerDegree5);
            double dlat = midLat - lat;
            double d = std::sqrt(dlon * dlon + dlat * dlat);
            if (best < 0.0 || d < best)
                best = d;
        }
    }
    // Degrees times 60 gives nautical miles. For example, an end 0.1 degree due north is 6 nm
    // away.
    return best < 0.0 ? 1.0e6 : 60.0 * best;
}

int32_t GetAirportElevation()
{
    return ElevationInAltitudeUnits(detail.header.elevation);
}

int32_t ElevationInAltitudeUnits(int32_t elevationFeet)
{
    double feet = elevationFeet;
    double value = Settings.MetricAltitude ? feet / FeetPerMetre7 : feet;
    // floor(value + 0.5) rounds halves upward. For example, a metric 12.5 becomes 13 and -12.5
    // becomes -12.
    return static_cast<int32_t>(std::floor(value + 0.5));
}
