// The chart view (see chart_view.h): the chart picture's slot, zoom, origin
// and edge marks, and the referenced chart placed under the map.
#include "display/chart_view.h"

#include "display/screen_buttons.h"
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "display/map_view.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "maps/airport_charts.h"
#include "render/quads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The single chart picture used by both the chart page and the referenced airport map; width and
// height are in image pixels.
SpriteSlot ChartImage;
float ChartZoom = 1.0f;
// The zoom the last FitChartToScreen chose, kept while ZoomChart changes ChartZoom.
float ChartFitZoom = 1.0f;
// Holds until the first FitChartToScreen sets it from the map window.
float ChartOriginX = 320.0f, ChartOriginY = 240.0f;
// All four marks start unpicked, so DrawGeorefMarks draws none of them.
ChartEdgeMark EdgeMarks[4] = {{0, 0, ChartEdgeNotPicked},
                              {0, 0, ChartEdgeNotPicked},
                              {0, 0, ChartEdgeNotPicked},
                              {0, 0, ChartEdgeNotPicked}};

} // namespace

const SpriteSlot* GetChartSprite()
{
    return &ChartImage;
}

float GetChartZoom()
{
    return ChartZoom;
}

float GetChartFitZoom()
{
    return ChartFitZoom;
}

void GetChartOrigin(float* x, float* y)
{
    *x = ChartOriginX;
    *y = ChartOriginY;
}

const ChartEdgeMark* GetChartEdgeMarks()
{
    return EdgeMarks;
}

void SetChartEdgeMark(int mode, float imageX, float imageY)
{
    // Modes 1 to 4 fill marks 0 to 3; any other mode is ignored.
    if (mode < 1 || mode > 4)
        return;
    ChartEdgeMark& m = EdgeMarks[mode - 1];
    m.imageX = std::trunc(imageX);
    m.imageY = std::trunc(imageY);
    // Modes 1 and 3 keep the x coordinate as the picked edge, modes 2 and 4 the y.
    m.edge = mode == 1 || mode == 3 ? imageX : imageY;
}

ChartEdgeMark* GetChartEdgeMark(int field)
{
    // Null for indices outside the mark count.
    return field >= 0 && field < ChartEdgeMarkCount ? &EdgeMarks[field] : nullptr;
}

bool PickChartEdgeMark(int textMode, int clientX, int clientY)
{
    // A zero or negative zoom is refused, as the conversion below divides by it.
    if (textMode < 1 || textMode > ChartEdgeMarkCount || !ChartImage.loaded || ChartZoom <= 0)
        return false;
    float mapX = 0, mapY = 0;
    FromClientPixels(static_cast<float>(clientX), static_cast<float>(clientY), &mapX, &mapY);
    // The inverse of the drawing mapping: with origin x 320, no pan, zoom 0.5 and width 1000, a
    // click at map x 320 gives image x 500, the image centre.
    SetChartEdgeMark(textMode, (mapX - ChartOriginX - MapPanOffset.x) / ChartZoom + ChartImage.width / 2.0f,
                     (mapY - ChartOriginY - MapPanOffset.y) / ChartZoom + ChartImage.height / 2.0f);
    return true;
}

// Only the picked state is cleared; the stored coordinates remain.
void ResetChartEdgeMarks()
{
    for (ChartEdgeMark& m : EdgeMarks)
        m.edge = ChartEdgeNotPicked;
}

void ReleaseChartImage()
{
    ReleaseSpriteSlot(&ChartImage);
    // Zero size makes FitChartToScreen fall back to zoom 1 while no picture is loaded.
    ChartImage.width = ChartImage.height = 0;
}

uint8_t LoadChartImage(char* path, int pathSize)
{
    // Releasing first means any failure below leaves no picture and the chart page off.
    ReleaseChartImage();
    if (!path || !path[0]) {
        Settings.AirportChart = 0;
        return 0;
    }
    if (!LoadPictureIntoSlot(&ChartImage, path)) {
        Settings.AirportChart = 0;
        return 0;
    }
    // The copy is bounded by both pathSize and the field, and snprintf always terminates it; a
    // path that is the field itself is not copied onto itself.
    size_t limit = pathSize > 0 ? static_cast<size_t>(pathSize) : 0;
    if (limit > sizeof Settings.AirportName)
        limit = sizeof Settings.AirportName;
    if (limit > 0 && path != Settings.AirportName)
        snprintf(Settings.AirportName, limit, "%s", path);
    return 1;
}

