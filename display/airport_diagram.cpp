// The airport diagram: the airport's choice and box, the background, then
// its layers from the pavement up to the runway end labels.
#include "display/airport_diagram.h"

#include "config/settings.h"
#include "display/airport_boxes.h"
#include "display/airport_view.h"
#include "display/draw_helpers.h"
#include "display/frame_renderer.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "maps/tile_grid.h"
#include "navdata/airport_details.h"
#include "navdata/nearest_airports.h"
#include "config/simulators.h"
#include "platform/units.h"
#include "render/bitmap_fonts.h"
#include "render/device.h"
#include "render/polylines.h"
#include "render/system_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t DiagramBackground = 0xFF808090u;  // as ClearTarget reads it
constexpr uint32_t AreaGrey = 0xFFC0C0C0u;
constexpr uint32_t FeatureGrey = 0xFF7F7F7Fu;
constexpr uint32_t SizeLabelBox = 0xFFE0E0E0u;
constexpr uint32_t ParkingLabel = 0xFF4040FFu;
// Upper bound on the points taken from any one table, applied together with the scratch buffer's
// own capacity in FillOutline.
constexpr int MaxOutlinePoints = 10000;
// A quarter turn in radians (about pi/2), subtracted from a runway or helipad heading before that
// heading is passed to DrawLabelBox.
constexpr double QuarterTurn = 1.5708;

// What every layer takes from one draw.
struct DiagramFrame {
    // Filled once by DrawAirportDiagram, then passed by const reference to each layer; only
    // DrawOverlayShade writes to it, and only to set labels.
    int width, height;
    float angle;
    bool diagram;     // alone in the diagram view, else over the map
    double zoom;      // z: 1 in the diagram, the frame zoom over the map
    // Multiplies every projected offset in ToScreen, and also feeds the label and parking sizes.
    double textScale; // t
    double perTwelve; // map pixels of 12 metres
    // Over the map, AreOverlayLabelsOn sets this from the shade's size; in the diagram it is
    // always true. With it false, the helipads, runway sizes, taxiway names, tower and ARP text
    // and runway end labels are left out.
    bool labels;
    // The base text size after ScaleLabelForRunwayWidth has adjusted it for the first runway's
    // width; several layers use fractions of it as their sprite and text sizes.
    double label;     // L
    float cx, cy;     // ScreenCentre
};

// Starts from zero and lets DimColour write the dimmed word, so the caller gets the result as a
// value rather than through an out-parameter.
uint32_t Dimmed(uint32_t colour)
{
    uint32_t c = 0;
    DimColour(&c, colour);
    return c;
}

// A colour word written without alpha means an opaque colour.
uint32_t Opaque(uint32_t colour)
{
    // Any nonzero alpha byte is kept as it is; only a zero alpha is forced to full. For example,
    // 0x00123456 becomes 0xFF123456, and 0x80123456 stays unchanged.
    return (colour & 0xFF000000u) ? colour : colour | 0xFF000000u;
}

// The sprite drawers dim a dimmable slot themselves.
uint32_t SpriteDimmed(int slot, uint32_t colour)
{
    // A dimmable slot gets the colour undimmed so that it is not dimmed twice; every other slot is
    // dimmed here.
    return SpriteTable[slot].dimmable ? colour : Dimmed(colour);
}

// The diagram uses the airport view's projection and the overlay uses the map's. Either offset is
// scaled by zoom times textScale and added to the screen centre. Both projections take longitude
// before latitude.
void ToScreen(const DiagramFrame& f, double lat, double lon, double* x, double* y)
{
    double dx = 0, dy = 0;
    if (f.diagram)
        LatLonToAirportViewXY(&dx, &dy, lon, lat);
    else
        ProjectToScreenOffset(&dx, &dy, lon, lat);
    *x = f.cx + f.zoom * f.textScale * dx;
    *y = f.cy + f.zoom * f.textScale * dy;
}

void ToScreen(const DiagramFrame& f, const GeoPoint& p, double* x, double* y) { ToScreen(f, p.lat, p.lon, x, y); }

