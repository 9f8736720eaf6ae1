// The drawing helpers: dimming, text, label boxes, rotations with a cached
// angle, cached circles, the ILS feather and the curved track vector.
#include "display/draw_helpers.h"

#include "config/settings.h"
#include "display/map_projection.h"
#include "display/map_view.h"
#include "maps/terrain_data.h"
#include "maps/tile_sources.h"
#include "display/sprite_table.h"
#include "navdata/nearest_airports.h"
#include "platform/units.h"
#include "render/bitmap_fonts.h"
#include "render/system_text.h"

#include <algorithm>
#include <cmath>

// Ratios of the client size to a 640 by 480 layout, set by SetScreenFactors; TextScale is the
// smaller so text keeps its shape.
float ScreenScaleX = 1.0f, ScreenScaleY = 1.0f, TextScale = 1.0f;

uint32_t DimmedColour(uint32_t colour, int dimLevel)
{
    // 255 and above return the colour unchanged; a negative level gives black with the alpha kept.
    if (dimLevel >= 255)
        return colour;
    uint32_t level = dimLevel < 0 ? 0u : static_cast<uint32_t>(dimLevel);
    // Each of the low three bytes is scaled by level / 255, truncating, and the top byte is kept:
    // 0xFF204080 at level 128 gives 0xFF102040.
    uint32_t r = (colour & 0xFF) * level / 255;
    uint32_t g = ((colour >> 8) & 0xFF) * level / 255;
    uint32_t b = ((colour >> 16) & 0xFF) * level / 255;
    return (colour & 0xFF000000u) | (b << 16) | (g << 8) | r;
}

void DimColour(uint32_t* out, uint32_t colour)
{
    *out = DimmedColour(colour, Settings.Dimlevel);
}

// Shared by RotateAboutCentre and RotateOutlineAboutPoint; cos and sin are recomputed only when
// the angle differs from the last one.
static double CachedAngle = 100.0;
static float CachedCos = 1, CachedSin = 0;

static void CacheAngle(double angle)
{
    if (angle == CachedAngle)
        return;
    CachedAngle = angle;
    CachedCos = static_cast<float>(std::cos(angle));
    CachedSin = static_cast<float>(std::sin(angle));
}

void RotateAboutCentre(double* x, double* y, double angle, float cx, float cy)
{
    // A zero angle returns early, leaving the point and the cache untouched.
    if (angle == 0.0)
        return;
    CacheAngle(angle);
    double dx = *x - cx, dy = *y - cy;
    *x = dx * CachedCos - dy * CachedSin + cx;
    *y = dx * CachedSin + dy * CachedCos + cy;
}

// Rotates the first four points about (cx, cy) and copies the first into the fifth, so outlines
// must hold five points.
static void TurnFour(OutlinePoint* p, float c, float s, float cx, float cy)
{
    for (int i = 0; i < 4; ++i) {
        float dx = p[i].x - cx, dy = p[i].y - cy;
        p[i].x = dx * c - dy * s + cx;
        p[i].y = dx * s + dy * c + cy;
    }
    p[4] = p[0];
}

void RotateOutlineAboutOwnCentre(OutlinePoint* outline, double angle)
{
    // The centre is the mean of the four corners; this path computes cos and sin itself and leaves
    // the cache alone.
    float cx = (outline[0].x + outline[1].x + outline[2].x + outline[3].x) / 4;
    float cy = (outline[0].y + outline[1].y + outline[2].y + outline[3].y) / 4;
    TurnFour(outline, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), cx, cy);
}

void RotateOutlineAboutPoint(OutlinePoint* outline, double angle, float cx, float cy)
{
    if (angle == 0.0)
        return;
    CacheAngle(angle);
    TurnFour(outline, CachedCos, CachedSin, cx, cy);
}

// One cached circle, keyed by centre and radius only, since angle, colour and width are applied
// when drawing; points fits at most 99 segments plus the closing point.
struct CircleCache {
    double cx = NAN, cy = NAN, radius = NAN;
    int32_t count = 0;
    OutlinePoint points[100];
};
static CircleCache CircleSlots[2];

