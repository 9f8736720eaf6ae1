// Local raster map packages (see local_maps.h): the map table from
// "content.ini" and the map lists, the current map's sheets, the current
// sheet, and the tile set loader with its hand-over to the GUI thread.
//
// Hand-over: the GUI thread names a set's tiles (StartLocalMapTileLoader at
// index 0) and starts a run; the run reads the tile of the index into the
// shared image buffer and raises TileWaiting; the GUI thread makes the
// texture (UploadNextLocalMapTile), advances the index and clears the flag.
// No run starts while a tile waits, so one tile at a time is in the buffer.
#include "maps/local_maps.h"

#include "config/language.h"
#include "maps/terrain_awareness.h"
#include "maps/terrain_data.h"
#include "maps/map_redraw.h"
#include "platform/log.h"
#include "config/settings.h"
#include "simlink/aircraft_values.h"
#include "maps/map_catalogue.h"
#include "maps/map_state.h"
#include "navdata/map_centre.h"
#include "render/picture_slot.h"
#include "maps/zoom_animation.h"
#include "maps/airport_charts.h"
#include "maps/system_files.h"
#include "maps/tile_cache.h"
#include "maps/tile_grid.h"
#include "maps/tile_sources.h"
#include "maps/tile_threads.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "platform/wininet.h"
#include "render/textures.h"
#include "simlink/sim_link.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The outside hooks this file calls through: screen messages, the map pixel of a position, the
// georeference steps and the refresh at the map centre. SetLocalMapCalls replaces them all at
// once, so it has to run before any loader, sheet or message path is used.
static LocalMapCalls Calls;
void SetLocalMapCalls(const LocalMapCalls& calls) { Calls = calls; }

// How many of the set's slots the current set loads, counted from slot 0. PrepareSet may lower it
// to LocalMapInnerSet for a first quick pass, and BeginLocalMapBank puts the remembered full count
// back.
std::atomic<int> LocalMapTileCount{LocalMapFullSet};

