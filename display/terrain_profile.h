// The terrain profile's box under the map. GUI thread only.
#pragma once

// The profile box under the map; aspectRatio is the layout's AspectRatio.
// barTop: the top of the softkey rows shown over the map (virtual units);
// the box moves up to stay clear of them.
void DrawTerrainProfile(int aspectRatio, float barTop = 480.0f);
