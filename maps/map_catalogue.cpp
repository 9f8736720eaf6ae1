// The map types at the map position and the flags the map-type commands share
// with the tile loader: the catalogue request, the ending tile zoom, the
// catalogue maps at the position and the local tile stores matched to them.
#include "maps/map_catalogue.h"

#include "config/settings.h"
#include "maps/local_maps.h"
#include "maps/tile_cache.h"
#include "maps/tile_sources.h"
#include "maps/tile_stores.h"
#include "navdata/map_centre.h"
#include "platform/log.h"
#include "simlink/sim_link.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// One availability flag per map type 0..63; types outside that range are ignored when marked and
// read back as unavailable.
constexpr int MapTypeFlagCount = 64;
// threads: the GUI thread and the tile loader.
std::atomic<bool> CatalogueRequest{false};
std::atomic<bool> TileZoomEnding{false};
// A flag stays 1 once set; only ClearMapTypeAvailability resets it, so marks from several searches
// accumulate.
std::atomic<uint8_t> MapTypeAvailable[MapTypeFlagCount];

// The manual position while one is set, else the map centre.
void SelectionPoint(double* latitude, double* longitude)
{
    // Both flags must hold; a manual mode without a valid position falls back to the map centre.
    if (ManualPositionMode.load() && ManualPositionValid.load()) {
        *latitude = ManualPosition.latitude.load();
        *longitude = ManualPosition.longitude.load();
        return;
    }
    GetMapCenter(latitude, longitude);
}

bool Inside(const MapCatalogueRecord& r, double latitude, double longitude)
{
    // The comparisons are strict, so a point lying exactly on a record's edge, for example
    // latitude equal to lat_min, is outside that record.
    return r.lat_min < latitude && latitude < r.lat_max && r.lon_min < longitude && longitude < r.lon_max;
}

} // namespace

bool IsCatalogueRequestPending()
{
    return CatalogueRequest;
}

void SetCatalogueRequest(bool pending)
{
    CatalogueRequest = pending;
}

void ClearCatalogueRequest()
{
    CatalogueRequest = false;
}

bool IsTileZoomEnding()
{
    return TileZoomEnding;
}

void SetTileZoomEnding(bool ending)
{
    TileZoomEnding = ending;
}

void MarkMapTypeAvailable(int type)
{
    if (type >= 0 && type < MapTypeFlagCount)
        MapTypeAvailable[type] = 1;
}

void ClearMapTypeAvailability()
{
    for (std::atomic<uint8_t>& flag : MapTypeAvailable)
        flag = 0;
}

bool IsMapTypeAvailable(int type)
{
    return type >= 0 && type < MapTypeFlagCount && MapTypeAvailable[type].load() != 0;
}

void FindMapTypesAtPosition()
{
    double latitude, longitude;
    // Uses the map centre only, not the manual position that SelectionPoint would give.
    GetMapCenter(&latitude, &longitude);
    std::vector<int> types;
    {
        // Types are gathered while CatalogueAccess is held and marked only after it has gone out
        // of scope.
        CatalogueAccess access;
        for (const MapCatalogueRecord& r : access.Records())
            if (Inside(r, latitude, longitude))
                types.push_back(r.type);
    }
    for (int type : types)
        MarkMapTypeAvailable(type);
}

bool SelectServerMapAt(int type, double latitude, double longitude)
{
    char name[20] = {};
    char extension[8] = {};
    {
        CatalogueAccess access;
        std::vector<MapCatalogueRecord>& records = access.Records();
        size_t i = 0;
        // Linear scan in catalogue order: the first record of the type that holds the point wins,
        // and any later covering record is never chosen.
        while (i < records.size() && !(records[i].type == type && Inside(records[i], latitude, longitude)))
            i++;
        // No match returns before SelectedIndex or the current map is touched.
        if (i == records.size())
            return false;
        access.SelectedIndex() = static_cast<int>(i);
        // Name and extension are copied out while the catalogue is held, so SetCurrentMap below
        // runs after the access is released.
        CopyCatalogueText(name, sizeof name, records[i].name);
        // "%.3s" keeps at most three characters of the record's extension.
        snprintf(extension, sizeof extension, "%.3s", records[i].extension);
    }
    SetCurrentMap(name, extension);
    return true;
}

bool SelectServerMapAtPosition(int type)
{
    double latitude, longitude;
    SelectionPoint(&latitude, &longitude);
    return SelectServerMapAt(type, latitude, longitude);
}

bool MatchCatalogueStore(const char* name, int storeId, int type)
{
    std::vector<int> matched;
    {
        CatalogueAccess access;
        for (MapCatalogueRecord& r : access.Records()) {
            // strcmp needs an exact, case-sensitive name; every matching record is marked, not
            // just the first.
            if (r.type != type || strcmp(r.name, name) != 0)
                continue;
            r.blocal = 1;
            r.mapindex = storeId;
            matched.push_back(r.lfd);
        }
    }
    // The map with number lfd gets the store's chart layer.
    for (int lfd : matched)
        SetMapIndex(lfd, storeId);
    // True when at least one catalogue record took the store.
    return !matched.empty();
}

bool ApplyCatalogueStores()
{
    // With no local map path nothing is loaded and the catalogue is left as it is.
    if (GetLocalMapPathLength() == 0)
        return false;
    std::vector<MapCatalogueRecord> stores;
    LoadLocalMaps(&stores);
    // Each match result is ignored: the function reports true whenever any store was loaded, even
    // if none matched a catalogue record.
    for (const MapCatalogueRecord& store : stores)
        MatchCatalogueStore(store.name, store.mapindex, store.type);
    return !stores.empty();
}

void DisableCatalogueMap(int storeId)
{
    CatalogueAccess access;
    for (MapCatalogueRecord& r : access.Records()) {
        // Only the first record with this store is changed, and its mapindex is left in place.
        if (r.mapindex == storeId) {
            r.blocal = 0;
            return;
        }
    }
}

void SyncCatalogueSelection()
{
    Settings.ServermapIndex = GetSelectedCatalogueIndex();
    char extension[8];
    GetCurrentMapExtension(extension, sizeof extension);
    snprintf(Settings.BitmapExtension, sizeof Settings.BitmapExtension, "%.3s", extension);
}

