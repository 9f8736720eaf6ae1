// The background layers (see background_layers.h): chart or thumbnails,
// local raster tiles or the tile grid with its radar, the airport map image,
// the terrain alerts and shading. The only state across frames is the bank
// the cursor was last reset for.
#include "display/background_layers.h"

#include "config/settings.h"
#include "display/chart_view.h"
#include "display/frame_renderer.h"
#include "display/map_view.h"
#include "maps/terrain_awareness.h"
#include "maps/terrain_data.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "maps/tile_cache.h"
#include "maps/tile_grid.h"
#include "maps/weather_radar.h"
#include "platform/tvl_assert.h"
#include "platform/window.h"
#include "render/quads.h"
#include "display/chart_view.h"
#include "maps/airport_charts.h"

#include <cmath>
#include <cstring>

namespace {

// Colours here carry alpha in the top byte, as MapColour builds them; White is fully opaque white.
constexpr uint32_t White = 0xFFFFFFFFu;
// The radar overlay keeps a fixed top byte of 0x80, whatever map dim level MapColour gives the
// tiles beneath it.
constexpr uint32_t RadarColour = 0x80FFFFFFu;

// Bank for which DrawTileGrid last reset the cursor to the arrow; starting at 0 means no reset
// happens until bank 1 is first shown.
int CursorBank = 0;
// Receives the corners of the last quad drawn, read by DrawGeorefMarks right after the chart
// picture.
float ChartQuadCorners[4];
// Whether the frame's terrain alerts found the terrain layer on, for its shading.
bool TerrainLayerOn = false;

// Every layer adds the user's pan to its screen position through these two.
float PanX() { return MapPanOffset.x; }
float PanY() { return MapPanOffset.y; }

// Alpha comes from the low byte of MapDimLevel and the colour stays white; for example a level of
// 0x1C0 gives 0xC0FFFFFF.
uint32_t MapColour()
{
    return (static_cast<uint32_t>(Settings.MapDimLevel & 0xFF) << 24) | 0xFFFFFFu;
}

// Exact, case-sensitive match; on that page DrawBackgroundLayers draws no map tiles.
bool NearestPageShown()
{
    return std::strcmp(Settings.SelectedAirport, "NEAREST") == 0;
}

// Null unless the slot exists, is loaded and holds a texture, so callers can draw whatever it
// returns.
const SpriteSlot* LoadedChart()
{
    const SpriteSlot* chart = GetChartSprite();
    return chart && chart->loaded && chart->texture ? chart : nullptr;
}

// The picture is centred on the chart origin moved by the pan: with width 1000, zoom 0.5 and
// origin x 320, x is 320 - 250 = 70 plus the pan.
void DrawChartPicture(const SpriteSlot& chart)
{
    float zoom = GetChartZoom(), ox = 0, oy = 0;
    GetChartOrigin(&ox, &oy);
    float x = ox - chart.width * zoom / 2 + PanX();
    float y = oy - chart.height * zoom / 2 + PanY();
    DrawTextureScaled(&chart, x, y, White, 0.0f, zoom, QuadPlacement::MapPixels, OwnAngle{Settings.AirportChartRotate});
}

// Loads the chart of the path setting; false (and the chart off) when there
// is none to be had.
bool LoadChartOfPath(bool fit)
{
    // The name is both source and destination here; LoadChartImage skips its copy when handed
    // Settings.AirportName itself, so 512 only bounds a copy that does not happen.
    if (!Settings.AirportName[0] || !LoadChartImage(Settings.AirportName, 512)) {
        Settings.AirportChart = 0;
        return false;
    }
    // Records whether georeferencing for the chart could be opened, whether or not the referenced
    // map is then shown.
    Settings.ReferencedAirportMap = OpenChartGeoref(Settings.AirportName) ? 1 : 0;
    // Only a fitting load touches AirportChart: with the referenced map on, the chart page is
    // switched off and the picture reaches the screen through DrawAirportMapLayer instead.
    if (fit) {
        if (!Settings.ReferencedAirportMapDisplayed) {
            FitChartToScreen();
            Settings.AirportChart = 1;
        } else {
            Settings.AirportChart = 0;
        }
    }
    return true;
}

void DrawGeorefMarks(const SpriteSlot& chart)
{
    // Must follow DrawChartPicture in the same frame, since it reads the corners of the last quad
    // drawn.
    GetLastQuadCorners(&ChartQuadCorners[0], &ChartQuadCorners[1], &ChartQuadCorners[2], &ChartQuadCorners[3]);
    float zoom = GetChartZoom(), ox = 0, oy = 0;
    GetChartOrigin(&ox, &oy);
    const ChartEdgeMark* marks = GetChartEdgeMarks();
    // Marks with no edge picked are skipped; the first two use the vertical sprite, the last two
    // the horizontal one.
    for (int k = 0; k < 4 && marks; k++) {
        if (!IsChartEdgePicked(marks[k]))
            continue;
        // The same image-to-map mapping as DrawChartPicture and the inverse of PickChartEdgeMark,
        // truncated to whole pixels.
        float x = std::trunc((marks[k].imageX - chart.width / 2.0f) * zoom + ox + PanX());
        float y = std::trunc((marks[k].imageY - chart.height / 2.0f) * zoom + oy + PanY());
        DrawSprite(k < 2 ? SpriteVerticalMark : SpriteHorizontalMark, x, y, White, 0.0f, zoom, QuadPlacement::MapPixels,
                   OwnAngle{Settings.AirportChartRotate});
    }
}

void DrawChartLayer(int width, int height)
{
    // A PDF preview replaces the chart with thumbnails centred on the screen.
    if (Settings.PDFPreview) {
        DrawThumbnails(width, height, ScreenCentre.x, ScreenCentre.y);
    } else {
        const SpriteSlot* chart = LoadedChart();
        // An unloaded chart gets one fitted reload from the path setting; a failure also switches
        // AirportChart off, so the next frame does not come back to the chart page to retry.
        if (!chart && LoadChartOfPath(true))
            chart = LoadedChart();
        if (chart) {
            DrawChartPicture(*chart);
            if (Settings.GeorefEdit)
                DrawGeorefMarks(*chart);
        }
    }
    // Set whether or not a picture was drawn; DrawAirportMapLayer and RunTerrainAlerts test it.
    BackgroundDrawn = 1;
}

// Snapshots the frame's globals into one value, so PlaceGridCell works only from its argument.
GridCellPlacement PlacementOf(int cols, int rows, int cell)
{
    GridCellPlacement p;
    p.centreX = static_cast<float>(ScreenCentre.x);
    p.centreY = static_cast<float>(ScreenCentre.y);
    p.panX = PanX();
    p.panY = PanY();
    p.gridHalfWidth = GridHalfWidth;
    p.gridHalfHeight = GridHalfHeight;
    p.aircraftX = CurrentFrame.gridX;
    p.aircraftY = CurrentFrame.gridY;
    p.frameZoom = FrameZoom;
    p.mapScale = MapScale;
    p.cols = cols;
    p.rows = rows;
    p.cell = cell;
    return p;
}

void DrawLocalTiles()
{
    int shown = GetDisplayedTileBank();
    const TileGridBank& bank = TileGridBanks[shown];
    // Each local tile is 800 map pixels before scaling; columns and rows 0 to 4 sit at -2.5 to 1.5
    // tile widths from the screen centre, so at MapScale 1 the five columns start from cx - 2000
    // to cx + 1200.
    float w = 800.0f * MapScale;
    float cx = static_cast<float>(ScreenCentre.x), cy = static_cast<float>(ScreenCentre.y);
    // The aircraft's offset from the grid's half size moves every tile; x and y take the
    // difference in opposite orders.
    float dx = (GridHalfWidth - CurrentFrame.gridX) * FrameZoom * MapScale + PanX();
    float dy = (CurrentFrame.gridY - GridHalfHeight) * FrameZoom * MapScale + PanY();
    // The loader fills one set while the other is shown: set 1 with bank 0.
    const SpriteSlot* set = LocalMapTexture[shown == 0 ? 1 : 0];
    // A set is at most the full 5 x 5, one texture slot a tile.
    TVL_ASSERT(bank.level >= 0 && bank.level <= LocalMapTilesPerBank);
    // The loop count is clamped to the set's size as well as asserted.
    int count = bank.level > LocalMapTilesPerBank ? LocalMapTilesPerBank : bank.level;
    for (int n = 0; n < count; n++) {
        // LocalTileOrder gives the slot to draw n-th; -1 and slots without a loaded texture are
        // skipped.
        int p = LocalTileOrder(count, n);
        if (p < 0 || !set[p].loaded || !set[p].texture)
            continue;
        int column = 0, row = 0;
        LocalTilePosition(p, &column, &row);
        float x = cx + (column - 2.5f) * w + dx;
        float y = cy + (row - 2.5f) * w + dy;
        DrawTextureScaled(&set[p], x, y, MapColour(), CurrentFrame.mapRotation, MapScale, QuadPlacement::MapPixels);
        // Only a tile actually drawn marks the background as drawn, so an empty set leaves the
        // airport map and terrain layers off.
        BackgroundDrawn = 1;
    }
}

// A tile texture as a texture entry of the sprite drawers; tiles dim with
// the rest of the map.
bool TileEntry(int index, SpriteSlot* out)
{
    // Out-of-range pool indices and entries without a texture give false and leave out as it was.
    if (index < 0 || index >= TileTexturePoolSize)
        return false;
    const TileTexture& t = TileTexturePool[index];
    if (!t.texture)
        return false;
    // The entry points at the pool's texture; the pool keeps it.
    out->texture = t.texture;
    out->width = t.width;
    out->height = t.height;
    out->loaded = 1;
    out->dimmable = 1;
    return true;
}

void SetRadarProbe(const TileGridBank& bank, int lastSlot)
{
    // The aircraft's grid position in scaled map pixels is split into whole 256-pixel tiles and a
    // remainder: ax 600 gives tx 2 and an offset of 88.
    float ax = FrameZoom * CurrentFrame.gridX * MapScale;
    float ay = FrameZoom * CurrentFrame.gridY * MapScale;
    float tx = std::trunc(ax / 256.0f), ty = std::trunc(ay / 256.0f);
    // Tile x counts forward from the first slot's tileX, tile y backward from the last slot's
    // tileY.
    SetRadarProbeTile(ax - 256.0f * tx, ay - 256.0f * ty, bank.slots[0].tileX + static_cast<int>(tx),
                      bank.slots[lastSlot].tileY - static_cast<int>(ty));
}

void DrawTileGrid()
{
    int shown = GetDisplayedTileBank();
    const TileGridBank& bank = TileGridBanks[shown];
    int cols = bank.cols, rows = bank.rows;
    // A negative size or more cells than slots draws nothing, not even the cursor update below.
    if (cols < 0 || rows < 0 || cols * rows > TileGridSlotCount)
        return;
    GridCellPlacement place = PlacementOf(cols, rows, bank.cellSize);
    bool radar = Settings.WeatherState.load() != 0 && !IsRadarSuppressed();
    uint32_t colour = MapColour();
    float angle = CurrentFrame.mapRotation;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            // k indexes the bank's slots row by row, but each cell is placed by the slot's own
            // column and row.
            int k = r * cols + c;
            const TileGridSlot& slot = bank.slots[k];
            float x = 0, y = 0;
            PlaceGridCell(place, slot.column, slot.row, &x, &y);
            SpriteSlot entry;
            if (slot.loaded.load() && TileEntry(slot.texture.load(), &entry)) {
                DrawTextureScaled(&entry, x, y, colour, angle, MapScale, QuadPlacement::MapPixels);
                BackgroundDrawn = 1;
            }
            // Radar is drawn over every cell, loaded or not, and the probe tile is set once a
            // frame, from the first cell.
            if (radar) {
                DrawTextureScaled(GetRadarSprite(shown, k), x, y, RadarColour, angle, MapScale,
                                  QuadPlacement::MapPixels);
                if (k == 0)
                    SetRadarProbe(bank, cols * rows - 1);
            }
        }
    }
    // The cursor goes back to the arrow only when the shown bank changes, not every frame.
    if (shown != CursorBank) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        CursorBank = shown;
    }
}

