// Georeference files of the local maps (from the map folder or its zip
// package) into the staging set, offset.txt, and the staging-to-active copy.
#include "display/map_georeference.h"

#include "config/settings.h"
#include "platform/log.h"
#include "maps/local_maps.h"
#include "config/text_lines.h"
#include "navdata/zip_entry.h"
#include "platform/files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// quitRequested answers false until SetGeoreferenceCalls registers a callback.
static GeoreferenceCalls Calls;
void SetGeoreferenceCalls(const GeoreferenceCalls& calls) { Calls = calls; }

namespace {

// GUI thread: the georeference loaders and ApplyMapGeoreference.
std::vector<OffsetRecord> StagingOffsets;
// Filled only by ApplyMapGeoreference, which copies StagingOffsets. LoadOffsetsFrom fills only the
// staging list.
std::vector<OffsetRecord> ActiveOffsets;
// Written only when a grid's points were read. Otherwise it keeps the earlier corners.
GeorefSheetRecord GridCorners;

// Any whitespace separates tokens, including line breaks, tabs and runs of blanks, so no token is
// empty.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

// The largest magnitude each polynomial term reaches anywhere on earth
// (|lon| <= 180, |lat| <= 90), in the order of the coefficients.
constexpr double TermsA[7] = {180.0 * 180, 180, 90.0 * 90, 90, 180.0 * 90, 1, 180.0 * 180 * 90 * 90};
constexpr double TermsBx[7] = {1, 180, 90, 180.0 * 90, 180.0 * 180, 90.0 * 90, 90.0 * 90 * 90};
constexpr double TermsBy[7] = {1, 180, 90, 180.0 * 90, 180.0 * 180, 90.0 * 90, 180.0 * 180 * 180};

// The next token as a finite number within limit either way; why says what
// was wrong with it.
bool TakeNumber(const std::vector<std::string>& t, size_t* at, double limit, double* out, std::string* why)
{
    if (*at >= t.size()) {
        *why = "cut short";
        return false;
    }
    // The index moves past a token even when it is refused. Every caller stops reading after a
    // failure.
    const std::string& token = t[(*at)++];
    // The limit bounds the magnitude, so with limit 90 both -90 and 90 pass and 90.5 fails. At
    // most 32 characters of the token enter the message.
    if (!ParseNumber(token, out) || std::fabs(*out) > limit) {
        *why = "\"" + token.substr(0, 32) + "\" is no number of its range";
        return false;
    }
    return true;
}

// Coefficients whose pixels could pass GeorefPixelLimit somewhere on earth
// describe no map.
bool PolynomialInRange(const double c[7], const double terms[7])
{
    // The sum of |c[i]| times the largest |term| bounds |pixel| everywhere. For example, kind A
    // with c[1] = 1000 and c[5] = 5 gives 1000*180 + 5 = 180005.
    double sum = 0;
    for (int i = 0; i < 7; i++)
        sum += std::fabs(c[i]) * terms[i];
    return sum <= GeorefPixelLimit;
}

bool ReadCoefficients(int kind, const std::vector<std::string>& t, size_t* at, std::string* why)
{
    double a[7], b[7];
    for (double& c : a)
        if (!TakeNumber(t, at, GeorefPixelLimit, &c, why))
            return false;
    for (double& c : b)
        if (!TakeNumber(t, at, GeorefPixelLimit, &c, why))
            return false;
    // Kind B uses separate x and y term sets because x ends with lat³ and y with lon³.
    bool inRange = kind == GeorefPolynomialA ? PolynomialInRange(a, TermsA) && PolynomialInRange(b, TermsA)
                                             : PolynomialInRange(a, TermsBx) && PolynomialInRange(b, TermsBy);
    if (!inRange) {
        *why = "coefficients give pixels beyond any map";
        return false;
    }
    // Both sets are written only after all 14 coefficients pass, so a refused text changes
    // neither. An accepted set is active at once, before ApplyMapGeoreference.
    for (int i = 0; i < 7; i++) {
        StagingGeoreference.a[i] = ActiveGeoreference.a[i] = a[i];
        StagingGeoreference.b[i] = ActiveGeoreference.b[i] = b[i];
    }
    return true;
}

int GridCount(double span, double step)
{
    // The 0.1 absorbs rounding. For example, span 2 with step 0.5 gives 5.1, so 5 points, and a
    // quotient of 3.9999 still gives 5.
    double n = span / step + 1.1;
    // A zero step gives infinity or NaN, and a step opposite in sign to the span gives a negative
    // n. Both yield 0.
    if (!std::isfinite(n) || n < 0.0 || n > 1e6)
        return 0;
    return static_cast<int>(n);
}

void SetCorner(int k, double lat, double lon, const GeorefGridPoint& p)
{
    // Degrees are stored as float and lose precision. The pixel values are copied whole.
    GridCorners.corners[k].latitude = static_cast<float>(lat);
    GridCorners.corners[k].longitude = static_cast<float>(lon);
    GridCorners.corners[k].x = p.x;
    GridCorners.corners[k].y = p.y;
}

bool ReadGrid(const std::vector<std::string>& t, size_t* at, std::string* why)
{
    // North, south, east, west, the latitude and the longitude step.
    const double limits[6] = {90, 90, 180, 180, 180, 180};
    double v[6] = {};
    // Each value is bounded by its own limit. The steps keep their sign for GridCount.
    for (int i = 0; i < 6; i++)
        if (!TakeNumber(t, at, limits[i], &v[i], why))
            return false;
    double north = v[0], south = v[1], east = v[2], west = v[3];
    int rows = GridCount(north - south, v[4]);
    int columns = GridCount(east - west, v[5]);
    std::vector<GeorefGridPoint> points;
    // When either count is 41 or more, no point tokens are read and the point table stays as it
    // was. Only the bounds, steps and counts change.
    if (rows < 41 && columns < 41) {
        // Points come as x y pairs, row by row from the north row, west column first. For example,
        // a 2 by 3 grid takes 12 numbers.
        for (int i = 0; i < rows * columns; i++) {
            double x, y;
            if (!TakeNumber(t, at, GeorefPointLimit, &x, why) || !TakeNumber(t, at, GeorefPointLimit, &y, why))
                return false;
            if (x != std::trunc(x) || y != std::trunc(y)) {
                *why = "a grid point is no whole pixel";
                return false;
            }
            points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
        }
    }
    // Nothing in the staging set changes until every point has parsed, so a grid refused halfway
    // leaves it untouched.
    MapGeoreference& g = StagingGeoreference;
    g.lat0 = north;
    g.lon0 = west;
    g.dLat = v[4];
    g.dLon = v[5];
    g.rows = rows;
    g.columns = columns;
    if (points.empty())
        return true;
    for (int r = 0; r < g.rows; r++)
        for (int c = 0; c < g.columns; c++)
            g.points[r][c] = points[static_cast<size_t>(r * g.columns + c)];
    if (g.rows > 0 && g.columns > 0) {
        // The corners are the table's extreme points, in the order north-west, north-east,
        // south-east, south-west.
        SetCorner(0, north, west, g.points[0][0]);
        SetCorner(1, north, east, g.points[0][g.columns - 1]);
        SetCorner(2, south, east, g.points[g.rows - 1][g.columns - 1]);
        SetCorner(3, south, west, g.points[g.rows - 1][0]);
    }
    return true;
}

void CurrentMapFolder(char* out, size_t size)
{
    GetLocalMapFolder(out, size);
    NormalizePath(out);
}

std::string Upper(std::string text)
{
    // Casting to unsigned char keeps bytes above 127 valid for toupper.
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// Latitude degrees, minutes, longitude degrees, minutes, radius in minutes,
// dx, dy; a line with a field that is no number of its range is no record.
bool ParseOffsetLine(const char* line, OffsetRecord* r)
{
    // Tokens after the seventh are ignored.
    std::vector<std::string> t = Tokens(line);
    const double limits[7] = {90, 60, 180, 60, 180 * 60, GeorefPointLimit, GeorefPointLimit};
    double v[7];
    size_t at = 0;
    std::string why;
    for (int i = 0; i < 7; i++)
        if (!TakeNumber(t, &at, limits[i], &v[i], &why))
            return false;
    // A fractional shift such as 5.5 refuses the line.
    if (v[5] != std::trunc(v[5]) || v[6] != std::trunc(v[6]))
        return false;
    double la = v[0], lo = v[2];
    int dx = static_cast<int>(v[5]), dy = static_cast<int>(v[6]);
    // For example, "47 30 8 15 2 5 -3" gives radius 2/60 = 0.0333°, latitude 47.5, longitude 8.25,
    // north 47.5333, west 8.2167, dx 5 and dy -3. Minutes move away from zero, so "-47 30" gives
    // -47.5.
    r->radius = std::fabs(v[4]) / 60.0;
    r->latitude = la >= 0 ? la + v[1] / 60.0 : la - v[1] / 60.0;
    r->longitude = lo >= 0 ? lo + v[3] / 60.0 : lo - v[3] / 60.0;
    // The box is a square of two radii in degrees on both axes.
    r->north = r->latitude + r->radius;
    r->south = r->latitude - r->radius;
    r->east = r->longitude + r->radius;
    r->west = r->longitude - r->radius;
    r->dx = dx;
    r->dy = dy;
    return true;
}

} // namespace

const std::vector<OffsetRecord>& GetStagingOffsets()
{
    return StagingOffsets;
}

const std::vector<OffsetRecord>& GetActiveOffsets()
{
    return ActiveOffsets;
}

const GeorefSheetRecord& GetGridCornerRecord()
{
    return GridCorners;
}

int ParseGeoreference(const std::string& text, const char* source)
{
    std::vector<std::string> t = Tokens(text);
    if (t.empty())
        return -1;
    size_t at = 0;
    int kind = -1;
    std::string why = "its kind is no number";
    // The kind is the first token, read as an integer. Kinds other than the polynomials and the
    // grid read nothing more and are accepted as they are.
    bool read = ParseNumber(t[at++], &kind);
    if (read && (kind == GeorefPolynomialA || kind == GeorefPolynomialB))
        read = ReadCoefficients(kind, t, &at, &why);
    else if (read && kind == GeorefGrid)
        read = ReadGrid(t, &at, &why);
    if (!read) {
        // Nothing of it is drawn: a map placed by half a georeference would
        // show the aircraft where it is not.
        WriteLogF("georeference %s refused: %s", source ? source : "", why.c_str());
        // Only the kind is marked. Values already written to the staging set stay, and so do the
        // staging offsets.
        StagingGeoreference.kind = GeorefRefused;
        return -1;
    }
    // Polynomial and grid kinds reload the offsets, and a sheet scheme clears them. Any other kind
    // leaves them as they were.
    if (kind == GeorefPolynomialA || kind == GeorefPolynomialB || kind == GeorefGrid)
        LoadOffsets();
    else if (kind == GeorefSheets)
        StagingOffsets.clear();
    StagingGeoreference.kind = kind;
    return kind;
}

void LoadMapGeoreference()
{
    if (Calls.quitRequested())
        return;
    char folder[512], name[256], path[800];
    CurrentMapFolder(folder, sizeof folder);
    GetGeorefFileName(name, sizeof name);
    snprintf(path, sizeof path, "%s%s", folder, name);
    FILE* file = OpenFile(path, "rb");
    // When the loose file exists it wins over the package. The package's result is not used here.
    if (!file) {
        LoadZippedGeoreference();
        return;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    // The size check runs before each append. With full 4096-byte chunks, reading stops at exactly
    // 1 MiB and the rest of the file is ignored.
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    fclose(file);
    ParseGeoreference(text, path);
}

int LoadZippedGeoreference()
{
    char folder[512], name[256];
    CurrentMapFolder(folder, sizeof folder);
    GetGeorefFileName(name, sizeof name);
    return LoadZippedGeoreferenceFrom(folder, name);
}

int LoadZippedGeoreferenceFrom(const char* folder, const char* name)
{
    std::string base = folder;
    // For example, "/maps/alps/" gives base "/maps/alps", package "/maps/alps.zip" and entry
    // "alps/<name>".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    size_t slash = base.rfind('/');
    std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
    std::string package = base + ".zip";
    std::string entry = last + "/" + name;
    char resolved[800];
    // An unresolved package returns 0 with nothing parsed, the same value as a parse. Only an
    // unreadable entry gives -2.
    if (!ResolvePath(package.c_str(), resolved, sizeof resolved))
        return 0;
    std::vector<char> bytes;
    size_t size = 0;
    if (!ReadZipEntry(resolved, entry.c_str(), &bytes, &size))
        return -2;
    // Only the size ReadZipEntry reports is parsed.
    std::string text(bytes.data(), size);
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    ParseGeoreference(text, (package + ":" + entry).c_str());
    return 0;
}

void LoadOffsets()
{
    char path[600];
    snprintf(path, sizeof path, "%s/offset.txt", SystemFolder);
    LoadOffsetsFrom(path, Settings.MapName);
}

void LoadOffsetsFrom(const char* path, const char* mapName)
{
    // The list is cleared first, so a missing file or section leaves none of a previous map's
    // offsets.
    StagingOffsets.clear();
    FILE* file = OpenFile(path, "r");
    if (!file)
        return;
    std::string marker = Upper(mapName ? mapName : "");
    char line[512];
    bool inSection = false;
    while (fgets(line, sizeof line, file)) {
        std::string upper = Upper(line);
        if (!inSection) {
            // The section starts after the first line that contains the map name anywhere,
            // ignoring case. That line is not parsed, and an empty name never starts a section.
            inSection = !marker.empty() && upper.find(marker) != std::string::npos;
            continue;
        }
        if (upper.find('[') != std::string::npos && upper.find(']') != std::string::npos)
            break;
        // fgets keeps the newline, which counts toward the 11. Lines that fail ParseOffsetLine are
        // dropped without a message.
        if (strlen(line) < 11 || line[0] == '/')
            continue;
        OffsetRecord r;
        if (ParseOffsetLine(line, &r))
            StagingOffsets.push_back(r);
        // Once MaxOffsetRecords (500) records are read, the rest of the section is skipped.
        if (StagingOffsets.size() >= MaxOffsetRecords)
            break;
    }
    fclose(file);
}

void ApplyMapGeoreference()
{
    const MapGeoreference& s = StagingGeoreference;
    MapGeoreference& a = ActiveGeoreference;
    // Only the members of the staging kind are copied, so the other active members keep earlier
    // values. For sheets, refused or unknown kinds, only the kind and offsets change.
    if (s.kind == GeorefPolynomialA || s.kind == GeorefPolynomialB) {
        memcpy(a.a, s.a, sizeof a.a);
        memcpy(a.b, s.b, sizeof a.b);
    } else if (s.kind == GeorefGrid) {
        a.lat0 = s.lat0;
        a.lon0 = s.lon0;
        a.dLat = s.dLat;
        a.dLon = s.dLon;
        a.rows = s.rows;
        a.columns = s.columns;
        memcpy(a.points, s.points, sizeof a.points);
    }
    a.kind = s.kind;
    ActiveOffsets = StagingOffsets;
}
