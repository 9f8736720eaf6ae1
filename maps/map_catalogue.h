// The map types at the map position and the flags the map-type commands share
// with the tile loader: which catalogue map covers the map position and the
// maps that have a local tile store.
#pragma once

// The catalogue request: raised when a map change stops the tile loader so
// that a local map (or a catalogue map) may take over from the tiles;
// cleared once one has, or when the tiles are started again. While it is
// raised the frame starts no tile grid of its own. threads: GUI thread and
// tile loader.
bool IsCatalogueRequestPending();
void SetCatalogueRequest(bool pending);
void ClearCatalogueRequest();
// A tile-map zoom is ending. threads: GUI thread and tile loader.
bool IsTileZoomEnding();
void SetTileZoomEnding(bool ending);

// The map types with a catalogue map at the map centre.
void MarkMapTypeAvailable(int type);
bool IsMapTypeAvailable(int type);
// Every map type unavailable again (before the maps at a position are listed).
void ClearMapTypeAvailability();
void FindMapTypesAtPosition();
// Selects the first map of the type that holds the manual position, else the
// map centre, strictly inside its bounds; false (nothing changed) when none.
bool SelectServerMapAtPosition(int type);
bool SelectServerMapAt(int type, double latitude, double longitude);
// Marks the maps of the type named name as having the local store storeId.
bool MatchCatalogueStore(const char* name, int storeId, int type);
bool ApplyCatalogueStores();
// The first map with that store loses it (its store could not be opened).
void DisableCatalogueMap(int storeId);

// GUI thread: copies the catalogue selection and the map's extension into
// the settings ServermapIndex and BitmapExtension.
void SyncCatalogueSelection();
