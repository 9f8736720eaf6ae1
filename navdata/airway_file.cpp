// Reading and writing airway rows, and the geometry of a segment.
#include "navdata/airway_file.h"

#include "config/text_lines.h"
#include "platform/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Both words must parse as numbers, and the position must lie within -90 to 90 latitude and -180
// to 180 longitude, edges included. A false result can still leave a parsed value in lat or lon.
bool ToPosition(std::string_view latWord, std::string_view lonWord, double* lat, double* lon)
{
    return ParseNumber(latWord, lat) && ParseNumber(lonWord, lon) && *lat >= -90.0 && *lat <= 90.0 && *lon >= -180.0 &&
           *lon <= 180.0;
}

// Copies at most max characters and never more than the field can hold beside its terminator, so
// the field always ends in '\0'. For example, a 9-letter word with max 6 keeps its first 6
// letters.
template <size_t N>
void CopyWord(char (&field)[N], std::string_view word, size_t max)
{
    size_t n = std::min({word.size(), N - 1, max});
    std::memcpy(field, word.data(), n);
    field[n] = '\0';
}

// The end longitude moved by 360 degrees when that makes the segment shorter.
double UnwrappedEndLon(const AirwaySegment& s)
{
    // For example, a start at 179 and an end at -179 give d = -358, so the end becomes 181: a
    // 2-degree hop east, not 358 degrees west.
    double d = s.endLon - s.startLon;
    if (d > 180.0)
        return s.endLon - 360.0;
    if (d < -180.0)
        return s.endLon + 360.0;
    return s.endLon;
}

}  // namespace

// Clipped against each edge in turn; what is left of the line lies inside.
bool LineMeetsBox(double x0, double y0, double x1, double y1, double xMin, double xMax, double yMin, double yMax)
{
    // Each pair (p, q) tests one edge: left, right, bottom, then top. Where the line enters across
    // an edge, t0 is raised; where it leaves, t1 is lowered. A line parallel to an edge (p zero)
    // is out only when it lies beyond that edge. Touching counts as meeting, since t0 equal to t1
    // passes. A line of zero length is in when its point is inside or on the box.
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xMin, xMax - x0, y0 - yMin, yMax - y0};
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

bool ParseAirwayRow(std::string_view line, AirwaySegment* out)
{
    // A row is nine words followed by a name, the layout BuildAirwayFiles writes. This length test
    // only refuses lines too short to hold that.
    if (line.size() < 10)
        return false;
    std::string_view rest = line;
    std::string_view w[9];
    for (std::string_view& word : w)
        word = TakeWord(&rest);
    // The name starts after the ninth word. A row with no name is refused.
    size_t nameStart = rest.find_first_not_of(" \t");
    if (w[8].empty() || nameStart == std::string_view::npos)
        return false;
    AirwaySegment s;
    if (!ToPosition(w[1], w[2], &s.startLat, &s.startLon) || !ToPosition(w[4], w[5], &s.endLat, &s.endLon))
        return false;
    if (!ParseNumber(w[6], &s.first) || !ParseNumber(w[7], &s.second) || !ParseNumber(w[8], &s.third))
        return false;
    CopyWord(s.startIdent, w[0], 6);
    CopyWord(s.endIdent, w[3], 6);
    std::string_view name = rest.substr(nameStart);
    // Trailing blanks and a CR left over from the CRLF line end are not part of the name.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
        name.remove_suffix(1);
    // The idents are kept to 6 characters and the name to 10, the same widths BuildAirwayFiles
    // writes with %.6s and %.10s.
    CopyWord(s.name, name, 10);
    *out = s;
    return true;
}

double SegmentBearing(const AirwaySegment& s)
{
    // A flat approximation: the east distance is scaled by the cosine of the mean latitude. The
    // end longitude is unwrapped first, so a segment across 180 degrees is not turned the long way
    // round.
    double north = MetresPerDegree * (s.endLat - s.startLat);
    double east =
        MetresPerDegree * (UnwrappedEndLon(s) - s.startLon) * std::cos((s.startLat + s.endLat) * RadiansPerDegree8 / 2);
    double length = std::sqrt(east * east + north * north);
    // Zero length, and also NaN, which fails the comparison, both give a bearing of 0.
    if (!(length > 0.0))
        return 0.0;
    double a = std::asin(std::clamp(east / length, -1.0, 1.0));
    if (north <= 0.0)
        a = Pi14 - a;
    else if (east < 0.0 && a < 0.0)
        a = 2 * Pi14 + a;
    // The angle is folded into 0 to Pi14.
    if (a > Pi14)
        a -= Pi14;
    if (a < 0.0)
        a += Pi14;
    return a;
}

bool SegmentHitsBox(double latLow, double latHigh, double lonLow, double lonHigh, const AirwaySegment& s)
{
    double endLon = UnwrappedEndLon(s);
    // The box is also tried 360 degrees east and west. For example, an unwrapped segment from 179
    // to 181 meets a view at -180 to -179 through the +360 shift, where the view becomes 180 to
    // 181.
    for (double shift : {0.0, 360.0, -360.0})
        if (LineMeetsBox(s.startLon, s.startLat, endLon, s.endLat, lonLow + shift, lonHigh + shift, latLow, latHigh))
            return true;
    return false;
}

int WrapDegree(int degree)
{
    // The double modulo keeps C++'s negative remainders in range, so any degree maps into -180 to
    // 179. For example, 180 becomes -180 and -181 becomes 179.
    return ((degree + 180) % 360 + 360) % 360 - 180;
}

void FormatAirwayFileName(char* out, size_t size, int degree)
{
    // Degree 0 counts as east, giving "awy_E0.txt". Degree -5 gives "awy_W5.txt".
    if (degree >= 0)
        std::snprintf(out, size, "awy_E%d.txt", degree);
    else
        std::snprintf(out, size, "awy_W%d.txt", -degree);
}

std::map<int, std::string> BuildAirwayFiles(const std::vector<AirwaySegment>& segments)
{
    std::map<int, std::string> files;
    for (const AirwaySegment& s : segments) {
        char row[256];
        int n = std::snprintf(row, sizeof(row), "%.6s %.6f %.6f %.6s %.6f %.6f %d %d %d %.10s\r\n", s.startIdent,
                              s.startLat, s.startLon, s.endIdent, s.endLat, s.endLon, s.first, s.second, s.third,
                              s.name);
        // A row that fails to format, or would be cut at 256 bytes, is left out of every file.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof(row))
            continue;
        double endLon = UnwrappedEndLon(s);
        // The row goes into the file of every whole degree its longitudes span, wrapped. For
        // example, 179.5 to -179.5 unwraps to 180.5 and spans degrees 179 and 180, so it lands in
        // files 179 and -180.
        int from = static_cast<int>(std::floor(std::min(s.startLon, endLon)));
        int to = static_cast<int>(std::floor(std::max(s.startLon, endLon)));
        for (int d = from; d <= to; ++d)
            files[WrapDegree(d)] += row;
    }
    return files;
}
