// The segment search of format-4 lookup tables: the pass's hot path.
//
// Alone in this file so that a test binary can link a scripted search in
// its place.
#include <cstdint>

#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kHeadSize = 12;
constexpr uint32_t kSegmentSize = 6;

inline uint16_t lastGlyphAt(const uint8_t *record) { return readBigEndianWord(record); }
inline uint16_t firstGlyphAt(const uint8_t *record) { return readBigEndianWord(record + 2); }

inline void reportOutOfBounds(LEErrorCode &success)
{
    if (U_SUCCESS(success)) {
        success = LE_OUT_OF_BOUNDS_ERROR;
    }
}

} // namespace

const LookupSegment *BinarySearchLookupTable::lookupSegment(const LETableReference &base,
                                                           const LookupSegment *segments, uint32_t glyph,
                                                           LEErrorCode &success) const
{
    const uintptr_t baseStart = reinterpret_cast<uintptr_t>(base.start);
    const uintptr_t headStart = reinterpret_cast<uintptr_t>(this);
    const uintptr_t recordsStart = reinterpret_cast<uintptr_t>(segments);
    if (base.isEmpty() || headStart < baseStart || recordsStart < headStart + kHeadSize) {
        return nullptr;
    }

    // Bytes from the first record to the end of the table; the head must
    // lie inside it before a byte of it is read.
    uint64_t available = UINT64_MAX;
    if (base.hasBounds()) {
        const uint64_t end = uint64_t{baseStart} + base.length;
        if (uint64_t{headStart} + kHeadSize > end || recordsStart > end) {
            reportOutOfBounds(success);
            return nullptr;
        }
        available = end - recordsStart;
    }

    const uint32_t stride = unitSize.get();
    uint32_t count = nUnits.get();
    if (stride < kSegmentSize || count == 0) {
        return nullptr;
    }

    // Clamp to the records that lie wholly inside the table. The product
    // test is cheap; the division runs only for a table that lies about its
    // size.
    if (uint64_t{count} * stride > available) {
        reportOutOfBounds(success);
        const uint64_t whole = available < kSegmentSize ? 0 : (available - kSegmentSize) / stride + 1;
        if (whole < count) {
            count = static_cast<uint32_t>(whole);
        }
        if (count == 0) {
            return nullptr;
        }
    }

    const uint8_t *records = reinterpret_cast<const uint8_t *>(segments);
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);

    // Lower bound on lastGlyph with a fixed number of steps for a given
    // count: each step halves the range without a data-dependent branch.
    uint32_t low = 0;
    uint32_t remaining = count;
    while (remaining > 1) {
        const uint32_t half = remaining / 2;
        const uint32_t probe = low + half;
        low = lastGlyphAt(records + uintptr_t{probe} * stride) < key ? probe : low;
        remaining -= half;
    }
    if (lastGlyphAt(records + uintptr_t{low} * stride) < key) {
        low += 1;
        if (low >= count) {
            return nullptr;
        }
    }

    const uint8_t *record = records + uintptr_t{low} * stride;
    const uint16_t lastGlyph = lastGlyphAt(record);
    const uint16_t firstGlyph = firstGlyphAt(record);
    // Unsorted or overlapping segments may lead the search astray; the
    // range test keeps it from ever answering a segment that misses.
    if (firstGlyph > key || lastGlyph < key) {
        return nullptr;
    }
    // The format's terminating segment holds no glyph.
    if (firstGlyph == 0xFFFF && lastGlyph == 0xFFFF) {
        return nullptr;
    }
    return reinterpret_cast<const LookupSegment *>(record);
}

} // namespace zembri_48
