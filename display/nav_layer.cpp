// The navigation-symbol layer: gates, symbol sizes, then fixes, obstacles,
// airports (symbols, then their labels), the NEAREST panel and navaids
// (symbols, then their labels), each a named step over the records of the
// visible longitude band.
#include "display/nav_layer.h"

#include "simlink/aircraft_values.h"
#include "maps/terrain_data.h"
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "display/frame_renderer.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "display/route_layers.h"
#include "display/screen_buttons.h"
#include "display/sprite_draw.h"
#include "display/sprite_table.h"
#include "maps/tile_grid.h"
#include "navdata/airport_details.h"
#include "navdata/nav_tables.h"
#include "display/obstacle_symbols.h"
#include "config/simulators.h"
#include "platform/units.h"
#include "render/bitmap_fonts.h"
#include "render/polylines.h"
#include "render/snapshot.h"
#include "render/screen_centre.h"
#include "render/system_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Airport labels fill this list and are drawn from it, then the navaid step clears it and refills
// it, so it holds one kind of record at a time. Each entry is a record index, a kind and an anchor
// already turned by the label angle.
MapLabelEntry MapLabelList[MapLabelCapacity];
int32_t MapLabelCount = 0;
uint8_t MarkerSwitch = 0;
SelectedLocalizerState SelectedLocalizer{};

// Reset at every call of DrawNavigationLayer and set once the gates open, so it stays true when
// the stored snapshot is drawn instead, or when a selected airport without its overlay ends the
// pass early.
static bool LayerDrawn = false;
// Symbols put on the map in this pass, and whether the stored snapshot holds
// any: symbols move with the map, so while any are shown the renderer
// refreshes the snapshot and the label phase at its fast period.
static int SymbolsThisPass = 0;
// Only a full drawing pass rewrites this, so frames that only draw the stored snapshot keep the
// value the last capture left.
static bool SnapshotHoldsSymbols = false;

// Only the count is reset; stale entries past it are never read.
void ClearMapLabels() { MapLabelCount = 0; }

bool AddMapLabel(int32_t record, uint32_t kind, double x, double y)
{
    // A full list refuses the entry. The callers ignore the result, so the symbol is still drawn
    // but has no label.
    if (MapLabelCount >= MapLabelCapacity)
        return false;
    MapLabelList[MapLabelCount++] = {record, kind, x, y};
    return true;
}

// Says whether the gates were open on the last call, not whether any symbol was drawn.
bool WasNavigationLayerDrawn() { return LayerDrawn; }

// ---- the choices ----

SymbolFactors ComputeSymbolFactors(bool autosize, double pixelsPer12Metres, float zoom, float scale)
{
    // Without autosize the overall factor is 1, and each symbol kind takes its own size setting.
    if (!autosize)
        return {1.0f,
                Settings.Vorsizefactor,
                Settings.Ndbsizefactor,
                Settings.Dmesizefactor,
                Settings.Fixsizefactor,
                Settings.Markersizefactor,
                Settings.Aptsizefactor};
    // The factor grows with the scale. For example, 0.01 pixels per 12 metres at zoom 2 and scale
    // 1.5 gives 13.2 × 0.01 × 2 × 1.5 = 0.396 for every kind.
    double f = 13.2 * pixelsPer12Metres * zoom * scale;
    // A scale not known yet draws at full size rather than not at all.
    if (!std::isfinite(f) || f <= 0)
        f = 1.0;
    // Capped at 1, so autosize can only shrink symbols. A product of 3 draws at 1.
    float g = static_cast<float>(std::min(f, 1.0));
    return {g, g, g, g, g, g, g};
}

RoseChoice ChooseVorRose(int roseWidth, float vorFactor)
{
    // For example, a 512-wide rose at factor 0.4 gives 204.8, which takes the small rose at scale
    // 0.8. At factor 1 it gives 512 and takes the standard rose at 0.5. Only settings factors,
    // which are not capped at 1, can pass 1024.
    float s = static_cast<float>(roseWidth) * vorFactor;
    if (s <= 256)
        return {SpriteVorRose128, 2.0f * vorFactor};
    if (s <= 1024)
        return {SpriteVorRose, 0.5f * vorFactor};
    return {SpriteVorRose512, 0.5f * vorFactor};
}

int VorCentreSlot(int32_t subKind)
{
    // Sub-kinds 2 and 3 get the combined centre symbols. Any other value, unknown ones included,
    // gets the plain VOR centre.
    switch (subKind) {
    case 2: return SpriteVorDme;
    case 3: return SpriteVortac;
    default: return SpriteVor;
    }
}

