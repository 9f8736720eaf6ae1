// The map view's state and the scale of the map around its centre, found by
// projecting a point 0.2 degree north-east of the centre.
#include "display/map_view.h"

#include "config/layout_tables.h"
#include "config/screen_layout.h"
#include "config/settings.h"
#include "display/draw_helpers.h"
#include "navdata/airport_details.h"
#include "simlink/aircraft_values.h"
#include "display/map_projection.h"
#include "maps/local_maps.h"
#include "platform/units.h"
#include "render/device.h"
#include "simlink/sim_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Shared map-view state follows; the map's own pixels of the current centre sit in CentreMapX/Y,
// and the probe functions below measure from them.
int32_t FollowTrafficMode = 0;
int32_t FollowedTargetIndex = -1;
int32_t MapReloadRequest = 0;
uint8_t NavOverlaySwitch = 0;
// Starts at the floor that SetMapScaleValue keeps it above.
static double MapScaleValue = MinMapScaleValue;
PanPoint MapPanOffset = {0, 0};
PanPoint PanStart = {0, 0};
float DragStartX = 0, DragStartY = 0;
float FrameZoom = 1.0f;
float MapScale = 1.0f;
uint8_t TransparencyControls = 0;
double CentreMapX = 0, CentreMapY = 0;
double PreviousCentreMapX = 0, PreviousCentreMapY = 0;
double PixelsPerDegreeLon = 0, PixelsPerDegreeLat = 0;
double PixelsPer12Metres = 0;
double GridFactorX = 1.0, GridFactorY = 1.0;
HeadingOverrideState HeadingOverride = {0, 0.0};
ViewportRect MapViewportRect = {84, 40, 84 + 477, 40 + 351};
ViewportRect FullScreenRect = {0, 0, 640, 480};
ScreenPointI BezelMapCentre = {84 + 472 / 2, 40 + 319 / 2};
ScreenPointI FullScreenCentre = {320, 240};

// 0.2 degree, so a probe offset times 5 is pixels per degree; ComputePixelsPerDegree relies on
// this factor.
static const double kProbeDegrees = 0.2;

// Only a nonzero chart rotation counts as a held heading.
bool IsMapHeadingHeld() { return ChartRotationDeg != 0; }

// Map-pixel distance from the centre to the point 0.2 degree north-east.
static void ProbeFromCentre(double* ddx, double* ddy)
{
    double px = 0;
    double py = 0;
    LatLonToMapPixel(&px, &py, MapCenter.longitude.load() + kProbeDegrees,
                     MapCenter.latitude.load() + kProbeDegrees);
    *ddx = px - CentreMapX;
    *ddy = py - CentreMapY;
}

// Projects the probe and turns its offset into pixels per degree, with longitude divided by the
// cosine of the centre latitude. At latitude 60 (cosine 0.5) a probe offset of 10 px east gives 10
// * 5 / 0.5 = 100. PixelsPerDegreeKnown stays false while either axis is 0, for example when the
// map has no usable georeference.
void ComputePixelsPerDegree()
{
    double ddx = 0;
    double ddy = 0;
    ProbeFromCentre(&ddx, &ddy);
    double c = std::cos(RadiansPerDegree8 * MapCenter.latitude.load());
    // At the poles the cosine vanishes; a tiny floor keeps the value finite.
    if (std::fabs(c) < 1e-6)
        c = 1e-6;
    PixelsPerDegreeLon = std::fabs(ddx * 5 / c);
    PixelsPerDegreeLat = std::fabs(ddy * 5);
    PixelsPer12Metres = 12 * PixelsPerDegreeLat / MetresPerDegree;
    PixelsPerDegreeKnown = PixelsPerDegreeLon != 0 && PixelsPerDegreeLat != 0;
}