// Converts to float and sets z to 0, which gives the vertex form that the polyline and triangle
// drawers take.
OutlinePoint Outline(const DiagramFrame& f, const GeoPoint& p)
{
    double x, y;
    ToScreen(f, p, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y), 0};
}

// The first points of a table (at most the outline limit) into the scratch buffer.
int FillOutline(const DiagramFrame& f, const std::vector<GeoPoint>& points)
{
    // Points past MaxOutlinePoints or past ScreenPointCapacity are dropped, so the buffer never
    // overflows. Callers must use the returned count, not the table's size.
    int n = static_cast<int>(std::min<size_t>(points.size(), MaxOutlinePoints));
    n = std::min(n, ScreenPointCapacity);
    for (int i = 0; i < n; ++i)
        ScreenPointBuffer[i] = Outline(f, points[i]);
    return n;
}

// The renderer leaves out triangles that face away; the data's triangles
// and outlines come either way round, so each is turned to face the screen.
void FaceTheScreen(OutlinePoint* points, int count)
{
    // For each full triple, the sign of the 2D cross product gives its winding; a negative one has
    // its last two vertices swapped. One or two points left over after the last whole triple are
    // left untouched.
    for (int i = 0; i + 2 < count; i += 3) {
        const OutlinePoint &a = points[i], &b = points[i + 1], &c = points[i + 2];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0)
            std::swap(points[i + 1], points[i + 2]);
    }
}

// Works in place, so the caller's buffer keeps its reordered vertices afterwards. Any count other
// than 3 is drawn as a triangle list, capped at kMaxTriangleVertices.
void FillTriangles(OutlinePoint* points, int count, uint32_t colour, float angle)
{
    FaceTheScreen(points, count);
    if (count == 3)
        DrawTriangle(points, colour, angle);
    else
        DrawTriangles(points, std::min(count, kMaxTriangleVertices), colour, angle);
}

// Two triangles over a closed 5-point outline: points 1-3 and 3-5.
void FillQuad(const OutlinePoint* outline, uint32_t colour, float angle)
{
    // With point 4 equal to point 0, as every caller sets it, the second triangle is 2, 3, 0, so
    // the two triangles together cover the four corners.
    OutlinePoint first[3] = {outline[0], outline[1], outline[2]};
    OutlinePoint second[3] = {outline[2], outline[3], outline[4]};
    FillTriangles(first, 3, colour, angle);
    FillTriangles(second, 3, colour, angle);
}

// Averages latitude and longitude directly, which is enough over an airport's small extent.
GeoPoint Middle(const GeoPoint& a, const GeoPoint& b) { return {(a.lat + b.lat) / 2, (a.lon + b.lon) / 2}; }
// Moves k steps along step from p; a negative k moves the other way, which is how DrawRunwayEnds
// puts labels beyond each end.
GeoPoint Along(const GeoPoint& p, const GeoPoint& step, double k) { return {p.lat + k * step.lat, p.lon + k * step.lon}; }

void DrawSpriteCentred(const DiagramFrame& f, int slot, double x, double y, uint32_t colour, double scale,
                       double ownAngle)
{
    // Half the scaled width and height are subtracted, because DrawSprite places the sprite by its
    // top-left corner.
    float w = SpriteTable[slot].width * static_cast<float>(scale);
    float h = SpriteTable[slot].height * static_cast<float>(scale);
    DrawSprite(slot, static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), SpriteDimmed(slot, colour), f.angle,
               static_cast<float>(scale), QuadPlacement::MapPixels, OwnAngle{static_cast<float>(ownAngle)});
}

// ---- choosing the airport ----

