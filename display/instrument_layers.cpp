// The instrument layers (see instrument_layers.h).
#include "display/instrument_layers.h"

#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "navdata/flight_plan_edit.h"
#include "simlink/aircraft_values.h"
#include "display/airport_view.h"
#include "display/draw_helpers.h"
#include "display/frame_renderer.h"
#include "display/frame_update.h"
#include "display/map_view.h"
#include "display/softkey_bar.h"
#include "display/softkey_pages.h"
#include "display/sprite_draw.h"
#include "display/status_text.h"
#include "display/terrain_profile.h"
#include "display/text_boxes.h"
#include "maps/terrain_awareness.h"
#include "maps/terrain_data.h"
#include "maps/tile_grid.h"
#include "platform/units.h"
#include "render/bitmap_fonts.h"
#include "render/device.h"
#include "render/shapes.h"
#include "simlink/sim_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Icons 0 to 5 pick the slot that many places after SpriteAircraft, so icon 3 gives SpriteAircraft
// + 3, while -1 or 7 fall back to SpriteAircraft itself.
int32_t AircraftSpriteSlot(int32_t icon)
{
    // Six pictures follow the required one; an icon outside them is a
    // settings value we cannot draw, so it gets the standard aircraft.
    return SpriteAircraft + (icon >= 0 && icon <= 5 ? icon : 0);
}

// A map point whose client pixel lies in the map window: the bezel's map
// rectangle, or the whole client area without the bezel.
static bool InsideMapWindow(float x, float y)
{
    // The point is first turned into client pixels. All edge tests are inclusive, so a point lying
    // exactly on the border counts as inside.
    float px = 0, py = 0;
    ToClientPixels(x, y, &px, &py);
    if (!BezelShown)
        return px >= 0 && px <= RenderDevice.clientWidth && py >= 0 && py <= RenderDevice.clientHeight;
    // The layout rectangle is in layout units; multiplying by ScreenScaleX/Y brings it into the
    // same client pixels as px and py.
    float left = ScreenLayout.MapRectX * ScreenScaleX, top = ScreenLayout.MapRectY * ScreenScaleY;
    return px >= left && px <= left + ScreenLayout.MapRectW * ScreenScaleX && py >= top &&
           py <= top + ScreenLayout.MapRectH * ScreenScaleY;
}

// mapAngle rotates the quad and trackAngle + headingOffset is the sprite's own angle. Nothing is
// drawn over the airport chart or while panning, because then the centre no longer follows the
// aircraft.
void DrawAircraftSymbol(float mapAngle, float trackAngle, float headingOffset)
{
    if (Settings.AirportChart || MapPanning)
        return;
    int32_t slot = AircraftSpriteSlot(Settings.AircraftIcon);
    const SpriteSlot& s = SpriteTable[slot];
    if (!s.loaded)
        return;
    float cx = static_cast<float>(ScreenCentre.x), cy = static_cast<float>(ScreenCentre.y);
    float halfW = s.width / 2.0f, halfH = s.height / 2.0f;
    // Only in the airport diagram, and only while no plan edit is open, is the symbol moved off
    // the screen centre to the aircraft's diagram position. In every other case it sits at the
    // centre.
    if (Settings.NavAirport && !Settings.AirportOverlay && GetPlanEditMode() == PlanEditNone) {
        double ax = 0, ay = 0;
        LatLonToAirportViewXY(&ax, &ay, MapCenter.longitude.load(), MapCenter.latitude.load());
        // k turns diagram units into pixels from the centre; with ax = 10 and k = 2 the symbol's
        // centre lies 20 px right of ScreenCentre.
        double k = FrameZoom * GetTextScale();
        float x = static_cast<float>(cx + k * ax) - halfW, y = static_cast<float>(cy + k * ay) - halfH;
        // The symbol is dropped when its top lies within 47 / ScreenScaleY of the top, or when its
        // centre leaves the map window. The return after it keeps the centred draw below from
        // running in diagram mode.
        if (y > 47 / ScreenScaleY && InsideMapWindow(x + halfW, y + halfH))
            DrawSprite(slot, x, y, Settings.AircraftColor, mapAngle, 1.0f, QuadPlacement::MapPixels,
                       OwnAngle{trackAngle + headingOffset});
        return;
    }
    DrawSprite(slot, cx - halfW, cy - halfH, Settings.AircraftColor, mapAngle, 1.0f, QuadPlacement::MapPixels,
               OwnAngle{trackAngle + headingOffset});
}

// ---- terrain value box, profile, wind and north, alerts ----