static CircleCache& CircleSlot(int32_t slot)
{
    // Slot 1 uses the first cache and every other value the second.
    return CircleSlots[slot == 1 ? 0 : 1];
}

static int32_t SegmentCount(double radius)
{
    // Example: radius 50 gives 15, raised to 36; radius 200 gives 60; radius 400 gives 120, capped
    // at 99.
    double n = 0.3 * radius;
    return n >= 99 ? 99 : n <= 36 ? 36 : static_cast<int32_t>(n);
}

void DrawCircle(double cx, double cy, double radius, double angle, uint32_t colour, double width, int32_t cacheSlot)
{
    CircleCache& c = CircleSlot(cacheSlot);
    if (c.cx != cx || c.cy != cy || c.radius != radius) {
        int32_t n = SegmentCount(radius);
        double step = TwoPi / n;
        // n + 1 points, the last equal to the first, close the circle; point 0 is at (cx, cy +
        // radius).
        for (int32_t i = 0; i <= n; ++i)
            c.points[i] = {static_cast<float>(cx + radius * std::sin(i * step)),
                           static_cast<float>(cy + radius * std::cos(i * step)), 0.0f};
        c.count = n + 1;
        c.cx = cx;
        c.cy = cy;
        c.radius = radius;
    }
    DrawPolyline(c.points, c.count, colour, static_cast<float>(angle), static_cast<float>(width));
}

int32_t GetCircleCache(int32_t cacheSlot, const OutlinePoint** points)
{
    CircleCache& c = CircleSlot(cacheSlot);
    *points = c.points;
    return c.count;
}

void SetScreenFactors(int clientWidth, int clientHeight)
{
    // A window not measured yet (or minimised to nothing) keeps 1.0.
    ScreenScaleX = clientWidth > 0 ? clientWidth / 640.0f : 1.0f;
    ScreenScaleY = clientHeight > 0 ? clientHeight / 480.0f : 1.0f;
    // Example: a 1280 by 720 client gives 2.0 and 1.5, and TextScale 1.5.
    TextScale = std::min(ScreenScaleX, ScreenScaleY);
}

// ---- text ----

void DrawText(const char* text, float x, float y, uint32_t colour, int alignment)
{
    // Coordinates are in the 640 by 480 layout and scaled here, as is the font size; the wrappers
    // below pass alignment 0, 1 and 2 for left, centred and right.
    uint32_t c = 0;
    DimColour(&c, colour);
    float size = static_cast<float>(GetFontSize()) * TextScale;
    DrawFontString(size, x * ScreenScaleX, y * ScreenScaleY, c, text, static_cast<uint32_t>(alignment));
}

void DrawTextLeft(const char* text, float x, float y, uint32_t colour) { DrawText(text, x, y, colour, 0); }
void DrawTextCentred(const char* text, float x, float y, uint32_t colour) { DrawText(text, x, y, colour, 1); }
void DrawTextRight(const char* text, float x, float y, uint32_t colour) { DrawText(text, x, y, colour, 2); }

void DrawTextRotatedScaled(const char* text, double x, double y, uint32_t colour, double scale, double angle,
                           uint32_t flags)
{
    // Unlike DrawText, the position is used as given and the size is scaled by scale alone, not
    // TextScale.
    uint32_t c = 0;
    DimColour(&c, colour);
    float size = static_cast<float>(GetFontSize() * scale);
    DrawTextRotated(size, static_cast<float>(x), static_cast<float>(y), c, text, angle, flags);
}

void DrawTextLayoutScaled(const char* text, double x, double y, uint32_t colour, double scale, double angle,
                          uint32_t weight, uint32_t flags)
{
    uint32_t c = 0;
    DimColour(&c, colour);
    float size = static_cast<float>(GetFontSize() * scale);
    DrawTextLayoutRotated(size, static_cast<float>(x), static_cast<float>(y), c, text, angle, flags, weight);
}

