// Whether a format-4 subtable looks written for the other reading of its
// segment values: the sign a font tool's output gives when it is read the
// wrong way, which a caller can report before trusting the run.
#ifndef ZEMBRI_MORPH_SEGMENTOFFSETCHECK_H
#define ZEMBRI_MORPH_SEGMENTOFFSETCHECK_H

#include <cstdint>

#include "common/ZembriExport.h"
#include "morph/MorphTables.h"
#include "morph/SegmentOffsetBase.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// A segment whose glyph array, under the reading in use, lies where no
// glyph array can: over the lookup table's head and records, or outside
// the subtable. Offsets count from the subtable's first byte.
struct SegmentOffsetSuspect {
    SegmentOffsetBase offsets;  // the reading in use
    SegmentOffsetBase looksLike; // the reading under which every array lies clear
    uint16_t firstGlyph;
    uint16_t lastGlyph;
    int64_t arrayStart; // first byte of the array
    int64_t arrayEnd;   // one past its last byte
    uint64_t recordsEnd; // one past the lookup table's last whole record
    uint32_t subtableLength;
    bool overlapsRecords; // else it runs outside the subtable
};

// True when some segment's array is misplaced under `offsets` while every
// array lies clear under the other reading; `suspect` then names the
// first such segment. Reads only whole records inside the subtable.
ZEMBRI_EXPORT bool findSegmentOffsetSuspect(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                            SegmentOffsetBase offsets, SegmentOffsetSuspect &suspect);

} // namespace zembri_48

#endif
