// Terrain elevation data (see terrain_data.h). The window is loaded into the
// hidden bank of terrain textures one slot a frame while the displayed bank
// stays on screen; the banks swap once all 15 textures are made.
#include "maps/terrain_data.h"

#include "config/settings.h"
#include "navdata/map_centre.h"
#include "render/picture_slot.h"
#include "maps/airport_charts.h"
#include "maps/http_download.h"
#include "maps/terrain_awareness.h"
#include "maps/tile_sources.h"
#include "maps/tile_stores.h"
#include "navdata/nav_tables.h"
#include "platform/files.h"
#include "platform/tvl_assert.h"
#include "platform/window.h"
#include "render/textures.h"
#include "maps/tile_grid.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the elevation grids (one byte per sample per slot, allocated on first use), the
// whole-world altitude grid with its MSA lookup, and two banks of terrain textures. Each frame,
// UpdateTerrain decodes at most one tile of the loading window into the grid of UploadIndex and
// marks it waiting. The tile comes from the tile database, else the file, else a download, else
// the blank tile. UploadNextTerrainTile then makes that grid a texture in the filling bank and
// advances the index. Once the index reaches kNoWork, the next UpdateTerrain swaps banks and
// window edges.
uint8_t* ElevationGrids[kElevationGridCount];