namespace {

constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t BoxShade = 0xBF000000u;

// These count falling edges of the blink phase modulo 4. With the phase toggling every half
// second, the counter steps once a second through 0..3; BlinkWasOn holds the phase seen last
// frame.
int TerrainBlinkCounter = 0;
bool BlinkWasOn = false;

bool AirportDiagramMode() { return Settings.NavAirport && !Settings.AirportOverlay; }
// Aspect ratios 3 and 4 widen the right-hand boxes from 68 to 71 units.
bool NarrowLayout() { return GetAspectRatio() == 3 || GetAspectRatio() == 4; }

struct MapArea {
    float left, top, width, height;
};
// With the bezel this is the layout's map rectangle; without it, the whole 640 x 480 virtual
// screen.
MapArea CurrentMapArea()
{
    if (BezelShown)
        return MapArea{static_cast<float>(ScreenLayout.MapRectX), static_cast<float>(ScreenLayout.MapRectY),
                       static_cast<float>(ScreenLayout.MapRectW), static_cast<float>(ScreenLayout.MapRectH)};
    return MapArea{0, 0, 640, 480};
}

// Each shown row of the three lifts the bottom-anchored items by 24 units.
int VisibleSoftkeyRows()
{
    int rows = 0;
    for (int r = 0; r < 3; r++)
        rows += IsSoftkeyRowShown(r) ? 1 : 0;
    return rows;
}

float StatusLine3Offset() { return StatusLines[2].shown ? 20.0f : 0.0f; }

// The magnetic variation the wind and the rose turn by when headings are magnetic.
double VariationDeg() { return Settings.HeadingIsTrue ? 0.0 : Aircraft.MagneticVariation; }

// The legend is anchored 64 units above the map bottom, plus d = 7 % of legend 1's width, which is
// used for both pictures. It is lifted 32 for the window frame or softkey 0 or 6, and 24 per
// visible softkey row.
void DrawLegendPicture(const MapArea& m)
{
    if (AirportDiagramMode() || (Settings.Terrainmap != 1 && Settings.Terrainmap != 2) || !TerrainLegende)
        return;
    int slot = Settings.Terrainmap == 1 ? SpriteTerrainLegend1 : SpriteTerrainLegend2;
    int d = static_cast<int>(SpriteTable[SpriteTerrainLegend1].width * 0.07);
    float y = BezelShown ? m.top + m.height - 64 + d : 480.0f - 64 + d;
    if (Settings.WindowFrame || IsSoftkeyShown(0) || IsSoftkeyShown(6))
        y -= 32;
    y -= 24.0f * VisibleSoftkeyRows();
    DrawSprite(slot, BezelShown ? m.left : 0.0f, y, White, 0, 0.18f, QuadPlacement::VirtualScreen);
}

// 16 chars hold any int32_t in decimal, sign included.
void DrawFigure(int32_t value, int size, float x, float y, uint32_t colour, int alignment)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    SetFontSize(size);
    DrawText(text, x, y, colour, alignment);
}

} // namespace

// Example: elevation 4560 ft gives 45, then 35, shown as 3 and 5. MSA 9300 ft gives 93, then 83,
// shown as 8 and 3. Negative values truncate toward zero, so 0 ft becomes -10 and is shown as -1
// and 0.
TerrainBoxFigures ComputeTerrainBoxFigures(int32_t elevationFeet, int32_t msaFeet, int blinkCounter,
                                           double aircraftAltitude)
{
    // Hundreds of feet, truncated; the elevation is shown 1000 ft (2000 ft
    // from 8000 ft on) lower and the MSA 2000 ft (1000 ft from 8000 ft on).
    auto hundreds = [](int32_t feet) { return feet / 100; };
    int32_t e = hundreds(elevationFeet);
    e -= e < 80 ? 10 : 20;
    int32_t m = hundreds(msaFeet);
    m -= m < 80 ? 20 : 10;
    TerrainBoxFigures f{e / 10, e - 10 * (e / 10), false, false};
    // Since the counter cycles 0..3, the MSA replaces the elevation only in step 3, one second in
    // four, and only when its thousands exceed the elevation's. At altitude 7500 ft, MSA thousands
    // 8 > 7 sets aboveUs.
    if (blinkCounter > 2 && m / 10 > e / 10) {
        f = TerrainBoxFigures{m / 10, m - 10 * (m / 10), true, false};
        f.aboveUs = m / 10 > static_cast<int32_t>(aircraftAltitude / 1000);
    }
    return f;
}

