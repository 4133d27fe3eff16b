// AAT lookup-table records: the binary-search head and the segment array
// (lookup format 4).
#ifndef ZEMBRI_TABLES_LOOKUPTABLES_H
#define ZEMBRI_TABLES_LOOKUPTABLES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

enum LookupTableFormat : uint16_t {
    ltfSimpleArray = 0,
    ltfSegmentSingle = 2,
    ltfSegmentArray = 4,
    ltfSingleTable = 6,
    ltfTrimmedArray = 8
};

struct LookupTable {
    BigEndianUInt16 format;
};

struct LookupSegment {
    BigEndianUInt16 lastGlyph;  // last glyph index the segment covers
    BigEndianUInt16 firstGlyph; // first glyph index the segment covers
    BigEndianInt16 value;       // glyph array's byte offset from the morph subtable's first byte; 0: none
};

// The lookup format word and the binary-search header.
struct BinarySearchLookupTable : LookupTable {
    BigEndianUInt16 unitSize;      // bytes from one record to the next
    BigEndianUInt16 nUnits;        // number of records
    BigEndianUInt16 searchRange;   // not used: derived values that fonts get wrong
    BigEndianUInt16 entrySelector;
    BigEndianUInt16 rangeShift;

    // The segment whose range holds the glyph's low 16 bits, or null.
    // `base` is the reference over this lookup table; `segments` is the
    // first record after the 12-byte head.
    const LookupSegment *lookupSegment(const LETableReference &base, const LookupSegment *segments,
                                       uint32_t glyph, LEErrorCode &success) const;
};

struct SegmentArrayLookupTable : BinarySearchLookupTable {
    LookupSegment segments[1]; // nUnits records, unitSize bytes apart
};

static_assert(sizeof(LookupSegment) == 6 && alignof(LookupSegment) == 1, "segment layout");
static_assert(sizeof(BinarySearchLookupTable) == 12 && alignof(BinarySearchLookupTable) == 1,
              "binary-search head layout");
static_assert(sizeof(SegmentArrayLookupTable) == 18, "segment-array layout");

// The head alone: a lookup table with room for no segment still passes.
template <>
inline uint32_t LETableVarSizer<SegmentArrayLookupTable>::getSize()
{
    return 12;
}

template <>
inline uint32_t LETableVarSizer<BinarySearchLookupTable>::getSize()
{
    return 12;
}

template <>
inline uint32_t LETableVarSizer<LookupTable>::getSize()
{
    return 2;
}

} // namespace zembri_48

#endif