// The font page's colour: dimmed only for a dimmable page.
static const SpriteSlot* FontPage(int fontSlot, uint32_t* colour)
{
    // Null for a missing or unloaded page, which makes both callers draw nothing.
    const SpriteSlot* slot = GetSpriteSlot(fontSlot);
    if (!slot || !slot->loaded)
        return nullptr;
    // Only a dimmable page dims, and it changes the caller's colour through the pointer.
    if (slot->dimmable)
        *colour = DimmedColour(*colour, Settings.Dimlevel);
    return slot;
}

void DrawBitmapTextDimmed(int fontSlot, const char* text, float x, float y, uint32_t colour, uint32_t boxColour,
                          float angle, TextBackground box, QuadPlacement placement)
{
    const SpriteSlot* page = FontPage(fontSlot, &colour);
    if (page)
        DrawBitmapText(page->texture, text, x, y, colour, boxColour, angle, box, placement);
}

void DrawBitmapTextBlockDimmed(int fontSlot, const char* const* lines, int lineCount, float x, float y, float textSize,
                               uint32_t colour, uint32_t boxColour, float angle, TextBackground box,
                               QuadPlacement placement)
{
    const SpriteSlot* page = FontPage(fontSlot, &colour);
    // A null or empty line list draws nothing.
    if (!page || !lines || lineCount <= 0)
        return;
    // Starts as a zero-size rectangle at (x, y).
    ScreenRect rect{x, x, y, y};
    DrawBitmapTextBlock(page->texture, lines, lineCount, &rect, textSize, colour, boxColour, angle, box, placement);
}

// ---- label box ----

// A closed outline of four corners as its two triangles, in one draw.
static void DrawOutlineTriangles(const OutlinePoint* outline, uint32_t colour, double mapAngle)
{
    // The second triangle uses the fifth point, so it relies on that point closing the outline
    // onto the first.
    const OutlinePoint both[6] = {outline[0], outline[1], outline[2], outline[2], outline[3], outline[4]};
    DrawTriangles(both, 6, colour, static_cast<float>(mapAngle));
}

// Whether the box's four corners lie inside the frame, at least a quarter
// pixel from each of its edges, both outlines finite and turning one way.
static bool BoxInsideFrame(const OutlinePoint* frame, const OutlinePoint* box)
{
    // Twice the signed area of a, b, p; divided by the edge length it is p's distance from the
    // line through a and b.
    auto cross = [](const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& p) {
        return (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
               (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
    };
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(frame[i].x) || !std::isfinite(frame[i].y) || !std::isfinite(box[i].x) ||
            !std::isfinite(box[i].y))
            return false;
    // The sign of the first corner's turn tells which side of each edge is inside, whichever way
    // the frame winds.
    const double turn = cross(frame[0], frame[1], frame[2]) > 0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; ++i) {
        const OutlinePoint &a = frame[i], &b = frame[(i + 1) % 4];
        const double length = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        if (!(length > 0))
            return false;
        // So each box corner must lie at least a quarter pixel inside every edge; a NaN fails
        // through the negated test.
        for (int k = 0; k < 4; ++k)
            if (!(turn * cross(a, b, box[k]) >= 0.25 * length))
                return false;
    }
    return true;
}

// The frame round an opaque box as the band between the two outlines only:
// four quads, each two triangles from a frame edge to the box edge inside
// it. The box's opaque colour, drawn next, overwrites whatever the frame
// leaves under it, and the band's triangles share the box's corners, so
// together with the box they tile the frame: the rasterizer gives each of
// the frame's pixel centres to exactly one triangle of such a tiling, and
// every frame pixel outside the box gets the frame's blend once, as from the
// frame's own two triangles. False, drawing nothing, when the box does not
// lie well inside the frame.
static bool DrawFrameBand(const OutlinePoint* frame, const OutlinePoint* box, uint32_t colour, double mapAngle)
{
    if (!BoxInsideFrame(frame, box))
        return false;
    // Six vertices per edge: two triangles covering the quad frame[i], frame[j], box[j], box[i].
    OutlinePoint band[24];
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        OutlinePoint* q = band + 6 * i;
        q[0] = frame[i], q[1] = frame[j], q[2] = box[j];
        q[3] = frame[i], q[4] = box[j], q[5] = box[i];
    }
    DrawTriangles(band, 24, colour, static_cast<float>(mapAngle));
    return true;
}