// The counter steps only on the on-to-off edge, once per call. It must be called once a frame to
// keep its one-second rhythm.
void StepTerrainBlinkCounter(bool blinkPhaseOn)
{
    if (BlinkWasOn && !blinkPhaseOn)
        TerrainBlinkCounter = (TerrainBlinkCounter + 1) % 4;
    BlinkWasOn = blinkPhaseOn;
}

int GetTerrainBlinkCounter() { return TerrainBlinkCounter; }

void DrawTerrainValueBox()
{
    // Stepping comes before the early returns, so the count keeps running while the box is hidden.
    StepTerrainBlinkCounter(IsBlinkPhaseOn());
    // The legend can still draw with Terrainstate alone; the value box below also needs
    // TerrainElevation and must not be in the diagram.
    if (!(Settings.Terrainstate || TerrainElevation) || !BackgroundDrawn || Settings.AirportChart ||
        !IsTerrainActive())
        return;
    MapArea m = CurrentMapArea();
    DrawLegendPicture(m);
    if (!TerrainElevation || AirportDiagramMode())
        return;
    // The elevation is read at the map centre, which is the aircraft's position unless the user
    // pans.
    int32_t elevation = GetTerrainElevation(MapCenter.latitude.load(), MapCenter.longitude.load());
    TerrainBoxFigures f =
        ComputeTerrainBoxFigures(elevation, GetMsaElevation(), TerrainBlinkCounter, GetAircraftAltitude());
    uint32_t valueColour = 0xFFFFD756u;
    // The value switches to the alert colour only while the MSA is shown and lies above the
    // aircraft's thousands.
    if (f.msa && f.aboveUs)
        valueColour = 0xFF0020FFu;
    bool narrow = NarrowLayout();
    float right = BezelShown ? m.left + m.width : 640.0f;
    // Top + 85 is exactly where the wind box ends: it starts at +48 and is 37 tall. The box is 41
    // tall and right-aligned to the map edge.
    float top = m.top + 28 + 57 + StatusLine3Offset();
    uint32_t border = 0;
    DimColour(&border, White);
    ScreenRect box{right - (narrow ? 71.0f : 68.0f), right, top, top + 41};
    DrawBox(&box, BoxShade, 0, QuadPlacement::VirtualScreen, border, 1);
    // The big figure ends a little left of where the small one starts,
    // whatever its digits, and the small one sits on the big one's baseline
    // (about 7 units below its top at font 24 against 16), inside the box.
    float smallX = right - (narrow ? 31 : 30);
    float bigY = m.top + 40 + 57 + StatusLine3Offset();
    // The 7.2 offset is scaled by TextScale / ScreenScaleY, with a zero scale falling back to 1.
    // With TextScale 1.5 and ScreenScaleY 1, the small figure sits 10.8 units lower.
    float smallY = bigY + 7.2f * (ScreenScaleY > 0 ? TextScale / ScreenScaleY : 1.0f);
    DrawFigure(f.thousands, 24, smallX - 3, bigY, valueColour, 2);
    DrawFigure(f.hundreds, 16, smallX, smallY, valueColour, 0);
    SetFontSize(12);
    DrawText("MEA", right - (narrow ? 44 : 40), top, 0xFFFFD756u, 0);
}

void DrawTerrainProfileLayer()
{
    // The profile needs wanted zoom 9 or more, a drawn background, neither chart nor diagram, and
    // the profile setting on.
    if (!(GetWantedZoom() >= 9 && BackgroundDrawn && !Settings.AirportChart && !AirportDiagramMode() &&
          Settings.TerrainProfile))
        return;
    // The page's rows over the map (not the MENU and EXIT keys the box lies between).
    float barTop = 480.0f;
    int rows = VisibleSoftkeyRows();
    // With softkeys and at least one row shown, barTop is the top of the uppermost row. With three
    // rows that is two steps above the first row's Y.
    if (Settings.Softkeys && rows > 0)
        barTop = SoftkeyRowY + SoftkeyBarShift() - (rows - 1) * static_cast<float>(SoftkeyRowStep);
    DrawTerrainProfile(GetAspectRatio(), barTop);
}