// The sheet's cells: paved land airports, seaplane bases and heliports have
// their own rows; kinds the sheet does not know take the last cell.
static int AirportSheetCell(uint32_t kind)
{
    // For example, kind 5 is cell 5, kind 16 is cell 4, kind 17 is cell 8, and kind 20 is cell 15.
    switch (kind) {
    case 16: return 4;
    case 17: return 8;
    default: return kind < 16 ? static_cast<int>(kind) : 15;
    }
}

// Surface class of the longest runway by the table of the data's source:
// 1 hard, 2 soft, 4 water.
static int SurfaceClassOfSource(int navDatabase, uint32_t surface)
{
    return GetSurfaceClassOfSource(navDatabase, surface);
}

AirportSymbol ChooseAirportSymbol(int navDatabase, uint32_t kind, uint32_t surface)
{
    // Sources 1 and 5 choose by airport kind, sources 2–4, 6 and 7 by the surface class alone, and
    // any other source by a cell of the sheet.
    switch (navDatabase) {
    case 1:
    case 5:
        // For kind 1 only the surface decides between the paved and unpaved symbols. Every other
        // kind is water when it is 16, else the other symbol.
        if (kind == 1)
            return {SurfaceClassOfSource(navDatabase, surface) == 1 ? SpriteAirportPaved : SpriteAirportUnpaved,
                    false, 0, 0};
        return {kind == 16 ? SpriteAirportWater : SpriteAirportOther, false, 0, 0};
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        switch (SurfaceClassOfSource(navDatabase, surface)) {
        case 1: return {SpriteAirportPaved, false, 0, 0};
        case 2: return {SpriteAirportUnpaved, false, 0, 0};
        case 4: return {SpriteAirportWater, false, 0, 0};
        default: return {SpriteAirportOther, false, 0, 0};
        }
    default: {
        int cell = AirportSheetCell(kind);
        // Cells are laid four to a row of 64-pixel squares. Cell 5 sits at (64, 64), cell 8 at (0,
        // 128) and cell 15 at (192, 192).
        return {SpriteAirportSheet, true, 64 * (cell % 4), 64 * (cell / 4)};
    }
    }
}

bool IsXPlaneFormatData(int useSimulator, int navDatabase)
{
    // Database 0 means the format follows the simulator: only SimulatorXPlane and
    // SimulatorFlightGear count. Databases 1 and 5 count whatever the simulator is.
    bool xplaneFormatSimulator = useSimulator == SimulatorXPlane || useSimulator == SimulatorFlightGear;
    return (xplaneFormatSimulator && navDatabase == 0) || navDatabase == 1 || navDatabase == 5;
}

uint32_t AirportLabelColour(int mapType, double longitude)
{
    // Checked in order: map type 6 west of 40° W takes the blue, types −3 to −1 take the second
    // colour, and everything else the third.
    if (mapType == 6 && longitude < -40.0)
        return AirportLabelBlue;
    if (mapType >= -3 && mapType <= -1)
        return 0xFFFFFFFFu;
    return 0xFF000000u;
}

LabelFont LabelFontFor(int declutter)
{
    // Declutter levels 1 and 2 share the bitmap font and block size and differ only in the first
    // value. Every other level, 0 included, takes 16 throughout.
    switch (declutter) {
    case 1: return {12, 121, 12.0f};
    case 2: return {8, 121, 12.0f};
    default: return {16, 16, 16.0f};
    }
}

bool IsLabelShown(int declutter, double x, double y, int mouseX, int mouseY)
{
    // From declutter level 3 on, a label shows only when its turned anchor is near the hover
    // position.
    if (declutter < 3)
        return true;
    return IsNearPoint(TruncateToInt(x), TruncateToInt(y), mouseX, mouseY);
}

int LocalizerMagneticCourse(const NavaidRecord& n, int useSimulator, double simVariation)
{
    // The two simulator constants supply their own variation, which is subtracted. Other
    // simulators use the record's variation with its sign flipped.
    double v = (useSimulator == SimulatorXPlane || useSimulator == SimulatorFlightGear) ? simVariation : -n.magVar;
    // Brought onto the compass before rounding: a course just past north
    // reads 002, not 362, and one just short of it 357, not -02.
    double course = std::fmod(n.angle - v, 360.0);
    if (course < 0)
        course += 360.0;
    // The final % 360 catches rounding up. An angle of 359.7 with no variation gives 360.2,
    // truncated to 360 and read as 0. An angle of 1 with a variation of 3 gives −2, brought to
    // 358.
    return TruncateToInt(course + 0.5) % 360;
}