void DrawLabelBox(double scale, const char* text, uint32_t weight, double x, double y, double boxAngle,
                  uint32_t textColour, uint32_t boxColour, double mapAngle)
{
    OutlinePoint outline[5] = {}, frame[5] = {};
    MeasureTextOutline(outline, frame, scale, text, weight, x, y);
    // Both outlines turn about their own centres here; the map angle is applied later by the
    // triangle draws.
    if (boxAngle != 0.0) {
        RotateOutlineAboutOwnCentre(outline, boxAngle);
        RotateOutlineAboutOwnCentre(frame, boxAngle);
    }
    uint32_t box = 0, frameColour = 0;
    DimColour(&box, boxColour);
    DimColour(&frameColour, 0xFFFFFFFFu);
    // The frame is dimmed white with its top byte forced to 0x40.
    frameColour = (frameColour & 0x00FFFFFFu) | 0x40000000u;
    // The band is used only for a fully opaque box; a translucent box, or one not well inside the
    // frame, gets the frame's own two triangles under it.
    if ((box >> 24) != 255 || !DrawFrameBand(frame, outline, frameColour, mapAngle))
        DrawOutlineTriangles(frame, frameColour, mapAngle);
    DrawOutlineTriangles(outline, box, mapAngle);
    // The text position is turned about the screen centre here to match the outlines, and its
    // angle adds box and map angles.
    RotateAboutCentre(&x, &y, mapAngle, static_cast<float>(ScreenCentre.x), static_cast<float>(ScreenCentre.y));
    DrawTextRotatedScaled(text, x, y, textColour, scale, boxAngle + mapAngle, 5);
}

// ---- ILS feather ----

IlsFeatherShape IlsFeather;

// Cosine of a latitude with a floor, so the poles stay finite.
static double LatitudeCosine(double lat)
{
    // Values within 1e-6 of zero become 1e-6, so longitude offsets near the poles stay finite.
    double c = std::cos(lat * RadiansPerDegree8);
    return std::fabs(c) < 1e-6 ? 1e-6 : c;
}

// The screen point at bearing b (radians) and d degrees from (lat, lon).
static OutlinePoint PointAtBearing(double lat, double lon, double b, double d, double* outLat, double* outLon)
{
    // A flat approximation: d degrees along bearing b, the longitude part widened by 1 / cos(lat).
    double plat = lat + std::cos(b) * d;
    double plon = lon + std::sin(b) * d / LatitudeCosine(lat);
    double dx = 0, dy = 0;
    ProjectToScreenOffset(&dx, &dy, plon, plat);
    // The projected offset is scaled by zoom and map scale about the screen centre.
    double s = static_cast<double>(FrameZoom) * MapScale;
    // outLat and outLon are written together, only when outLat is non-null.
    if (outLat)
        *outLat = plat, *outLon = plon;
    return {static_cast<float>(ScreenCentre.x + s * dx), static_cast<float>(ScreenCentre.y + s * dy), 0.0f};
}

void BuildIlsFeather(int32_t x, int32_t y, double lat, double lon, double course, double length)
{
    const double halfOpening = 0.061086515;
    // l is the length in the degree units PointAtBearing takes.
    double l = 1.8532 * length / 111.1;
    // Pi14 is added to the course and the sum wrapped once above 2 * Pi14.
    double h = course + Pi14;
    if (h > 2 * Pi14)
        h -= 2 * Pi14;
    OutlinePoint apex{static_cast<float>(x), static_cast<float>(y), 0.0f};
    // The side points lie halfOpening either side at full length; the centre lies at 0.9 of it and
    // its position is kept for labelling.
    OutlinePoint left = PointAtBearing(lat, lon, h - halfOpening, l, nullptr, nullptr);
    OutlinePoint centre = PointAtBearing(lat, lon, h, 0.9 * l, &IlsFeather.centreLat, &IlsFeather.centreLon);
    OutlinePoint right = PointAtBearing(lat, lon, h + halfOpening, l, nullptr, nullptr);
    // Six points in this order; FeatherLabelOffset reads the apex at 0 and the centre at 2.
    const OutlinePoint points[6] = {apex, left, centre, right, apex, centre};
    std::copy(points, points + 6, IlsFeather.points);
}

