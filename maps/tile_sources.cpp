// Tile sources and addressing: Web-Mercator maths, quadkeys, the [URLS] hosts,
// the service credentials and the per-service builders of tile addresses.
#include "maps/tile_sources.h"

#include "config/language.h"
#include "platform/log.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/ini_sections.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

// Width in pixels of one tile. SelectTileHost sets it to 1024 for static-map types and 256 for all
// others; GetMetersPerPixel and the pixel-to-tile divisions read it, so it must match the type
// being drawn.
std::atomic<int> TileSize{256};
// CreateTileCacheFolders makes a subfolder of the tile cache named by the absolute value of this
// type, so a negative type shares the folder of its positive twin.
std::atomic<int> CurrentTileMapType{1};

namespace {

// One [URLS] entry: the ini key and the value used when the ini lacks it. UrlKeys is indexed by
// TileUrl, so its order must follow the enum.
struct UrlKey {
    const char* key;
    const char* defaultValue;
};

// Built-in defaults: the public hosts of the services and the maker's server.
constexpr UrlKey UrlKeys[] = {
    {"HereServerAerial", "aerial.maps.ls.hereapi.com"},
    {"HereServerBase", "base.maps.ls.hereapi.com"},
    {"HereDay", "/maptile/2.1/maptile/newest/normal.day"},
    {"HereHybrid", "/maptile/2.1/maptile/newest/hybrid.day"},
    {"HereTerrain", "/maptile/2.1/maptile/newest/terrain.day"},
    {"OpenStreetMapServer", "tile.openstreetmap.org"},
    {"Sentinel2Server", "tiles.maps.eox.at"},
    {"Sentinel2url", "/wmts/1.0.0/s2cloudless-2020_3857/default/GoogleMapsCompatible"},
    {"OpenTopoMapServer", "tile.opentopomap.org"},
    {"MapQuestServer", "www.mapquestapi.com"},
    {"MapQuestUrl", "/staticmap/v5/map"},
    {"TopoNZServer", "tiles-a.data-cdn.linz.govt.nz"},
    {"OpenAIPServer", "1.tile.maps.openaip.net"},
    {"OpenAIPUrl", "/geowebcache/service/tms/1.0.0/openaip_basemap@EPSG%3A900913@png/"},
    {"LuckRainServer", "tilecache.rainviewer.com"},
    {"LuckyRainUrl", "v2/radar/"},
};
// Keeps the table and the enum the same length; adding an entry to only one of them stops the
// build.
static_assert(sizeof UrlKeys / sizeof UrlKeys[0] == static_cast<size_t>(TileUrl::Count));

// Room for each host or path, terminator included; longer ini values are cut to fit.
constexpr size_t UrlTextSize = 256;
// Host for every catalogue map except topo_nz, which MakerAddress sends to its own server.
constexpr char MakerServerHost[] = "maps.tabrix-software.example";

// threads: the GUI thread writes the hosts, keys and folders (settings
// reader); the tile loader and fetch threads read them. All under this lock.
std::mutex SourceLock;
// Current hosts and paths, indexed by TileUrl. They hold nothing usable until UrlsRead is true.
char Urls[static_cast<size_t>(TileUrl::Count)][UrlTextSize];
// False means Urls must be refilled from UrlKeys before use. EnsureUrlDefaults does that, and
// ResetTileSources clears the flag so that the defaults come back.
bool UrlsRead = false;
// Service credentials. The address builders copy them out under SourceLock before formatting, so a
// request never sees a string the GUI thread is halfway through writing.
char HereAppId[128];
char HereAppCode[128];
char MapQuestKeyText[128];
// Folder settings, stored only through SetFolder, so they are always normalised by NormalizePath.
char TileCacheFolder[512];
char RadarFolder[512];
// Starts as "./", and SetServiceCacheRoot falls back to it for a null or empty folder.
char ServiceCacheRoot[512] = "./";

// threads: set by the GUI thread, read by the loader and fetch threads.
std::atomic<bool> HereMode{false};
// When HereMode is also on, HereMode wins: IsStaticMapType needs HereMode off, so no type is
// static then.
std::atomic<bool> MapQuestMode{false};
// 19 without credentials; either setter raises it to 20 and ResetTileSources lowers it again.
std::atomic<int> MaximumTileZoom{19};
// Caps the zoom of catalogue types only (see ClampZoomForType); the built-in services ignore it.
std::atomic<int> DisplayedMaxZoom{11};
// threads: the GUI thread makes the nonce, the loader and terrain read it.
std::atomic<int> NonceId{0};
std::atomic<int> NonceVal{0};

// Truncates to size, turns null into an empty string, and writes nothing when size is zero. It
// takes no lock, so callers that copy shared text must hold SourceLock.
void CopyText(char* out, size_t size, const char* text)
{
    if (size)
        snprintf(out, size, "%s", text ? text : "");
}

// Must not be called while SourceLock is already held: locking a std::mutex twice from the same
// thread is undefined behaviour.
void CopyUnderLock(char* out, size_t size, const char* text)
{
    std::lock_guard<std::mutex> hold(SourceLock);
    CopyText(out, size, text);
}

// The caller must hold SourceLock; both callers, GetTileServiceUrl and WriteTileServiceUrls, do.
void EnsureUrlDefaults()
{
    if (UrlsRead)
        return;
    for (size_t i = 0; i < static_cast<size_t>(TileUrl::Count); i++)
        CopyText(Urls[i], UrlTextSize, UrlKeys[i].defaultValue);
    UrlsRead = true;
}

// Makes the folder with the parents it lacks: the service cache root is a
// per-user data folder that a fresh account may not have yet.
bool CreateFolderPath(const char* path)
{
    char partial[512];
    size_t length = strlen(path);
    // The length check leaves room for the terminator that partial receives at index length.
    if (length == 0 || length >= sizeof partial)
        return false;
    // Stops at each separator and at the end, creating every prefix in turn. For example, "a/b/c"
    // makes "a", then "a/b", then "a/b/c". Starting at 1 keeps a leading separator from being
    // treated as an empty prefix.
    for (size_t i = 1; i <= length; i++) {
        if (i < length && path[i] != '/' && path[i] != '\\')
            continue;
        memcpy(partial, path, i);
        partial[i] = 0;
        // The existence check is repeated after CreateDirectoryA fails, because the folder may
        // have been made in the meantime. The function fails only when the folder is still absent.
        if (GetFileAttributesA(partial) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(partial, nullptr) &&
            GetFileAttributesA(partial) == INVALID_FILE_ATTRIBUTES)
            return false;
    }
    return true;
}

// One folder: made when missing; a failure is shown to the user.
bool EnsureFolder(const char* path)
{
    // Any existing entry at the path counts as success, whether it is a file or a folder.
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    if (CreateFolderPath(path))
        return true;
    // A null language text is shown as an empty message rather than passed to MessageBoxA.
    const char* text = GetErrorText(8);
    WriteLogF("cache folder %s cannot be created", path);
    MessageBoxA(nullptr, text ? text : "", "Zorizeruverovu", MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST);
    return false;
}

int ClampZoomForType(int zoom, int type)
{
    int maxZoom = DisplayedMaxZoom.load();
    // Only catalogue types are capped. A built-in service type keeps any zoom, even above
    // DisplayedMaxZoom.
    if (type >= MapTypeFirstCatalogue && zoom > maxZoom)
        return maxZoom;
    return zoom;
}

// tan + sec of the latitude, the Mercator row without its scale.
// The map ends at the latitude whose row is the world's edge; a position
// beyond it (a pole, a value that is not a number) lies on that edge, so that
// rows and pixels stay finite and inside the world.
double ClampToMercator(double lat)
{
    // Needed because std::clamp passes NaN through unchanged (each comparison is false). A NaN
    // latitude is placed on the equator instead.
    if (std::isnan(lat))
        return 0.0;
    return std::clamp(lat, -MercatorLatitudeLimit, MercatorLatitudeLimit);
}

double MercatorRow(double lat)
{
    double phi = DegToRad(ClampToMercator(lat));
    // Returns the row as a fraction of the world height, growing southward. For latitude 0, phi is
    // 0, tan + sec is 1 and its log is 0, so the result is 0.5.
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / Pi8) / 2.0;
}

