// Where a format-4 segment's glyph array begins, in bytes from the morph
// subtable's first byte, under each reading of its value: one rule for the
// processors' pass and for whoever explains it.
#ifndef ZEMBRI_MORPH_SEGMENTARRAYOFFSETS_H
#define ZEMBRI_MORPH_SEGMENTARRAYOFFSETS_H

#include <cstdint>

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace segment_offsets {

// This library's reading: signed, from the subtable's first byte; 0 means
// the segment substitutes nothing.
struct FromSubtable {
    static bool arrayStart(const LookupSegment &segment, int64_t &start)
    {
        start = segment.value.get();
        return start != 0;
    }
};

// The AAT reading: unsigned, from the lookup table's first byte.
struct FromLookupTable {
    static bool arrayStart(const LookupSegment &segment, int64_t &start)
    {
        start = int64_t{kNonContextualLookupTableOffset} + readBigEndianWord(segment.value.bytes);
        return true;
    }
};

} // namespace segment_offsets

// The entry for `glyph` in `segment`'s glyph array, from the subtable's
// first byte, as an exact signed number; false when the segment
// substitutes nothing.
inline bool segmentArrayEntry(const LookupSegment &segment, uint32_t glyph, SegmentOffsetBase offsets, int64_t &entry)
{
    int64_t start;
    const bool substitutes = offsets == SegmentOffsetBase::lookupTable
                                 ? segment_offsets::FromLookupTable::arrayStart(segment, start)
                                 : segment_offsets::FromSubtable::arrayStart(segment, start);
    entry = start + 2 * (int64_t{glyph & 0xFFFFu} - int64_t{segment.firstGlyph.get()});
    return substitutes;
}

} // namespace zembri_48

#endif