// Unlike ComputePixelsPerDegree there is no cosine: the raw probe offset is scaled by MapScale, by
// the chart-level factor on local maps only, and by the grid factors, then divided by 0.2 degree.
void GetScreenPixelsPerDegree(double* x, double* y)
{
    double ddx = 0;
    double ddy = 0;
    ProbeFromCentre(&ddx, &ddy);
    double s = MapScale;
    if (!TileMapFlag.load())
        s *= GetChartLevelFactor(GetShownLocalMapLevel());
    *x = s * std::fabs(ddx) * GridFactorX / kProbeDegrees;
    *y = s * std::fabs(ddy) * GridFactorY / kProbeDegrees;
}

// The zoom the local-map offsets are scaled by: whole steps from 2 on.
static double LocalMapZoomFactor()
{
    double z = Settings.Zoom;
    return z >= 2.0 ? std::trunc(z) : z;
}

// A linear inverse around the centre, accurate only near it. On local maps the offset is first
// scaled by LocalMapZoomFactor, so a zoom of 2.7 scales by 2 while 1.5 stays 1.5.
void MapOffsetToLatLon(double* lon, double* lat, double dx, double dy)
{
    double ddx = 0;
    double ddy = 0;
    ProbeFromCentre(&ddx, &ddy);
    if (!TileMapFlag.load()) {
        dx *= LocalMapZoomFactor();
        dy *= LocalMapZoomFactor();
    }
    *lon = MapCenter.longitude.load();
    *lat = MapCenter.latitude.load();
    // A map without scale (no usable georeference) gives the centre itself.
    if (ddx != 0 && GridFactorX != 0)
        *lon += dx * kProbeDegrees / ddx / GridFactorX;
    if (ddy != 0 && GridFactorY != 0)
        *lat += dy * kProbeDegrees / ddy / GridFactorY;
}

// The angle of (ax, ay) from atan, moved by quadrant: ax below 0 adds Pi6, and ax from 0 up with
// ay below 0 adds TwoPi5. When ax is 0, atan is skipped and the previous angle is kept before the
// quadrant step.
static double AirVectorAngleOf(double ax, double ay, double previous)
{
    double angle = previous;
    if (ax != 0)
        angle = std::atan(ay / ax);
    if (ax >= 0) {
        if (ay < 0)
            angle += TwoPi5;
    } else {
        angle += Pi6;
    }
    return angle;
}

// The air vector is the ground vector (heading, ground speed) minus the wind vector. Its end point
// one minute ahead is found with x along latitude and y along longitude, so angles count from
// north. Knots times MetresPerSecondPerKnot times 60 gives metres per minute. Both points are
// projected, and the length is the pixel distance between them. The speed returned is the
// ground-speed magnitude.
void UpdateAirVector(int32_t* vectorLengthPx, double* speed, double* headingRad, double* airAngle)
{
    double h = RadiansPerDegree8 * Aircraft.Heading;
    double gx = std::cos(h) * Aircraft.GroundSpeed;
    double gy = std::sin(h) * Aircraft.GroundSpeed;
    double w = RadiansPerDegree8 * Aircraft.WindDirection;
    double ax = gx - std::cos(w) * Aircraft.WindSpeed;
    double ay = gy - std::sin(w) * Aircraft.WindSpeed;
    *airAngle = AirVectorAngleOf(ax, ay, *airAngle);

    double lat = MapCenter.latitude.load();
    double lon = MapCenter.longitude.load();
    double c = std::cos(RadiansPerDegree8 * lat);
    if (std::fabs(c) < 1e-6)
        c = 1e-6;
    double lon1 = ay * MetresPerSecondPerKnot * 60 / (c * MetresPerDegree) + lon;
    double lat1 = ax * MetresPerSecondPerKnot * 60 / MetresPerDegree + lat;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    LatLonToMapPixel(&x0, &y0, lon, lat);
    LatLonToMapPixel(&x1, &y1, lon1, lat1);
    *vectorLengthPx = TruncateToInt(std::hypot(x1 - x0, y1 - y0));
    *speed = std::hypot(gx, gy);
    *headingRad = h;
    TrackAngle = h;
}