// Brings a column or row into 0..2^z-1 with a non-negative remainder. For z = 2 (n = 4), -1
// becomes 3 and 5 becomes 1. z must stay below the width of int.
int WrapTile(int value, int z)
{
    int n = 1 << z;
    value %= n;
    return value < 0 ? value + n : value;
}

// The cache and tile name is zoom/column/row, and the tile is fetched from a lettered subdomain of
// the street or topo host.
void StreetMapAddress(int type, int x, int y, int z, int slot, TileAddress* out)
{
    snprintf(out->tileName, sizeof out->tileName, "%d/%d/%d", z, x, y);
    FormatPath(out->fileName, sizeof out->fileName, "%s.png", out->tileName);
    char server[UrlTextSize];
    GetTileServiceUrl(type == MapTypeTopo ? TileUrl::OpenTopoMapServer : TileUrl::OpenStreetMapServer, server,
                      sizeof server);
    // Spreads requests over three subdomains by slot, with a negative slot mirrored. For example,
    // slot 4 or -4 gives 'b' and serverNumber 1.
    int letter = 'a' + (slot < 0 ? -slot : slot) % 3;
    FormatPath(out->host, sizeof out->host, "%c.%s", letter, server);
    out->serverNumber = letter - 'a';
    snprintf(out->requestPath, sizeof out->requestPath, "/%s.png ", out->tileName);
}

