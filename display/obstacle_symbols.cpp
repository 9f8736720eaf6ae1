// Obstacle symbols and their elevation labels, decluttered by screen cells.
#include "display/obstacle_symbols.h"

#include "simlink/aircraft_values.h"
#include "display/draw_helpers.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "navdata/nav_tables.h"
#include "render/bitmap_fonts.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The colours ChooseObstacleSymbol picks from: ObstacleNear when the aircraft is less than 300 ft
// above the obstacle's top, and also when the top is higher than the aircraft, because the
// difference is then negative; ObstacleBelow from 300 up to 1000 ft.
constexpr uint32_t ObstacleNear = 0xFF0000FFu;
constexpr uint32_t ObstacleBelow = 0xFFB98400u;
// Each symbol takes one 32 by 32 pixel cell. The first obstacle found in a cell is drawn, and any
// later ones in that cell are dropped together with their labels.
constexpr int CellPixels = 32;
// Labels only within 282 pixels of the centre.
constexpr double LabelRadiusSquared = 80000.0;

// One flag per 32-pixel cell of the view, sized for it, so that a view of
// any width keeps its cells inside the grid.
class DeclutterGrid {
  public:
    // The extra column and row keep the inclusive right and bottom edges inside the grid. For
    // example, a width of 640 gives 21 columns, so x = 640 falls in column 20.
    DeclutterGrid(int width, int height)
        : columns_(width / CellPixels + 1), rows_(height / CellPixels + 1),
          taken_(static_cast<size_t>(columns_) * rows_, 0)
    {
    }
    // Takes the cell of a point given from the view's top-left corner; false
    // when it was taken already (or lies outside the view).
    bool Take(double x, double y)
    {
        // Negated comparisons reject NaN as well as negative coordinates.
        if (!(x >= 0) || !(y >= 0))
            return false;
        int column = static_cast<int>(x) / CellPixels, row = static_cast<int>(y) / CellPixels;
        if (column >= columns_ || row >= rows_)
            return false;
        // Row-major index: the cell at row 2, column 3 of a 21-column grid is 2*21+3 = 45.
        uint8_t& cell = taken_[static_cast<size_t>(row) * columns_ + column];
        if (cell)
            return false;
        cell = 1;
        return true;
    }

  private:
    int columns_, rows_;
    std::vector<uint8_t> taken_;
};

// The check for '\0' is needed because strchr finds the string's terminator when asked for '\0',
// so an empty type would otherwise count as paired.
bool IsPairedType(char type) { return type != '\0' && std::strchr("DHMS", type) != nullptr; }

}  // namespace

// below is the aircraft altitude minus the obstacle's top. At 5000 ft, a top of 4200 gives 800
// (shown, ObstacleBelow), a top of 4800 gives 200 (ObstacleNear), and a top of 3500 gives 1500
// (hidden). A NaN value fails the test and is hidden too.
ObstacleSymbol ChooseObstacleSymbol(const ObstacleRecord& o, double aircraftAltitude)
{
    double below = aircraftAltitude - o.topElevation;
    if (!(below < 1000.0))
        return {false, 0, 0};
    // The paired variant is the slot right after the plain or tall one, so the sprite table must
    // keep that order.
    int slot = (o.height >= 1000 ? SpriteTallObstacle : SpriteObstacle) + (IsPairedType(o.type) ? 1 : 0);
    return {true, slot, below < 300.0 ? ObstacleNear : ObstacleBelow};
}

void DrawObstacles(int width, int height, float angle)
{
    if (!IsObstacleTableLoaded() || width <= 0 || height <= 0)
        return;
    double west = 0, east = 0, north = 0, south = 0;
    if (!GetVisibleMapBounds(&west, &east, &north, &south, width, height, FrameZoom))
        return;
    SetFontSize(10);
    // Multiplies projected offsets from the centre to give pixels.
    const double zoomScale = static_cast<double>(FrameZoom) * MapScale;
    const double left = ScreenCentre.x - width / 2.0, top = ScreenCentre.y - height / 2.0;
    const double right = left + width, bottom = top + height;
    const double altitude = Aircraft.Altitude;
    // Every label is placed below its symbol by three quarters of the tall sprite's height,
    // whichever sprite the symbol itself uses.
    const float labelOffset = SpriteTable[SpriteTallObstacle].height * 0.75f;
    DeclutterGrid cells(width, height);
    LongitudeBands bands = SplitLongitudeBand(west, east);
    for (int k = 0; k < bands.count; ++k) {
        int32_t first = -1, last = -1;
        // Each longitude band is searched on its own for its range of obstacle indices.
        FindObstacleRange(&first, &last, bands.a[k], bands.b[k]);
        // No obstacles in this band (no index found, or the range is empty).
        if (first < 0 || last < first)
            continue;
        for (int32_t i = first; i <= last; ++i) {
            const ObstacleRecord* o = GetObstacle(i);
            // A missing record ends this band's scan; the next band is still searched.
            if (!o)
                break;
            ObstacleSymbol symbol = ChooseObstacleSymbol(*o, altitude);
            // The latitude test is half-open: an obstacle exactly on the south bound is left out,
            // and one on the north bound is kept.
            if (!symbol.shown || !(o->lat > south && o->lat <= north))
                continue;
            double dx = 0, dy = 0;
            ProjectToScreenOffset(&dx, &dy, o->lon, o->lat);
            double x = ScreenCentre.x + zoomScale * dx, y = ScreenCentre.y + zoomScale * dy;
            if (!(x >= left && x <= right && y >= top && y <= bottom))
                continue;
            // The cell is given relative to the view's top-left corner; a taken cell skips both
            // the symbol and its label.
            if (!cells.Take(x - left, y - top))
                continue;
            const SpriteSlot& sprite = SpriteTable[symbol.slot];
            // Centres the sprite on the projected point.
            DrawSprite(symbol.slot, static_cast<float>(x - sprite.width / 2.0),
                       static_cast<float>(y - sprite.height / 2.0), symbol.colour, angle, 1.0f,
                       QuadPlacement::MapPixels);
            double cx = x - ScreenCentre.x, cy = y - ScreenCentre.y;
            // Only symbols within about 282 px of the centre get an elevation label.
            if (cx * cx + cy * cy < LabelRadiusSquared) {
                char text[16];
                // 16 bytes hold any 32-bit integer in decimal, sign and terminator included.
                std::snprintf(text, sizeof(text), "%d", o->topElevation);
                DrawLabelBox(1.2, text, 400, x, y + labelOffset, -angle, 0xFFFFFFFFu, 0xFF000000u, angle);
            }
        }
    }
}