void GetMapViewport(ViewportRect* rect)
{
    if (BezelShown) {
        *rect = MapViewportRect;
        return;
    }
    // A scale of 0 or below counts as 1 so the division below stays finite. With MapScale 2 the
    // rectangle becomes 0, 0, 320, 240.
    float s = MapScale > 0 ? MapScale : 1.0f;
    rect->left = TruncateToInt(FullScreenRect.left / s);
    rect->top = TruncateToInt(FullScreenRect.top / s);
    rect->right = TruncateToInt(FullScreenRect.right / s);
    rect->bottom = TruncateToInt(FullScreenRect.bottom / s);
}

void GetMapWindowPixels(float* left, float* top, float* right, float* bottom)
{
    // The layout is in 640 by 480 design units; these values are scaled to the client size before
    // FromClientPixels.
    float x0 = 0, y0 = 0, x1 = 640, y1 = 480;
    if (BezelShown) {
        x0 = static_cast<float>(ScreenLayout.MapRectX);
        y0 = static_cast<float>(ScreenLayout.MapRectY);
        x1 = x0 + static_cast<float>(ScreenLayout.MapRectW);
        y1 = y0 + static_cast<float>(ScreenLayout.MapRectH);
    }
    float w = RenderDevice.clientWidth, h = RenderDevice.clientHeight;
    FromClientPixels(x0 * w / 640.0f, y0 * h / 480.0f, left, top);
    FromClientPixels(x1 * w / 640.0f, y1 * h / 480.0f, right, bottom);
}

void GetMapBandSpan(float* left, float* right)
{
    *left = BezelShown ? static_cast<float>(ScreenLayout.MapRectX) : 0.0f;
    *right = BezelShown ? static_cast<float>(ScreenLayout.MapRectX + ScreenLayout.MapRectW) : 640.0f;
}

// The point's offset from the map centre in map pixels as the layers place
// it (ProjectToScreenOffset), scaled to the screen.
static void ScreenOffsetOf(double lat, double lon, double k, double* x, double* y)
{
    ProjectToScreenOffset(x, y, lon, lat);
    *x *= k;
    *y *= k;
}

bool ClientPixelToLatLon(float px, float py, double* lat, double* lon)
{
    // k combines both zooms. A value that is 0, negative, NaN or infinite makes the inverse
    // impossible.
    const double k = static_cast<double>(FrameZoom) * MapScale;
    if (!(k > 0) || !std::isfinite(k))
        return false;
    float mx = 0, my = 0;
    FromClientPixels(px, py, &mx, &my);
    const double sx = mx - ScreenCentre.x, sy = my - ScreenCentre.y;
    const double c = std::cos(static_cast<double>(ViewAngle)), s = std::sin(static_cast<double>(ViewAngle));
    // Rotates the screen offset back by ViewAngle into map orientation. DragToPanOffset uses the
    // same rotation.
    const double tx = sx * c + sy * s, ty = -sx * s + sy * c;
    // Newton's way on the projection itself, so tile worlds, local maps and
    // the Mercator stretch away from the centre all come out right.
    double la = MapCenter.latitude.load(), lo = MapCenter.longitude.load();
    constexpr double Probe = 0.01;
    // At most 12 steps. Each step uses only the diagonal derivatives, x per degree of longitude
    // and y per degree of latitude, found by probing 0.01 degree away. A flat or non-finite slope
    // fails rather than divide.
    for (int i = 0; i < 12; ++i) {
        double x = 0, y = 0, xe = 0, ye = 0, xn = 0, yn = 0;
        ScreenOffsetOf(la, lo, k, &x, &y);
        ScreenOffsetOf(la, lo + Probe, k, &xe, &ye);
        ScreenOffsetOf(la + Probe, lo, k, &xn, &yn);
        const double gx = (xe - x) / Probe, gy = (yn - y) / Probe;
        if (!(std::fabs(gx) > 1e-9) || !(std::fabs(gy) > 1e-9) || !std::isfinite(gx) || !std::isfinite(gy))
            return false;
        const double dlo = (tx - x) / gx, dla = (ty - y) / gy;
        lo += dlo;
        // The clamp keeps latitude off the poles, where Mercator y diverges.
        la = std::clamp(la + dla, -89.0, 89.0);
        if (std::fabs(dlo) < 1e-9 && std::fabs(dla) < 1e-9)
            break;
    }
    if (!std::isfinite(la) || !std::isfinite(lo))
        return false;
    // Wraps longitude into -180..180; for example 190 becomes -170.
    lo = std::remainder(lo, 360.0);
    *lat = la;
    *lon = lo;
    return true;
}