void SentinelAddress(int x, int y, int z, TileAddress* out)
{
    // Row before column here, unlike the street address.
    snprintf(out->tileName, sizeof out->tileName, "%d/%d/%d", z, y, x);
    FormatPath(out->fileName, sizeof out->fileName, "%s.jpg", out->tileName);
    char url[UrlTextSize];
    GetTileServiceUrl(TileUrl::Sentinel2Server, out->host, sizeof out->host);
    GetTileServiceUrl(TileUrl::Sentinel2url, url, sizeof url);
    out->serverNumber = 0;
    FormatPath(out->requestPath, sizeof out->requestPath, "%s/%s.jpg", url, out->tileName);
}

// Type 1 gets the 'L' file prefix and "sat"; every other type gets 'R' and "hyb". The tile name is
// zoom/row/column.
void StaticMapAddress(int type, int x, int y, int z, TileAddress* out)
{
    snprintf(out->tileName, sizeof out->tileName, "%d/%d/%d", z, y, x);
    FormatPath(out->fileName, sizeof out->fileName, "%c%s.jpg", type == 1 ? 'L' : 'R', out->tileName);
    GetTileServiceUrl(TileUrl::MapQuestServer, out->host, sizeof out->host);
    out->serverNumber = 0;
    char url[UrlTextSize];
    char key[128];
    GetTileServiceUrl(TileUrl::MapQuestUrl, url, sizeof url);
    CopyUnderLock(key, sizeof key, MapQuestKeyText);
    // The centre pixel of a 1024-pixel static map in the 256-pixel world.
    double lat, lon;
    // Worked example: x = 1 at zoom 3 gives px = 1536 in a 2048-pixel world (256 << 3), so lon =
    // 360 × (0.75 − 0.5) = 90.
    TilePixelToLatLon(x * 1024.0 + 512.0, y * 1024.0 + 512.0, z, &lat, &lon);
    FormatPath(out->requestPath, sizeof out->requestPath, "%s?key=%s&type=%s&center=%lf,%lf&zoom=%d&size=1024,1024 ",
             url, key, type == 1 ? "sat" : "hyb", lat, lon, z);
}