void DrawAirportMapLayer()
{
    // Draws only over a background drawn this frame and only while the referenced map is on.
    if (!Settings.ReferencedAirportMapDisplayed || !BackgroundDrawn)
        return;
    // A missing chart is reloaded without fitting, so AirportChart and the chart's zoom stay as
    // they are.
    if (!LoadedChart() && !LoadChartOfPath(false))
        return;
    // The map centre is anchored at the screen centre moved by the pan.
    if (LoadedChart() && Settings.ReferencedAirportMapDisplayed)
        DrawAirportMapImage(static_cast<int>(ScreenCentre.x + PanX()), static_cast<int>(ScreenCentre.y + PanY()),
                            CurrentFrame.mapRotation, QuadPlacement::MapPixels);
}

} // namespace

void PlaceGridCell(const GridCellPlacement& p, int column, int row, float* x, float* y)
{
    // Example: 3 columns of 256 at MapScale 1, centre x 400 and no offset put column 0 at 16,
    // column 1 at 272 and column 2 at 528.
    float cell = static_cast<float>(p.cell) * p.mapScale;
    // Half the columns as a fraction: the aircraft's grid offset counts from
    // the grid's edge, so an odd grid's centre cell straddles ScreenCentre.
    *x = p.centreX - p.cols / 2.0f * cell + column * cell + (p.gridHalfWidth - p.aircraftX) * p.frameZoom * p.mapScale +
         p.panX;
    *y = p.centreY - p.rows / 2.0f * cell + row * cell + (p.aircraftY - p.gridHalfHeight) * p.frameZoom * p.mapScale +
         p.panY;
}

