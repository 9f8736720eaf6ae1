// Map types and the server map catalogue: the map-type commands, and the
// catalogue fetched from the maker's server (or read back from
// offline_catalogue.db). Which catalogue map covers the map position, the
// maps with a local tile store and the flags shared with the tile loader are
// in maps/map_catalogue.h.
#pragma once

#include "maps/map_catalogue.h"
#include "maps/tile_stores.h"

#include <vector>

// Selects and steps MapType: sound plays sound 2 before a change, direction
// >= 1 steps forwards, cycle steps once before the search.
void SelectMapType(bool sound, int direction, bool cycle);
// MapType stepped once: past the last local map forwards it wraps to the
// preferred chart type, below that backwards to the last local map.
int StepMapType(int mapType, int direction, int localMapCount, int preferredChartType);
// Link threads: re-selects the current map after the map list changed.
void ReselectCurrentMap();
// While positive, SelectMapType acts on every 36th call only; a map found
// at the position (by the selection or the map-type keys) resets it.
int GetNoMapCounter();
void ResetNoMapCounter();

// Fetches the catalogue (only while the program starts), else reads the
// offline catalogue; returns the number of maps (0 for an empty or not yet
// kept catalogue), or -1 when a kept catalogue cannot be read.
int LoadCatalogue(bool starting);
// The server's answers: the list of ids ("12;15;#") and one map's entry
// ("name;zoom;west;north;east;south;type;ext;airac").
void ParseCatalogueList(const char* answer, std::vector<int>* ids);
bool ParseCatalogueEntry(const char* answer, MapCatalogueRecord* record);

// What it asks of the program above it, registered at start-up; a call
// left as it is does nothing.
struct MapTypeCalls {
    void (*mapTypeCommand)(int key) = [](int) {};  // a key of the map-type page
};
void SetMapTypeCalls(const MapTypeCalls& calls);
