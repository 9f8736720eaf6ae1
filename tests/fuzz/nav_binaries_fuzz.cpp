// libFuzzer target for the binary navigation files (navaids, airports,
// fixes as in fixdat.bin, obstacles): whatever the bytes, the reader keeps
// only whole records, terminates every text, leaves an index that fits the
// records, and the range and name look-ups over the table stay inside it.
#include "navdata/nav_file_io.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using fuzz::Check;

namespace {

// One CheckTexts overload per record type lets ParseTable check each kept record's text buffers
// for a terminator without knowing the type.
void CheckTexts(const NavaidRecord& r)
{
    Check(fuzz::IsTerminated(r.ident, sizeof r.ident) && fuzz::IsTerminated(r.extra1, sizeof r.extra1));
    Check(fuzz::IsTerminated(r.extra2, sizeof r.extra2) && fuzz::IsTerminated(r.name, sizeof r.name));
}
void CheckTexts(const AirportRecord& r)
{
    Check(fuzz::IsTerminated(r.runwayEnd1, sizeof r.runwayEnd1) && fuzz::IsTerminated(r.icao, sizeof r.icao));
    Check(fuzz::IsTerminated(r.runwayEnd2, sizeof r.runwayEnd2));
}
void CheckTexts(const FixRecord& r)
{
    Check(fuzz::IsTerminated(r.name, sizeof r.name));
}
// Obstacle records have no texts to check; the empty overload lets ParseTable be built for them
// too.
void CheckTexts(const ObstacleRecord&) {}

// Longitude bands from the input's first bytes, the odd ones too.
double BandEdge(const uint8_t* data, size_t size, size_t at)
{
    // A byte of 248 to 255 picks one of these eight values directly, so NaN, infinities, huge
    // values and edges at exactly ±180 or -0.0 reach the range look-ups.
    static const double Odd[] = {NAN, INFINITY, -INFINITY, 1e300, -180.0, 179.999999, 180.0, -0.0};
    // Past the end of the input the edge is 0.0.
    if (at >= size)
        return 0.0;
    if (data[at] >= 248)
        return Odd[data[at] - 248];
    // Other bytes map by 1.5 steps from -185 (byte 0) to 185.5 (byte 247), e.g. byte 100 gives
    // -35, so ordinary edges also pass ±180.
    return data[at] * 1.5 - 185.0;
}

template <class Record>
bool IsSortedTable(const NavTable<Record>& table)
{
    // Written as !(a <= b) so a NaN longitude also counts as unsorted.
    for (size_t i = 1; i < table.records.size(); ++i)
        if (!(RecordLongitude(table.records[i - 1]) <= RecordLongitude(table.records[i])))
            return false;
    return true;
}

template <class Record>
void ParseTable(const uint8_t* data, size_t size)
{
    static NavTable<Record> table;
    char problem[128];
    NavFileResult result = ParseNavFile(data, size, &table, problem, sizeof problem);
    Check(result == NavFileOk || result == NavFileDamaged);
    Check(fuzz::IsTerminated(problem, sizeof problem));
    size_t n = table.records.size();
    // The kept records plus four bytes must fit in the input, so no record is made from bytes that
    // were not there.
    Check(n * sizeof(Record) + 4 <= size || n == 0);
    Check(IsLongitudeIndexSound(table.index, n));
    for (const Record& r : table.records)
        CheckTexts(r);
    // k runs 0, 2, 4, 6, taking band edges from byte pairs (4,5), (6,7), (8,9) and (10,11).
    for (size_t k = 0; k + 1 < 8; k += 2) {
        int32_t first = 0, last = 0;
        FindIndexRange(table.index, n, BandEdge(data, size, 4 + k), BandEdge(data, size, 5 + k), &first, &last);
        // Either no match (-1, -1) or a range that starts at 0 or later and ends below n; last may
        // be -1.
        Check((first == -1 && last == -1) || (first >= 0 && last >= -1 && last < static_cast<int32_t>(n)));
        // Fitted to the records, the range holds no record outside the band.
        double a = BandEdge(data, size, 4 + k), b = BandEdge(data, size, 5 + k);
        FindTableRange(table, a, b, &first, &last);
        // first may be last + 1, an empty range inside the table.
        Check((first == -1 && last == -1) || (first >= 0 && first <= last + 1 && last < static_cast<int32_t>(n)));
        // Slots are taken of the smaller and larger edge, so a band given in either order is
        // checked the same way.
        int lo = LongitudeSlot(std::min(a, b)), hi = LongitudeSlot(std::max(a, b));
        // The slot check only holds for a table sorted by longitude; unsorted tables are checked
        // for bounds alone.
        if (first >= 0 && IsSortedTable(table)) {
            for (int32_t i = first; i <= last; ++i) {
                int slot = LongitudeSlot(RecordLongitude(table.records[i]));
                Check(slot >= lo && slot <= hi);
            }
        }
    }
}

void LookUpFixes(const uint8_t* data, size_t size)
{
    static NavTable<FixRecord> fixes;
    // No problem buffer is passed, so this parse also runs the path that reports nothing.
    ParseNavFile(data, size, &fixes, nullptr, 0);
    double lat = 0, lon = 0;
    for (const FixRecord& f : fixes.records) {
        // Only the first fix is tried: its own name must be found in the table unless that name is
        // empty.
        Check(FindFixInTable(fixes.records.data(), fixes.records.size(), f.name, &lat, &lon) || f.name[0] == '\0');
        break;
    }
    // A fixed name whose result is ignored; the look-up only has to stay inside the table.
    FindFixInTable(fixes.records.data(), fixes.records.size(), "DEXEN", &lat, &lon);
}

}  // namespace

// Every input is parsed as each of the four record types, then as fixes once more for the name
// look-ups.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseTable<NavaidRecord>(data, size);
    ParseTable<AirportRecord>(data, size);
    ParseTable<FixRecord>(data, size);
    ParseTable<ObstacleRecord>(data, size);
    LookUpFixes(data, size);
    return 0;
}
