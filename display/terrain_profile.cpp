// The terrain profile's box under the map, drawn from the samples the terrain
// awareness takes along the track.
#include "display/terrain_profile.h"

#include "config/settings.h"
#include "display/draw_helpers.h"
#include "maps/map_state.h"
#include "maps/terrain_awareness.h"
#include "platform/units.h"
#include "render/bitmap_fonts.h"
#include "render/device.h"
#include "render/polylines.h"
#include "render/screen_centre.h"
#include "render/shapes.h"
#include "simlink/aircraft_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The box is placed on the virtual screen, the polylines take map pixels
// about the screen centre: a point of the box in the polylines' units (the
// same on a 640 x 480 client only; elsewhere the curve ran below the box,
// across the bezel).
void ProfilePoint(float x, float y, OutlinePoint* p)
{
    float cx = 320, cy = 240;
    GetScreenCentre(&cx, &cy);
    float w = RenderDevice.clientWidth > 0 ? RenderDevice.clientWidth : 640.0f;
    float h = RenderDevice.clientHeight > 0 ? RenderDevice.clientHeight : 480.0f;
    p->x = cx + (x - cx) * w / 640.0f;
    p->y = cy + (y - cy) * h / 480.0f;
    p->z = 0;
}

} // namespace

void DrawTerrainProfile(int aspectRatio, float barTop)
{
    int n = GetTerrainProfileCount();
    if (n < 2)
        return;
    int range = 1000, base = 0;
    double step = 1;
    ComputeProfileScale(&range, &base, &step);
    bool bezel = BezelShown != 0;
    float left = 0.0f, right = 640.0f;
    if (bezel) {
        // Between the EXIT and MENU keys of the bezel's bottom row.
        left = 640 * ProfileBoxInset(aspectRatio);
        right = 640 - left;
    }
    float top = bezel ? 480 * 0.67f : 480 * 0.8f, bottom = bezel ? 480 * 0.746f : 480 * 0.9f;
    // Softkey rows drawn over the map would hide it: it goes above them.
    if (std::isfinite(barTop) && bottom > barTop - 2) {
        float up = bottom - (barTop - 2);
        top -= up;
        bottom -= up;
    }
    ScreenRect box{left, right, top, bottom};
    DrawBox(&box, 0xFF000000u, 0, QuadPlacement::VirtualScreen, 0xFFA06040u, 1);
    bool metric = Settings.MetricAltitude != 0;
    double altitude = GetAircraftAltitude() / (metric ? FeetPerMetre4 : 1.0);
    double below = metric ? 26 : 100, above = metric ? 262 : 1000;
    double height = bottom - top;
    double scale = height / std::max(range, 1);
    const int32_t* samples = GetTerrainProfileSamples();
    int count = std::min(n, ScreenPointCapacity);
    for (int i = 0; i < count; i++) {
        double e = samples[i];
        OutlinePoint& p = ScreenPointBuffer[i];
        ProfilePoint(static_cast<float>(left + (right - left) * i / (count - 1)),
                     static_cast<float>(bottom - std::clamp((e - base) * scale, 0.0, height)), &p);
        uint32_t colour = altitude < e - below ? 0xFF0000FFu : altitude > e + above ? 0xFF00AF00u : 0xFF00FFFFu;
        std::memcpy(&p.z, &colour, sizeof colour);
    }
    DrawPolylineXYZ(ScreenPointBuffer, std::min(count, kMaxPolylinePoints), 480 * 4 / 1000.0f);
    char text[32];
    const char* unit = metric ? "m" : "ft";
    SetFontSize(12);
    snprintf(text, sizeof text, "%d %s", base, unit);
    DrawText(text, left + 4, bottom - 14, 0xFFFFFFFFu, 0);
    snprintf(text, sizeof text, "%d %s", base + range, unit);
    DrawText(text, left + 4, top + 1, 0xFFFFFFFFu, 0);
    double lengthNm = GetTerrainProfileLength() / KilometresPerNauticalMile;
    for (int q = 1; q <= 3; q++) {
        double nm = lengthNm * q / 4;
        if (lengthNm / 4 < 1)
            snprintf(text, sizeof text, "%01.1fnm", nm);
        else
            snprintf(text, sizeof text, "%d nm", static_cast<int>(nm));
        DrawText(text, left + (right - left) * q / 4, bottom - 14, 0xFFFFFFFFu, 1);
    }
    if (altitude > base && altitude < base + range) {
        float y = static_cast<float>(bottom - (altitude - base) * scale);
        OutlinePoint line[2];
        ProfilePoint(left, y, &line[0]);
        ProfilePoint(right, y, &line[1]);
        DrawPolyline(line, 2, 0xFFFFFFFFu, 0, 1);
    }
    if (Aircraft.GroundSpeed > 40 && lengthNm > 0) {
        double minuteNm = Aircraft.GroundSpeed / 60;
        float x = static_cast<float>(left + (right - left) * std::min(minuteNm / lengthNm, 1.0));
        OutlinePoint mark[2];
        ProfilePoint(x, top, &mark[0]);
        ProfilePoint(x, bottom, &mark[1]);
        DrawPolyline(mark, 2, 0xFFFFFFFFu, 0, 1);
        DrawText("1 min", x + 2, top + 12, 0xFFFFFFFFu, 0);
    }
}