// The cache file is named by quadkey with an 'h', 'r' or 't' prefix for types 1, 2 and 3, while
// the request path carries z/x/y.
void HereAddress(int type, int x, int y, int z, TileAddress* out)
{
    MakeQuadKey(x, y, z, out->tileName);
    FormatPath(out->fileName, sizeof out->fileName, "ovi_%c%s.%s", type == 1 ? 'h' : type == 2 ? 'r' : 't',
             out->tileName, "jpg");
    // Picks one of four numbered hosts from x + y. A negative sum makes the remainder negative and
    // n fall below 1: x = -3, y = 1 gives -2 % 4 + 1 = -1, which the check resets to 1.
    int n = (x + y) % 4 + 1;
    if (n < 1 || n > 4)
        n = 1;
    char server[UrlTextSize];
    char path[UrlTextSize];
    GetTileServiceUrl(type == 2 ? TileUrl::HereServerBase : TileUrl::HereServerAerial, server, sizeof server);
    GetTileServiceUrl(type == 1 ? TileUrl::HereHybrid : type == 2 ? TileUrl::HereDay : TileUrl::HereTerrain, path,
                      sizeof path);
    FormatPath(out->host, sizeof out->host, "%d.%s", n, server);
    out->serverNumber = n - 1;
    char appId[128];
    char appCode[128];
    CopyUnderLock(appId, sizeof appId, HereAppId);
    CopyUnderLock(appCode, sizeof appCode, HereAppCode);
    // The tile size in the path is TileSize, which SelectTileHost leaves at 256 while HereMode is
    // on, since no type is static then.
    FormatPath(out->requestPath, sizeof out->requestPath, "%s/%d/%d/%d/%d/jpg?app_id=%s&app_code=%s ", path, z, x, y,
             TileSize.load(), appId, appCode);
}

// Column and row are wrapped first, so positions past the world's edge reuse the same tiles. The
// cache file is "g<type>_z/x/y.<ext>".
void MakerAddress(int type, int x, int y, int z, const char* name, const char* extension, TileAddress* out)
{
    int wx = WrapTile(x, z);
    int wy = WrapTile(y, z);
    snprintf(out->tileName, sizeof out->tileName, "%d/%d/%d", z, wx, wy);
    FormatPath(out->fileName, sizeof out->fileName, "g%d_%s.%s", type, out->tileName, extension);
    // The same server number is used for both the topo_nz host and the maker host.
    out->serverNumber = 7;
    if (strcmp(name, "topo_nz") == 0) {
        GetTileServiceUrl(TileUrl::TopoNZServer, out->host, sizeof out->host);
        // The row is flipped to count from the bottom: at z = 3, wy = 2 is requested as row 5.
        snprintf(out->requestPath, sizeof out->requestPath, "/%d/%d/%d.png ", z, wx, (1 << z) - 1 - wy);
        return;
    }
    CopyText(out->host, sizeof out->host, MakerServerHost);
    char id[8];
    char val[8];
    // Both buffers are 8 bytes, enough for the nonce values, which stay below 32768.
    GetServerNonce(id, val);
    FormatPath(out->requestPath, sizeof out->requestPath, "/tiles/%s.php?tilename=%s.%s&id=%s&val=%s ", name,
             out->tileName, extension, id, val);
}

} // namespace

double DegToRad(double degrees)
{
    // Scales degrees by Pi8 / 180, so 180 degrees maps to Pi8.
    return degrees * Pi8 / 180.0;
}

// One digit per zoom level, highest bit first: bit 1 of the digit comes from x and bit 2 from y.
// For x = 3, y = 1, z = 2 the key is "13". out needs z + 1 chars, and z = 0 gives an empty key.
void MakeQuadKey(int x, int y, int z, char* out)
{
    int n = 0;
    for (int i = z; i >= 1; i--) {
        int bit = 1 << (i - 1);
        out[n++] = static_cast<char>('0' + ((x & bit) ? 1 : 0) + ((y & bit) ? 2 : 0));
    }
    out[n] = 0;
}

bool IsStaticMapType(int type)
{
    // True only for types 1 and 2, and only while the MapQuest key is set and HereMode is off.
    return MapQuestMode && !HereMode && (type == 1 || type == 2);
}

