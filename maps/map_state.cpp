#include "maps/map_state.h"

uint8_t MapPanning = 0;
uint8_t BezelShown = 0;
uint8_t PixelsPerDegreeKnown = 0;
int32_t CurrentChartLevel = 0;
int32_t ChartZoomOutSteps = 0;
int32_t ChartRotationDeg = 0;
std::atomic<uint8_t> TileMapFlag{1};