bool ChooseAirport(int width, int height, double* west, double* east, double* north, double* south)
{
    // Fails before anything is selected if the visible bounds are unavailable. On success, the
    // bounds stay in the caller's variables for the in-view test later on.
    if (!GetVisibleMapBounds(west, east, north, south, width, height, FrameZoom))
        return false;
    // In the NEAREST mode the list is rebuilt and its first entry is selected on every draw, so
    // the diagram follows whichever airport is nearest at the time.
    if (std::strcmp(Settings.SelectedAirport, "NEAREST") == 0) {
        FindNearestAirports(*west, *east);
        SelectNearestAirport(0);
        char icao[16];
        // Copied into a local buffer before SelectAirport and SetLastNearestIcao receive it.
        std::snprintf(icao, sizeof icao, "%s", GetNearestAirportIcao(0));
        SelectAirport(icao);
        SetLastNearestIcao(icao);
        return IsAirportDetailLoaded();
    }
    // Asked by name every time: the details loaded may be another airport's.
    char icao[sizeof Settings.SelectedAirport];
    // Copied into a local buffer and upper-cased, so that a lower-case entry loads the same
    // airport.
    std::snprintf(icao, sizeof icao, "%s", Settings.SelectedAirport);
    for (char* c = icao; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // On failure both the airport flag and the selection are cleared, so the next
    // DrawAirportDiagram returns at its empty-selection check instead of retrying the load.
    if (!LoadAirportDetails(icao)) {
        Settings.NavAirport = 0;
        Settings.SelectedAirport[0] = '\0';
        return false;
    }
    return true;
}

// ---- background ----

void DrawOverlayShade(DiagramFrame* f, const AirportRecord& a)
{
    // The record's two corners may come in either order; min and max give the true west, east,
    // south and north edges.
    double west = std::min(a.lonA, a.lonB), east = std::max(a.lonA, a.lonB);
    double south = std::min(a.latA, a.latB), north = std::max(a.latA, a.latB);
    // Corners are listed clockwise from the north-west. The fifth entry is left empty until the
    // label decision has read the unrotated corners.
    OutlinePoint box[5] = {Outline(*f, {north, west}), Outline(*f, {north, east}), Outline(*f, {south, east}),
                           Outline(*f, {south, west}), {}};
    // dx is the top edge's length and dy the right edge's height, both before rotation, so their
    // root is the box's on-screen diagonal. For example, 300 by 300 pixels gives about 424, which
    // is over 400 and turns the labels on.
    double dx = box[1].x - box[0].x, dy = box[1].y - box[2].y;
    f->labels = AreOverlayLabelsOn(f->perTwelve, TileMapFlag.load() != 0, GetWantedZoom(), std::sqrt(dx * dx + dy * dy));
    box[4] = box[0];
    // Rotated here about the screen centre, which is why FillQuad then receives an angle of 0.
    RotateOutlineAboutPoint(box, f->angle, f->cx, f->cy);
    // The low byte of the transparency setting becomes the alpha over white; for example, 0x80
    // gives 0x80FFFFFF before dimming.
    uint32_t shade = Dimmed((static_cast<uint32_t>(Settings.AirportMapTransparency & 0xFF) << 24) | 0xFFFFFFu);
    FillQuad(box, shade, 0);
}

// ---- layers ----

void DrawLinearFeatures(const DiagramFrame& f, const AirportDetail& d)
{
    for (const LinearFeature& line : d.linearFeatures) {
        // Features with two or fewer points are skipped.
        if (line.points.size() <= 2)
            continue;
        int n = FillOutline(f, line.points);
        DrawPolyline(ScreenPointBuffer, std::min(n, kMaxPolylinePoints), Dimmed(Opaque(line.colour)), f.angle, 2.0f);
    }
}

void DrawPavementName(const DiagramFrame& f, const PavementPolygon& p, int n, double size)
{
    if (std::strcmp(p.name, "-") == 0 || p.name[0] == '\0')
        return;
    // Labels go at the midpoints of every stride-th edge. For example, 12 points give a stride of
    // 2 and labels on edges 0, 2, 4, 6, 8 and 10.
    int stride = PavementNameStride(n);
    for (int k = 0; k + 1 < n; k += stride) {
        double x = (ScreenPointBuffer[k].x + ScreenPointBuffer[k + 1].x) / 2.0;
        double y = (ScreenPointBuffer[k].y + ScreenPointBuffer[k + 1].y) / 2.0;
        // The text call takes an already rotated position, so the midpoint is turned about the
        // screen centre by hand.
        RotateAboutCentre(&x, &y, f.angle, f.cx, f.cy);
        DrawTextRotatedScaled(p.name, x, y, Black, size, f.angle, 5);
    }
}

void DrawPavements(const DiagramFrame& f, const AirportDetail& d)
{
    float lineWidth = f.textScale > 1.0 ? 2.0f : 1.0f;
    int sim = Settings.UseSimulator.load();
    // Names need the labels on, a simulator other than X-Plane or FlightGear, and a half-size
    // label above 0.5, which means L above 1.
    bool names = f.labels && sim != SimulatorXPlane && sim != SimulatorFlightGear && f.label * 0.5 > 0.5;
    for (const PavementPolygon& p : d.pavements) {
        int n = FillOutline(f, p.points);
        // Kind 0 is an outline drawn as a polyline. Any other kind is a filled triangle list:
        // white for kind 2, grey for the rest.
        if (p.kind == 0) {
            if (n < 2)
                continue;
            DrawPolyline(ScreenPointBuffer, std::min(n, kMaxPolylinePoints), Dimmed(Opaque(p.colour)), f.angle,
                         lineWidth);
            if (names)
                DrawPavementName(f, p, n, f.label * 0.5);
            continue;
        }
        if (n < 3)
            continue;
        FillTriangles(ScreenPointBuffer, n, Dimmed(p.kind == 2 ? White : AreaGrey), f.angle);
    }
}

void DrawFeatures140(const DiagramFrame& f, const AirportDetail& d)
{
    uint32_t colour = Dimmed(FeatureGrey);
    for (const Feature140& feature : d.features140) {
        // The count is clamped to the fixed point array, so a negative or oversized count cannot
        // read past it.
        int n = std::clamp(feature.pointCount, 0, Feature140Points);
        if (n < 3)
            continue;
        for (int i = 0; i < n; ++i)
            ScreenPointBuffer[i] = Outline(f, feature.points[i]);
        FillTriangles(ScreenPointBuffer, n, colour, f.angle);
    }
}

uint32_t RunwayColour(int surface)
{
    // Surface codes start at 1 while the class lookup starts at 0, hence the minus one. Class 1 is
    // drawn nearly black and is the only class that gets a centre line.
    switch (GetRunwaySurfaceClass(surface - 1)) {
    case 1: return Dimmed(0xFF010101u);
    case 2: return Dimmed(0xFFA0A0A0u);
    default: return Dimmed(0xFFC0C0C0u);
    }
}

void DrawCentreLine(const DiagramFrame& f, const RunwayRecord& r)
{
    // The vector from corner 1 to corner 2 runs along the runway.
    GeoPoint along{r.points[2].lat - r.points[1].lat, r.points[2].lon - r.points[1].lon};
    int n = CentreLineSteps(along.lat, along.lon);
    if (n < 2)
        return;
    // n points mark n - 1 equal steps. For example, a latitude difference of 0.02 gives a span of
    // 28.8, so 28 points and 27 steps.
    GeoPoint step{along.lat / (n - 1), along.lon / (n - 1)};
    GeoPoint at = Middle(r.points[0], r.points[1]);
    uint32_t colour = Dimmed(White);
    // Each dash covers one step and the gap after it covers another, so n / 2 dashes reach the far
    // end. With n equal to 28, dash 13 covers steps 26 to 27.
    for (int i = 0; i < n / 2; ++i) {
        OutlinePoint dash[2] = {Outline(f, at), Outline(f, Along(at, step, 1))};
        DrawPolyline(dash, 2, colour, f.angle, 1.0f);
        at = Along(at, step, 2);
    }
}

void DrawRunways(const DiagramFrame& f, const AirportDetail& d)
{
    for (const RunwayRecord& r : d.runways) {
        OutlinePoint corners[5];
        // The first four points are the corners; the fifth entry repeats the first to close the
        // outline for FillQuad.
        for (int k = 0; k < 4; ++k)
            corners[k] = Outline(f, r.points[k]);
        corners[4] = corners[0];
        FillQuad(corners, RunwayColour(r.surface), f.angle);
        if (GetRunwaySurfaceClass(r.surface - 1) == 1)
            DrawCentreLine(f, r);
    }
}

void DrawHelipads(const DiagramFrame& f, const AirportDetail& d)
{
    if (!f.labels)
        return;
    SetFontSize(16);
    for (const RunwayRecord& h : d.helipads) {
        // The surface code picks the box colour directly, with 1 dark, 2 mid grey and anything
        // else light grey.
        uint32_t box = h.surface == 1 ? 0xFF010101u : h.surface == 2 ? 0xFF808080u : 0xFFC0C0C0u;
        double x1, y1, x3, y3;
        ToScreen(f, h.points[0], &x1, &y1);
        ToScreen(f, h.points[2], &x3, &y3);
        // The helipad's centre is taken as the midpoint of the diagonal from point 0 to point 2.
        double x = (x1 + x3) / 2, y = (y1 + y3) / 2;
        if (IsOnScreen(x, y))
            DrawLabelBox(f.label, h.designator1, 400, x, y, h.heading1 - QuarterTurn, Dimmed(White), Dimmed(box),
                         f.angle);
    }
}

void DrawRunwaySizes(const DiagramFrame& f, const AirportDetail& d)
{
    // Sizes are drawn at half of L, so this needs L above 1 as well as labels being on.
    if (!f.labels || !(f.label * 0.5 > 0.5))
        return;
    SetFontSize(20);
    char text[64];
    for (const RunwayRecord& r : d.runways) {
        double factor = Settings.MetricAltitude ? 1.0 : FeetPerMetre7;
        // Clamped before lround so that a wild length cannot overflow a long.
        long length = std::lround(std::clamp(r.length * factor, -1.0e7, 1.0e7));
        long width = std::lround(std::clamp(r.width * factor, -1.0e7, 1.0e7));
        std::snprintf(text, sizeof text, Settings.MetricAltitude ? "%ld x %ld m" : "%ld x %ld ft", length, width);
        // Point 5 is shifted by half the vector from corner 0 to corner 1, which moves the box to
        // one side of that point.
        GeoPoint anchor{r.points[5].lat + (r.points[1].lat - r.points[0].lat) / 2,
                        r.points[5].lon + (r.points[1].lon - r.points[0].lon) / 2};
        double x, y;
        ToScreen(f, anchor, &x, &y);
        if (IsOnScreen(x, y))
            DrawLabelBox(f.label * 0.5, text, 400, x, y, r.heading1 - QuarterTurn, Black, Dimmed(SizeLabelBox), f.angle);
    }
}

double FirstRunwayWidth(const AirportDetail& d)
{
    // Returns 0 for an airport without runways; every caller also checks for that case before
    // scaling by this width.
    return d.runways.empty() ? 0.0 : d.runways[0].width;
}

void DrawTaxiwayNames(const DiagramFrame& f, const AirportDetail& d, double base)
{
    int sim = Settings.UseSimulator.load();
    // Taxiway names are shown only with X-Plane or FlightGear, which is the opposite of the
    // condition on pavement names.
    if (!f.labels || d.taxiNames.empty() || (sim != SimulatorXPlane && sim != SimulatorFlightGear))
        return;
    double size = d.runways.empty() ? base : ScaleLabelForRunwayWidth(base, FirstRunwayWidth(d));
    // Narrow runways halve the size again. For example, a base of 10 with a width of 45 gives 10
    // times 45 over 60, or 7.5, then 3.75.
    if (!d.runways.empty() && FirstRunwayWidth(d) <= 90)
        size *= 0.5;
    SetFontSize(12);
    if (!(size > 0.5))
        return;
    char text[32];
    for (const TaxiNameRecord& t : d.taxiNames) {
        if (t.points.empty())
            continue;
        double x, y;
        // Each name is placed at the middle entry of its point list.
        ToScreen(f, t.points[t.points.size() / 2], &x, &y);
        // Copied into a 32-byte buffer, so a longer name is cut short.
        std::snprintf(text, sizeof text, "%s", t.name);
        DrawTextRotatedScaled(text, x, y, Black, size, f.angle, 1);
    }
}

void DrawParkingPosition(const DiagramFrame& f, const ParkingRecord& p, double q)
{
    double x, y;
    ToScreen(f, p.lat, p.lon, &x, &y);
    // A size of 0, or a non-finite product, gives a scale that is skipped on the next line, so
    // nothing is drawn for that position.
    double scale = p.size * q / 640;
    if (!std::isfinite(scale) || scale <= 0)
        return;
    const SpriteSlot& s = SpriteTable[SpriteParking];
    // Truncated to whole pixels.
    float left = std::trunc(static_cast<float>(x - s.width * scale / 2));
    float top = std::trunc(static_cast<float>(y - s.height * scale / 2));
    DrawSprite(SpriteParking, left, top, SpriteDimmed(SpriteParking, Opaque(p.colour)), f.angle,
               static_cast<float>(scale), QuadPlacement::MapPixels,
               OwnAngle{static_cast<float>(p.heading * RadiansPerDegree3)});
}

void DrawParking(const DiagramFrame& f, const AirportDetail& d)
{
    SetFontSize(4);
    // The size factor comes from the view's sizeFactor in the diagram and from the map's pixels
    // per 12 metres over it.
    double q = f.diagram ? AirportDiagramView.sizeFactor * 2.5 * f.textScale : f.perTwelve * 2.0 * f.textScale;
    int selected = Settings.Parkposition;
    // A negative selection draws every parking position, without names.
    if (selected < 0) {
        for (const ParkingRecord& p : d.parking)
            DrawParkingPosition(f, p, q);
        return;
    }
    // A selection past the end of the list draws nothing.
    if (static_cast<size_t>(selected) >= d.parking.size())
        return;
    const ParkingRecord& p = d.parking[static_cast<size_t>(selected)];
    double x, y;
    ToScreen(f, p.lat, p.lon, &x, &y);
    // The test uses unrotated coordinates and excludes the edges, so a position exactly on the
    // frame border is not drawn.
    if (!(x > 0 && x < f.width && y > 0 && y < f.height))
        return;
    DrawParkingPosition(f, p, q);
    char text[48];
    std::snprintf(text, sizeof text, "%s %d", p.name, p.number);
    RotateAboutCentre(&x, &y, f.angle, f.cx, f.cy);
    // The label is rotated by hand like the pavement names, and its text size follows the
    // position's own size divided by 9.
    DrawTextRotatedScaled(text, x, y, Dimmed(ParkingLabel), f.textScale * p.size / 9, f.angle, 1);
}

void DrawTowers(const DiagramFrame& f, const AirportDetail& d)
{
    SetFontSize(8);
    const SpriteSlot& s = SpriteTable[SpriteTower];
    // One tower sprite, and optionally one Tower label, is drawn at each point of the boundary
    // list.
    for (const GeoPoint& p : d.boundary) {
        double x, y;
        ToScreen(f, p, &x, &y);
        DrawSpriteCentred(f, SpriteTower, x, y, Black, 0.05 * f.label, 0);
        if (f.labels)
            DrawTextRotatedScaled("Tower", x + s.width * f.label / 40, y, Black, f.label, f.angle, 0);
    }
}

void DrawReferencePoint(const DiagramFrame& f, const AirportDetail& d)
{
    double x, y;
    ToScreen(f, d.header.lat, d.header.lon, &x, &y);
    // Drawn at the header's reference coordinates, at a quarter of L.
    DrawSpriteCentred(f, SpriteReferencePoint, x, y, White, 0.25 * f.label, 0);
    const SpriteSlot& s = SpriteTable[SpriteReferencePoint];
    if (f.labels)
        DrawTextRotatedScaled("ARP", x + s.width * f.label / 168, y + s.height * f.label / 8, Black, f.label, f.angle,
                              0);
}

void DrawEndLabel(const DiagramFrame& f, double size, const char* text, uint32_t weight, const GeoPoint& at,
                  double heading)
{
    double x, y;
    ToScreen(f, at, &x, &y);
    DrawLabelBox(size, text, weight, x, y, heading, Black, Dimmed(White), f.angle);
}

void DrawRunwayEnds(const DiagramFrame& f, const AirportDetail& d, double base)
{
    if (!f.labels)
        return;
    // Runways narrower than 100 scale the base by width over 60; for example, a width of 30 halves
    // it.
    double size = base;
    double firstWidth = FirstRunwayWidth(d);
    if (!d.runways.empty() && firstWidth < 100)
        size = size * firstWidth / 60;
    // a and b are how many steps of the point-4 vector the heading labels and the designator
    // labels sit beyond each end.
    double a = 5.0, b = 2.0;
    char text[32];
    for (const RunwayRecord& r : d.runways) {
        // For example, a width of 200 on a row with code 101 gives a of 1 and b of one third. The
        // new values also carry into the runways after this one in the loop.
        if (r.rowCode == 101 && r.width > 100) {
            a = r.width * 3 / 600;
            b = r.width / 600;
        }
        const GeoPoint& step = r.points[4];
        GeoPoint end1 = Middle(r.points[0], r.points[1]), end2 = Middle(r.points[2], r.points[3]);
        SetFontSize(16);
        // Headings sit further out at distance a with weight 400; designators sit at distance b
        // with weight 950, and each gets an oval sprite turned to its heading.
        FormatRunwayHeading(text, sizeof text, r.heading1, d.header.magVar);
        DrawEndLabel(f, size, text, 400, Along(end1, step, -a), r.heading1);
        FormatRunwayHeading(text, sizeof text, r.heading2, d.header.magVar);
        DrawEndLabel(f, size, text, 400, Along(end2, step, a), r.heading2);
        SetFontSize(24);
        struct End {
            const char* name;
            GeoPoint at;
            double heading;
        } ends[2] = {{r.designator1, Along(end1, step, -b), r.heading1}, {r.designator2, Along(end2, step, b), r.heading2}};
        for (const End& e : ends) {
            std::snprintf(text, sizeof text, "%s", e.name);
            DrawEndLabel(f, size, text, 950, e.at, e.heading);
            double x, y;
            ToScreen(f, e.at, &x, &y);
            DrawSpriteCentred(f, SpriteOval, x, y, Black, 0.3 * size, e.heading);
        }
    }
}

}  // namespace