// A record's text field up to its NUL or its end.
template <size_t N>
static int FieldLength(const char (&field)[N])
{
    // Bounded by N, so a field filled to its end without a NUL is not read past.
    return static_cast<int>(strnlen(field, N));
}

// Expands to the precision and pointer pair that "%.*s" takes.
#define FIELD(f) FieldLength(f), (f)

// Returns the number of lines. Kinds not listed give 0, which DrawNavaidLabels skips.
int FormatNavaidLabel(const NavaidRecord& n, bool xplaneData, int magneticCourse, NavLabelText* out)
{
    NavLabelText& t = *out;
    t.count = 0;
    const size_t size = NavLabelLineSize;
    switch (n.kind) {
    case 2:   // NDB: kHz with two decimals
    case 3:   // VOR
    case 12:  // DME
    case 13:
    case 4:   // localizer: its course first
    case 5:
        std::snprintf(t.lines[0], size, "%.*s", FIELD(n.name));
        // NDB frequencies are divided by 100 and the others by 1000, so 35000 prints as "350.00"
        // for an NDB and 113900 prints as "113.900" otherwise.
        if (n.kind == 2)
            std::snprintf(t.lines[1], size, "%6.2f %.*s", n.frequency / 100.0, FIELD(n.ident));
        else if (n.kind == 4 || n.kind == 5)
            std::snprintf(t.lines[1], size, "%3.3d\xB0 %6.3f %.*s", magneticCourse, n.frequency / 1000.0,
                          FIELD(n.ident));
        else
            std::snprintf(t.lines[1], size, "%6.3f %.*s", n.frequency / 1000.0, FIELD(n.ident));
        t.count = 2;
        break;
    case 7:
    case 8:
    case 9:
        // For data not in the X-Plane format a marker shows only extra1. Otherwise it shows name
        // and extra2, and extra1 too when it is not empty.
        if (!xplaneData) {
            std::snprintf(t.lines[0], size, "%.*s", FIELD(n.extra1));
            t.count = 1;
            break;
        }
        std::snprintf(t.lines[0], size, "%.*s", FIELD(n.name));
        std::snprintf(t.lines[1], size, "%.*s", FIELD(n.extra2));
        t.count = 2;
        if (n.extra1[0]) {
            std::snprintf(t.lines[2], size, "%.*s", FIELD(n.extra1));
            t.count = 3;
        }
        break;
    default: break;
    }
    return t.count;
}

#undef FIELD

void JoinLabelLines(const NavLabelText& label, char* out, size_t size)
{
    if (!out || !size)
        return;
    // An empty result is ensured first, so a label with no lines joins to "".
    out[0] = 0;
    size_t used = 0;
    for (int k = 0; k < label.count && used + 1 < size; ++k) {
        int n = std::snprintf(out + used, size - used, k ? "\n%s" : "%s", label.lines[k]);
        if (n < 0)
            break;
        // snprintf returns the length it wanted, so used is clamped to size−1. For example, with
        // size 8 and the lines "ABCDE" and "FGH", the second call wants 4 and used stops at 7,
        // which ends the loop.
        used = std::min(size - 1, used + static_cast<size_t>(n));
    }
}

FeatherColours MakeFeatherColours(uint32_t c, bool intoSnapshot, int dimLevel)
{
    // The alpha is higher when drawing into the snapshot than onto the screen.
    const uint32_t alpha = (intoSnapshot ? 0xD7u : 0x8Fu) << 24;
    const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    FeatherColours k;
    k.fill1 = DimmedColour(alpha | (c & 0x00FFFFFFu), dimLevel);
    // The bytes are red low, then green, then blue. For c = 0x00804020, fill2's colour bytes are
    // 0x802020 (green halved) and the outline's are 0x400020 (green moved into the blue byte, blue
    // dropped). Each is then dimmed.
    k.fill2 = DimmedColour(alpha | (blue << 16) | ((green / 2) << 8) | red, dimLevel);
    k.outline = DimmedColour(alpha | (green << 16) | red, dimLevel);
    return k;
}

void LocalizerLabelPoint(const char* runwaySuffix, double* x, double* y)
{
    // Reads IlsFeather, so it must come after BuildIlsFeather for the same localizer.
    const OutlinePoint* p = IlsFeather.points;
    const bool right = runwaySuffix && std::strchr(runwaySuffix, 'R');
    const bool left = runwaySuffix && std::strchr(runwaySuffix, 'L');
    // Without an L or R suffix the label goes midway between points 0 and 2. R is tested first, so
    // a suffix holding both takes side 1.
    if (!right && !left) {
        *x = (p[0].x + p[2].x) / 2.0;
        *y = (p[0].y + p[2].y) / 2.0;
        return;
    }
    double dx = 0, dy = 0;
    FeatherLabelOffset(&dx, &dy, right ? 1 : 2);
    *x = p[2].x + dx;
    *y = p[2].y + dy;
}

