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

// One step's choice: `probe` when its lastGlyph is below the key, else
// `low`. g++ compiles the select to a conditional move. clang turns a
// select fed by a load back into a branch, whatever it is told, which on
// runs of many different glyphs costs a misprediction a step; on x86-64
// the move is therefore written out for it. The asm reads no memory.
inline const uint8_t *stepTo(uint16_t lastGlyph, uint16_t key, const uint8_t *probe, const uint8_t *low)
{
#if defined(__clang__) && defined(__x86_64__)
    __asm__("cmpw %[key], %[last]\n\t"
            "cmovbq %[probe], %[low]"
            : [low] "+r"(low)
            : [last] "r"(lastGlyph), [key] "r"(key), [probe] "r"(probe)
            : "cc");
    return low;
#else
    return lastGlyph < key ? probe : low;
#endif
}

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
    if (baseStart == 0 || headStart < baseStart || recordsStart < headStart + kHeadSize) {
        return nullptr;
    }

    // Bytes from the first record to the end of the table. The records
    // start after the head, so a head that runs past the table makes this
    // test fail too, before a byte of it is read.
    uint64_t available = UINT64_MAX;
    if (base.hasBounds()) {
        const uint64_t recordsOffset = recordsStart - baseStart;
        if (recordsOffset > base.length) {
            reportOutOfBounds(success);
            return nullptr;
        }
        available = base.length - recordsOffset;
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

    const uint8_t *const records = reinterpret_cast<const uint8_t *>(segments);
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);

    // Lower bound on lastGlyph: the first record whose lastGlyph is at
    // least the key. The number of steps depends on the count alone, and
    // each step picks `low` with a select (a conditional move) instead of a
    // branch, so a run of many different glyphs costs no mispredictions.
    // The step's byte offset does not depend on the data, which keeps the
    // multiplication off the chain of dependent loads; the searches of
    // consecutive glyphs then overlap.
    const uint8_t *low = records;
    uint32_t remaining = count;
    while (remaining > 1) {
        const uint32_t half = remaining / 2;
        const uint8_t *probe = low + uintptr_t{half} * stride;
        low = stepTo(lastGlyphAt(probe), key, probe, low);
        remaining -= half;
    }
    // The bound is `low` or the record after it.
    if (lastGlyphAt(low) < key) {
        low += stride;
        if (low >= records + uintptr_t{count} * stride) {
            return nullptr;
        }
    }

    const uint16_t lastGlyph = lastGlyphAt(low);
    const uint16_t firstGlyph = firstGlyphAt(low);
    // Unsorted or overlapping segments may lead the search astray; the
    // range test keeps it from ever answering a segment that misses.
    if (firstGlyph > key || lastGlyph < key) {
        return nullptr;
    }
    // The format's terminating segment holds no glyph.
    if (firstGlyph == 0xFFFF && lastGlyph == 0xFFFF) {
        return nullptr;
    }
    return reinterpret_cast<const LookupSegment *>(low);
}

} // namespace zembri_48