static void DrawWindRose(float mapAngle)
{
    int slot = SpriteWindRose;
    // The chart rose is used only for a positive, even preferred chart type, and only when its
    // sprite is loaded; otherwise the standard rose is used.
    if (Settings.PreferedChartType.load() > 0 && Settings.PreferedChartType.load() % 2 == 0 &&
        SpriteTable[SpriteWindRoseChart].loaded)
        slot = SpriteWindRoseChart;
    const SpriteSlot& rose = SpriteTable[slot];
    if (!rose.loaded)
        return;
    int width = 0, height = 0;
    GetViewportSize(&width, &height);
    double s = std::min(width / 1024.0, height / 818.0);
    if (BezelShown)
        s *= 0.8;
    if (StatusLines[1].shown && IsSimulatorConnected())
        s *= 0.9;
    double v = VariationDeg();
    float cx = static_cast<float>(ScreenCentre.x), cy = static_cast<float>(ScreenCentre.y);
    float turn = static_cast<float>(mapAngle + v * RadiansPerDegree4);
    DrawSprite(slot, static_cast<float>(cx - rose.width * s / 2), static_cast<float>(cy - rose.height * s / 2), White,
               turn, static_cast<float>(s), QuadPlacement::VirtualScreen);
    uint32_t ring = 0;
    DimColour(&ring, slot == SpriteWindRose ? 0xFF000000u : White);
    DrawCircle(cx, cy, 128 * s, 0, ring, 3, 1);
    DrawCircle(cx, cy, 256 * s, 0, ring, 4, 2);
    float direction = 0, speed = 0;
    GetWindDirectionAndSpeed(&direction, &speed);
    const SpriteSlot& arrow = SpriteTable[SpriteWindVector];
    // !(speed > 0) also rejects a NaN speed. The arrow needs Windrose 2 or 3.
    if (Settings.Windrose < 2 || !(speed > 0) || !arrow.loaded)
        return;
    // The arrow sits on the rose's rim. sin gives x and minus cos gives y, so 0° lies above the
    // centre and 90° at the right edge. Its own angle of direction - 180 points it downwind.
    double a = (direction + v) * RadiansPerDegree4;
    float ax = static_cast<float>(cx + std::sin(a) * (rose.width * s) / 2 - arrow.width / 2.0);
    float ay = static_cast<float>(cy - std::cos(a) * (rose.height * s) / 2 - arrow.height / 2.0);
    uint32_t arrowColour = slot == SpriteWindRose ? 0xFF2020FFu : White;
    DrawSprite(SpriteWindVector, ax, ay, arrowColour, mapAngle, 1.0f, QuadPlacement::VirtualScreen,
               OwnAngle{static_cast<float>((direction - 180 + v) * RadiansPerDegree4)});
    // Only Windrose 3 adds the text label at the arrow's lower right.
    if (Settings.Windrose != 3)
        return;
    char text[32];
    snprintf(text, sizeof text, "%3d%c/%3d kn", static_cast<int>(std::lround(direction)), '\xBA',
             static_cast<int>(std::lround(speed)));
    uint32_t textColour = 0;
    DimColour(&textColour, arrowColour);
    SetFontSize(20);
    DrawLabelBox(1, text, 400, ax + arrow.width, ay + arrow.height, -mapAngle, textColour,
                 slot == SpriteWindRose ? 0u : 0xDF000000u, mapAngle);
}

static void DrawWindBox(float mapAngle)
{
    MapArea m = CurrentMapArea();
    bool narrow = NarrowLayout();
    float width = narrow ? 71.0f : 68.0f;
    float right = BezelShown ? m.left + m.width : 640.0f;
    // The right-hand column: wind box, terrain value box just below it, then
    // the NEAREST box; all move down with status line 3.
    float top = m.top + 28 + 20 + StatusLine3Offset();
    ScreenRect box{right - width, right, top, top + 37};
    uint32_t border = 0;
    DimColour(&border, White);
    DrawBox(&box, BoxShade, 0, QuadPlacement::VirtualScreen, border, 1);
    // The drawn box is stored in HeadingBoxRect each frame.
    HeadingBoxRect = FloatRect{box.x0, box.x1, box.y0, box.y1};
    float direction = 0, speed = 0;
    GetWindDirectionAndSpeed(&direction, &speed);
    char line1[16] = "---\xB0", line2[16] = "--- kn";
    // A speed that is zero, negative or NaN keeps the dashes.
    if (speed > 0) {
        snprintf(line1, sizeof line1, "%3d\xB0", static_cast<int>(std::lround(direction)));
        snprintf(line2, sizeof line2, "%3d kn", static_cast<int>(std::lround(speed)));
    }
    double turn = (direction - 180 + VariationDeg()) * RadiansPerDegree4;
    uint32_t colour = 0xFF00FF00u;
    float arrowAngle = static_cast<float>(GetDisplayAngleOffset() + turn);
    // With WindArrowMode off the arrow turns with the map and is drawn in dimmed white. With it
    // on, it turns by the display angle offset instead and stays in the first colour.
    if (!WindArrowMode) {
        DimColour(&colour, White);
        arrowAngle = static_cast<float>(mapAngle + turn);
    }
    const SpriteSlot& arrow = SpriteTable[SpriteWindArrow];
    // The arrow is drawn at 0.35 and centred vertically; a 64-unit sprite becomes 22.4 tall and
    // sits 7.3 below the box top.
    float arrowY = box.y0 + (37 - arrow.height * 0.35f) / 2;
    DrawSprite(SpriteWindArrow, box.x0 + 6, arrowY, colour, 0, 0.35f, QuadPlacement::VirtualScreen,
               OwnAngle{arrowAngle});
    SetFontSize(16);
    DrawText(line1, box.x0 + 28, box.y0 + 2, colour, 0);
    DrawText(line2, box.x0 + 28, box.y0 + 18, colour, 0);
}