double ScaleLabelForRunwayWidth(double size, double width)
{
    // Widths up to 90 scale the size by width over 60, so 60 leaves it unchanged; wider runways
    // scale it by 30 over width. For example, 120 gives a quarter.
    return width <= 90 ? size * width / 60 : size * 30 / width;
}

int CentreLineSteps(double dlat, double dlon)
{
    // 1440 steps per degree of the larger of the two differences.
    double span = 1440 * std::max(std::fabs(dlat), std::fabs(dlon));
    // A runway longer than a few degrees is a broken row, not a runway.
    if (!std::isfinite(span) || span > 100000)
        return 0;
    return static_cast<int>(span);
}

int PavementNameStride(int count)
{
    // Up to 8 points give stride 1, up to 16 give stride 2, and more give stride 4.
    return count <= 8 ? 1 : count <= 16 ? 2 : 4;
}

void FormatRunwayHeading(char* out, size_t size, double headingRad, double magVarDeg)
{
    // Adding 0.5 before the floor rounds to the nearest degree; a non-finite value becomes 0 and
    // then 360.
    double value = headingRad * DegreesPerRadian1 + magVarDeg + 0.5;
    // fmod keeps the sign, so a value of -10.3 floors to -11, and the next step adds 360 to give
    // 349.
    long degrees = std::isfinite(value) ? static_cast<long>(std::floor(std::fmod(value, 360.0))) : 0;
    // 0 and 360 name one heading; runways are named 36, not 0.
    if (degrees <= 0)
        degrees += 360;
    std::snprintf(out, size, "%ld\xB0", degrees);
}

