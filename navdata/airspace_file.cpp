// Reading and writing the airspace text and its index.
#include "navdata/airspace_file.h"

#include "config/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Both bounds are inclusive.
bool IsLatitude(double v) { return v >= -90.0 && v <= 90.0; }
bool IsLongitude(double v) { return v >= -180.0 && v <= 180.0; }

// Cuts the word to N - 1 bytes and always terminates the field.
template <size_t N>
void CopyWord(char (&field)[N], std::string_view word)
{
    size_t n = std::min(word.size(), N - 1);
    std::memcpy(field, word.data(), n);
    field[n] = '\0';
}

// Only the first underscore becomes a blank.
void FirstUnderscoreToBlank(char* text)
{
    if (char* u = std::strchr(text, '_'))
        *u = ' ';
}

// The airspace's box centre picks a cell 40 degrees of longitude wide and 36 of latitude high. For
// example, centre lon 10, lat 50 gives column 4, row 3. Clamping keeps centres at 180 or 90 inside
// the last column or row.
int CellOf(const AirspaceRecord& a)
{
    double lon = (a.lonMin + a.lonMax) / 2, lat = (a.latMin + a.latMax) / 2;
    int column = std::clamp(static_cast<int>(std::floor((lon + 180.0) / 40.0)), 0, AirspaceIndexColumns - 1);
    int row = std::clamp(static_cast<int>(std::floor((lat + 90.0) / 36.0)), 0, AirspaceIndexRows - 1);
    return row * AirspaceIndexColumns + column;
}

// A word for the text: blanks become '_', empty becomes "-".
std::string FileWord(const char* text, size_t max)
{
    std::string word(text, strnlen(text, max));
    for (char& c : word)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = '_';
    return word.empty() ? "-" : word;
}

// The name is the header's last field, so blanks are kept. Line breaks and tabs become blanks so
// the name stays on its line.
std::string NameText(const char* name)
{
    std::string text(name, strnlen(name, sizeof(AirspaceRecord::name) - 1));
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return text;
}

// Output longer than 511 characters is cut. For example, a 600-character result appends 511. An
// empty or failed format appends nothing.
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string* out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n > 0)
        out->append(buffer, std::min(static_cast<size_t>(n), sizeof(buffer) - 1));
}

}  // namespace

int AirspaceClassIndex(const char* airspaceClass)
{
    // "CTR" gives 8, and a single letter of ABCDEFGR gives 0 to 7. For example, "D" gives 3.
    if (std::strcmp(airspaceClass, "CTR") == 0)
        return 8;
    // The empty check is needed because strchr would otherwise find the terminator of the letter
    // list.
    if (airspaceClass[0] == '\0' || airspaceClass[1] != '\0')
        return -1;
    const char* at = std::strchr("ABCDEFGR", airspaceClass[0]);
    return at ? static_cast<int>(at - "ABCDEFGR") : -1;
}

AirspaceHeader ParseAirspaceHeader(std::string_view line, AirspaceRecord* out, int* pointCount,
                                   const char** problem)
{
    // "ASP" anywhere in the line marks a header; the first word itself is not checked.
    if (line.find("ASP") == std::string_view::npos)
        return AirspaceHeader::NotHeader;
    std::string_view rest = line;
    std::string_view words[10];
    for (std::string_view& w : words)
        w = TakeWord(&rest);
    if (words[9].empty()) {
        *problem = "header cut short";
        return AirspaceHeader::Malformed;
    }
    AirspaceRecord& r = *out;
    // The record is cleared before parsing, so on Malformed it may hold the fields read up to the
    // failing one.
    r = AirspaceRecord{};
    int count = 0;
    if (!ParseNumber(words[1], &count)) {
        *problem = "point count not a number";
        return AirspaceHeader::Malformed;
    }
    if (count < 2) {
        *problem = "fewer than two points";
        return AirspaceHeader::Malformed;
    }
    // An over-long class word is rejected rather than cut, so it cannot be shortened into a valid
    // class.
    if (words[2].size() >= sizeof(r.airspaceClass)) {
        *problem = "unknown class";
        return AirspaceHeader::Malformed;
    }
    CopyWord(r.airspaceClass, words[2]);
    if (AirspaceClassIndex(r.airspaceClass) < 0) {
        *problem = "unknown class";
        return AirspaceHeader::Malformed;
    }
    // Minimum must not exceed maximum, so a box that crosses the 180-degree meridian is refused.
    if (!ParseNumber(words[3], &r.latMin) || !ParseNumber(words[4], &r.latMax) || !ParseNumber(words[5], &r.lonMin) ||
        !ParseNumber(words[6], &r.lonMax) || !IsLatitude(r.latMin) || !IsLatitude(r.latMax) ||
        !IsLongitude(r.lonMin) || !IsLongitude(r.lonMax) || r.latMin > r.latMax || r.lonMin > r.lonMax) {
        *problem = "box out of range";
        return AirspaceHeader::Malformed;
    }
    if (!ParseNumber(words[7], &r.frequency)) {
        *problem = "frequency not a number";
        return AirspaceHeader::Malformed;
    }
    CopyWord(r.lower, words[8]);
    CopyWord(r.upper, words[9]);
    FirstUnderscoreToBlank(r.lower);
    FirstUnderscoreToBlank(r.upper);
    // The name is whatever follows the ten words, up to a line break, cut to the name field.
    size_t nameStart = rest.find_first_not_of(" \t");
    if (nameStart != std::string_view::npos) {
        std::string_view name = rest.substr(nameStart);
        name = name.substr(0, name.find('\n'));
        CopyWord(r.name, name);
    }
    *pointCount = count;
    return AirspaceHeader::Ok;
}