// asin of a ratio, 0 for a zero-length vector, kept within [-1, 1] against rounding.
static double SafeAsin(double part, double length)
{
    if (!(length > 0))
        return 0.0;
    return std::asin(std::clamp(part / length, -1.0, 1.0));
}

void FeatherLabelOffset(double* dx, double* dy, int32_t side)
{
    // The apex-to-centre direction is measured by the asin of its x part, which gives only its
    // sideways angle.
    double dx0 = IlsFeather.points[0].x - IlsFeather.points[2].x;
    double dy0 = IlsFeather.points[0].y - IlsFeather.points[2].y;
    double a = SafeAsin(dx0, std::sqrt(dx0 * dx0 + dy0 * dy0));
    // The label direction is turned Pi14 / 2 to the side chosen by side.
    a += side == 1 ? Pi14 / 2 : -Pi14 / 2;
    *dx = 24 * std::sin(a);
    *dy = -24 * std::cos(a);
    // The offset is 24 pixels long, and its height is doubled when it points up (negative dy).
    if (*dy < 0)
        *dy *= 2;
}

double BearingToNearestAirport(double lat, double lon)
{
    const AirportRecord* a = GetNearestAirportRecord();
    if (!a)
        return 0.0;
    // The airport is taken at the midpoint of its two stored positions; with no record the bearing
    // is 0.
    double latC = (a->latA + a->latB) / 2, lonC = (a->lonA + a->lonB) / 2;
    // The longitude difference is scaled by the cosine of the own latitude so both components are
    // comparable.
    double dx = (lonC - lon) * std::cos(lat * RadiansPerDegree5), dy = latC - lat;
    double angle = SafeAsin(dx, std::sqrt(dx * dx + dy * dy));
    // North of the position the asin angle is used as is; otherwise it is reflected to Pi14 -
    // angle.
    return dy > 0 ? angle : Pi14 - angle;
}

// ---- curved vector ----

static double SmoothedSpeed = 0;
// Last segment count of the turn arc, used to limit its change between frames.
static int32_t LastArcSegments = 0;
// The turn centre computed by DrawSmoothedVector.
static double TurnCentreLat = 0, TurnCentreLon = 0;

int32_t GetTurnArcSegments() { return LastArcSegments; }
double GetSmoothedVectorSpeed() { return SmoothedSpeed; }

void ResetCurvedVector()
{
    // After a reset the next speed is taken raw and the next arc count unsmoothed.
    SmoothedSpeed = 0;
    LastArcSegments = 0;
}

static uint32_t VectorColour()
{
    uint32_t c = 0;
    DimColour(&c, Settings.TrackColor);
    return c;
}

// A turn rate this small draws the vector straight: the turn radius would
// grow without bound.
static const double kStraightTurnRate = 1e-3;

static void DrawStraightVector(int32_t length, float angle)
{
    float s = FrameZoom * MapScale;
    // The straight vector runs from the screen centre up the screen, its length scaled like the
    // map; angle turns it when drawn.
    ScreenPointBuffer[0] = {static_cast<float>(ScreenCentre.x), static_cast<float>(ScreenCentre.y), 0.0f};
    ScreenPointBuffer[1] = {ScreenPointBuffer[0].x, ScreenPointBuffer[0].y - s * length, 0.0f};
    DrawPolyline(ScreenPointBuffer, 2, VectorColour(), angle, static_cast<float>(Settings.VectorWidth + 1));
}

