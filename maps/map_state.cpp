/*
 * Defines the map view's shared state with its start values, with tile-map mode on at start, and
 * the factor table for the local-map zoom levels.
 */
#include "maps/map_state.h"

uint8_t MapPanning = 0;
uint8_t BezelShown = 0;
uint8_t PixelsPerDegreeKnown = 0;
int32_t CurrentChartLevel = 0;
int32_t ChartZoomOutSteps = 0;
int32_t ChartRotationDeg = 0;
std::atomic<uint8_t> TileMapFlag{1};

float GetChartLevelFactor(int32_t level)
{
    static const float factors[5] = {1.0f, 0.5f, 0.333333f, 0.25f, 0.1666667f};
    if (level < 0 || level > 4)
        level = 0;
    return factors[level];
}