void DragToPanOffset(float dx, float dy, float* panX, float* panY)
{
    const double c = std::cos(static_cast<double>(ViewAngle)), s = std::sin(static_cast<double>(ViewAngle));
    *panX = static_cast<float>(dx * c + dy * s);
    *panY = static_cast<float>(-dx * s + dy * c);
}

void SetViewportRect(int index, bool bezelShown)
{
    // An index outside the hotspot table is ignored.
    if (index < 0 || index >= HotspotCount)
        return;
    Hotspot& h = HotspotTable[index];
    if (bezelShown) {
        h.x = ScreenLayout.MapRectX;
        h.y = ScreenLayout.MapRectY;
        h.w = ScreenLayout.MapRectW;
        h.h = ScreenLayout.MapRectH;
    } else {
        h.x = 0;
        h.y = 0;
        h.w = 640;
        h.h = 480;
    }
}

void ResetMapPan()
{
    MapPanning = 0;
    MapPanOffset = {0, 0};
    PanStart = {0, 0};
    DragStartX = DragStartY = 0;
}

// ---- accessors ----

void GetMapCenterPixel(float* x, float* y)
{
    *x = static_cast<float>(CentreMapX);
    *y = static_cast<float>(CentreMapY);
}

void GetPixelsPerDegree(double* lon, double* lat)
{
    *lon = PixelsPerDegreeLon;
    *lat = PixelsPerDegreeLat;
}

void GetPixelsPer12Metres(double* value) { *value = PixelsPer12Metres; }

// The half extents use the full width and height, twice what GetViewBounds uses. The box is then
// widened to cover at least one degree below to two above the whole degree of longitude. For
// longitude 7.4 that is 6 to 9, and for -7.4 it is -9 to -6. Latitude gets at least one degree
// either side of the truncated value, so 45.3 gives 44 to 46.
bool GetVisibleMapBounds(double* west, double* east, double* north, double* south, int width, int height,
                         float zoom)
{
    if (!PixelsPerDegreeKnown || !(zoom > 0) || !(PixelsPerDegreeLon > 0) || !(PixelsPerDegreeLat > 0))
        return false;
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    double halfLon = width / (zoom * PixelsPerDegreeLon), halfLat = height / (zoom * PixelsPerDegreeLat);
    double t = std::trunc(lon), u = std::trunc(lat);
    double a = lon < 0 ? t - 2 : t - 1, b = lon < 0 ? t + 1 : t + 2;
    *west = std::min(lon - halfLon, a);
    *east = std::max(lon + halfLon, b);
    *north = std::max(lat + halfLat, u + 1);
    *south = std::min(lat - halfLat, u - 1);
    return true;
}

// Order is west, east, north, south. When the scale is unknown, bounds is left as it was.
void GetViewBounds(float bounds[4], int width, int height, float zoom)
{
    if (!PixelsPerDegreeKnown || !(zoom > 0) || !(PixelsPerDegreeLon > 0) || !(PixelsPerDegreeLat > 0))
        return;
    double lat = MapCenter.latitude.load(), lon = MapCenter.longitude.load();
    double halfLon = 0.5 * width / (zoom * PixelsPerDegreeLon), halfLat = 0.5 * height / (zoom * PixelsPerDegreeLat);
    bounds[0] = static_cast<float>(lon - halfLon);
    bounds[1] = static_cast<float>(lon + halfLon);
    bounds[2] = static_cast<float>(lat + halfLat);
    bounds[3] = static_cast<float>(lat - halfLat);
}

