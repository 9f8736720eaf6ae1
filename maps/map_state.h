// The map view's state that the map loaders read and set: which kind of map
// is shown, the local sheet's level, zoom-out and rotation, and whether the
// scale around the centre is known. GUI thread unless a field says otherwise.
#pragma once

#include <atomic>
#include <cstdint>

// Set by a mouse drag on the map; while set the simulator does not move MapCenter.
extern uint8_t MapPanning;
// The ShowFrame setting as the frame took it; every layer uses this copy.
extern uint8_t BezelShown;
// Set while the map pixels per degree around the centre are known.
extern uint8_t PixelsPerDegreeKnown;

// The local-map zoom level (0..4) in use, taken from the ChartLevel setting.
extern int32_t CurrentChartLevel;
// Fine zoom steps of a local map below level 0: each doubles the shown size.
extern int32_t ChartZoomOutSteps;
constexpr int32_t MaxChartZoomOutSteps = 4;
// 1.0, 0.5, 1/3, 0.25, 1/6 for levels 0..4; a level out of range counts as 0.
float GetChartLevelFactor(int32_t level);
// Rotation of the current local map sheet in degrees (0 in tile-map mode).
extern int32_t ChartRotationDeg;

// Set when the map shows tiles rather than a local raster map. threads: the
// tile loader sets it; the GUI thread reads and writes it.
extern std::atomic<uint8_t> TileMapFlag;