// ---- one frame ----

// What every step of the layer takes from the frame.
struct NavFrame {
    // Filled once per pass by TakeFrame and passed to every drawing step.
    int width, height;
    double west, east, north, south;
    float labelAngle;  // the map angle, or 0 while drawing into the snapshot
    double zoomScale;  // FrameZoom x MapScale
    SymbolFactors size;
    int colourIndex;
    LabelFont font;
    int fontSlot;
    int mouseX, mouseY;
    bool xplaneData;
};

static void ScreenPoint(const NavFrame&, double lon, double lat, double* x, double* y);

template <class Visit>
static void ForEachInBand(const NavFrame& fr, void (*find)(int32_t*, int32_t*, double, double), Visit visit)
{
    // Each band is searched on its own. A band the finder gives no range for (−1) is skipped, and
    // ranges include their last index.
    LongitudeBands bands = SplitLongitudeBand(fr.west, fr.east);
    for (int k = 0; k < bands.count; ++k) {
        int32_t first = -1, last = -1;
        find(&first, &last, bands.a[k], bands.b[k]);
        if (first < 0 || last < 0)
            continue;
        for (int32_t i = first; i <= last; ++i)
            visit(i);
    }
}

static void ScreenPoint(const NavFrame& fr, double lon, double lat, double* x, double* y)
{
    double dx = 0, dy = 0;
    // Only scaled and shifted to ScreenCentre. The map's turn is applied by the drawers through
    // the label angle, and to label anchors by LabelAnchor.
    ProjectToScreenOffset(&dx, &dy, lon, lat);
    *x = ScreenCentre.x + fr.zoomScale * dx;
    *y = ScreenCentre.y + fr.zoomScale * dy;
}

static void LabelAnchor(const NavFrame& fr, double* x, double* y)
{
    // Anchors are turned the way the symbols are, so the hover test and label placement match what
    // is seen. With angle 0, while capturing the snapshot, they stay put.
    RotateAboutCentre(x, y, fr.labelAngle, static_cast<float>(ScreenCentre.x), static_cast<float>(ScreenCentre.y));
}

// The bounds are strict, so a record lying exactly on the north or south edge is skipped.
static bool InsideLatitudes(const NavFrame& fr, double lat) { return lat > fr.south && lat < fr.north; }

static float SpriteWidth(int slot) { return static_cast<float>(SpriteTable[slot].width); }
static float SpriteHeight(int slot) { return static_cast<float>(SpriteTable[slot].height); }

// The sprite drawers dim a dimmable slot; the others get the colour dimmed
// here, so a colour the layer wants dimmed is dimmed exactly once.
static uint32_t OnceDimmed(int slot, uint32_t colour)
{
    return SpriteTable[slot].dimmable ? colour : DimmedColour(colour, Settings.Dimlevel);
}

static void DrawCentredSprite(const NavFrame& fr, int slot, double x, double y, uint32_t colour, float scale,
                              float ownAngle)
{
    // The corner is offset by half the scaled size, so the sprite centres on (x, y). Each call
    // counts one symbol for the snapshot refresh.
    float w = SpriteWidth(slot) * scale, h = SpriteHeight(slot) * scale;
    DrawSprite(slot, static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), colour, fr.labelAngle, scale,
               QuadPlacement::MapPixels, OwnAngle{ownAngle});
    ++SymbolsThisPass;
}

static void SelectLabelFont(NavFrame* fr)
{
    // The font size and bitmap slot both follow the declutter setting. This runs in TakeFrame and
    // again before the navaid labels.
    fr->font = LabelFontFor(Settings.DeClutter);
    SetFontSize(fr->font.fontSize);
    fr->fontSlot = SelectBitmapFont(fr->font.bitmapFont);
}

static int ColourIndex()
{
    int k = GetSelectedIndex();
    // The map-type entry starts unknown; the first column stands in.
    return (k >= 0 && k < NavColourCount) ? k : 0;
}

static bool LayerGatesOpen()
{
    // Closed below wanted zoom 7 or in airport-chart mode. Otherwise any one overlay switch, the
    // marker switch, terrain obstacles or a selected airport opens the gates.
    if (GetWantedZoom() < 7 || Settings.AirportChart)
        return false;
    return TerrainObstacleFlag || Settings.NavASP || Settings.NavAirways || Settings.NavNDB || Settings.NavVOR ||
           Settings.NavILS || MarkerSwitch || Settings.ShowFix || Settings.ShowAirports || Settings.SelectedAirport[0];
}