bool ParseAirspacePoint(std::string_view line, AirspacePoint* out)
{
    std::string_view rest = line;
    std::string_view lat = TakeWord(&rest), lon = TakeWord(&rest);
    // A point line must hold exactly two words.
    if (!TakeWord(&rest).empty())
        return false;
    return ParseNumber(lat, &out->lat) && ParseNumber(lon, &out->lon) && IsLatitude(out->lat) && IsLongitude(out->lon);
}

// The first box is given longitude first, the second latitude first. Boxes that only touch at an
// edge count as overlapping.
bool BoxesOverlap(double lonMin, double lonMax, double latMin, double latMax, double latLow, double latHigh,
                  double lonLow, double lonHigh)
{
    return !(latLow > latMax || latHigh < latMin || lonLow > lonMax || lonHigh < lonMin);
}

std::vector<AirspaceIndexCell> ParseAirspaceIndex(const uint8_t* data, size_t size)
{
    // Only whole cells are read, and at most AirspaceIndexCells of them; trailing bytes are
    // ignored. The bytes are copied as the raw layout that BuildAirspaceFiles writes.
    size_t count = std::min(size / sizeof(AirspaceIndexCell), static_cast<size_t>(AirspaceIndexCells));
    std::vector<AirspaceIndexCell> cells(count);
    if (count > 0)
        std::memcpy(cells.data(), data, count * sizeof(AirspaceIndexCell));
    return cells;
}

AirspaceFiles BuildAirspaceFiles(const std::vector<AirspaceRecord>& airspaces)
{
    // Pointers into airspaces, valid only during this call.
    std::vector<std::vector<const AirspaceRecord*>> byCell(AirspaceIndexCells);
    for (const AirspaceRecord& a : airspaces)
        byCell[CellOf(a)].push_back(&a);
    AirspaceFiles files;
    std::vector<AirspaceIndexCell> cells(AirspaceIndexCells);
    for (int c = 0; c < AirspaceIndexCells; ++c) {
        AirspaceIndexCell& cell = cells[c];
        // The offset is the text length before this cell's records, so each cell's airspaces are
        // consecutive from there. An empty cell keeps the inverted box, which no query box
        // overlaps, and shares its offset with the next cell.
        cell = {1000.0, -1000.0, 1000.0, -1000.0, static_cast<int32_t>(files.text.size()), {}};
        for (const AirspaceRecord* a : byCell[c]) {
            // The cell's box is the union of its airspaces' boxes and can reach beyond the cell's
            // own area.
            cell.lonMin = std::min(cell.lonMin, a->lonMin);
            cell.lonMax = std::max(cell.lonMax, a->lonMax);
            cell.latMin = std::min(cell.latMin, a->latMin);
            cell.latMax = std::max(cell.latMax, a->latMax);
            AppendFormat(&files.text, "ASP %zu %s %.6f %.6f %.6f %.6f %d %s %s %s\r\n", a->points.size(),
                         FileWord(a->airspaceClass, sizeof(a->airspaceClass) - 1).c_str(), a->latMin, a->latMax,
                         a->lonMin, a->lonMax, a->frequency, FileWord(a->lower, sizeof(a->lower) - 1).c_str(),
                         FileWord(a->upper, sizeof(a->upper) - 1).c_str(), NameText(a->name).c_str());
            for (const AirspacePoint& p : a->points)
                AppendFormat(&files.text, "%.6f %.6f\r\n", p.lat, p.lon);
        }
    }
    // The index is the raw bytes of all cells, empty ones included.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(cells.data());
    files.index.assign(bytes, bytes + cells.size() * sizeof(AirspaceIndexCell));
    return files;
}
