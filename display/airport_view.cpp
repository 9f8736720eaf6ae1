// The airport diagram's view: scale from the diagram width, centre, mouse
// panning and the projection into it.
#include "display/airport_view.h"

#include "config/settings.h"
#include "display/map_view.h"
#include "navdata/airport_details.h"
#include "navdata/map_centre.h"
#include "platform/units.h"
#include "render/snapshot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

AirportDiagramViewState AirportDiagramView;
double AirportZoomFactor = 1.0;

static const double kBaseScale = 18750;

void SetAirportViewScale(double width)
{
    // Written as a negated test so that a NaN width also falls back to the base scale, since every
    // comparison with NaN is false.
    if (!(width > 0)) {
        AirportDiagramView.sizeFactor = 1.0;
        AirportDiagramView.scale = kBaseScale;
        return;
    }
    // Width 4000 gives the base scale; width 2000 gives sizeFactor 2 and scale 37500, so a
    // narrower diagram gets more pixels per degree.
    AirportDiagramView.sizeFactor = 4000 / width;
    AirportDiagramView.scale = kBaseScale * AirportDiagramView.sizeFactor;
}

void SetAirportViewCenter(double lat, double lon)
{
    AirportDiagramView.latitude = lat;
    AirportDiagramView.longitude = lon;
    // Panning marks the centre as moved off the airport's reference point; ResetAirportViewCenter
    // clears it again.
    AirportDiagramView.panning = 1;
}

void ResetAirportViewCenter()
{
    const AirportHeader& h = GetAirportDetail().header;
    AirportDiagramView.latitude = h.lat;
    AirportDiagramView.longitude = h.lon;
    AirportDiagramView.panning = 0;
}

// Cosine of the centre latitude with a floor, so the poles stay finite.
static double CentreCosine()
{
    double c = std::cos(AirportDiagramView.latitude * RadiansPerDegree8);
    return std::fabs(c) < 1e-6 ? 1e-6 : c;
}

// A jump of 100 pixels or more (a new drag) only moves the reference point.
void PanByMouse(int32_t x, int32_t y)
{
    AirportDiagramViewState& v = AirportDiagramView;
    int32_t dy = y - v.lastY;
    if (std::abs(dy) < 100)
        v.latitude -= dy / v.scale;
    int32_t dx = x - v.lastX;
    // A degree of longitude spans cos(latitude) times fewer pixels, so the same pixel drag is a
    // larger longitude step, matching the projection below.
    if (std::abs(dx) < 100)
        v.longitude -= dx / (CentreCosine() * v.scale);
    // The reference point moves even when a jump was ignored, so the next small move is measured
    // from here.
    v.lastX = x;
    v.lastY = y;
}

void LatLonToAirportViewXY(double* x, double* y, double lon, double lat)
{
    // Longitude offsets shrink by the centre latitude's cosine, and y is inverted so that north is
    // up.
    const AirportDiagramViewState& v = AirportDiagramView;
    *x = (lon - v.longitude) * v.scale * std::cos(v.latitude * RadiansPerDegree8);
    *y = (v.latitude - lat) * v.scale;
}

double GetTextScale()
{
    return Settings.AirportOverlay ? MapScale : AirportZoomFactor;
}

// The NEAREST page's saved view.
static uint8_t SavedAirportOverlay = 1;
static uint8_t SavedPanning = 0;

bool IsNearestPageOpen()
{
    return std::strcmp(Settings.SelectedAirport, "NEAREST") == 0;
}

void ToggleNearestPage()
{
    if (!IsNearestPageOpen()) {
        // Each opening starts from the configured taxiway zoom.
        AirportZoomFactor = Settings.TaxiwayZoomfactor;
        // Saved before being overwritten, so that closing the page restores the overlay and
        // panning it left.
        SavedAirportOverlay = Settings.AirportOverlay;
        SavedPanning = AirportDiagramView.panning;
        std::snprintf(Settings.SelectedAirport, sizeof(Settings.SelectedAirport), "NEAREST");
        Settings.NavAirport = 1;
        Settings.AirportOverlay = 0;
        double lat = 0, lon = 0;
        GetMapCenter(&lat, &lon);
        SetAirportViewCenter(lat, lon);
        AirportDiagramView.panning = 1;
        Settings.SelectedCOM = 7;
    } else {
        Settings.AirportOverlay = SavedAirportOverlay;
        AirportDiagramView.panning = SavedPanning;
        Settings.NavAirport = 0;
        // Emptying the name is what closes the page, since IsNearestPageOpen compares this string.
        Settings.SelectedAirport[0] = '\0';
    }
    InvalidateSnapshot();
}

uint8_t RecenterNearestPage()
{
    // The view is left alone when the page is closed.
    if (!IsNearestPageOpen())
        return 0;
    double lat = 0, lon = 0;
    GetMapCenter(&lat, &lon);
    SetAirportViewCenter(lat, lon);
    return 1;
}

namespace {
// Before main, so tests that skip the start-up see the re-centring too.
[[maybe_unused]] const bool kRecentreOnInvalidate = (SnapshotInvalidated = RecenterNearestPage, true);
} // namespace

void ResetNearestPage()
{
    // These match the initial values above.
    SavedAirportOverlay = 1;
    SavedPanning = 0;
}