void DrawSmoothedVector(float x, float y, double speed, double track, float angle, int32_t length, double turnRate,
                        uint8_t* resetFlag)
{
    // Above 40, each frame moves the speed 1% toward the new value: 100 smoothed and 200 new give
    // 101; at or below 40 the new speed is taken as is.
    if (SmoothedSpeed > 40)
        speed = 0.99 * SmoothedSpeed + 0.01 * speed;
    SmoothedSpeed = speed;
    // Written negated so a NaN turn rate also draws straight.
    if (!(std::fabs(turnRate) >= kStraightTurnRate)) {
        DrawStraightVector(length, angle);
        return;
    }
    double radius = MetresPerSecondPerKnot * speed / (std::fabs(turnRate) * RadiansPerDegree8);
    // The turn centre lies perpendicular to the track, on one side for a positive rate and on the
    // other for a negative one.
    double direction = turnRate >= 0 ? track + Pi14 / 2 : track - Pi14 / 2;
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    TurnCentreLat = lat + std::cos(direction) * radius / MetresPerDegree;
    TurnCentreLon = lon + std::sin(direction) * radius / MetresPerDegree / LatitudeCosine(lat);
    double px = 0, py = 0;
    LatLonToMapPixel(&px, &py, TurnCentreLon, TurnCentreLat);
    double dx = px - x, dy = py - y;
    double world = GetWorldPixelWidth();
    // Across the world's seam the centre is taken the short way round, by one world width.
    if (world > 0 && std::fabs(dx) > world / 2)
        dx += dx > 0 ? -world : world;
    double r = std::sqrt(dx * dx + dy * dy);
    // The arc angle is the vector length over the radius, capped at Pi4 either way; a zero radius
    // takes the cap.
    double arc = r > 0 ? std::clamp(length / r, -Pi4, Pi4) : Pi4;
    DrawTurnArc(dx, dy, r, turnRate, arc, angle, resetFlag);
}

// The arc's segment count, moving by at most one a frame unless reset.
static int32_t SmoothedSegmentCount(int32_t m, uint8_t* resetFlag)
{
    bool reset = resetFlag && *resetFlag;
    // Once over 2 segments and not reset, a jump of two or more moves by one: last 10 and new 15
    // give 11.
    if (!reset && LastArcSegments > 2) {
        if (m - LastArcSegments >= 2)
            m = LastArcSegments + 1;
        else if (LastArcSegments - m >= 2)
            m = LastArcSegments - 1;
    }
    // The reset request is consumed here.
    if (resetFlag)
        *resetFlag = 0;
    // The unclamped count is stored; the returned count is kept within 2 to 1000.
    LastArcSegments = m;
    return std::clamp(m, 2, 1000);
}

void DrawTurnArc(double, double, double radius, double turnRate, double arc, float angle, uint8_t* resetFlag)
{
    // A circle of (nearly) no radius has no segments to step by.
    double whole = std::trunc(50 * std::sqrt(radius) + 0.5);
    if (!(whole >= 3) || !std::isfinite(whole) || !std::isfinite(arc))
        return;
    // n points per full circle; radius 100 gives 500.
    int32_t n = whole > 1e6 ? 1000000 : static_cast<int32_t>(whole);
    float t = static_cast<float>(TwoPi7 / n);
    // Each step rotates (u, v) by t as (u + tan t * v) * cos t, avoiding a sin and cos per point.
    float p = std::tan(t), q = std::cos(t);
    // With n 500, an arc a quarter of TwoPi3 gives 125 points.
    double segments = std::trunc(std::fabs(arc) * n / TwoPi3 + 0.5);
    int32_t m = SmoothedSegmentCount(segments > 1e6 ? 1000000 : static_cast<int32_t>(segments), resetFlag);
    bool left = turnRate < 0;
    float r = static_cast<float>(radius), s = FrameZoom * MapScale;
    // The circle's centre sits r to the side of the first point, so ox is 0 at i = 0 and the arc
    // starts at the screen centre.
    float u = left ? r : -r, v = 0;
    for (int32_t i = 0; i < m; ++i) {
        float ox = left ? u - r : u + r;
        ScreenPointBuffer[i] = {ScreenCentre.x + s * ox, ScreenCentre.y + s * v, 0.0f};
        float du = left ? p * v : -p * v, dv = left ? -p * u : p * u;
        u = (u + du) * q;
        v = (v + dv) * q;
    }
    DrawPolyline(ScreenPointBuffer, m, VectorColour(), angle, static_cast<float>(Settings.VectorWidth + 1));
}