// With RenderToTexture 2 the stored snapshot stands in for the whole layer;
// true when it was drawn. Otherwise the layer is captured afresh.
static bool DrawStoredSnapshot()
{
    if (Settings.RenderToTexture != 2)
        return false;
    // The pan moves the stored layer with the tiles.
    SnapshotPlace p = MapSnapshotPlace();
    // The nearest page is recaptured before the snapshot is drawn at the same panned place.
    RecaptureMovedNearestPage(p.x, p.y);
    if (DrawSnapshot(p.x, p.y, CurrentFrame.mapRotation, p.shifted))
        return true;
    // After a failed draw, the rest of this pass is captured from this point.
    BeginSnapshot(p.x, p.y);  // when it cannot capture, the layer lands on the screen
    return false;
}

// ---- fixes ----

static void DrawFixLabel(const NavFrame& fr, const FixRecord& fix, double x, double y)
{
    double ax = x, ay = y;
    LabelAnchor(fr, &ax, &ay);
    // Tested at the turned anchor because the hover position is in screen terms.
    if (!IsLabelShown(Settings.DeClutter, ax, ay, fr.mouseX, fr.mouseY))
        return;
    // One byte more than the field, so an unterminated name still ends with a NUL.
    char name[sizeof fix.name + 1];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(strnlen(fix.name, sizeof fix.name)), fix.name);
    // The label sits one waypoint-sprite height below the fix.
    float below = SpriteHeight(SpriteWaypoint);
    // Mode 1 draws bitmap text. Any other mode uses a label box.
    if (Settings.RenderToTexture == 1)
        DrawBitmapTextDimmed(fr.fontSlot, name, static_cast<float>(ax), static_cast<float>(ay + below), 0xFFFFFFFFu,
                             0xFF000000u, 0, TextBackground::Box, QuadPlacement::MapPixels);
    else
        DrawLabelBox(1.0, name, 400, ax, ay + below, 0, 0xFFFFFFFFu, 0xFF000000u, 0);
}

static void DrawFixes(const NavFrame& fr)
{
    // Fixes need wanted zoom above 9, stricter than the layer's gate of 7.
    if (!Settings.ShowFix || GetWantedZoom() <= 9)
        return;
    const float f = fr.size.fix;
    // A quarter of the full size is half of the half-scale picture. A 32-pixel sprite at factor 1
    // draws 16 wide with its corner 8 off. Only that corner is tested for being on screen.
    const float qw = SpriteWidth(SpriteFix) * f / 4, qh = SpriteHeight(SpriteFix) * f / 4;
    const uint32_t colour = Settings.FIXColor[fr.colourIndex];
    ForEachInBand(fr, FindFixRange, [&](int32_t i) {
        const FixRecord* fix = GetFix(i);
        if (!fix || !InsideLatitudes(fr, fix->lat))
            return;
        double x, y;
        ScreenPoint(fr, fix->lon, fix->lat, &x, &y);
        if (!IsOnScreen(x - qw, y - qh))
            return;
        // Half the picture, centred: its corner is a quarter of the full size off.
        DrawSprite(SpriteFix, static_cast<float>(x - qw), static_cast<float>(y - qh), colour, fr.labelAngle, f * 0.5f,
                   QuadPlacement::MapPixels);
        ++SymbolsThisPass;
        DrawFixLabel(fr, *fix, x, y);
    });
}

// ---- obstacles ----

static void DrawObstacleSymbols(const NavFrame& fr)
{
    // Needs the obstacle flag, a drawn background, no airport chart and available terrain data,
    // all in the same pass.
    if (TerrainObstacleFlag && BackgroundDrawn && !Settings.AirportChart && IsTerrainDataAvailable())
        DrawObstacles(fr.width, fr.height, fr.labelAngle);
}

// ---- airports ----

