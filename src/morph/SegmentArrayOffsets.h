// Where a format-4 segment's glyph array begins, in bytes from the morph
// subtable's first byte, under each reading of its value: one rule for the
// processors' pass and for whoever explains it.
#ifndef ZEMBRI_MORPH_SEGMENTARRAYOFFSETS_H
#define ZEMBRI_MORPH_SEGMENTARRAYOFFSETS_H

#include <cstdint>

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentOffsetBase.h"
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
        start = int64_t{kNonContextualLookupTableOffset} + lookupSegmentArrayStart(segment);
        return true;
    }
};

} // namespace segment_offsets

// Where `segment`'s glyph array begins under the reading `offsets`, from
// the subtable's first byte; false when the segment substitutes nothing.
// lookupSegmentEntry then places each glyph's entry.
inline bool segmentArrayStart(const LookupSegment &segment, SegmentOffsetBase offsets, int64_t &start)
{
    return offsets == SegmentOffsetBase::lookupTable ? segment_offsets::FromLookupTable::arrayStart(segment, start)
                                                     : segment_offsets::FromSubtable::arrayStart(segment, start);
}

} // namespace zembri_48

#endif