bool UsesServiceCache(int type)
{
    // Types below 4 use the service cache while either credential mode is on.
    return type < 4 && (HereMode || MapQuestMode);
}

double GetMetersPerPixel(int zoom, int type)
{
    double tile = TileSize.load();
    if (IsStaticMapType(type))
        return MercatorCircumference / std::ldexp(tile, zoom - 2);
    return MercatorCircumference / std::ldexp(tile, zoom);
}

double LonToTilePixelXAtZoom(double lon, int zoom, int type)
{
    return (MercatorCircumference / 2.0 + DegToRad(lon) * MercatorRadius) / GetMetersPerPixel(zoom, type);
}

double LatToTilePixelYAtZoom(double lat, int zoom, int type)
{
    // The pole checks use the unclamped latitude, so ±90 returns the top or bottom edge before the
    // log is reached. A NaN fails both checks and the clamp puts it on the equator.
    double s = std::sin(DegToRad(lat));
    if (s >= 1.0)
        return 0.0;
    if (s <= -1.0)
        return std::ldexp(static_cast<double>(TileSize.load()), zoom);
    s = std::sin(DegToRad(ClampToMercator(lat)));
    double y = MercatorCircumference / 2.0 - MercatorRadius / 2.0 * std::log((1.0 + s) / (1.0 - s));
    // Adds half a pixel to the result.
    return y / GetMetersPerPixel(zoom, type) + 0.5;
}

int GetShownTileZoom(int type)
{
    // The shown zoom is the Settings.Tile value, capped for catalogue types.
    return ClampZoomForType(Settings.Tile.load(), type);
}

double LonToTilePixelX(double lon, int type)
{
    return LonToTilePixelXAtZoom(lon, GetShownTileZoom(type), type);
}

double LatToTilePixelY(double lat, int type)
{
    return LatToTilePixelYAtZoom(lat, GetShownTileZoom(type), type);
}

int LonToTileX(double lon, int zoom, int type)
{
    zoom = ClampZoomForType(zoom, type);
    // Static types divide the pixel by the tile size and truncate toward zero. All others floor
    // the column fraction times 2^zoom; for example, lon 0 at zoom 1 gives 0.5 × 2 = 1.
    if (IsStaticMapType(type))
        return static_cast<int>(LonToTilePixelXAtZoom(lon, zoom, type) / TileSize.load());
    return static_cast<int>(std::floor((lon + 180.0) / 360.0 * std::ldexp(1.0, zoom)));
}

int LatToTileY(double lat, int zoom, int type)
{
    zoom = ClampZoomForType(zoom, type);
    if (IsStaticMapType(type))
        return static_cast<int>(std::floor(LatToTilePixelYAtZoom(lat, zoom, type) / TileSize.load()));
    // Non-static rows come from MercatorRow: lat 0 at zoom 1 gives 0.5 × 2 = row 1.
    return static_cast<int>(std::floor(MercatorRow(lat) * std::ldexp(1.0, zoom)));
}

void TilePixelToLatLon(double px, double py, int zoom, double* lat, double* lon)
{
    // Always uses a 256-pixel world, whatever TileSize is. For example, px = size / 2 gives lon 0.
    double size = std::ldexp(256.0, zoom);
    *lon = 360.0 * (px / size - 0.5);
    *lat = 90.0 - std::atan(std::exp(-(0.5 - py / size) * 2.0 * Pi8)) * 360.0 / Pi8;
}

double GetWorldPixelWidth()
{
    // The pixel X of longitude 180 at the shown zoom, for the type in Settings.SatMode.
    return LonToTilePixelX(180.0, Settings.SatMode.load());
}

void SetDisplayedMaxZoom(int zoom)
{
    DisplayedMaxZoom = zoom;
}

int GetDisplayedMaxZoom()
{
    return DisplayedMaxZoom.load();
}

void SelectTileHost(int type)
{
    // Only sets the tile size. It must run before pixel or tile maths for a type, because
    // GetMetersPerPixel reads TileSize.
    TileSize = IsStaticMapType(type) ? 1024 : 256;
}