static void DrawAirportSymbol(const NavFrame& fr, int32_t i, const AirportRecord& a)
{
    AirportSymbol s = ChooseAirportSymbol(Settings.NavDatabase, a.kind, a.surface);
    const float f = fr.size.airport;
    // Sheet cells are 64 by 64, so sheet symbols do not use the sheet sprite's own size.
    const float w = (s.sheet ? 64.0f : SpriteWidth(s.slot)) * f, h = (s.sheet ? 64.0f : SpriteHeight(s.slot)) * f;
    double x, y;
    ScreenPoint(fr, RecordLongitude(a), AirportLatitude(a), &x, &y);
    if (!IsOnScreen(x - w / 2, y - h / 2))
        return;
    // Each symbol is turned by its runway direction on top of the map's turn.
    const float turn = static_cast<float>(a.runwayDirection);
    const float left = static_cast<float>(x - w / 2), top = static_cast<float>(y - h / 2);
    if (s.sheet)
        DrawSpritePart(s.slot, left, top, s.cellX, s.cellY, 64, 64, 0xFFFFFFFFu, fr.labelAngle, f,
                       QuadPlacement::MapPixels, OwnAngle{turn});
    else
        DrawSprite(s.slot, left, top, 0xFFFFFFFFu, fr.labelAngle, f, QuadPlacement::MapPixels, OwnAngle{turn});
    ++SymbolsThisPass;
    // Only airports with an ICAO code get a label, anchored at the symbol's turned centre.
    if (a.icao[0]) {
        LabelAnchor(fr, &x, &y);
        AddMapLabel(i, 0, x, y);
    }
}

static void DrawAirportLabels(const NavFrame& fr)
{
    double lat = 0, lon = 0;
    GetMapCenter(&lat, &lon);
    // One colour for every label this pass, chosen by the map centre's longitude, not each
    // airport's.
    const uint32_t colour = AirportLabelColour(Settings.MapType.load(), lon);
    // Every airport label drops by the paved symbol's height, whatever symbol was drawn.
    const float below = SpriteHeight(SpriteAirportPaved);
    for (int32_t k = 0; k < MapLabelCount; ++k) {
        const MapLabelEntry& e = MapLabelList[k];
        const AirportRecord* a = GetAirport(e.record);
        if (!a || !IsLabelShown(Settings.DeClutter, e.x, e.y, fr.mouseX, fr.mouseY))
            continue;
        char icao[sizeof a->icao + 1];
        std::snprintf(icao, sizeof icao, "%.*s", static_cast<int>(strnlen(a->icao, sizeof a->icao)), a->icao);
        const double y = e.y + below;
        // Blue labels get a box in that colour. Other colours are drawn as plain text.
        if (Settings.RenderToTexture == 1)
            DrawBitmapTextDimmed(fr.fontSlot, icao, static_cast<float>(e.x), static_cast<float>(y), colour, 0xFF000000u,
                                 0, TextBackground::Box, QuadPlacement::MapPixels);
        else if (colour == AirportLabelBlue)
            DrawLabelBox(1.0, icao, 400, e.x, y, 0, 0xFFFFFFFFu, colour, 0);
        else
            DrawTextLayoutScaled(icao, e.x, y, colour, 1.0, 0, 400, 5);
    }
}

static void DrawAirports(const NavFrame& fr)
{
    if (!Settings.ShowAirports)
        return;
    // Must run before the airports are gathered, because DrawAirportLabels reads every entry as an
    // airport record.
    ClearMapLabels();
    ForEachInBand(fr, FindAirportRange, [&](int32_t i) {
        const AirportRecord* a = GetAirport(i);
        if (a && InsideLatitudes(fr, AirportLatitude(*a)))
            DrawAirportSymbol(fr, i, *a);
    });
    DrawAirportLabels(fr);
}

// ---- navaids ----

static bool IsAllLocalizers() { return std::strcmp(Settings.SelectedILS, "ALL") == 0; }

static bool IsSelectedLocalizer(const NavaidRecord& n)
{
    // An empty selection never matches. The comparison is bounded by the ident field, which may
    // lack a NUL.
    return Settings.SelectedILS[0] && strncmp(Settings.SelectedILS, n.ident, sizeof n.ident) == 0;
}

static void AddNavaidLabel(const NavFrame& fr, int32_t i, uint32_t kind, double x, double y)
{
    LabelAnchor(fr, &x, &y);
    AddMapLabel(i, kind, x, y);
}

static void DrawVor(const NavFrame& fr, int32_t i, const NavaidRecord& n, double x, double y)
{
    const uint32_t colour = Settings.VORColor[fr.colourIndex];
    // The rose is chosen from the standard rose's width, whatever sprite is finally drawn.
    RoseChoice rose = ChooseVorRose(SpriteTable[SpriteVorRose].width, fr.size.vor);
    float turn = static_cast<float>(n.angle) * RadiansPerDegree8F;
    // For data not in the X-Plane format the record's angle turns the rose the other way.
    if (!fr.xplaneData)
        turn = -turn;
    DrawCentredSprite(fr, rose.slot, x, y, OnceDimmed(rose.slot, colour), rose.scale, turn);
    int centre = VorCentreSlot(n.subKind);
    DrawCentredSprite(fr, centre, x, y, OnceDimmed(centre, colour), fr.size.vor, 0);
    AddNavaidLabel(fr, i, n.kind, x, y);
}

