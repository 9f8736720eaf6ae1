// Reading and building the binary navigation files, shared by the map
// program, the navigation-data builder and the proxy's fix table. Nothing from
// a file is trusted: the count is checked against the file's size, the index
// against the count, and every text field ends with a NUL after reading.
#pragma once

#include "navdata/nav_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

enum NavFileResult {
    NavFileOk = 0,
    NavFileMissing = 1,  // cannot be opened
    NavFileDamaged = 2,  // read, but not as its header says; what was sound is kept
};

// Leaves new elements uninitialised, so a table about to be read from a
// file is not zeroed first (a world's tables are tens of megabytes).
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class Record>
using NavRecords = std::vector<Record, UninitializedAllocator<Record>>;

// One table as read from a file: records in file order and their index.
template <class Record>
struct NavTable {
    NavRecords<Record> records;
    LongitudeIndex index{};
};

// Parses a whole file image. A count of 0 or less gives an empty table. A
// count beyond the file's end keeps the whole records present; a missing or
// inconsistent index is rebuilt from the records. Records with a position
// off the earth (latitude beyond 90, longitude beyond 180) or a value that is
// no number are left out, and the index is rebuilt without them. `problem` (may be null)
// receives a short description when the result is NavFileDamaged.
template <class Record>
NavFileResult ParseNavFile(const uint8_t* data, size_t size, NavTable<Record>* table, char* problem,
                           size_t problemSize);

// Reads and parses a file.
template <class Record>
NavFileResult ReadNavFile(const char* path, NavTable<Record>* table, char* problem, size_t problemSize);

// Sorts the records by longitude and lays out the file image with its index.
template <class Record>
std::vector<uint8_t> BuildNavFile(std::vector<Record> records);

// Whole file into memory; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out);
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes);

// The index of records sorted by `longitudes` (count values).
void BuildLongitudeIndex(const double* longitudes, size_t count, LongitudeIndex* index);
// True when the entries never decrease and none exceeds count.
bool IsLongitudeIndexSound(const LongitudeIndex& index, size_t count);

// The record range of the longitude band lonA..lonB (either order), first to
// last inclusive, over a table of `count` records: -1/-1 when either end has
// no slot or the table is empty; first > last when the band holds no record.
// The range runs to the last record of the eastern degree, whether the slot
// of an empty degree holds the next degree's first record or repeats the
// previous slot's value.
void FindIndexRange(const LongitudeIndex& index, size_t count, double lonA, double lonB, int32_t* first,
                    int32_t* last);

// Narrows or widens a range of FindIndexRange over records sorted by
// longitude so it holds exactly the records of slots slotA..slotB, whatever
// the index said; slotOf(i) is record i's slot.
template <class SlotOf>
void FitRangeToSlots(size_t count, int slotA, int slotB, const SlotOf& slotOf, int32_t* first, int32_t* last)
{
    if (*first < 0 || count == 0)
        return;
    int32_t n = static_cast<int32_t>(count);
    int32_t f = *first < n ? *first : n;
    int32_t l = *last < n ? *last : n - 1;
    while (f > 0 && slotOf(f - 1) >= slotA)
        --f;
    while (f < n && slotOf(f) < slotA)
        ++f;
    if (l < f - 1)
        l = f - 1;
    while (l + 1 < n && slotOf(l + 1) <= slotB)
        ++l;
    while (l >= f && slotOf(l) > slotB)
        --l;
    *first = f;
    *last = l;
}

// The range of a table's records in the band lonA..lonB: the index's
// range fitted to the records' own longitudes, so it holds every record of
// the band and no other, whichever way the file's index fills empty degrees.
template <class Record>
void FindTableRange(const NavTable<Record>& table, double lonA, double lonB, int32_t* first, int32_t* last)
{
    FindIndexRange(table.index, table.records.size(), lonA, lonB, first, last);
    if (lonA > lonB)
        std::swap(lonA, lonB);
    const NavRecords<Record>& records = table.records;
    FitRangeToSlots(
        records.size(), LongitudeSlot(lonA), LongitudeSlot(lonB),
        [&records](int32_t i) { return LongitudeSlot(RecordLongitude(records[i])); }, first, last);
}

// First fix, in file order, whose name equals ident exactly; false for an
// empty ident or none.
bool FindFixInTable(const FixRecord* fixes, size_t count, const char* ident, double* lat, double* lon);

// Forces a NUL into the last byte of every text field.
void TerminateTexts(NavaidRecord* r);
void TerminateTexts(AirportRecord* r);
void TerminateTexts(FixRecord* r);
void TerminateTexts(ObstacleRecord* r);