void ZoomChart(float factor)
{
    // Relative to the current zoom; ChartFitZoom is not changed.
    ChartZoom *= factor;
}

void FitChartToScreen()
{
    // Fitted into the map's window and centred in it, in the map pixels the
    // chart is drawn in (client pixels about ScreenCentre).
    float left = 0, top = 0, right = 0, bottom = 0;
    GetMapWindowPixels(&left, &top, &right, &bottom);
    float iw = static_cast<float>(ChartImage.width), ih = static_cast<float>(ChartImage.height);
    ChartOriginX = (left + right) / 2;
    ChartOriginY = (top + bottom) / 2;
    // Example: a 640 by 480 window and a 1280 by 720 image give min(0.5, 0.667) = 0.5, so the
    // whole chart fits.
    if (iw <= 0 || ih <= 0 || right <= left || bottom <= top)
        ChartZoom = 1.0f;
    else
        ChartZoom = std::min((right - left) / iw, (bottom - top) / ih);
    ChartFitZoom = ChartZoom;
    // Fitting also clears the pan and any drag in progress, so the chart appears exactly centred.
    MapPanOffset = {0, 0};
    PanStart = {0, 0};
    DragStartX = DragStartY = 0;
}

bool ChartPlacement(double latitude, double longitude, double screenPerDegreeX, double screenPerDegreeY,
                    double* imageX, double* imageY, double* scaleX, double* scaleY)
{
    ChartGeoref g;
    if (!GetChartGeoref(&g))
        return false;
    // Two reference points give image pixels per degree on each axis: p1 0, p2 1000, lon1 10 and
    // lon2 11 give sx 1000, so longitude 10.5 maps to image x 500, and 2000 screen pixels per
    // degree give scaleX 2.
    double sx = (g.p2 - g.p1) / (g.lon2 - g.lon1);
    double sy = (g.q2 - g.q1) / (g.lat1 - g.lat2);
    // Coincident reference points make a scale infinite, NaN or zero; each is rejected.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        return false;
    *imageX = g.p1 + (longitude - g.lon1) * sx;
    *imageY = g.q1 + (g.lat1 - latitude) * sy;
    *scaleX = screenPerDegreeX / sx;
    *scaleY = screenPerDegreeY / sy;
    // The screen scales can still be infinite; only finite ones return true.
    return std::isfinite(*scaleX) && std::isfinite(*scaleY);
}

void DrawAirportMapImage(int x, int y, float angle, QuadPlacement placement, OwnAngle own)
{
    if (!ChartImage.loaded || !ChartImage.texture)
        return;
    double ppdX = 0, ppdY = 0;
    GetScreenPixelsPerDegree(&ppdX, &ppdY);
    double ix, iy, kx, ky;
    if (!ChartPlacement(MapCenter.latitude.load(), MapCenter.longitude.load(), ppdX, ppdY, &ix, &iy, &kx, &ky))
        return;
    // The image is placed so its point (ix, iy), where the map centre falls, lands on (x, y), and
    // it is sized by the screen-to-image scales.
    float left = static_cast<float>(x - ix * kx), top = static_cast<float>(y - iy * ky);
    ScreenRect r{left, left + static_cast<float>(ChartImage.width * kx), top,
                 top + static_cast<float>(ChartImage.height * ky)};
    // Alpha comes from the low byte of AirportMapTransparency, as MapColour does with the dim
    // level.
    uint32_t colour = (static_cast<uint32_t>(Settings.AirportMapTransparency & 0xFF) << 24) | 0xFFFFFFu;
    DrawTexturedQuadRotated(ChartImage.texture, &r, SpriteColour(ChartImage, colour), angle, placement, own);
}