static void DrawLocalizer(const NavFrame& fr, int32_t i, const NavaidRecord& n, double x, double y)
{
    const bool selected = IsSelectedLocalizer(n);
    // A localizer is drawn when all are wanted, when it is the selected one, or when no airport is
    // selected.
    if (!(IsAllLocalizers() || selected || !Settings.SelectedAirport[0]))
        return;
    // This fills the shared IlsFeather. The on-screen test, the label point and SelectedLocalizer
    // all read it, so it must come first.
    BuildIlsFeather(TruncateToInt(x), TruncateToInt(y), n.lat, n.lon, n.angle * RadiansPerDegree8, n.featherLength);
    const OutlinePoint* p = IlsFeather.points;
    // Skipped only when both points 0 and 2 are off screen.
    if (!IsOnScreen(p[0].x, p[0].y) && !IsOnScreen(p[2].x, p[2].y))
        return;
    FeatherColours c = MakeFeatherColours(Settings.ILSColor[fr.colourIndex], Settings.RenderToTexture == 2,
                                          Settings.Dimlevel);
    // Kind 4 is filled as two triangles in two shades. Kind 5 is a six-point outline.
    if (n.kind == 4) {
        const OutlinePoint left[3] = {p[0], p[1], p[2]};
        const OutlinePoint right[3] = {p[3], p[0], p[2]};
        DrawTriangle(left, c.fill1, fr.labelAngle);
        DrawTriangle(right, c.fill2, fr.labelAngle);
    } else {
        DrawPolyline(p, 6, c.outline, fr.labelAngle, 2.0f);
    }
    ++SymbolsThisPass;
    char suffix[sizeof n.extra2 + 1];
    std::snprintf(suffix, sizeof suffix, "%.*s", static_cast<int>(strnlen(n.extra2, sizeof n.extra2)), n.extra2);
    double lx, ly;
    LocalizerLabelPoint(suffix, &lx, &ly);
    AddNavaidLabel(fr, i, n.kind, lx, ly);
    // This holds a pointer to the record. When several selected localizers are drawn, the last one
    // is kept.
    if (selected)
        SelectedLocalizer = {&n, x, y, p[2].x, p[2].y, IlsFeather.centreLat, IlsFeather.centreLon};
}

static void DrawNavaid(const NavFrame& fr, int32_t i, const NavaidRecord& n)
{
    double x, y;
    ScreenPoint(fr, n.lon, n.lat, &x, &y);
    // Localizers skip the point test below, since their feather is tested instead.
    if (n.kind == 4 || n.kind == 5) {
        if (Settings.NavILS)
            DrawLocalizer(fr, i, n, x, y);
        return;
    }
    if (!IsOnScreen(x, y))
        return;
    switch (n.kind) {
    case 2:
        if (!Settings.NavNDB)
            return;
        DrawCentredSprite(fr, SpriteNdb, x, y, Settings.NDBColor[fr.colourIndex], fr.size.ndb, 0);
        break;
    case 3:
        if (Settings.NavVOR)
            DrawVor(fr, i, n, x, y);
        return;
    case 12:
    case 13:
        if (!Settings.NavVOR)
            return;
        DrawCentredSprite(fr, SpriteDme, x, y, Settings.VORColor[fr.colourIndex], fr.size.dme, 0);
        break;
    case 7:
    case 8:
    case 9:
        if (!MarkerSwitch)
            return;
        DrawCentredSprite(fr, SpriteMarker, x, y, 0xFFFFFFFFu, fr.size.marker, 0);
        break;
    default: return;
    }
    // Reached by NDBs, DMEs and markers. VORs add their label inside DrawVor.
    AddNavaidLabel(fr, i, n.kind, x, y);
}