static void DegMinOf(double value, int32_t* degrees, float* minutes)
{
    double a = std::fabs(value);
    double d = std::trunc(a);
    *degrees = TruncateToInt(d);
    *minutes = static_cast<float>((a - d) * 60);
}

void LatLonToDegMin(double lat, double lon, DegMinRecord* rec)
{
    DegMinOf(lat, &rec->latDegrees, &rec->latMinutes);
    DegMinOf(lon, &rec->lonDegrees, &rec->lonMinutes);
    rec->northSouth = lat >= 0 ? 'N' : 'S';
    rec->eastWest = lon >= 0 ? 'E' : 'W';
}

// ---- frequency lines ----

static void AppendText(char* out, size_t size, const char* text)
{
    // Bounded by size, so an unterminated buffer cannot be overread; snprintf truncates text that
    // does not fit.
    size_t used = strnlen(out, size);
    if (used + 1 < size)
        std::snprintf(out + used, size - used, "%s", text);
}

static void DrawFrequencyLine(const char* label, bool withLabel, const TextRect& rect, float dy, const char* line)
{
    if (withLabel)
        DrawTextLeft(label, rect.left, rect.top, 0xFF000000u);
    DrawTextLeft(line, rect.left + 53, rect.top + dy, 0xFF000000u);
}

// Ten frequencies make a line, and the label is drawn only with the first line. That is the first
// full line when found reaches exactly 10, or a final partial line when fewer than ten matched. A
// partial last line is drawn 2 px lower. The value is divided by 1000 for the text, so 118700
// prints as "118.700 ".
void DrawFrequencyLines(const char* label, TextRect* rect, int32_t key, float lineHeight)
{
    char line[256] = "";
    int pending = 0, found = 0;
    for (const ComRecord& com : GetAirportDetail().coms) {
        if (com.type != key)
            continue;
        char frequency[32];
        std::snprintf(frequency, sizeof frequency, "%5.3f ", com.frequency / 1000.0);
        AppendText(line, sizeof line, frequency);
        ++found;
        if (++pending < 10)
            continue;
        AppendText(line, sizeof line, "Mhz");
        DrawFrequencyLine(label, found == 10, *rect, 0, line);
        rect->top += lineHeight;
        rect->bottom += lineHeight;
        line[0] = '\0';
        pending = 0;
    }
    if (pending == 0)
        return;
    AppendText(line, sizeof line, "Mhz");
    DrawFrequencyLine(label, found < 10, *rect, 2, line);
    rect->top += lineHeight;
    rect->bottom += lineHeight;
}

double GetMapScaleValue() { return MapScaleValue; }

// NaN and infinity are ignored; smaller values are raised to MinMapScaleValue.
void SetMapScaleValue(double value)
{
    if (std::isfinite(value))
        MapScaleValue = std::max(value, MinMapScaleValue);
}

float GetChartLevelScale()
{
    // Level 0 halves the scale per zoom-out step, so 2 steps give 0.25 and -1 gives 2. Other
    // levels have fixed factors, and unknown levels give 1.
    switch (CurrentChartLevel) {
    case 0: {
        // Bounded so that a wild step count cannot give 0 or infinity.
        int steps = ChartZoomOutSteps < -30 ? -30 : ChartZoomOutSteps > 30 ? 30 : ChartZoomOutSteps;
        return std::ldexp(1.0f, -steps);
    }
    case 1:
        return 2.0f;
    case 2:
        return 3.0f;
    case 3:
        return 4.0f;
    case 4:
        return 6.0f;
    default:
        return 1.0f;
    }
}