bool AreOverlayLabelsOn(double pixelsPer12Metres, bool tileMap, int wantedZoom, double boxDiagonal)
{
    // Any one condition is enough: more than one pixel per 12 metres, a tile map beyond zoom 12,
    // or a box diagonal over 400 pixels.
    return pixelsPer12Metres > 1.0 || (tileMap && wantedZoom > 12) || boxDiagonal > 400;
}

bool IsAirportBoxInView(double west, double east, double south, double north, double centreLat, double centreLon,
                        double viewWest, double viewEast, double viewSouth, double viewNorth)
{
    // All comparisons are strict. A box that overlaps the view with neither its north-east nor its
    // south-west corner inside, and without the map centre inside it, counts as out of view.
    bool centreInside = west < centreLon && centreLon < east && south < centreLat && centreLat < north;
    bool northEast = viewWest < east && east < viewEast && viewSouth < north && north < viewNorth;
    bool southWest = viewWest < west && west < viewEast && viewSouth < south && south < viewNorth;
    return centreInside || northEast || southWest;
}

void DrawAirportDiagram(int width, int height, float angle)
{
    // Cleared first, so that every early return below leaves no stale highlight.
    ClearHighlightBox();
    if (Settings.SelectedAirport[0] == '\0')
        return;
    double west, east, north, south;
    if (!ChooseAirport(width, height, &west, &east, &north, &south))
        return;
    ResetAirportViewCenter();
    const AirportRecord& airport = *GetCurrentAirport();
    SetAirportBox(airport);
    // The NEAREST page follows the aircraft while it is on the airport; from
    // anywhere else the diagram would show only its background, so it shows
    // the airport, with the aircraft where it is.
    if (IsNearestPageOpen()) {
        double lat = 0, lon = 0, boxWest, boxEast, boxSouth, boxNorth;
        GetMapCenter(&lat, &lon);
        GetAirportBox(&boxWest, &boxEast, &boxSouth, &boxNorth);
        // Only a map centre strictly inside the airport box moves the view there.
        if (boxWest < lon && lon < boxEast && boxSouth < lat && lat < boxNorth) {
            AirportDiagramView.latitude = lat;
            AirportDiagramView.longitude = lon;
        }
    }

    DiagramFrame f{};
    f.width = width;
    f.height = height;
    f.angle = angle;
    f.diagram = !Settings.AirportOverlay;
    f.zoom = f.diagram ? 1.0 : FrameZoom;
    f.textScale = GetTextScale();
    GetPixelsPer12Metres(&f.perTwelve);
    f.cx = static_cast<float>(ScreenCentre.x);
    f.cy = static_cast<float>(ScreenCentre.y);
    // Over the map, an airport box out of view returns before any drawing.
    if (!f.diagram) {
        double boxWest, boxEast, boxSouth, boxNorth, lat = 0, lon = 0;
        GetAirportBox(&boxWest, &boxEast, &boxSouth, &boxNorth);
        GetMapCenter(&lat, &lon);
        if (!IsAirportBoxInView(boxWest, boxEast, boxSouth, boxNorth, lat, lon, west, east, south, north))
            return;
        DrawOverlayShade(&f, airport);
    } else {
        // The diagram always clears to its background and always shows labels.
        ClearTarget(Dimmed(DiagramBackground));
        f.labels = true;
    }

    const AirportDetail& d = GetAirportDetail();
    // The layers are drawn from the ground up, so each one is painted over the ones before it;
    // linear features come first and end up under the pavements.
    DrawLinearFeatures(f, d);
    SetFontSize(16);
    double base = f.diagram ? f.textScale * AirportDiagramView.sizeFactor : f.perTwelve * 0.6 * f.textScale;
    f.label = d.runways.empty() ? base : ScaleLabelForRunwayWidth(base, FirstRunwayWidth(d));
    DrawPavements(f, d);
    DrawFeatures140(f, d);
    DrawRunways(f, d);
    DrawHelipads(f, d);
    DrawRunwaySizes(f, d);
    DrawTaxiwayNames(f, d, base);
    DrawParking(f, d);
    DrawTowers(f, d);
    DrawReferencePoint(f, d);
    // In both modes this is half of base.
    double endBase = f.diagram ? f.textScale * 0.5 * AirportDiagramView.sizeFactor : f.perTwelve * 0.3 * f.textScale;
    DrawRunwayEnds(f, d, endBase);
}