static void DrawNavaidLabels(NavFrame* fr)
{
    SelectLabelFont(fr);
    float variation = 0;
    // Read once per pass and used for every localizer course.
    GetMagneticVariation(&variation);
    for (int32_t k = 0; k < MapLabelCount; ++k) {
        const MapLabelEntry& e = MapLabelList[k];
        const NavaidRecord* n = GetNavaid(e.record);
        if (!n || !IsLabelShown(Settings.DeClutter, e.x, e.y, fr->mouseX, fr->mouseY))
            continue;
        // Localizers drawn only because no airport is selected get no label unless all are wanted
        // or this one is selected.
        if ((n->kind == 4 || n->kind == 5) && !(IsAllLocalizers() || IsSelectedLocalizer(*n)))
            continue;
        NavLabelText label;
        int course = LocalizerMagneticCourse(*n, Settings.UseSimulator.load(), variation);
        // Kinds that format no lines are skipped.
        if (!FormatNavaidLabel(*n, fr->xplaneData, course, &label))
            continue;
        if (Settings.RenderToTexture == 1) {
            const char* lines[3] = {label.lines[0], label.lines[1], label.lines[2]};
            DrawBitmapTextBlockDimmed(fr->fontSlot, lines, label.count, static_cast<float>(e.x),
                                      static_cast<float>(e.y), fr->font.blockSize, 0xFFFFFFFFu, 0xFF000000u, 0,
                                      TextBackground::Box, QuadPlacement::MapPixels);
        } else {
            // Room for three lines, each shorter than NavLabelLineSize, plus two newlines and the
            // NUL.
            char text[3 * NavLabelLineSize];
            JoinLabelLines(label, text, sizeof text);
            DrawLabelBox(1.0, text, 400, e.x, e.y, 0, 0xFFFFFFFFu, 0xFF000000u, 0);
        }
    }
}

static void DrawNavaids(NavFrame* fr)
{
    // Cleared so that a localizer not drawn this pass is not left selected.
    SelectedLocalizer = {};
    ClearMapLabels();
    ForEachInBand(*fr, FindNavaidRange, [&](int32_t i) {
        const NavaidRecord* n = GetNavaid(i);
        if (n && InsideLatitudes(*fr, n->lat))
            DrawNavaid(*fr, i, *n);
    });
    DrawNavaidLabels(fr);
}

// ---- the layer ----

static bool TakeFrame(NavFrame* fr, int width, int height)
{
    fr->width = width;
    fr->height = height;
    // An unknown scale ends the pass here with nothing drawn, though LayerDrawn is already true.
    if (!GetVisibleMapBounds(&fr->west, &fr->east, &fr->north, &fr->south, width, height, FrameZoom))
        return false;
    // The snapshot is drawn turned by the map rotation, so symbols are captured unturned.
    fr->labelAngle = Settings.RenderToTexture == 2 ? 0.0f : CurrentFrame.mapRotation;
    // For example, FrameZoom 2 with MapScale 0.5 places at 1 pixel per projected unit.
    fr->zoomScale = static_cast<double>(FrameZoom) * MapScale;
    double perTwelve = 0;
    GetPixelsPer12Metres(&perTwelve);
    fr->size = ComputeSymbolFactors(Settings.Autosize != 0, perTwelve, FrameZoom, MapScale);
    fr->colourIndex = ColourIndex();
    GetHoverPos(&fr->mouseX, &fr->mouseY);
    fr->xplaneData = IsXPlaneFormatData(Settings.UseSimulator.load(), Settings.NavDatabase);
    SelectLabelFont(fr);
    return true;
}

void DrawNavigationLayer(int width, int height)
{
    // The order is gates, stored snapshot, then a full pass: fixes, obstacles, airports, the
    // NEAREST panel and navaids.
    LayerDrawn = false;
    SelectedLocalizer = {};
    if (!LayerGatesOpen())
        return;
    LayerDrawn = true;
    if (DrawStoredSnapshot()) {
        // A drawn snapshot raises the change flag only when its capture held symbols. Otherwise
        // the flag is left as it was.
        NavSymbolsChanged = SnapshotHoldsSymbols ? 1 : NavSymbolsChanged;
        return;
    }
    // A selected airport without its overlay leaves the layer empty, although the gates count it
    // as drawn.
    if (Settings.SelectedAirport[0] && !Settings.AirportOverlay)
        return;
    NavFrame fr{};
    if (!TakeFrame(&fr, width, height))
        return;
    // Reset here so the count covers only this pass's symbols.
    SymbolsThisPass = 0;
    // The symbols are turned by the label angle (none into a turned snapshot).
    const float frameAngle = ViewAngle;
    ViewAngle = fr.labelAngle;
    DrawFixes(fr);
    DrawObstacleSymbols(fr);
    DrawAirports(fr);
    if (!Settings.AirportChart && Settings.NavAirport)
        DrawNearestPanel(width, height);
    DrawNavaids(&fr);
    ViewAngle = frameAngle;
    // Set only when capturing and something was captured, so later snapshot-only frames keep the
    // refresh going.
    SnapshotHoldsSymbols = Settings.RenderToTexture == 2 && SymbolsThisPass > 0;
    if (SymbolsThisPass > 0)
        NavSymbolsChanged = 1;
}
