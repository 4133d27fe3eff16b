// The one bounded binary search behind lookup formats 2, 4 and 6.
//
// Their records all begin with the 16-bit word they are sorted on
// (lastGlyph for segments, glyph for singles), so one lower bound serves
// them all; each format then tests the record it lands on. This header is
// included only by the search sources, which keep it out of line.
#ifndef ZEMBRI_TABLES_LOOKUPRECORDSEARCH_H
#define ZEMBRI_TABLES_LOOKUPRECORDSEARCH_H

#include <cstdint>

#include "tables/LookupTables.h"

namespace zembri_48 {
namespace lookup_search {

constexpr uint32_t kHeadSize = 12;

inline uint16_t sortWordAt(const uint8_t *record) { return readBigEndianWord(record); }

// One step's choice: `probe` when its sort word is below the key, else
// `low`. g++ compiles the select to a conditional move. clang turns a
// select fed by a load back into a branch, whatever it is told, which on
// runs of many different glyphs costs a misprediction a step; on x86-64
// the move is therefore written out for it. The asm reads no memory.
inline const uint8_t *stepTo(uint16_t sortWord, uint16_t key, const uint8_t *probe, const uint8_t *low)
{
#if defined(__clang__) && defined(__x86_64__)
    __asm__("cmpw %[key], %[word]\n\t"
            "cmovbq %[probe], %[low]"
            : [low] "+r"(low)
            : [word] "r"(sortWord), [key] "r"(key), [probe] "r"(probe)
            : "cc");
    return low;
#else
    return sortWord < key ? probe : low;
#endif
}

// The first record whose sort word is at least `key`, among the records
// that lie wholly inside `base`; null when there is none. A `unitSize`
// below `recordSize` or an `nUnits` of 0 finds nothing. A count that runs
// past `base` is clamped, and reported.
inline const uint8_t *lowerBound(const LETableReference &base, const BinarySearchLookupTable &head,
                                 const void *firstRecord, uint16_t key, uint32_t recordSize, LEErrorCode &success)
{
    const uintptr_t baseStart = reinterpret_cast<uintptr_t>(base.start);
    const uintptr_t headStart = reinterpret_cast<uintptr_t>(&head);
    const uintptr_t recordsStart = reinterpret_cast<uintptr_t>(firstRecord);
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
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return nullptr;
        }
        available = base.length - recordsOffset;
    }

    const uint32_t stride = head.unitSize.get();
    uint32_t count = head.nUnits.get();
    if (stride < recordSize || count == 0) {
        return nullptr;
    }

    // Clamp to the records that lie wholly inside the table. The product
    // test is cheap; the division runs only for a table that lies about its
    // size.
    if (uint64_t{count} * stride > available) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        const uint64_t whole = available < recordSize ? 0 : (available - recordSize) / stride + 1;
        if (whole < count) {
            count = static_cast<uint32_t>(whole);
        }
        if (count == 0) {
            return nullptr;
        }
    }

    // The number of steps depends on the count alone, and each step picks
    // `low` with a select (a conditional move) instead of a branch, so a
    // run of many different glyphs costs no mispredictions. The step's byte
    // offset does not depend on the data, which keeps the multiplication
    // off the chain of dependent loads; the searches of consecutive glyphs
    // then overlap.
    const uint8_t *const records = static_cast<const uint8_t *>(firstRecord);
    const uint8_t *low = records;
    uint32_t remaining = count;
    while (remaining > 1) {
        const uint32_t half = remaining / 2;
        const uint8_t *probe = low + uintptr_t{half} * stride;
        low = stepTo(sortWordAt(probe), key, probe, low);
        remaining -= half;
    }
    // The bound is `low` or the record after it. Compared as offsets, so
    // that no pointer past the last record is ever formed.
    if (sortWordAt(low) < key) {
        const uintptr_t next = static_cast<uintptr_t>(low - records) + stride;
        if (next >= uintptr_t{count} * stride) {
            return nullptr;
        }
        low = records + next;
    }
    return low;
}

} // namespace lookup_search
} // namespace zembri_48

#endif
