// The nearest-airport list and the current airport. Airports are ranked by
// the flat-earth squared distance in degrees (longitude shrunk by the cosine
// of the centre's latitude), which the NEAREST box turns back into nautical
// miles.
#include "navdata/nearest_airports.h"

#include "config/settings.h"
#include "navdata/airport_details.h"
#include "navdata/airspaces.h"
#include "navdata/map_centre.h"
#include "navdata/nav_tables.h"
#include "config/text_lines.h"
#include "platform/units.h"
#include "render/snapshot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

static constexpr double SearchRadiusKm = 500.0;
// Only an airport nearer than sqrt(312.5) degrees takes the first place;
// farther ones are still listed behind it.
static constexpr double FirstPlaceLimit = 312.5;

// GUI thread only.
static NearestAirportEntry nearest[NearestAirportMax + 1];
static int32_t nearestCount = 0;
// The distance of the airport last put first; far above any real one while
// none was.
static double nearestBest = 1e20;
static AirportRecord currentAirport{};
static char lastNearestIcao[10] = "";

static bool QualifiesForNearestList(const AirportRecord& airport)
{
    if (airport.runwayLength * RunwayFeetPerMetre <= Settings.RunwayEmergencyLength)
        return false;
    return (Settings.RunwaySurfaceEmergency & GetAirportSurfaceClass(airport.surface)) != 0;
}

// What the scan needs of each loaded airport, packed so that a band of
// thousands stays in the cache: its reference point and whether its runway
// lets it on the list. Rebuilt when the table or those settings change.
struct NearestCandidate {
    double lat;
    double lon;
    bool listed;
};
static std::vector<NearestCandidate> candidates;
static uint32_t candidatesGeneration = 0;
static double candidatesRunwayLength = -1.0;
static int candidatesSurfaceMask = -1;
static int candidatesDatabase = -1;

static void PrepareCandidates()
{
    uint32_t generation = GetAirportTableGeneration();
    bool sameTable = generation == candidatesGeneration;
    bool sameRules = candidatesRunwayLength == Settings.RunwayEmergencyLength &&
                     candidatesSurfaceMask == Settings.RunwaySurfaceEmergency &&
                     candidatesDatabase == Settings.NavDatabase;
    if (sameTable && sameRules)
        return;
    int32_t count = GetAirportCount();
    candidates.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        const AirportRecord* a = GetAirport(i);
        candidates[i] = {AirportLatitude(*a), RecordLongitude(*a), QualifiesForNearestList(*a)};
    }
    candidatesGeneration = generation;
    candidatesRunwayLength = Settings.RunwayEmergencyLength;
    candidatesSurfaceMask = Settings.RunwaySurfaceEmergency;
    candidatesDatabase = Settings.NavDatabase;
}

// Puts the airport at position j, moving the entries from j on down by one;
// an entry pushed past the tenth drops out.
static void InsertNearest(int32_t j, double d2, const AirportRecord& airport)
{
    int32_t last = nearestCount < NearestAirportMax ? nearestCount : NearestAirportMax - 1;
    for (int32_t k = last; k > j; --k)
        nearest[k] = nearest[k - 1];
    nearest[j].distance = d2;
    nearest[j].airport = airport;
    CopyText(nearest[j].icao, sizeof(nearest[j].icao), airport.icao);
    if (nearestCount < NearestAirportMax)
        ++nearestCount;
}

// A tie with the first place takes it; a tie further down goes behind.
// The search starts at the first place too: it only ever holds a farther
// airport while none within the limit was seen, and the list stays in order.
static void OfferNearest(double d2, const AirportRecord& airport)
{
    if (d2 <= nearestBest && d2 < FirstPlaceLimit) {
        nearestBest = d2;
        InsertNearest(0, d2, airport);
        return;
    }
    for (int32_t j = 0; j < nearestCount; ++j) {
        if (d2 < nearest[j].distance) {
            InsertNearest(j, d2, airport);
            return;
        }
    }
    if (nearestCount < NearestAirportMax)
        InsertNearest(nearestCount, d2, airport);
}

static void ScanBand(int32_t first, int32_t last, double centreLat, double centreLon)
{
    double c = std::cos(centreLat * 0.01745);
    double cos2 = c * c;
    int32_t end = std::min(last, static_cast<int32_t>(candidates.size()) - 1);
    for (int32_t i = std::max(first, 0); i <= end; ++i) {
        const NearestCandidate& a = candidates[i];
        if (!a.listed)
            continue;
        double dlon = a.lon - centreLon;
        if (std::fabs(dlon) > 180.0)
            dlon = 360.0 - std::fabs(dlon);
        double dlat = a.lat - centreLat;
        double d2 = dlat * dlat + dlon * dlon * cos2;
        // The common case: a full list, and farther than all of it.
        if (nearestCount == NearestAirportMax && d2 >= nearest[NearestAirportMax - 1].distance &&
            !(d2 <= nearestBest && d2 < FirstPlaceLimit))
            continue;
        if (!std::isfinite(d2))
            continue;
        OfferNearest(d2, *GetAirport(i));
    }
}