unsigned NextLcgState(unsigned state, int* value)
{
    // One linear congruential step; the unsigned arithmetic wraps modulo 2^32. The value is bits
    // 16 to 30, in the range 0..32767.
    state = state * 214013u + 2531011u;
    if (value)
        *value = static_cast<int>((state >> 16) & 0x7FFFu);
    return state;
}

void ComputeServerNonce(int minute, int second, int millisecond, int* id, int* val)
{
    *id = ((minute * 100 + second) * 1000 + millisecond) % 32000;
    NextLcgState(static_cast<unsigned>(*id), val);
}

void MakeServerNonce()
{
    SYSTEMTIME now;
    // Uses UTC time from GetSystemTime.
    GetSystemTime(&now);
    int id, val;
    ComputeServerNonce(now.wMinute, now.wSecond, now.wMilliseconds, &id, &val);
    NonceId = id;
    NonceVal = val;
}

void GetServerNonce(char* id, char* val)
{
    // Each buffer must hold at least 8 bytes.
    snprintf(id, 8, "%d", NonceId.load());
    snprintf(val, 8, "%d", NonceVal.load());
}

void SetHereCredentials(const char* appId, const char* appCode)
{
    {
        std::lock_guard<std::mutex> hold(SourceLock);
        CopyText(HereAppId, sizeof HereAppId, appId);
        CopyText(HereAppCode, sizeof HereAppCode, appCode);
    }
    // Turned on only after both strings are stored, so a builder that sees the mode also finds the
    // credentials. A null argument stores an empty string.
    HereMode = true;
    MaximumTileZoom = 20;
}

void SetMapQuestKey(const char* key)
{
    CopyUnderLock(MapQuestKeyText, sizeof MapQuestKeyText, key);
    // As with the Here credentials, the key is stored before the mode is turned on.
    MapQuestMode = true;
    MaximumTileZoom = 20;
}

bool IsHereMode()
{
    return HereMode;
}

bool IsMapQuestMode()
{
    return MapQuestMode;
}

int GetMaximumTileZoom()
{
    return MaximumTileZoom;
}

// Stores a folder setting under the source lock, with separators normalised.
static void SetFolder(char* out, size_t size, const char* folder)
{
    std::lock_guard<std::mutex> hold(SourceLock);
    CopyText(out, size, folder);
    // Normalised while still holding the lock, so a reader never sees the raw form.
    NormalizePath(out);
}

void SetTileCacheFolder(const char* folder)
{
    SetFolder(TileCacheFolder, sizeof TileCacheFolder, folder);
}

void GetTileCacheFolder(char* out, size_t size)
{
    CopyUnderLock(out, size, TileCacheFolder);
}

void SetRadarFolder(const char* folder)
{
    SetFolder(RadarFolder, sizeof RadarFolder, folder);
}

void GetRadarFolder(char* out, size_t size)
{
    CopyUnderLock(out, size, RadarFolder);
}

void SetServiceCacheRoot(const char* folder)
{
    // A null or empty folder restores the "./" root.
    SetFolder(ServiceCacheRoot, sizeof ServiceCacheRoot, folder && folder[0] ? folder : "./");
}

void GetServiceCacheRoot(char* out, size_t size)
{
    CopyUnderLock(out, size, ServiceCacheRoot);
}

bool CreateTileCacheFolders()
{
    // Each folder is copied out under the lock before any disk work. The 600-byte path has room
    // for a 512-byte folder plus a separator and a number.
    char cache[512], radar[512], root[512], path[600];
    GetTileCacheFolder(cache, sizeof cache);
    GetRadarFolder(radar, sizeof radar);
    GetServiceCacheRoot(root, sizeof root);
    bool ok = EnsureFolder(cache);
    FormatPath(path, sizeof path, "%s/%d", cache, std::abs(CurrentTileMapType.load()));
    // The call comes before "&& ok", so every folder is still tried after an earlier failure. The
    // result is true only when all four exist.
    ok = EnsureFolder(path) && ok;
    FormatPath(path, sizeof path, "%s/MQ", root);
    ok = EnsureFolder(path) && ok;
    return EnsureFolder(radar) && ok;
}

