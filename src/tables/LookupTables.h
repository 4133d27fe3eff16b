// AAT lookup-table records, one per format a non-contextual subtable can
// hold, and their bounded searches.
//
// Every search takes `base`, the reference over the lookup table (running
// to the end of whatever holds it), and reads a record only once it has
// proved the record's bytes lie inside `base`. A table that claims more
// than `base` holds is searched over what it does hold, and the search
// reports LE_OUT_OF_BOUNDS_ERROR into a successful status. Only the low 16
// bits of a glyph value are its index, and the key of every search.
#ifndef ZEMBRI_TABLES_LOOKUPTABLES_H
#define ZEMBRI_TABLES_LOOKUPTABLES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"
#include "common/ZembriExport.h"
#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

enum LookupTableFormat : uint16_t {
    ltfSimpleArray = 0,
    ltfSegmentSingle = 2,
    ltfSegmentArray = 4,
    ltfSingleTable = 6,
    ltfTrimmedArray = 8,
    ltfExtendedTrimmedArray = 10
};

// A glyph count no font has: the caller does not know the font's count.
constexpr uint32_t kUnknownGlyphCount = 0xFFFFFFFFu;

struct LookupTable {
    BigEndianUInt16 format;
};

// The record of formats 2 and 4.
struct LookupSegment {
    BigEndianUInt16 lastGlyph;  // last glyph index the segment covers
    BigEndianUInt16 firstGlyph; // first glyph index the segment covers
    BigEndianInt16 value;       // format 2: the substitute; format 4: the glyph array's byte offset
};

// The record of format 6.
struct LookupSingle {
    BigEndianUInt16 glyph;
    BigEndianUInt16 value; // the substitute
};

// The lookup format word and the binary-search header of formats 2, 4, 6.
struct ZEMBRI_EXPORT BinarySearchLookupTable : LookupTable {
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

    // The format-6 record for the glyph's low 16 bits, or null.
    const LookupSingle *lookupSingle(const LETableReference &base, const LookupSingle *entries, uint32_t glyph,
                                     LEErrorCode &success) const;
};

// Format 4: each segment's value locates an array of substitutes.
struct SegmentArrayLookupTable : BinarySearchLookupTable {
    LookupSegment segments[1]; // nUnits records, unitSize bytes apart
};

// Format 2: each segment's value is the substitute of all its glyphs.
struct ZEMBRI_EXPORT SegmentSingleLookupTable : BinarySearchLookupTable {
    const LookupSegment *segments() const { return reinterpret_cast<const LookupSegment *>(this + 1); }

    // The segment's value field for the glyph, or null.
    const uint8_t *findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                             LEErrorCode &success) const;
};

// Format 6: glyph and substitute pairs, sorted by glyph.
struct ZEMBRI_EXPORT SingleTableLookupTable : BinarySearchLookupTable {
    const LookupSingle *entries() const { return reinterpret_cast<const LookupSingle *>(this + 1); }

    const uint8_t *findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                             LEErrorCode &success) const;
};

// The value array of formats 0, 8 and 10, resolved once against the
// table's bounds: the values of glyphs `first` to `first + count - 1`, each
// `size` bytes, of which the first `inside` lie wholly inside the table.
// A pass resolves it once and then finds each glyph's value in a few
// instructions, with nothing to reload between glyphs.
struct ZEMBRI_EXPORT LookupValueArray {
    const uint8_t *values = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;  // glyphs the head claims
    uint32_t inside = 0; // of them, those whose value lies inside the table
    uint32_t size = 2;

    // The value's bytes for the glyph's low 16 bits, or null; a glyph that
    // the head claims but whose value lies outside the table is reported.
    const uint8_t *find(uint32_t glyph, LEErrorCode &success) const
    {
        // Unsigned: a glyph below `first` wraps to a large index.
        const uint32_t index = (glyph & 0xFFFFu) - first;
        if (index >= count) {
            return nullptr;
        }
        if (index >= inside) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return nullptr;
        }
        return values + uintptr_t{index} * size;
    }
};

// Format 0: one 16-bit value per glyph of the font, from glyph 0. The
// array has no count of its own: it is bounded by `base` and, when the
// caller knows it, by the font's glyph count.
struct ZEMBRI_EXPORT SimpleArrayLookupTable : LookupTable {
    LookupValueArray valueArray(const LETableReference &base, uint32_t glyphCount, LEErrorCode &success) const;
    const uint8_t *findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                             LEErrorCode &success) const;
};

// Format 8: values for glyphCount glyphs from firstGlyph on.
struct ZEMBRI_EXPORT TrimmedArrayLookupTable : LookupTable {
    BigEndianUInt16 firstGlyph;
    BigEndianUInt16 glyphCount; // values after this head, 2 bytes each

    LookupValueArray valueArray(const LETableReference &base, uint32_t fontGlyphCount, LEErrorCode &success) const;
    const uint8_t *findValue(const LETableReference &base, uint32_t glyph, uint32_t fontGlyphCount,
                             LEErrorCode &success) const;
};

// Format 10: as format 8 with values of unitSize bytes (1, 2, 4 or 8).
struct ZEMBRI_EXPORT ExtendedTrimmedArrayLookupTable : LookupTable {
    BigEndianUInt16 unitSize;
    BigEndianUInt16 firstGlyph;
    BigEndianUInt16 glyphCount;

    // Another unitSize holds no value: every glyph is then reported.
    LookupValueArray valueArray(const LETableReference &base, uint32_t fontGlyphCount, LEErrorCode &success) const;
    const uint8_t *findValue(const LETableReference &base, uint32_t glyph, uint32_t fontGlyphCount,
                             LEErrorCode &success) const;
};

// Bytes of the value that findValue locates: 2 in every format but 10.
template <class Table>
inline uint32_t lookupValueSize(const Table &) { return 2; }
inline uint32_t lookupValueSize(const ExtendedTrimmedArrayLookupTable &table) { return table.unitSize.get(); }

// A big-endian value of 1, 2, 4 or 8 bytes; `size` is one of those.
inline uint64_t readLookupValue(const uint8_t *bytes, uint32_t size)
{
    switch (size) {
    case 1: return bytes[0];
    case 2: return readBigEndianWord(bytes);
    case 4: return (uint64_t{readBigEndianWord(bytes)} << 16) | readBigEndianWord(bytes + 2);
    default:
        return (uint64_t{readBigEndianWord(bytes)} << 48) | (uint64_t{readBigEndianWord(bytes + 2)} << 32) |
               (uint64_t{readBigEndianWord(bytes + 4)} << 16) | readBigEndianWord(bytes + 6);
    }
}

static_assert(sizeof(LookupSegment) == 6 && alignof(LookupSegment) == 1, "segment layout");
static_assert(sizeof(LookupSingle) == 4 && alignof(LookupSingle) == 1, "single layout");
static_assert(sizeof(BinarySearchLookupTable) == 12 && alignof(BinarySearchLookupTable) == 1,
              "binary-search head layout");
static_assert(sizeof(SegmentArrayLookupTable) == 18, "segment-array layout");
static_assert(sizeof(SegmentSingleLookupTable) == 12 && sizeof(SingleTableLookupTable) == 12, "heads");
static_assert(sizeof(SimpleArrayLookupTable) == 2 && sizeof(TrimmedArrayLookupTable) == 6 &&
                  sizeof(ExtendedTrimmedArrayLookupTable) == 8,
              "array heads");

// The head alone: a lookup table with room for no segment still passes.
template <>
inline uint32_t LETableVarSizer<SegmentArrayLookupTable>::getSize()
{
    return 12;
}

} // namespace zembri_48

#endif