namespace {

// Caps the entries of ReadContentIni together with the lists AddListIfPresent adds afterwards;
// once the cap is reached, later lines and lists are dropped without a log.
constexpr int MaxContentEntries = 500;
// A sheet's data folder: the data root and the sheet's folder; a tile path
// adds its level folder and name.
constexpr size_t FolderPathSize = 600;
// The extra 32 bytes take the "dataN/" level folder (6 characters), a six-digit tile name with
// ".qrl" (10) and the terminator.
constexpr size_t TilePathSize = FolderPathSize + 32;
// The longest content.ini line read whole; the buffer adds room for the newline and terminator,
// and longer lines are skipped.
constexpr int ContentLineLength = 128;
// Used as the tile width when GetMakerImageWidth gives none, and given to every uploaded texture
// as its size.
constexpr int TileSide = 800;
// Lies below -4, so while no chart type is chosen IsWantedSheetType uses its enroute grouping.
constexpr int NoChartType = -100;
// Sheets of this type are passed over in SelectLocalMapSheet while Settings.Terrainstate is off.
constexpr int TerrainSheetType = 3;
// Left out of the package search in FindMapsAtPosition; marked available there only when
// ListAirportCharts finds charts.
constexpr int AirportSheetType = 4;
// Approach, arrival and departure charts of the airport at the position.
constexpr int ApproachChartType = 8;
// Matched as substrings, so any list name that contains one of them, such as "AptUSA_2", is
// dropped by ParseMapList.
const char* const NoMapNames[] = {"Airport", "AptUSA", "AptAlaska"};
const char* const TpcListName = "tpc.bin";
const char* const TerrainListName = "terrain.bin";

// One content.ini list. file is kept only when the name fits with its terminator; present records
// whether the file existed when it was read.
struct ContentEntry {
    char file[20];
    bool present;
};

// One map of the table. Its descriptor text is read lazily by LoadDescriptorLocked. present is
// cleared when that read fails and by FreeMapBuffers, which hides the map from IsLocalMapPresent
// and FindMapsAtPosition.
struct LocalMapFile {
    char fileName[52];
    int32_t present;
    std::vector<char> descriptor;
    int32_t descriptorSize;
    int32_t descriptorLoaded;
};

// The map table. threads: the GUI thread and the link threads (their ready
// step reloads it); every access holds MapTableLock.
std::mutex MapTableLock;
std::vector<LocalMapFile> MapFiles;
// Set before the files are read, so a second LoadMapContent without reload returns at once instead
// of reading again.
bool ContentRead = false;
// Names handed out by GetLocalMapName stay until the next load.
std::vector<std::string> MapNames;

// GUI thread: the current map's sheets and the current sheet.
std::vector<MapSheet> Sheets;
std::mutex SheetLock;  // the current sheet: GUI thread writes, loader start reads
MapSheet CurrentSheet{};
bool HasCurrentSheet = false;
char CurrentFolder[FolderPathSize] = "";
// The sheet's distance to its nearest edge (-1 none kept), the map it
// belongs to and that map's name.
double CurrentSheetDistance = -1.0;
// The index of the map the kept sheet was taken from, or -1; a sheet with the same folder from the
// same map always replaces the kept one.
int CurrentSheetMap = -1;
char CurrentSheetMapName[52] = "";
// Compared against sheet types by IsWantedSheetType; ResetLocalMaps returns it to NoChartType.
int ChosenChartType = NoChartType;
std::mutex FoundLock;  // the maps at the position: GUI and link threads
std::vector<MapAtPosition> MapsAtPosition;

// The set being loaded, named on the GUI thread before the first run of it.
struct TileSet {
    // The tile paths per slot, in SlotCells order. blank is the file read in place of any slot
    // whose tile cannot be read.
    char names[LocalMapFullSet][TilePathSize];
    char blank[TilePathSize];
    int level = 0;
    // Copied from LocalMapTileCount when the set is named; BeginLocalMapBank and the bank header
    // take the inner or full count from here.
    int count = LocalMapFullSet;
    int mapIndex = -1;
    // The grid's top-left map pixel for the set, and its height in pixels; BeginLocalMapBank
    // copies them to the grid unless the set failed.
    double originX = 0, originY = 0;
    double height = 0;
    // The secondValue of the sheet current when the set was named, applied as ChartRotationDeg
    // once the set is shown.
    int rotation = 0;
};
TileSet Set;

// threads: the GUI thread and the raster loader.
std::atomic<bool> RunActive{false};
// Raised by a run once its tile (or the blank) is in the shared buffer and cleared by
// UploadNextLocalMapTile. It is raised before RunActive drops, so StartLocalMapTileLoader always
// sees the loader as busy between the two.
std::atomic<bool> TileWaiting{false};
// False when neither the tile nor the blank could be read; the upload then leaves that slot
// without a texture.
std::atomic<bool> WaitingHasImage{false};
// The next slot to load. Equal to LocalMapTileCount, it means the set is complete, and no run
// starts until it is set back to 0.
std::atomic<int> TileIndex{0};
// Raised by the upload of the set's last slot; it makes the bank due, and BeginLocalMapBank clears
// it.
std::atomic<bool> AllLoaded{false};
// Raised when slot 0 cannot be read; BeginLocalMapBank then keeps the previous grid origin and
// clears the flag.
std::atomic<bool> SetFailed{false};
std::atomic<bool> ReselectRequest{false};
// Raised by RequestLocalMapReload and by ResetLoadedLocalTiles while a run is busy; cleared
// whenever a new set is named at index 0.
std::atomic<bool> ReloadRequest{false};
std::atomic<bool> TileRestartPending{false};
// The full count set aside while the inner slots load first; 0 when no such pass is under way.
int RememberedFullCount = 0;  // GUI thread
bool WholeSetNext = false;    // GUI thread: the inner 9 are shown, all 25 load now
// Each named set stores the next serial in its bank's localMapSet, so a non-zero value marks a
// bank that holds a local set.
int SetSerial = 0;            // GUI thread
// Per bank, the data level and map index of the set named for it, -1 for none. PrepareSet keeps
// the shown tile scale only when both match.
int BankDataLevel[2] = {-1, -1};
int BankMapIndex[2] = {-1, -1};

// Each level's step in tile-name numbers; its scale is the step divided by 8, giving 1, 2, 3, 4
// and 6.
const int LevelSteps[LocalMapLevelCount] = {8, 16, 24, 32, 48};

// The cells (column, row in 0..4) of the set's slots, as the background
// layer places them: the aircraft's tile first.
const int SlotCells[LocalMapFullSet][2] = {{2, 2}, {2, 1}, {3, 1}, {1, 2}, {1, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3},
                                           {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4},
                                           {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}};

// Rounds toward minus infinity, so positions left of or above the origin fall into the right cell:
// FloorDiv(-1, 800) gives q 0 with remainder -1 and differing signs, so -1; FloorDiv(1601, 800)
// gives 2.
int FloorDiv(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Runs of whitespace separate the tokens and no empty token is produced, so text that is only
// blanks gives an empty list.
std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> out;
    const char* p = text;
    while (*p) {
        while (*p && isspace(static_cast<unsigned char>(*p)))
            p++;
        const char* start = p;
        while (*p && !isspace(static_cast<unsigned char>(*p)))
            p++;
        if (p > start)
            out.emplace_back(start, p);
    }
    return out;
}

// A folder below the data root: relative, no ".." part, and short enough.
bool IsSafeFolder(const std::string& folder)
{
    // The folder must fit MapSheet::folder with its terminator and must not start at a root.
    if (folder.empty() || folder.size() >= sizeof MapSheet{}.folder || folder[0] == '/' || folder[0] == '\\')
        return false;
    size_t start = 0;
    // The <= also checks the last part, and the empty part after a trailing slash. Any ".." part
    // or drive-style "X:" part is refused, so "maps/../x" and "C:/x" both fail.
    while (start <= folder.size()) {
        size_t end = folder.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = folder.size();
        if (folder.compare(start, end - start, "..") == 0 || (end - start >= 2 && folder[start + 1] == ':'))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(const std::string& name, size_t limit)
{
    // A single name component that fits within limit with its terminator: no slash of either kind,
    // not empty and not "..".
    return !name.empty() && name.size() < limit && name.find_first_of("/\\") == std::string::npos && name != "..";
}

void ShowMessage(const char* text)
{
    // Empty or null texts show nothing.
    if (text && text[0])
        Calls.showScreenMessage(text, 16);
}

// Reads "content.ini": key=file lines, the excluded lists left out.
std::vector<ContentEntry> ReadContentIni()
{
    std::vector<ContentEntry> entries;
    FILE* file = OpenFile("content.ini", "r");
    if (!file)
        return entries;
    char line[ContentLineLength + 2];
    bool skipping = false;
    // Reading stops at MaxContentEntries even when lines remain.
    while (fgets(line, sizeof line, file) && static_cast<int>(entries.size()) < MaxContentEntries) {
        size_t n = strlen(line);
        // A line that fills the buffer without a newline before end of file is too long. It is
        // skipped together with its rest: a 200-character line is read as 129 characters without a
        // newline (skipping starts), then as the rest with its newline (skipping ends). A last
        // line without a newline at end of file is kept.
        bool whole = n > 0 && line[n - 1] == '\n';
        if (skipping) {  // the rest of a line longer than any entry
            skipping = !whole;
            continue;
        }
        skipping = !whole && !feof(file);
        if (skipping)
            continue;
        // Strips the newline, any carriage return and trailing blanks from the value.
        while (n > 0 && isspace(static_cast<unsigned char>(line[n - 1])))
            line[--n] = 0;
        // Only the text after the first '=' counts; the key is ignored.
        char* equals = strchr(line, '=');
        if (!equals)
            continue;
        std::string name = equals + 1;
        while (!name.empty() && isspace(static_cast<unsigned char>(name.front())))
            name.erase(name.begin());
        // Names that fail the check are logged. Excluded names are dropped without a log.
        if (!IsSafeFileName(name, sizeof ContentEntry{}.file) || IsExcludedMapFile(name.c_str())) {
            if (!name.empty() && !IsExcludedMapFile(name.c_str()))
                WriteLogF("content.ini: map list %s skipped", name.c_str());
            continue;
        }
        ContentEntry entry{};
        snprintf(entry.file, sizeof entry.file, "%s", name.c_str());
        // Missing lists stay in the list; LoadMapContent passes over them.
        entry.present = FileExists(entry.file) != 0;
        entries.push_back(entry);
    }
    fclose(file);
    return entries;
}

void AddListIfPresent(std::vector<ContentEntry>* entries, const char* name)
{
    // Lists that are missing, or that would exceed the cap, are left out without a message.
    if (!FileExists(name) || static_cast<int>(entries->size()) >= MaxContentEntries)
        return;
    ContentEntry entry{};
    snprintf(entry.file, sizeof entry.file, "%s", name);
    entry.present = true;
    entries->push_back(entry);
}

// Under MapTableLock: the descriptor of map i, read once.
bool LoadDescriptorLocked(LocalMapFile& map)
{
    // Only success is cached, so a failed read is tried again on the next call; the caller must
    // hold MapTableLock.
    if (map.descriptorLoaded)
        return true;
    int count = 0;
    if (ReadScrambledBin(map.fileName, &map.descriptor, &count) != 0)
        return false;
    map.descriptorSize = count;
    map.descriptorLoaded = 1;
    return true;
}

// The smallest of the four distances to the edges; positive inside and negative outside. For a
// sheet from 40 to 42 north and 10 to 6 west, at 41.5, -9 the distances are 1.5, 0.5, 1 and 3,
// giving 0.5.
double EdgeDistance(const MapSheet& s, double latitude, double longitude)
{
    double d = latitude - s.south;
    d = std::fmin(d, s.north - latitude);
    d = std::fmin(d, longitude - s.west);
    return std::fmin(d, s.east - longitude);
}

// A sheet that holds the position replaces the one shown only when its
// nearest edge is closer: of sheets laid over each other, the smaller, more
// detailed one is shown. A kept sheet the position has left counts as none.
void TakeSheetIfCloserToEdge(const MapSheet& s, double distance, double latitude, double longitude)
{
    // The name is looked up before SheetLock is taken, so MapTableLock is never held together with
    // it here.
    int map = Settings.MapType.load();
    const char* name = GetLocalMapName(map);
    std::lock_guard<std::mutex> hold(SheetLock);
    const MapSheet& kept = CurrentSheet;
    bool keptHolds = HasCurrentSheet && CurrentSheetDistance >= 0 && kept.south < latitude &&
                     latitude <= kept.north && kept.west < longitude && longitude <= kept.east;
    bool sameSheet = map == CurrentSheetMap && strcmp(kept.folder, s.folder) == 0;
    // A kept sheet is replaced when it no longer holds the position, when the same sheet comes
    // again, or when the new one is strictly closer to its edge. Kept at 0.5 and offered at 0.3,
    // the new one is taken; at an equal 0.5, the old one stays.
    if (keptHolds && !sameSheet && !(distance < CurrentSheetDistance))
        return;
    CurrentSheet = s;
    HasCurrentSheet = true;
    CurrentSheetDistance = distance;
    CurrentSheetMap = map;
    snprintf(CurrentSheetMapName, sizeof CurrentSheetMapName, "%s", name);
    snprintf(Settings.MapName, sizeof Settings.MapName, "%s", name);
    // The trailing slash lets tile names append "dataN/..." directly.
    snprintf(CurrentFolder, sizeof CurrentFolder, "%s/%s/", DataFolder, s.folder);
}

// Runs on a tile thread and reads exactly one slot into the shared image buffer. A failed slot 0
// also asks for the sheet to be chosen again. An index out of range reads nothing, so that slot is
// handed over without an image.
void LoadTilesRun(void*)
{
    SetLoadingBusy(true);
    int index = TileIndex.load();
    int read = 0;
    if (index >= 0 && index < LocalMapFullSet) {
        read = LoadMakerImageFile(Set.names[index]);
        if (read <= 0) {
            if (index == 0) {
                WriteLogF("local map tile %s not read: the sheet is chosen again", Set.names[index]);
                SetFailed = true;
                ReselectRequest = true;
            }
            read = LoadMakerImageFile(Set.blank);
        }
    }
    WaitingHasImage = read > 0;
    TileWaiting = true;
    SetLoadingBusy(false);
    RunActive = false;
}

// Names the set round the aircraft and records the header of the bank that
// the set will be shown from. GUI thread, before the set's first run.
void PrepareSet(double latitude, double longitude)
{
    // The first pass of a set of 10 or more loads only the inner slots. WholeSetNext, set later by
    // BeginLocalMapBank, makes the following pass load them all.
    int count = LocalMapTileCount.load();
    if (count >= 10 && !WholeSetNext) {
        RememberedFullCount = count;
        count = LocalMapInnerSet;
        LocalMapTileCount = count;
    }
    char folder[FolderPathSize];
    GetLocalMapFolder(folder, sizeof folder);
    // Falls back to the highest data level below the wanted one that exists for this sheet.
    int level = ChooseDataLevel(folder, CurrentChartLevel);
    int width = GetMakerImageWidth() > 0 ? GetMakerImageWidth() : TileSide;
    int x = 0, y = 0;
    Calls.loaderMapPixel(&x, &y, longitude, latitude);
    // Each slot's name comes from its cell offset from the aircraft's cell, so slot 0 is the
    // aircraft's own tile.
    for (int slot = 0; slot < LocalMapFullSet; slot++) {
        int dc, dr;
        LocalTileOffset(slot, &dc, &dr);
        LocalTileName(folder, level, width, x, y, dc, dr, Set.names[slot], sizeof Set.names[slot]);
    }
    snprintf(Set.blank, sizeof Set.blank, "%s999999.qrl", folder);
    int scale = LocalMapLevelScale(level);
    // span is the map pixels one tile covers. With width 800 at level 2 (scale 3), span is 2400;
    // for x 5000 the cell is 2, so the origin is 0 for the full set (reach 2) and 2400 for the
    // inner set (reach 1), and the height is 4000 or 2400.
    int64_t span = static_cast<int64_t>(width) * scale;
    int reach = count <= LocalMapInnerSet ? 1 : 2;
    WholeSetNext = false;
    Set.level = level;
    Set.count = count;
    Set.mapIndex = Settings.MapType.load();
    Set.originX = static_cast<double>((FloorDiv(x, static_cast<int>(span)) - reach) * span);
    Set.originY = static_cast<double>((FloorDiv(y, static_cast<int>(span)) - reach) * span);
    Set.height = static_cast<double>(width) * (2 * reach + 1);
    {
        std::lock_guard<std::mutex> hold(SheetLock);
        Set.rotation = CurrentSheet.secondValue;
    }
    // The set is shown from the bank the next BeginLocalMapBank turns to.
    int shown = GetDisplayedTileBank();
    // The header goes to the bank that BeginLocalMapBank will toggle to, so the bank shown now
    // keeps its own header meanwhile.
    int next = 1 - shown;
    TileGridBank& bank = TileGridBanks[next];
    // The integer steps work because every step is a multiple of 8: level 2 with width 800 gives
    // 24*100/800 = 3, times 800, a cell size of 2400.
    bank.cellSize = LocalMapTileStep(level) * 100 / TileSide * width;
    bank.level = count;
    bool same = BankMapIndex[shown] == Set.mapIndex && BankDataLevel[shown] == level;
    // A new map or level starts at scale 1; the same map and level keep the shown zoom.
    bank.tileScale = same ? TileGridBanks[shown].tileScale : 1.0f;
    bank.localMapSet = ++SetSerial;
    BankDataLevel[next] = level;
    BankMapIndex[next] = Set.mapIndex;
}

// Frees every slot texture of the bank and marks the slots empty.
void ReleaseBank(int bank)
{
    for (SpriteSlot& slot : LocalMapTexture[bank]) {
        ReleaseSpriteSlot(&slot);
        slot.texture = nullptr;
        slot.loaded = 0;
    }
}

} // namespace

int LocalMapTileStep(int level)
{
    // A level out of range is read as level 0, step 8.
    return LevelSteps[level < 0 || level >= LocalMapLevelCount ? 0 : level];
}

int LocalMapLevelScale(int level)
{
    return LocalMapTileStep(level) / 8;
}

std::vector<MapSheet> ParseMapDescriptor(const char* text, const char* mapName)
{
    std::vector<MapSheet> sheets;
    std::vector<std::string> t = Tokens(text ? text : "");
    if (t.empty())
        return sheets;
    // The first token is the declared sheet count, followed by seven tokens per sheet (north,
    // south, east, west, type, second value, folder). Only whole groups are used, and a declared
    // count that is negative or too high is cut to what is there.
    long declared = strtol(t[0].c_str(), nullptr, 10);
    long available = static_cast<long>((t.size() - 1) / 7);
    if (declared > available)
        WriteLogF("%s names %ld sheets but holds %ld", mapName, declared, available);
    long count = declared < available ? declared : available;
    for (long i = 0; i < count; i++) {
        const std::string* f = &t[1 + static_cast<size_t>(i) * 7];
        MapSheet s{};
        s.north = atof(f[0].c_str());
        s.south = atof(f[1].c_str());
        s.east = atof(f[2].c_str());
        s.west = atof(f[3].c_str());
        long type = strtol(f[4].c_str(), nullptr, 10), second = strtol(f[5].c_str(), nullptr, 10);
        // Out-of-range numbers are clamped to int32 instead of wrapping.
        s.type = static_cast<int32_t>(std::clamp<long>(type, INT32_MIN, INT32_MAX));
        s.secondValue = static_cast<int32_t>(std::clamp<long>(second, INT32_MIN, INT32_MAX));
        std::string folder = f[6], georef = "georef.txt";
        // A folder token with a "georef..." suffix is split there, dropping the one separator
        // before it: "abc/georef2.txt" gives folder "abc" and georef "georef2.txt". A token that
        // starts with "georef" leaves an empty folder, and the sheet is refused.
        size_t at = folder.find("georef");
        if (at != std::string::npos) {
            georef = folder.substr(at);
            folder = folder.substr(0, at > 0 ? at - 1 : 0);
        }
        // Bounds no place on earth has would place the sheet everywhere.
        bool onEarth = std::fabs(s.north) <= 90 && std::fabs(s.south) <= 90 && std::fabs(s.east) <= 180 &&
                       std::fabs(s.west) <= 180;
        if (!IsSafeFolder(folder) || !IsSafeFileName(georef, sizeof s.georefFile) || !onEarth) {
            // The logged number is the sheet's place in the descriptor, skipped ones counted too.
            WriteLogF("%s: sheet %ld (%s) skipped", mapName, i, f[6].c_str());
            continue;
        }
        snprintf(s.folder, sizeof s.folder, "%s", folder.c_str());
        snprintf(s.georefFile, sizeof s.georefFile, "%s", georef.c_str());
        sheets.push_back(s);
    }
    return sheets;
}

std::vector<std::string> ParseMapList(const char* text, const char* listName)
{
    std::vector<std::string> maps;
    std::vector<std::string> t = Tokens(text ? text : "");
    if (t.empty())
        return maps;
    // Same shape as a descriptor: a declared count, then one map name per token, cut to the names
    // actually present.
    long declared = strtol(t[0].c_str(), nullptr, 10);
    long available = static_cast<long>(t.size()) - 1;
    if (declared > available)
        WriteLogF("%s names %ld maps but holds %ld", listName, declared, available);
    long count = declared < available ? declared : available;
    for (long i = 1; i <= count; i++) {
        const std::string& name = t[static_cast<size_t>(i)];
        bool airport = false;
        for (const char* no : NoMapNames)
            airport = airport || name.find(no) != std::string::npos;
        if (airport)
            continue;
        if (!IsSafeFileName(name, sizeof LocalMapFile{}.fileName)) {
            WriteLogF("%s: map %s skipped", listName, name.c_str());
            continue;
        }
        maps.push_back(name);
    }
    return maps;
}

void LoadMapContent(int reload)
{
    {
        std::lock_guard<std::mutex> hold(MapTableLock);
        // ContentRead is raised under the lock before the slow reading, so concurrent first calls
        // read the files only once.
        if (ContentRead && !reload)
            return;
        ContentRead = true;
    }
    std::vector<ContentEntry> entries = ReadContentIni();
    // tpc.bin is written before it is checked for and added as a list.
    LoadTPCMaps();
    AddListIfPresent(&entries, TpcListName);
    if (CreateTerrainFolders())
        AddListIfPresent(&entries, TerrainListName);
    std::vector<LocalMapFile> files;
    for (const ContentEntry& entry : entries) {
        if (!entry.present)
            continue;
        std::vector<char> text;
        if (ReadScrambledBin(entry.file, &text, nullptr) != 0)
            continue;
        for (const std::string& name : ParseMapList(text.data(), entry.file)) {
            LocalMapFile map{};
            snprintf(map.fileName, sizeof map.fileName, "%s", name.c_str());
            map.present = 1;
            files.push_back(std::move(map));
        }
    }
    bool none = files.empty();
    {
        std::lock_guard<std::mutex> hold(MapTableLock);
        // An empty result keeps the previous table and names, and only the message is shown.
        if (!none) {
            MapFiles = std::move(files);
            MapNames.clear();
            for (const LocalMapFile& map : MapFiles)
                MapNames.emplace_back(map.fileName);
        }
    }
    // The sheet kept may belong to a map the new table numbers otherwise.
    if (!none)
        TakeFoundLocalSheet();
    if (none)
        ShowMessage(GetGeneralText(19));
}

void LoadTPCMaps()
{
    // Waits for the cache clean-up, which may be working on the data folder.
    while (IsCacheCleanupRunning())
        Sleep(1);
    char folder[600];
    snprintf(folder, sizeof folder, "%s/TPC", DataFolder);
    char resolved[600];
    ResolvePath(folder, resolved, sizeof resolved);
    DIR* dir = opendir(resolved);
    if (!dir)
        return;
    std::vector<std::string> lines;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        char path[1200];
        snprintf(path, sizeof path, "%s/%s", resolved, entry->d_name);
        if (!IsDirectory(path))
            continue;
        char list[1024];
        snprintf(list, sizeof list, "%s/System/TPC_%s.bin", DataFolder, entry->d_name);
        // A TPC subfolder counts only when its list file exists under System.
        if (FileExists(list))
            lines.push_back(std::string("TPC_") + entry->d_name + ".bin");
    }
    closedir(dir);
    // Nothing found leaves any earlier tpc.bin as it is.
    if (lines.empty())
        return;
    // Written as a count followed by the names, the shape ParseMapList reads back.
    std::string count = std::to_string(lines.size());
    std::vector<const char*> words = {count.c_str()};
    for (const std::string& line : lines)
        words.push_back(line.c_str());
    if (!WriteScrambledWords(TpcListName, words, ScrambledBinSeed("tpc.txt")))
        WriteLogF("%s could not be written", TpcListName);
}

void FreeMapBuffers()
{
    std::lock_guard<std::mutex> hold(MapTableLock);
    // The table stays, but each map's descriptor is freed and reread on next use, and present is
    // cleared.
    for (LocalMapFile& map : MapFiles) {
        map.descriptor.clear();
        map.descriptor.shrink_to_fit();
        map.descriptorSize = 0;
        map.descriptorLoaded = 0;
        map.present = 0;
    }
}

int GetLocalMapCount()
{
    std::lock_guard<std::mutex> hold(MapTableLock);
    return static_cast<int>(MapFiles.size());
}

bool IsLocalMapPresent(int index)
{
    std::lock_guard<std::mutex> hold(MapTableLock);
    return index >= 0 && index < static_cast<int>(MapFiles.size()) && MapFiles[index].present;
}

const char* GetLocalMapName(int index)
{
    std::lock_guard<std::mutex> hold(MapTableLock);
    // The pointer stays valid until the name table is rebuilt or cleared; an index out of range
    // gives "".
    if (index < 0 || index >= static_cast<int>(MapNames.size()))
        return "";
    return MapNames[index].c_str();
}

bool IsLocalMapFeatureOn()
{
    return true;
}

void LoadMapSheets()
{
    int index = Settings.MapType.load();
    std::vector<MapSheet> sheets;
    char name[52] = "";
    bool missing = false;
    // A map that cannot be read leaves no sheets of the one before.
    Sheets.clear();
    {
        std::lock_guard<std::mutex> hold(MapTableLock);
        if (index < 0 || index >= static_cast<int>(MapFiles.size()))
            return;
        LocalMapFile& map = MapFiles[index];
        snprintf(name, sizeof name, "%s", map.fileName);
        // An unreadable descriptor marks the map as not present and shows its name with language
        // text 18.
        if (!LoadDescriptorLocked(map)) {
            map.present = 0;
            missing = true;
        } else {
            sheets = ParseMapDescriptor(map.descriptor.data(), map.fileName);
        }
    }
    if (missing) {
        char text[256];
        FormatLanguageText(text, sizeof text, LanguageSection::General, 18, "%s", name);
        ShowMessage(text);
        return;
    }
    Sheets = std::move(sheets);
}

const std::vector<MapSheet>& GetMapSheets()
{
    return Sheets;
}

void SetChosenChartType(int type)
{
    ChosenChartType = type;
}

bool IsWantedSheetType(int sheetType, int wanted)
{
    // An exact type always matches. With no chosen type, the enroute-like wanted types 1, 4, 6 and
    // 7 accept sheets of types 1, 6 and 7: wanted 4 takes a type-6 sheet. Otherwise only the
    // chosen type matches.
    if (sheetType == wanted)
        return true;
    if (ChosenChartType < -4) {
        bool enroute = wanted == 1 || wanted == 4 || wanted == 6 || wanted == 7;
        return enroute && (sheetType == 1 || sheetType == 6 || sheetType == 7);
    }
    return sheetType == ChosenChartType;
}

bool SelectLocalMapSheet(double latitude, double longitude)
{
    // With no sheet kept yet, any type is accepted; once one is kept, only its type group is.
    int wanted = -1;
    bool anyType = true;
    {
        std::lock_guard<std::mutex> hold(SheetLock);
        if (HasCurrentSheet) {
            wanted = CurrentSheet.type;
            anyType = false;
        }
    }
    for (const MapSheet& s : Sheets) {
        if (!anyType && !IsWantedSheetType(s.type, wanted))
            continue;
        if (s.type == TerrainSheetType && !Settings.Terrainstate)
            continue;
        // South and west bounds are exclusive and north and east inclusive, so adjoining sheets
        // never both hold a point on their shared edge.
        if (!(s.south < latitude && latitude <= s.north && s.west < longitude && longitude <= s.east))
            continue;
        TakeSheetIfCloserToEdge(s, EdgeDistance(s, latitude, longitude), latitude, longitude);
        // The first sheet in list order that holds the position ends the search, and true is
        // returned even when the kept sheet stays.
        return true;
    }
    return false;
}

int GetCurrentSheetMap()
{
    std::lock_guard<std::mutex> hold(SheetLock);
    return HasCurrentSheet ? CurrentSheetMap : -1;
}

void GetSelectedLocalMapName(char* out, size_t size)
{
    std::lock_guard<std::mutex> hold(SheetLock);
    snprintf(out, size, "%s", HasCurrentSheet ? CurrentSheetMapName : "");
}

void GetLocalMapFolder(char* out, size_t size)
{
    std::lock_guard<std::mutex> hold(SheetLock);
    snprintf(out, size, "%s", HasCurrentSheet ? CurrentFolder : "");
}

void GetGeorefFileName(char* out, size_t size)
{
    std::lock_guard<std::mutex> hold(SheetLock);
    snprintf(out, size, "%s", HasCurrentSheet ? CurrentSheet.georefFile : "");
}

bool GetCurrentSheet(MapSheet* out)
{
    std::lock_guard<std::mutex> hold(SheetLock);
    if (HasCurrentSheet)
        *out = CurrentSheet;
    return HasCurrentSheet;
}

bool IsInsideCurrentSheet(double latitude, double longitude)
{
    MapSheet s;
    // Unlike the selection, all four bounds are inclusive here.
    return GetCurrentSheet(&s) && s.south <= latitude && latitude <= s.north && s.west <= longitude &&
           longitude <= s.east;
}

void TakeFoundLocalSheet()
{
    std::lock_guard<std::mutex> hold(SheetLock);
    // With -1 the kept sheet counts as holding nothing, so the next selected sheet replaces it.
    CurrentSheetDistance = -1.0;
}

int ChooseDataLevel(const char* sheetFolder, int level)
{
    if (level >= LocalMapLevelCount)
        level = LocalMapLevelCount - 1;
    // Level 0 is never checked. From level 4, with data4 missing and data3 present as a folder or
    // pack, 3 is chosen; negative levels become 0.
    while (level >= 1) {
        char folder[TilePathSize];
        snprintf(folder, sizeof folder, "%sdata%1.1d", sheetFolder, level);
        if (IsDirectory(folder) || IsFolderPacked(folder))
            break;
        level--;
    }
    return level < 0 ? 0 : level;
}

void LocalTileName(const char* sheetFolder, int level, int imageWidth, int x, int y, int dc, int dr, char* out,
                   size_t size)
{
    int step = LocalMapTileStep(level);
    int span = (imageWidth > 0 ? imageWidth : TileSide) * LocalMapLevelScale(level);
    // Cells times the step give three-digit numbers. Level 1 (step 16, span 1600) at x 5000, y
    // 1000 is cell 3, 0; offset 1, 0 names "data1/048000.qrl", while offset 0, -1 has row -16 and
    // gets the blank name.
    int64_t column = static_cast<int64_t>(FloorDiv(x, span) + dc) * step;
    int64_t row = static_cast<int64_t>(FloorDiv(y, span) + dr) * step;
    if (column < 0 || row < 0 || column > 999 || row > 999)
        snprintf(out, size, "%s999999.qrl", sheetFolder);
    else
        snprintf(out, size, "%sdata%1.1d/%3.3d%3.3d.qrl", sheetFolder, level, static_cast<int>(column),
                 static_cast<int>(row));
}

void LocalTileOffset(int slot, int* dc, int* dr)
{
    // A slot out of range is read as slot 0, the aircraft's cell.
    if (slot < 0 || slot >= LocalMapFullSet)
        slot = 0;
    *dc = SlotCells[slot][0] - 2;
    *dr = SlotCells[slot][1] - 2;
}

// Unless the map is panned, the map centre moves to the aircraft.
void CentreOnAircraft()
{
    // Only while the simulator setting is inside the simulator range; the heading is read as well.
    int simulator = Settings.UseSimulator.load();
    if (MapPanning || simulator < SimulatorFirst || simulator > SimulatorLast)
        return;
    double latitude = 0, longitude = 0;
    GetAircraftPosition(&latitude, &longitude);
    SimLinkGetVar(SimVarHeading, &Aircraft.Heading);
    MapCenter.latitude = latitude;
    MapCenter.longitude = longitude;
}

void StartLocalMapTileLoader()
{
    CentreOnAircraft();
    char folder[FolderPathSize];
    GetLocalMapFolder(folder, sizeof folder);
    // The tiles are coming back: no new set is begun meanwhile.
    if (TileRestartPending)
        return;
    // One run per call: nothing starts while a run or an upload is pending, without a sheet
    // folder, or once the set is complete.
    if (RunActive || TileWaiting || !folder[0] || TileIndex.load() >= LocalMapTileCount.load())
        return;
    // A sheet whose georeference was refused has no place: the map shown
    // before stays as it was.
    if (Calls.stagedGeoreferenceRefused())
        return;
    // A set is named only at index 0, so later runs of it keep its names and header.
    if (TileIndex.load() == 0) {
        PrepareSet(MapCenter.latitude.load(), MapCenter.longitude.load());
        ReloadRequest = false;
    }
    // Raised before the thread starts, so a second call cannot start another run; lowered again if
    // the start fails.
    RunActive = true;
    if (!StartTileThread(LoadTilesRun, nullptr))
        RunActive = false;
}

void UploadNextLocalMapTile()
{
    if (!TileWaiting)
        return;
    int bank = GetDisplayedTileBank();
    int index = TileIndex.load();
    if (index >= 0 && index < LocalMapFullSet) {
        // The texture goes into the slot of the bank returned by GetDisplayedTileBank at upload
        // time, and the old texture is freed first.
        SpriteSlot& slot = LocalMapTexture[bank][index];
        ReleaseSpriteSlot(&slot);
        if (WaitingHasImage) {
            // The palette mutex is held while the shared image becomes a texture.
            std::lock_guard<std::recursive_mutex> hold(PaletteImageMutex);
            uint8_t ok = 0;
            int width = TileSide, height = TileSide;
            if (!HasLoadedImageFile())
                slot.texture = UpdatePaletteTexture(&slot.resource, &ok, &width, &height);
            else
                slot.texture = CreateTextureFromLoadedFile(&ok);
            slot.loaded = slot.texture ? 1 : 0;
            slot.width = TileSide;
            slot.height = TileSide;
            slot.dimmable = 1;
        }
    }
    // The index advances even without an image, so an unreadable tile never stalls the set.
    TileIndex = index + 1;
    if (index + 1 >= LocalMapTileCount.load())
        AllLoaded = true;
    TileWaiting = false;
}

bool IsLocalMapTileWaiting()
{
    return TileWaiting;
}

bool IsNewLocalMapBankDue()
{
    if (AllLoaded && TileRestartPending) {
        // The set finished after the tiles were asked back: it is dropped.
        AllLoaded = false;
        return false;
    }
    return AllLoaded;
}

bool BeginDueLocalMapBank()
{
    // While a zoom step is requested and has not ended, the finished set waits.
    if (IsLocalZoomRequested() && !HasLocalZoomEnded())
        return false;
    if (!IsNewLocalMapBankDue())
        return false;
    BeginLocalMapBank();
    // The step's set is shown: the step is done.
    if (HasLocalZoomEnded())
        FinishLocalZoom();
    return true;
}

void BeginLocalMapBank()
{
    AllLoaded = false;
    // Marks the set complete, so no run starts until the index is reset.
    TileIndex = LocalMapTileCount.load();
    ToggleDisplayedTileBank();
    int bank = GetDisplayedTileBank();
    GridPixelHeight = Set.height;
    if (!SetFailed) {
        GridOriginX = Set.originX;
        GridOriginY = Set.originY;
    }
    TileMapFlag = 0;
    // The local map has taken over: no map is waited for any more.
    ClearCatalogueRequest();
    CurrentChartLevel = Set.level;
    ChartRotationDeg = Set.rotation;
    Calls.applyMapGeoreference();
    PixelsPerDegreeKnown = 0;
    ReleaseBank(bank);
    if (!IsTileLoaderBusy())
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // After an inner pass, the full count is restored and loading starts again at index 0, so the
    // whole set is named and loaded next.
    if (RememberedFullCount > 0) {
        TileGridBanks[1 - bank].level = LocalMapInnerSet;
        LocalMapTileCount = RememberedFullCount;
        RememberedFullCount = 0;
        WholeSetNext = true;
        TileIndex = 0;
    } else {
        TileGridBanks[1 - bank].level = LocalMapTileCount.load();
    }
    SetFailed = false;
    RequestMapRedraw();
}

int GetLoadedLocalTileCount()
{
    return TileIndex.load();
}

void ResetLoadedLocalTiles()
{
    // While a run or an upload is pending, only the request is recorded and the index is left
    // alone.
    if (!RunActive && !TileWaiting)
        TileIndex = 0;
    else
        ReloadRequest = true;
}

void MarkLocalSheetSetComplete()
{
    TileIndex = LocalMapTileCount.load();
}

bool IsLocalSheetSetComplete()
{
    // A tile still waiting for upload means the set is not complete yet.
    return TileIndex.load() >= LocalMapTileCount.load() && !TileWaiting;
}

void RequestLocalMapReload()
{
    ReloadRequest = true;
}

bool IsLocalMapLoaderBusy()
{
    return RunActive || TileWaiting;
}

bool IsMapLoadPending()
{
    // Without tile maps, this is the local loader's busy state; with them, only a type change that
    // the tile loader is still working on counts.
    if (!TileMapFlag.load())
        return IsLocalMapLoaderBusy();
    // Only while the loader works on it: a type that cannot load (offline)
    // must not hold the links back for good.
    return CurrentTileMapType.load() != Settings.SatMode.load() && IsTileLoaderBusy();
}

bool TakeLocalSheetReselectRequest()
{
    // exchange hands each request out once.
    return ReselectRequest.exchange(false);
}

void EnterLocalMapMode()
{
    if (IsTileLoaderBusy()) {
        // A download in flight would hold the stop up to its time-out.
        SetInternetTransfersCancelled(true);
        int word = 0;
        StopTileLoader(&word);
        SetInternetTransfersCancelled(false);
    }
    DiscardTileGrid();
    TileMapFlag = 0;
}

void ReleaseLocalMapTextures()
{
    // Waits for a running tile read, so no run is writing the shared image while the banks are
    // freed.
    while (RunActive)
        Sleep(10);
    TileWaiting = false;
    ReleaseBank(0);
    ReleaseBank(1);
    TileIndex = 0;
    AllLoaded = false;
}

int FindMapsAtPosition()
{
    double latitude = MapCenter.latitude.load(), longitude = MapCenter.longitude.load();
    ClearMapTypeAvailability();
    // The catalogue maps at the centre stay on the map-type page beside the
    // packages: the page is the way back to the map one came from.
    FindMapTypesAtPosition();
    std::vector<MapAtPosition> found;
    std::vector<std::pair<std::string, std::vector<char>>> descriptors;
    {
        // The names are copied under the lock and the files read outside it, so the table is not
        // held during the reading.
        std::lock_guard<std::mutex> hold(MapTableLock);
        for (const LocalMapFile& map : MapFiles)
            if (map.present)
                descriptors.emplace_back(map.fileName, std::vector<char>());
    }
    for (auto& [name, text] : descriptors) {
        if (ReadScrambledBin(name.c_str(), &text, nullptr) != 0)
            continue;
        for (const MapSheet& s : ParseMapDescriptor(text.data(), name.c_str())) {
            if (s.type == AirportSheetType)
                continue;
            // All four bounds are strict, so a position on any edge matches no sheet.
            if (s.south < latitude && latitude < s.north && s.west < longitude && longitude < s.east) {
                MapAtPosition entry{};
                snprintf(entry.folder, sizeof entry.folder, "%s", s.folder);
                entry.type = s.type;
                found.push_back(entry);
                MarkMapTypeAvailable(s.type);
            }
        }
    }
    BuildAirportIndex();
    SelectAirportAtPosition(latitude, longitude);
    if (ListAirportCharts()) {
        MarkMapTypeAvailable(AirportSheetType);
        int bits = Settings.AirportChartMenu;
        // Bits 0 to 2 of the menu setting mark types 8, 9 and 10.
        for (int k = 0; k < 3; k++)
            if (bits & (1 << k))
                MarkMapTypeAvailable(ApproachChartType + k);
    }
    int count = static_cast<int>(found.size());
    std::lock_guard<std::mutex> hold(FoundLock);
    MapsAtPosition = std::move(found);
    return count;
}

std::vector<MapAtPosition> GetMapsAtPosition()
{
    std::lock_guard<std::mutex> hold(FoundLock);
    return MapsAtPosition;
}

int GetLocalMapSource()
{
    // LocalMapSetWhole for a complete set; otherwise the loaded count, at most LocalMapSetWhole -
    // 1, so a partial set never reads as whole.
    if (IsLocalSheetSetComplete())
        return LocalMapSetWhole;
    int index = TileIndex.load();
    return index < LocalMapSetWhole ? index : LocalMapSetWhole - 1;
}

void SetLocalMapSource(int source)
{
    if (source <= 0)
        ResetLoadedLocalTiles();
    else
        MarkLocalSheetSetComplete();
}

void SettleLocalMapZoom()
{
    // Clamped to 0..MaxChartZoomOutSteps; the scale is 2 to the steps, so 3 steps give 8.
    int steps = ChartZoomOutSteps < 0 ? 0 : ChartZoomOutSteps > MaxChartZoomOutSteps ? MaxChartZoomOutSteps
                                                                                     : ChartZoomOutSteps;
    int shown = GetDisplayedTileBank();
    TileGridBank& bank = TileGridBanks[shown];
    // While a zoom step runs its animation owns the scale.
    if (!TileMapFlag.load() && !IsLocalZoomRequested() && bank.localMapSet != 0 && BankDataLevel[shown] == 0) {
        float scale = static_cast<float>(std::ldexp(1.0, steps));
        if (bank.tileScale != scale) {
            bank.tileScale = scale;
            PixelsPerDegreeKnown = 0;
            RequestMapRedraw();
        }
    }
}

int GetShownLocalMapLevel()
{
    int shown = GetDisplayedTileBank();
    if (TileGridBanks[shown].localMapSet != 0 && BankDataLevel[shown] >= 0)
        return BankDataLevel[shown];
    return CurrentChartLevel;
}

double GetLocalMapScale()
{
    const TileGridBank& bank = TileGridBanks[GetDisplayedTileBank()];
    // The level's scale divided by the bank's zoom: level 2 (scale 3) at zoom 2 gives 1.5; a zoom
    // of 0 or less counts as 1.
    double zoom = bank.tileScale > 0 ? bank.tileScale : 1.0;
    return LocalMapLevelScale(CurrentChartLevel) / zoom;
}

bool OpenLocalMapAtPosition(int start)
{
    LoadMapContent(0);
    int index = Settings.MapType.load();
    // Fails for a map index outside the table and for a position on no sheet.
    if (index < 0 || index >= GetLocalMapCount())
        return false;
    LoadMapSheets();
    CentreOnAircraft();
    if (!SelectLocalMapSheet(MapCenter.latitude.load(), MapCenter.longitude.load()))
        return false;
    Calls.loadMapGeoreference();
    if (start) {
        SetLocalMapSource(0);
        RequestLocalMapReload();
        StartLocalMapTileLoader();
    }
    return true;
}

void SetDefaultMapSource() { SetLocalMapSource(LocalMapSetWhole); }

int QueryMapTypeOverride() { return 0; }

void RestartMapTiles(int type)
{
    if (TileMapFlag.load()) {
        // Without a package to take over, stopping would only empty the map.
        if (GetLocalMapCount() <= 0)
            return;
        StopTilesForLocalMap();
        return;
    }
    if (Settings.NrOfThreads.load() <= 0)
        return;
    // Types -4 to -1 set the tile map type 4 to 1.
    if (type >= -4 && type <= -1)
        CurrentTileMapType = -type;
    SetTileChartType(type);
    SetTileRestartFlag();
    Calls.refreshMapAtMapCentre();
}

void ResumeStoppedTiles()
{
    if (!TileMapFlag.load() || !IsCatalogueRequestPending())
        return;
    ClearCatalogueRequest();
    Calls.refreshMapAtMapCentre();
}

void StopTilesForLocalMap()
{
    int word = 0;
    StopTileLoader(&word);
    // A grid the stopped loader completed is not shown over the local map.
    DiscardTileGrid();
    SetCatalogueRequest(true);
    TileRestartPending = false;
}

void SetTileRestartFlag()
{
    TileRestartPending = true;
}

bool IsTileRestartPending()
{
    return TileRestartPending;
}

void ClearTileRestartFlag()
{
    TileRestartPending = false;
}

void ResetLocalMaps()
{
    {
        std::lock_guard<std::mutex> hold(MapTableLock);
        MapFiles.clear();
        MapNames.clear();
        ContentRead = false;
    }
    Sheets.clear();
    {
        std::lock_guard<std::mutex> hold(SheetLock);
        CurrentSheet = MapSheet{};
        HasCurrentSheet = false;
        CurrentFolder[0] = '\0';
        CurrentSheetDistance = -1.0;
        CurrentSheetMap = -1;
        CurrentSheetMapName[0] = '\0';
    }
    ChosenChartType = NoChartType;
    // No set loading or shown; a run still under way keeps what it uses.
    RememberedFullCount = 0;
    WholeSetNext = false;
    BankDataLevel[0] = BankDataLevel[1] = -1;
    BankMapIndex[0] = BankMapIndex[1] = -1;
    // Loader state is reset only when no run is under way; a running run keeps its index, waiting
    // flag and requests.
    if (!RunActive) {
        LocalMapTileCount = LocalMapFullSet;
        TileIndex = 0;
        TileWaiting = false;
        AllLoaded = false;
        SetFailed = false;
        ReselectRequest = false;
        ReloadRequest = false;
        TileRestartPending = false;
    }
    std::lock_guard<std::mutex> hold(FoundLock);
    MapsAtPosition.clear();
}