static void DrawNorthArrow(float mapAngle)
{
    MapArea m = CurrentMapArea();
    float y = m.top + 20;
    if (BezelShown && IsSimulatorConnected() && StatusLines[1].shown)
        y = m.top + 40;
    y += StatusLine3Offset();
    // Brought down by three status lines the arrow would lie under the zoom
    // box: it stands beside it then.
    float x = m.left;
    const float size = static_cast<float>(SpriteTable[SpriteNorthArrow].height) * 0.5f;
    // size is the drawn height at scale 0.5. The arrow moves only when its vertical span overlaps
    // the zoom box's.
    if (IsZoomBoxShown() && y + size > ZoomBoxRect.top && y < ZoomBoxRect.bottom)
        x = ZoomBoxRect.right + 2;
    DrawSprite(SpriteNorthArrow, x, y, White, 0, 0.5f, QuadPlacement::VirtualScreen, OwnAngle{mapAngle});
}

void DrawWindAndNorth(float mapAngle)
{
    if (Settings.AirportChart || AirportDiagramMode())
        return;
    // A rose setting replaces both the wind box and the north arrow. The rose itself waits for a
    // drawn background, and neither appears in the chart or the diagram.
    if (Settings.Windrose > 0) {
        if (BackgroundDrawn)
            DrawWindRose(mapAngle);
        return;
    }
    DrawWindBox(mapAngle);
    DrawNorthArrow(mapAngle);
}

const char* TerrainAlertText(int32_t level, uint32_t* fill)
{
    // Only levels 4 and 8..11 have a text. Every other level returns null, and fill is written in
    // every case.
    switch (level) {
    case 4: *fill = 0xFF00FFFFu; return "TERRAIN";
    case 8: *fill = 0xFF00FFFFu; return "SINK RATE";
    case 9: *fill = 0xFF00FFFFu; return "TOO LOW TERRAIN";
    case 10: *fill = 0xFF0000FFu; return "DON'T SINK";
    case 11: *fill = 0xFF0000FFu; return "TERRAIN AHEAD - PULL UP";
    default: *fill = 0; return nullptr;
    }
}

void DrawTerrainAlertBox()
{
    // Terrainstate alone passes the first test but not the third. Without GPWS, the aircraft must
    // also be above 20 on both height above ground and ground speed. UpdateTerrainAlert is reached
    // only past all three tests.
    if (!(Settings.Terrainstate || Settings.GPWSOn || Settings.TAWSOn) || !BackgroundDrawn || Settings.AirportChart)
        return;
    if (!Settings.GPWSOn && !(GetHeightAboveGround() > 20 && Aircraft.GroundSpeed > 20))
        return;
    if (!Settings.TAWSOn && !Settings.GPWSOn)
        return;
    int32_t level = UpdateTerrainAlert();
    uint32_t fill = 0;
    const char* text = TerrainAlertText(level, &fill);
    // Drawing only in the on phase makes the box flash every half second.
    if (!text || level <= 0 || level >= 12 || !IsBlinkPhaseOn())
        return;
    MapArea m = CurrentMapArea();
    float length = static_cast<float>(strlen(text));
    float cx = static_cast<float>(ScreenCentre.x);
    int extraRows = std::max(0, VisibleSoftkeyRows() - 1);
    // The box sits 28 above the softkey row. Without the bezel, that row position is shifted by
    // the gap between the map's bottom and 480. The box is 12 units per character wide around the
    // centre, so "SINK RATE" gets 108.
    float top = BezelShown ? SoftkeyRowY - 28.0f : SoftkeyRowY + 480.0f - m.top - m.height - 28.0f;
    top -= 24.0f * extraRows;
    ScreenRect box{cx - 6 * length, cx + 6 * length, top, top + 22};
    DrawBox(&box, fill, 0, QuadPlacement::VirtualScreen, 0xFFFF0000u, 2);
    SetFontSize(20);
    DrawText(text, cx, top + 1, 0xFF000000u, 1);
}
