// The one binary search behind lookup formats 2, 4 and 6, over the records
// that resolveLookupRecords proved lie inside the table.
//
// Their records all begin with the 16-bit word they are sorted on
// (lastGlyph for segments, glyph for singles), so one lower bound serves
// them all; each format then tests the record it lands on. This header is
// included only by the search sources, which keep it out of line, and by
// the class cache, which walks the records for what the search answers.
#ifndef ZEMBRI_TABLES_LOOKUPRECORDSEARCH_H
#define ZEMBRI_TABLES_LOOKUPRECORDSEARCH_H

#include <cstdint>

#include "tables/LookupTables.h"

namespace zembri_48 {
namespace lookup_search {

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

// The first of `records` whose sort word is at least `key`; null when
// there is none.
template <class Record>
inline const uint8_t *lowerBound(const LookupRecords<Record> &records, uint16_t key)
{
    const uint32_t count = records.count;
    const uint32_t stride = records.stride;
    if (count == 0) {
        return nullptr;
    }
    // The number of steps depends on the count alone, and each step picks
    // `low` with a select (a conditional move) instead of a branch, so a
    // run of many different glyphs costs no mispredictions. The step's byte
    // offset does not depend on the data, which keeps the multiplication
    // off the chain of dependent loads; the searches of consecutive glyphs
    // then overlap.
    const uint8_t *const first = records.first;
    const uint8_t *low = first;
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
        const uintptr_t next = static_cast<uintptr_t>(low - first) + stride;
        if (next >= uintptr_t{count} * stride) {
            return nullptr;
        }
        low = first + next;
    }
    return low;
}

// Whether `records` lie in the order lowerBound assumes: sort words that
// never decrease. Only then does forEachAnsweredSpan say what the search
// answers.
template <class Record>
inline bool inSearchOrder(const LookupRecords<Record> &records)
{
    for (uint32_t i = 1; i < records.count; i += 1) {
        if (recordLastGlyph(records[i]) < recordLastGlyph(records[i - 1])) {
            return false;
        }
    }
    return true;
}

// What the search answers for every glyph at once, for records in search
// order: a glyph's lower bound is the first record whose sort word (its
// last glyph) is at least the glyph, which is record i for the glyphs
// after record i-1's last glyph up to record i's own; the search then
// answers the record for those of them from its first glyph on, and no
// record for the rest. So records that overlap, repeat a glyph or hold
// none (a first glyph past the last) answer as the search does. Calls
// `visit(record, first, last)` for each record that answers glyphs, with
// them, in glyph order; stops, false, when `visit` returns false.
template <class Record, class Visit>
inline bool forEachAnsweredSpan(const LookupRecords<Record> &records, Visit visit)
{
    uint32_t next = 0; // the first glyph no earlier record is the lower bound of
    for (uint32_t i = 0; i < records.count; i += 1) {
        const Record &record = records[i];
        const uint32_t last = recordLastGlyph(record);
        const uint32_t firstGlyph = recordFirstGlyph(record);
        const uint32_t first = firstGlyph > next ? firstGlyph : next;
        if (first <= last && !visit(record, first, last)) {
            return false;
        }
        next = last + 1 > next ? last + 1 : next;
    }
    return true;
}

// The segment of `records` whose range holds `key`, or null. Unsorted or
// overlapping segments may lead the search astray; the range test keeps
// it from ever answering a segment that misses.
inline const LookupSegment *segmentHolding(const LookupRecords<LookupSegment> &records, uint16_t key)
{
    const uint8_t *found = lowerBound(records, key);
    if (found == nullptr) {
        return nullptr;
    }
    const auto *segment = reinterpret_cast<const LookupSegment *>(found);
    if (segment->firstGlyph.get() > key || segment->lastGlyph.get() < key) {
        return nullptr;
    }
    return segment;
}

// The single of `records` for `key`, or null.
inline const LookupSingle *singleHolding(const LookupRecords<LookupSingle> &records, uint16_t key)
{
    const uint8_t *found = lowerBound(records, key);
    if (found == nullptr) {
        return nullptr;
    }
    const auto *single = reinterpret_cast<const LookupSingle *>(found);
    return single->glyph.get() == key ? single : nullptr;
}

} // namespace lookup_search
} // namespace zembri_48

#endif