int LocalTileOrder(int count, int n)
{
    // A count of 9 or fewer reads the 9-entry table, a larger one the 25-entry table; n past a
    // table's end gives -1 so callers skip it.
    static const int inner[9] = {4, 1, 2, 3, 0, 5, 6, 7, 8};
    static const int outer[25] = {9, 10, 11, 12, 13, 24, 4, 1, 2, 14, 23, 3, 0, 5, 15, 22, 6, 7, 8, 16, 21, 20, 19, 18, 17};
    if (n < 0)
        return -1;
    if (count <= 9)
        return n < 9 ? inner[n] : -1;
    return n < 25 ? outer[n] : -1;
}

void LocalTilePosition(int position, int* column, int* row)
{
    static const int cells[25][2] = {{2, 2}, {2, 1}, {3, 1}, {1, 2}, {1, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3},
                                     {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4},
                                     {3, 4}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}};
    // Out-of-range positions fall back to position 0 rather than reading past the table.
    if (position < 0 || position >= 25)
        position = 0;
    *column = cells[position][0];
    *row = cells[position][1];
}

void DrawBackgroundLayers(int width, int height)
{
    // The chart page takes precedence; the nearest page draws no map; otherwise TileMapFlag picks
    // the tile grid over the local tiles.
    if (Settings.AirportChart) {
        DrawChartLayer(width, height);
    } else if (!NearestPageShown()) {
        if (!TileMapFlag.load())
            DrawLocalTiles();
        else
            DrawTileGrid();
    }
    // Runs after every branch and returns at once unless one of them set BackgroundDrawn.
    DrawAirportMapLayer();
}

void RunTerrainAlerts()
{
    // Any terrain feature asks for the layer, but it runs only over a drawn map background, never
    // on the chart page, and only with terrain data present.
    bool wanted = Settings.Terrainstate || Settings.TAWSOn || Settings.GPWSOn || Settings.TerrainProfile ||
                  IsTerrainElevationOn();
    bool present = IsTerrainDataAvailable();
    // Kept for DrawTerrainShading, so this must run first in each frame, and after
    // DrawBackgroundLayers, whose BackgroundDrawn it reads.
    TerrainLayerOn = wanted && BackgroundDrawn && !Settings.AirportChart && present;
    if (!TerrainLayerOn)
        return;
    RunGpwsAlerts(FrameZoom);
    // Altitude callouts follow the GPWS setting alone.
    if (Settings.GPWSOn)
        UpdateAltitudeCallouts();
}

void DrawTerrainShading()
{
    // Shading is anchored like the airport map: screen centre plus pan, turned by the map
    // rotation.
    if (TerrainLayerOn)
        DrawTerrainTiles(static_cast<int>(ScreenCentre.x + PanX()), static_cast<int>(ScreenCentre.y + PanY()),
                         CurrentFrame.mapRotation);
}