struct LongitudeBand {
    double west;
    double east;
};

// The bands 500 km either side of the middle of lonA..lonB, split at 180.
static int NearestBands(double centreLat, double lonA, double lonB, LongitudeBand* bands)
{
    double cosLat = std::cos(centreLat / DegreesPerRadian1);
    double half = cosLat > 1e-9 ? SearchRadiusKm / (111.1 * cosLat) : 360.0;
    if (!(half < 180.0)) {
        bands[0] = {-179.999999, 180.0};
        return 1;
    }
    double mid = (lonA + lonB) / 2.0;
    double lonMin = mid - half;
    double lonMax = mid + half;
    if (lonMin > -180.0) {
        if (lonMax > 180.0) {
            bands[0] = {lonMin, 179.0};
            bands[1] = {-179.0, lonMax - 360.0};
            return 2;
        }
        bands[0] = {lonMin, lonMax};
        return 1;
    }
    bands[0] = {lonMin + 360.0, 179.0};
    bands[1] = {-179.0, lonMax > 180.0 ? lonMax - 360.0 : lonMax};
    return 2;
}

void FindNearestAirportsAround(double centreLat, double centreLon, double lonA, double lonB)
{
    if (!IsAirportTableLoaded())
        return;
    LongitudeBand bands[2];
    int bandCount = NearestBands(centreLat, lonA, lonB, bands);
    int32_t first[2];
    int32_t last[2];
    for (int b = 0; b < bandCount; ++b)
        FindAirportRange(&first[b], &last[b], bands[b].west, bands[b].east);
    if (first[0] < 0)
        return;

    nearestCount = 0;
    nearestBest = 1e20;
    nearest[0].distance = -1.0;
    PrepareCandidates();
    for (int b = 0; b < bandCount; ++b)
        if (first[b] >= 0)
            ScanBand(first[b], last[b], centreLat, centreLon);
}

void FindNearestAirports(double lonA, double lonB)
{
    double lat = 0.0;
    double lon = 0.0;
    GetMapCenter(&lat, &lon);
    FindNearestAirportsAround(lat, lon, lonA, lonB);
}

int32_t GetNearestAirportCount()
{
    return nearestCount;
}

const char* GetNearestAirportIcao(int32_t i)
{
    if (nearestCount == 0 || nearest[0].distance < 0.0) {
        double lat = 0.0;
        double lon = 0.0;
        GetMapCenter(&lat, &lon);
        FindNearestAirportsAround(lat, lon, lon - 1.0, lon + 1.0);
    }
    if (i < 0 || i >= nearestCount)
        return "";
    return nearest[i].icao;
}

const char* GetNearestAirportList()
{
    return nearest[0].icao;
}

const NearestAirportEntry* GetNearestAirportEntry(int32_t i)
{
    return (i >= 0 && i < nearestCount) ? &nearest[i] : nullptr;
}

const AirportRecord* GetNearestAirportRecord()
{
    return &nearest[0].airport;
}

double GetNearestAirportDistance()
{
    return nearestCount > 0 ? nearest[0].distance : -1.0;
}

void SelectNearestAirport(int32_t i)
{
    if (i < 0 || i >= nearestCount || nearest[i].distance < 0.0) {
        CopyText(currentAirport.icao, sizeof(currentAirport.icao), "---");
        return;
    }
    if (std::strcmp(currentAirport.icao, nearest[i].icao) != 0)
        InvalidateSnapshot();
    currentAirport = nearest[i].airport;
}

void SelectAirport(char* icao)
{
    if (icao == nullptr)
        return;
    for (char* p = icao; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    for (int32_t i = 0; i < GetAirportCount(); ++i) {
        const AirportRecord* airport = GetAirport(i);
        if (std::strcmp(airport->icao, icao) == 0) {
            currentAirport = *airport;
            break;
        }
    }
    LoadAirportDetails(icao);
    ClearAirspaceSelection();
}

const AirportRecord* GetCurrentAirport()
{
    const char* loaded = GetAirportDetail().header.icao;
    if (loaded[0] != '\0' && std::strcmp(currentAirport.icao, loaded) != 0) {
        char icao[10];
        CopyText(icao, sizeof(icao), loaded);
        SelectAirport(icao);
    }
    return &currentAirport;
}

void ClearCurrentAirportIcao()
{
    currentAirport.icao[0] = '\0';
}

void SetLastNearestIcao(const char* icao)
{
    CopyText(lastNearestIcao, sizeof(lastNearestIcao), icao ? icao : "");
}

const char* GetLastNearestIcao()
{
    return lastNearestIcao;
}

void ResetNearestAirports()
{
    nearestCount = 0;
    nearestBest = 1e20;
    for (NearestAirportEntry& entry : nearest)
        entry = NearestAirportEntry{};
    nearest[0].distance = -1.0;
    currentAirport = AirportRecord{};
    lastNearestIcao[0] = '\0';
}