void ReadTileServiceUrls(const char* iniPath)
{
    std::lock_guard<std::mutex> hold(SourceLock);
    // A key missing from the ini gets its built-in default. Setting UrlsRead afterwards stops
    // EnsureUrlDefaults from overwriting what was read.
    for (size_t i = 0; i < static_cast<size_t>(TileUrl::Count); i++)
        GetPrivateProfileStringA(UrlsSection, UrlKeys[i].key, UrlKeys[i].defaultValue, Urls[i], UrlTextSize, iniPath);
    UrlsRead = true;
}

void WriteTileServiceUrls(const char* iniPath)
{
    std::lock_guard<std::mutex> hold(SourceLock);
    // Writes the current values, or the defaults if the ini was never read.
    EnsureUrlDefaults();
    for (size_t i = 0; i < static_cast<size_t>(TileUrl::Count); i++)
        WritePrivateProfileStringA(UrlsSection, UrlKeys[i].key, Urls[i], iniPath);
}

void GetTileServiceUrl(TileUrl key, char* out, size_t size)
{
    std::lock_guard<std::mutex> hold(SourceLock);
    EnsureUrlDefaults();
    size_t i = static_cast<size_t>(key);
    // A key outside the table yields an empty string.
    CopyText(out, size, i < static_cast<size_t>(TileUrl::Count) ? Urls[i] : "");
}

const char* GetMakerServerHost()
{
    return MakerServerHost;
}

void BuildTileAddress(int type, int x, int y, int z, int slot, const char* catalogueName, const char* extension,
                      TileAddress* out)
{
    // The address is zeroed first, so fields a builder does not set are empty. A null catalogue
    // name becomes "" and an empty extension becomes "jpg".
    memset(out, 0, sizeof *out);
    const char* name = catalogueName ? catalogueName : "";
    const char* ext = extension && extension[0] ? extension : "jpg";
    // The branch order decides the service. Street always goes to the street servers. Topo goes
    // there unless HereMode is on. Types 1–3 go to Here in HereMode. Static types go to the
    // static-map service. Satellite without Here uses Sentinel. Everything else goes to the maker
    // or topo_nz server.
    if (type == MapTypeStreet || (type == MapTypeTopo && !HereMode))
        StreetMapAddress(type, x, y, z, slot, out);
    else if (HereMode && type >= 1 && type <= 3)
        HereAddress(type, x, y, z, out);
    else if (!HereMode && IsStaticMapType(type))
        StaticMapAddress(type, x, y, z, out);
    else if (!HereMode && type == MapTypeSatellite)
        SentinelAddress(x, y, z, out);
    else
        MakerAddress(type, x, y, z, name, ext, out);
}

bool FormatPath(char* out, size_t size, const char* format, ...)
{
    if (!out || size == 0)
        return false;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, size, format, args);
    va_end(args);
    // False on a formatting error or when the text was cut. vsnprintf still terminates the output
    // whenever size is nonzero.
    return n >= 0 && static_cast<size_t>(n) < size;
}

void MakeCacheFileName(const char* fileName, char* out, size_t size)
{
    if (!size)
        return;
    CopyText(out, size, fileName);
    int replaced = 0;
    // Only the first two slashes become underscores: "12/345/678.png" becomes "12_345_678.png".
    // Any later slash stays.
    for (char* p = out; *p && replaced < 2; p++) {
        if (*p == '/') {
            *p = '_';
            replaced++;
        }
    }
}

void ResetTileSources()
{
    std::lock_guard<std::mutex> hold(SourceLock);
    // Folders, TileSize and the nonce are left as they are.
    HereAppId[0] = HereAppCode[0] = MapQuestKeyText[0] = '\0';
    UrlsRead = false;  // the hosts and paths go back to their defaults
    HereMode = false;
    MapQuestMode = false;
    MaximumTileZoom = 19;
    DisplayedMaxZoom = 11;
}