namespace {

// Column-major: cell (column c, row r) sits at c * kAltitudeGridRows + r. It stays all zero until
// a whole file has been read.
int32_t AltitudeGrid[kAltitudeGridCells];
bool AltitudeGridLoaded = false;
// Set by every GetTerrainElevation call and read back by GetMsaElevation, so it always belongs to
// the last position asked.
int32_t MsaValue = 0;

// UploadIndex runs from 0 up to this value, and equal to it means idle. The assert lets
// UploadIndex index ElevationGrids directly.
constexpr int kNoWork = kTerrainSlots; // the upload index when the set is whole
static_assert(kNoWork <= kElevationGridCount, "every upload slot has an elevation grid");
// Size of each path and name buffer of a slot; a longer path is cut to an empty string by
// TerrainPath.
constexpr size_t kTileTextSize = 512;
// A terrain picture larger than this is no tile of ours; refused before the
// pixels are decoded.
constexpr unsigned kLargestTerrainImage = 4 * kElevationGridSide;

// The set being loaded; the displayed set keeps only its edges.
struct TerrainSet {
    // Edges in whole degrees, copied to ShownWest and ShownNorth when the banks swap.
    double west = 0, north = 0;
    char path[kTerrainSlots][kTileTextSize] = {};
    char name[kTerrainSlots][kTileTextSize] = {};
};
// Named afresh whenever a load starts at slot 0.
TerrainSet Loading;
// Edges of the displayed window, used by LeftMiddleCell and by the byte lookup of
// GetDisplayedTerrainByte.
double ShownWest = 0, ShownNorth = 0;

// Two banks of textures: ActiveBank names the displayed one.
SpriteSlot TerrainTexture[2][kTerrainSlots];
// 0 or 1; the other bank is the one being filled.
int ActiveBank = 0;
// The slot whose tile is being loaded or uploaded.
int UploadIndex = 0;
bool TileWaiting = false; // the slot of UploadIndex is loaded, its texture not made
// Set by UploadNextTerrainTile after the last slot and consumed by the next UpdateTerrain, so the
// swap happens on the GUI frame.
bool SetReady = false;
// False until the first swap and again after ShutdownTerrain.
bool TerrainActive = false;
// Once true it is not looked up again until ShutdownTerrain or ResetTerrainData clears it.
bool FoldersFound = false;
float StoredHeightAboveGround = 0;
float StoredTrack = 0;

int FillingBank() { return ActiveBank ? 0 : 1; }

void TerrainPath(char* out, size_t size, const char* below)
{
    // A failed or truncated format gives an empty path, which MakeFolder refuses and file lookups
    // do not find.
    int n = snprintf(out, size, "%s/Terrain%s", TerrainFolder, below);
    if (n < 0 || static_cast<size_t>(n) >= size)
        out[0] = 0;
}

bool IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolder(const char* path)
{
    if (!path[0])
        return false;
    if (IsFolder(path))
        return true;
    // The result of the create call is not trusted; checking the folder again also covers a folder
    // made by another process in between.
    CreateDirectoryA(path, nullptr);
    return IsFolder(path);
}

uint8_t* SlotGrid(int slot)
{
    // calloc, so a new grid reads as byte 0. A failed allocation returns null, which every caller
    // turns into a failed load.
    if (!ElevationGrids[slot])
        ElevationGrids[slot] = static_cast<uint8_t*>(calloc(kElevationGridBytes, 1));
    return ElevationGrids[slot];
}

// Copies the scan lines of a greyscale picture into the slot, at most
// 1200 x 1200 (FreeImage's line 0 is the bottom, the grid's row 0 the south).
int CopyImage(FIBITMAP* image, int slot)
{
    // Takes ownership of image: it is unloaded here on every path, either after conversion or at
    // the end.
    if (!image)
        return 0;
    FIBITMAP* grey = image;
    if (FreeImage_GetBPP(image) != 8 || FreeImage_GetColorType(image) != FIC_MINISBLACK) {
        grey = FreeImage_ConvertToGreyscale(image);
        FreeImage_Unload(image);
        if (!grey)
            return 0;
    }
    uint8_t* grid = ElevationGrids[slot];
    unsigned width = FreeImage_GetWidth(grey), height = FreeImage_GetHeight(grey);
    // A picture smaller than the grid leaves the rows and columns it does not cover as the grid
    // held them before.
    unsigned w = width < kElevationGridSide ? width : kElevationGridSide;
    unsigned h = height < kElevationGridSide ? height : kElevationGridSide;
    for (unsigned y = 0; y < h; y++)
        memcpy(grid + static_cast<size_t>(y) * kElevationGridSide, FreeImage_GetScanLine(grey, static_cast<int>(y)), w);
    FreeImage_Unload(grey);
    return 1;
}

bool HeaderFits(FIBITMAP* header)
{
    // Also takes ownership of the header bitmap. A null header (an unreadable file) counts as not
    // fitting.
    if (!header)
        return false;
    bool fits = FreeImage_GetWidth(header) <= kLargestTerrainImage && FreeImage_GetHeight(header) <= kLargestTerrainImage;
    FreeImage_Unload(header);
    return fits;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kElevationGridCount; }

// The window round the map centre: 15 tile names, west and north edges.
bool NameWindow(double lat, double lon)
{
    // Longitudes up to 360 either way are accepted; TerrainTileName wraps the resulting tile
    // longitudes.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 360)
        return false;
    // Truncation, with one taken off at or below zero. For example, lon 7.4 gives 7 and -3.5 gives
    // -4, while exactly 0 gives -1 and -3.0 gives -4.
    int lon0 = static_cast<int>(lon);
    if (lon <= 0)
        lon0 -= 1;
    int lat0 = static_cast<int>(lat);
    if (lat <= 0)
        lat0 -= 1;
    for (int row = 0; row < kTerrainRows; row++)
        for (int column = 0; column < kTerrainColumns; column++) {
            int slot = row * kTerrainColumns + column;
            // Row 0 is the northernmost, at lat0 + 1, and columns run east from lon0 - 2. The cell
            // containing the centre is therefore the one LeftMiddleCell tests.
            TerrainTileName(lat0 + 1 - row, lon0 - 2 + column, Loading.path[slot], kTileTextSize, Loading.name[slot],
                            kTileTextSize);
        }
    Loading.west = lon0 - 2;
    // The tile named lat0 + 1 spans up to lat0 + 2, so that is the window's north edge.
    Loading.north = lat0 + 2;
    return true;
}

void LoadTerrainTiles()
{
    // The window is named while the load is at slot 0, from the map centre of that frame. A
    // non-finite centre loads nothing and is tried again next frame.
    if (UploadIndex == 0) {
        if (!NameWindow(MapCenter.latitude.load(), MapCenter.longitude.load()))
            return;
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        SetLoadingBusy(true);
    }
    // Only one tile at a time: the grid of the slot must become a texture before the next slot is
    // decoded.
    if (TileWaiting)
        return;
    int slot = UploadIndex;
    // Any result below 1 (a bad name, a failed read or a failed download) puts the blank tile in
    // the slot instead.
    if (LoadTerrainTile(Loading.path[slot], Loading.name[slot], slot) < 1) {
        TerrainBlankTilePath(Loading.path[slot], kTileTextSize);
        LoadTerrainTile(Loading.path[slot], Loading.name[slot], slot);
    }
    TileWaiting = true;
}

void ReleaseBank(int bank)
{
    for (SpriteSlot& slot : TerrainTexture[bank])
        ReleaseSpriteSlot(&slot);
}

void SwapTerrainBanks()
{
    // Cleared first so the swap happens once per completed set.
    SetReady = false;
    UploadIndex = kNoWork;
    ActiveBank = !ActiveBank;
    ShownWest = Loading.west;
    ShownNorth = Loading.north;
    TerrainActive = true;
    // ActiveBank has already flipped, so this releases the textures of the bank that was displayed
    // until now.
    ReleaseBank(FillingBank());
    SetLoadingBusy(false);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// Whether the map centre has left the middle cell of the displayed window.
bool LeftMiddleCell(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    // A non-finite centre never starts a reload. With the window from NameWindow, this is the
    // one-degree cell at west + 2 and north - 2.
    return lon < ShownWest + 2 || lon > ShownWest + 3 || lat > ShownNorth - 1 || lat < ShownNorth - 2;
}

// The cell across the nearer edge: fraction of the degree from the value's
// whole part, the nearer edge below or above.
int NearerNeighbour(int index, double value)
{
    // Example: 45.3 gives f 0.3 and index - 1; 45.7 gives index + 1. -45.3 gives f -0.3 and index
    // + 1, the northern edge of the cell from -46 to -45.
    double f = value - std::trunc(value);
    if (f >= 0)
        return f <= 0.5 ? index - 1 : index + 1;
    return f < -0.5 ? index - 1 : index + 1;
}

} // namespace

double TerrainByteToFeet(uint8_t b) { return b * kTerrainFeetPerStep - kTerrainByteOffsetFeet; }

uint8_t TerrainFeetToByte(double feet)
{
    double b = std::round((feet + kTerrainByteOffsetFeet) / kTerrainFeetPerStep);
    // Also catches NaN. Values are rounded to the nearest step and held within 0..255.
    if (!(b > 0))
        return 0;
    return b >= 255 ? 255 : static_cast<uint8_t>(b);
}

// Column c = lon + 179 and row r = lat + 91 leave the degree west of 179 W
// (column -1) and the one north of 89 N (row 180) outside the grid: the first
// is the same cell as the degree east of 180 (column 359), the second shares
// the northernmost row.
bool AltitudeGridCell(double lat, double lon, int* column, int* row)
{
    *column = *row = -1;
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    // Example: lon 190 wraps to -170, giving column 9. Lon -179.5 floors to -180, giving column
    // -1, which becomes the last column.
    double wrapped = std::fmod(lon, 360.0);
    if (wrapped < -180)
        wrapped += 360;
    else if (wrapped >= 180)
        wrapped -= 360;
    int c = static_cast<int>(std::floor(wrapped)) + 179;
    if (c < 0)
        c += kAltitudeGridColumns;
    // Latitudes beyond the grid are clamped to its first or last row, not refused.
    double r = std::floor(lat) + 91;
    if (r < 0)
        r = 0;
    if (r > kAltitudeGridRows - 1)
        r = kAltitudeGridRows - 1;
    *column = c;
    *row = static_cast<int>(r);
    TVL_ASSERT(*column >= 0 && *column < kAltitudeGridColumns);
    return true;
}

bool LoadAltitudeGrid()
{
    char path[600];
    TerrainPath(path, sizeof path, "/altdat.bin");
    FILE* file = OpenFile(path, "rb");
    if (!file) {
        ShowFileNotFound(path);
        return false;
    }
    uint8_t bytes[4];
    // Static, so the large buffer is not on the stack. AltitudeGrid only changes once the whole
    // file has been read.
    static int32_t values[kAltitudeGridCells];
    size_t n = 0;
    // Each cell is four little-endian bytes read as a signed value. Bytes past the last cell are
    // ignored.
    for (; n < kAltitudeGridCells && fread(bytes, 1, 4, file) == 4; n++)
        values[n] = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    fclose(file);
    // A short file is no grid: the zeros stay and it is tried again.
    if (n != kAltitudeGridCells) {
        // Stays unloaded, so every GetTerrainElevation call tries again and reports the file once
        // more.
        ShowFileNotFound(path);
        return false;
    }
    memcpy(AltitudeGrid, values, sizeof AltitudeGrid);
    AltitudeGridLoaded = true;
    return true;
}

bool IsAltitudeGridLoaded() { return AltitudeGridLoaded; }

int32_t GetTerrainElevation(double lat, double lon)
{
    if (!AltitudeGridLoaded)
        LoadAltitudeGrid();
    int c = 0, r = 0;
    if (!AltitudeGridCell(lat, lon, &c, &r)) {
        MsaValue = 0;
        return 0;
    }
    // The neighbours wrap around both axes of the grid.
    int nc = NearerNeighbour(c, lon), nr = NearerNeighbour(r, lat);
    if (nc < 0)
        nc = kAltitudeGridColumns - 1;
    if (nc >= kAltitudeGridColumns)
        nc = 0;
    if (nr < 0)
        nr = kAltitudeGridRows - 1;
    if (nr >= kAltitudeGridRows)
        nr = 0;
    int32_t across = AltitudeGrid[nc * kAltitudeGridRows + nr];
    int32_t north = AltitudeGrid[c * kAltitudeGridRows + nr];
    int32_t east = AltitudeGrid[nc * kAltitudeGridRows + r];
    // The MSA is the highest of the three neighbour cells toward the nearer edges. The cell's own
    // elevation is not part of it.
    int32_t msa = across > north ? across : north;
    MsaValue = msa > east ? msa : east;
    return AltitudeGrid[c * kAltitudeGridRows + r];
}

int32_t GetMsaElevation() { return MsaValue; }

void TerrainBlankTilePath(char* path, size_t size) { TerrainPath(path, size, "/999999.jpg"); }

void TerrainTileName(int lat, int lon, char* path, size_t pathSize, char* name, size_t nameSize)
{
    // Outside these ranges the slot gets the blank tile's path and name.
    if (lat < -90 || lat > 89 || lon < -720 || lon > 720) {
        TerrainBlankTilePath(path, pathSize);
        snprintf(name, nameSize, "999999.jpg");
        return;
    }
    // A single wrap, so the range ±720 ends up within ±540. 180 stays E180, and 181 becomes W179.
    if (lon < -180)
        lon += 360;
    else if (lon > 180)
        lon -= 360;
    char ns = lat >= 0 ? 'N' : 'S';
    char ew = lon >= 0 ? 'E' : 'W';
    int la = std::abs(lat), lo = std::abs(lon);
    // Example: lat 45, lon -7 gives N45W007.jpg, stored under Terrain/N45/.
    snprintf(name, nameSize, "%c%2.2d%c%3.3d.jpg", ns, la, ew, lo);
    char below[64];
    snprintf(below, sizeof below, "/%c%2.2d/%s", ns, la, name);
    TerrainPath(path, pathSize, below);
}

bool CreateTerrainFolders()
{
    if (!MakeFolder(TerrainFolder))
        return false;
    char path[600];
    TerrainPath(path, sizeof path, "");
    if (!MakeFolder(path))
        return false;
    // One folder per latitude band, S90 to N89. The first failure stops the loop with FoldersFound
    // still false.
    for (int lat = -90; lat <= 89; lat++) {
        char band[16];
        snprintf(band, sizeof band, "/%c%02d", lat < 0 ? 'S' : 'N', std::abs(lat));
        TerrainPath(path, sizeof path, band);
        if (!MakeFolder(path))
            return false;
    }
    FoldersFound = true;
    return true;
}

bool IsTerrainDataAvailable()
{
    if (!FoldersFound) {
        char path[600], resolved[600];
        TerrainPath(path, sizeof path, "");
        // A negative answer is not remembered, so later calls look again.
        FoldersFound = ResolvePath(path, resolved, sizeof resolved) && IsFolder(resolved);
    }
    return FoldersFound;
}

int LoadTerrainImageFile(const char* path, int slot)
{
    if (!path || !ValidSlot(slot) || !SlotGrid(slot))
        return 0;
    char resolved[600];
    if (!ResolvePath(path, resolved, sizeof resolved))
        return 0;
    // Only the header is read here, so a picture that is too large is refused before any pixels
    // are decoded.
    if (!HeaderFits(FreeImage_Load(FIF_JPEG, resolved, FIF_LOAD_NOPIXELS)))
        return 0;
    return CopyImage(FreeImage_Load(FIF_JPEG, resolved, JPEG_GREYSCALE), slot);
}

int LoadTerrainImageMemory(const uint8_t* data, size_t size, int slot)
{
    // The length must fit the DWORD that FreeImage_OpenMemory takes.
    if (!data || size == 0 || size > 0x7FFFFFFF || !ValidSlot(slot) || !SlotGrid(slot))
        return 0;
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (!memory)
        return 0;
    int result = 0;
    if (HeaderFits(FreeImage_LoadFromMemory(FIF_JPEG, memory, FIF_LOAD_NOPIXELS))) {
        // The header read moved the stream, so it is rewound before the full decode.
        FreeImage_SeekMemory(memory, 0, SEEK_SET);
        result = CopyImage(FreeImage_LoadFromMemory(FIF_JPEG, memory, JPEG_GREYSCALE), slot);
    }
    FreeImage_CloseMemory(memory);
    return result;
}

int LoadTerrainTile(const char* path, const char* name, int slot)
{
    // Returns -1 for an unusable slot, 0 for a path or name that names no tile, and 1 when the
    // grid is filled.
    if (!ValidSlot(slot) || !SlotGrid(slot))
        return -1;
    if (!path || !strstr(path, ".jpg"))
        return 0;
    if (strstr(path, "999999.jpg")) {
        // Without the blank tile the slot would keep another cell's terrain.
        if (!LoadTerrainImageFile(path, slot))
            memset(ElevationGrids[slot], 0, kElevationGridBytes);
        return 1;
    }
    if (!name || strlen(name) < 5 || (name[0] != 'N' && name[0] != 'S'))
        return 0;
    char band[4] = {name[0], name[1], name[2], 0};
    // Example: N45W007.jpg gives band N45 and longitude -7.
    int longitude = atoi(name + 4);
    if (name[3] == 'W')
        longitude = -longitude;
    uint8_t* blob = nullptr;
    uint32_t size = 0;
    // The database blob is freed whether or not it decoded. A failed decode falls through to the
    // file.
    if (ReadTerrainTileFromDb(band, longitude, &blob, &size) == 1) {
        int loaded = LoadTerrainImageMemory(blob, size, slot);
        free(blob);
        if (loaded)
            return 1;
    }
    if (LoadTerrainImageFile(path, slot))
        return 1;
    char table[32], id[16] = "", val[16] = "", request[160];
    snprintf(table, sizeof table, "terrain_%c%.2s", name[0] == 'S' ? 'S' : 'N', name + 1);
    GetServerNonce(id, val);
    snprintf(request, sizeof request, "/Terrain1/terrain.php?table=%s&longitude=%d&id=%s&val=%s ", table, longitude,
             id, val);
    int got = DownloadTerrainToFile(GetMakerServerHost(), request, path);
    // A negative download result is passed on as it is. Otherwise the file the download wrote is
    // decoded, and a failed decode gives -1.
    if (got < 0)
        return got;
    return LoadTerrainImageFile(path, slot) ? 1 : -1;
}

void UpdateTerrain(double, double heightAboveGround, double, double track)
{
    // Reads the settings each frame, after ForgetTerrainSettings.
    ReadTerrainSettings();
    StoredHeightAboveGround = static_cast<float>(heightAboveGround);
    StoredTrack = static_cast<float>(track);
    if (UploadIndex < kNoWork)
        LoadTerrainTiles();
    // A reload is only marked here; its first tile is loaded on the next frame.
    if (UploadIndex == kNoWork && LeftMiddleCell(MapCenter.latitude.load(), MapCenter.longitude.load()))
        UploadIndex = 0;
    if (SetReady)
        SwapTerrainBanks();
}

void UploadNextTerrainTile()
{
    if (UploadIndex >= kNoWork || !TileWaiting)
        return;
    // Writes only the hidden bank, so the displayed tiles stay intact during the load.
    SpriteSlot& slot = TerrainTexture[FillingBank()][UploadIndex];
    ReleaseSpriteSlot(&slot);
    uint8_t ok = 0;
    int width = 0, height = 0;
    slot.texture = CreateElevationTexture(ElevationGrids[UploadIndex], kElevationGridSide, &ok, &width, &height);
    // A texture that was made but not reported ok stays in the slot with loaded 0, and
    // GetDisplayedTerrainTexture hides it.
    slot.loaded = slot.texture && ok ? 1 : 0;
    slot.width = width;
    slot.height = height;
    TileWaiting = false;
    if (++UploadIndex >= kNoWork)
        SetReady = true;
}

bool IsTerrainTileWaiting() { return TileWaiting; }

void RestartTerrainUpload()
{
    // Only with the terrain switched on. A tile waiting for upload is dropped, and slot 0 is
    // loaded again.
    if (Settings.Terrainstate) {
        UploadIndex = 0;
        TileWaiting = false;
    }
}

// West of the window, x is negative and would still index the western
// column's grid: a position outside the window has no byte.
uint8_t GetTerrainElevationByte(double lat, double lon, double north, double west)
{
    double fx = (lon - west) * kElevationGridSide, fy = (north - lat) * kElevationGridSide;
    if (!(fx >= 0) || !(fy >= 0) || fx >= kTerrainColumns * kElevationGridSide ||
        fy >= kTerrainRows * kElevationGridSide)
        return 0;
    // Example: north 47, west 5, lat 46.5, lon 7.25 gives column 2, row 0, x a quarter and y half
    // of the grid side.
    int x = static_cast<int>(fx), y = static_cast<int>(fy);
    int column = x / kElevationGridSide, row = y / kElevationGridSide;
    x -= column * kElevationGridSide;
    y -= row * kElevationGridSide;
    const uint8_t* grid = ElevationGrids[row * kTerrainColumns + column];
    if (!grid)
        return 0;
    // y counts from the north, while the grid's row 0 is the south, so the row is flipped.
    return grid[static_cast<size_t>(kElevationGridSide - 1 - y) * kElevationGridSide + x];
}

uint8_t GetDisplayedTerrainByte(double lat, double lon)
{
    return GetTerrainElevationByte(lat, lon, ShownNorth, ShownWest);
}

bool IsTerrainActive() { return TerrainActive; }

void GetDisplayedTerrainWindow(double* west, double* north)
{
    *west = ShownWest;
    *north = ShownNorth;
}

const SpriteSlot* GetDisplayedTerrainTexture(int tile)
{
    if (tile < 0 || tile >= kTerrainSlots)
        return nullptr;
    const SpriteSlot& slot = TerrainTexture[ActiveBank][tile];
    // Null for an out-of-range tile or a slot that did not get a usable texture.
    return slot.loaded && slot.texture ? &slot : nullptr;
}

float GetTerrainHeightAboveGround() { return StoredHeightAboveGround; }
float GetTerrainTrack() { return StoredTrack; }
int GetTerrainUploadIndex() { return UploadIndex; }

void ShutdownTerrain()
{
    // Written before ForgetTerrainSettings drops them, so the saved values are the current ones.
    SaveTerrainSettings();
    ReleaseBank(0);
    ReleaseBank(1);
    FreeObstacles();
    AltitudeGridLoaded = false;
    // The next UpdateTerrain starts a full load at slot 0. The elevation grids are kept until
    // FreeTerrainImageBuffers.
    UploadIndex = 0;
    TileWaiting = false;
    SetReady = false;
    TerrainActive = false;
    FoldersFound = false; // the next start looks for the folders anew
    ForgetTerrainSettings();
}

void FreeTerrainImageBuffers()
{
    for (uint8_t*& grid : ElevationGrids) {
        // A later load allocates them again through SlotGrid.
        free(grid);
        grid = nullptr;
    }
}

void ResetTerrainData()
{
    // The next GetTerrainElevation reads the altitude file again.
    memset(AltitudeGrid, 0, sizeof AltitudeGrid);
    AltitudeGridLoaded = false;
    MsaValue = 0;
    FoldersFound = false;
}
