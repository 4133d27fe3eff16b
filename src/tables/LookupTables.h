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
#include "tables/GlyphCount.h"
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

template <class Record>
struct LookupRecords;

// The lookup format word and the binary-search header of formats 2, 4, 6.
struct ZEMBRI_EXPORT BinarySearchLookupTable : LookupTable {
    BigEndianUInt16 unitSize;      // bytes from one record to the next
    BigEndianUInt16 nUnits;        // number of records
    BigEndianUInt16 searchRange;   // not used: derived values that fonts get wrong
    BigEndianUInt16 entrySelector;
    BigEndianUInt16 rangeShift;

    // The segment whose range holds the glyph's low 16 bits, or null.
    // `base` is the reference over this lookup table; `segments` is the
    // first record after the 12-byte head. Resolves the records for the
    // one glyph (defined below).
    const LookupSegment *lookupSegment(const LETableReference &base, const LookupSegment *segments,
                                       uint32_t glyph, LEErrorCode &success) const;

    // The same over this table's records resolved once (resolveLookupRecords),
    // for a pass over many glyphs. The search itself reports nothing; a
    // fault is the resolution's.
    const LookupSegment *lookupSegment(const LookupRecords<LookupSegment> &records, uint32_t glyph,
                                       LEErrorCode &success) const;

    // The format-6 record for the glyph's low 16 bits, or null.
    const LookupSingle *lookupSingle(const LETableReference &base, const LookupSingle *entries, uint32_t glyph,
                                     LEErrorCode &success) const;
};

// The format's terminator, a record whose key is 0xFFFF: it holds no
// glyph, and a table may end its records with one.
inline bool isLookupTerminator(const LookupSegment &segment)
{
    return segment.lastGlyph.get() == 0xFFFF && segment.firstGlyph.get() == 0xFFFF;
}
inline bool isLookupTerminator(const LookupSingle &single) { return single.glyph.get() == 0xFFFF; }

// The records of a binary-search lookup (formats 2, 4 and 6) that may be
// searched, resolved once against the table's bounds: the first record,
// the stride (unitSize), and how many whole records lie inside the table,
// a terminator at their end dropped. Every reader of these records (the
// search, the listing of a lookup, the offset check) takes them from here.
template <class Record>
struct LookupRecords {
    const uint8_t *first = nullptr; // the first record, after the 12-byte head
    uint32_t stride = 0;            // bytes from one record to the next
    uint32_t count = 0;             // the records that may be searched
    uint32_t whole = 0;             // the whole records inside the table, a terminator included
    uint32_t claimed = 0;           // nUnits as the head gives it
    uint64_t room = 0;              // bytes from the first record to the table's end (UINT64_MAX: unbounded)
    bool cut = false;               // the claimed records run past the table: reported

    // Unchecked: the caller keeps index below `count`.
    const Record &operator[](uint32_t index) const
    {
        return *reinterpret_cast<const Record *>(first + uintptr_t{index} * stride);
    }
};

// The records of `head`, whose first record is at `firstRecord`, inside
// `base`. A `unitSize` below the record's size or an `nUnits` of 0 gives
// none, and is no fault; records claimed past `base` are cut to the whole
// ones inside, and LE_OUT_OF_BOUNDS_ERROR goes into a successful status.
// Inline: the search resolves them for every glyph.
template <class Record>
inline LookupRecords<Record> resolveLookupRecords(const LETableReference &base, const BinarySearchLookupTable &head,
                                                  const void *firstRecord, LEErrorCode &success)
{
    LookupRecords<Record> records;
    const uintptr_t baseStart = reinterpret_cast<uintptr_t>(base.start);
    const uintptr_t headStart = reinterpret_cast<uintptr_t>(&head);
    const uintptr_t recordsStart = reinterpret_cast<uintptr_t>(firstRecord);
    if (baseStart == 0 || headStart < baseStart || recordsStart < headStart + sizeof(BinarySearchLookupTable)) {
        return records;
    }
    // Bytes from the first record to the end of the table. The records
    // start after the head, so a head that runs past the table makes this
    // test fail too, before a byte of it is read.
    uint64_t room = UINT64_MAX;
    if (base.hasBounds()) {
        const uint64_t recordsOffset = recordsStart - baseStart;
        if (recordsOffset > base.length) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return records;
        }
        room = base.length - recordsOffset;
    }
    const uint32_t stride = head.unitSize.get();
    uint32_t count = head.nUnits.get();
    records.first = static_cast<const uint8_t *>(firstRecord);
    records.stride = stride;
    records.claimed = count;
    records.room = room;
    if (stride < sizeof(Record) || count == 0) {
        return records;
    }
    // The product test is cheap; the division runs only for a table that
    // lies about its size.
    if (uint64_t{count} * stride > room) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        records.cut = true;
        const uint64_t whole = room < sizeof(Record) ? 0 : (room - sizeof(Record)) / stride + 1;
        if (whole < count) {
            count = static_cast<uint32_t>(whole);
        }
    }
    records.count = count;
    records.whole = count;
    if (count != 0 && isLookupTerminator(records[count - 1])) {
        records.count = count - 1;
    }
    return records;
}

inline const LookupSegment *BinarySearchLookupTable::lookupSegment(const LETableReference &base,
                                                                  const LookupSegment *segments, uint32_t glyph,
                                                                  LEErrorCode &success) const
{
    return lookupSegment(resolveLookupRecords<LookupSegment>(base, *this, segments, success), glyph, success);
}

// The glyphs a record covers: a segment's range, a single's glyph.
inline uint32_t recordFirstGlyph(const LookupSegment &segment) { return segment.firstGlyph.get(); }
inline uint32_t recordLastGlyph(const LookupSegment &segment) { return segment.lastGlyph.get(); }
inline uint32_t recordFirstGlyph(const LookupSingle &single) { return single.glyph.get(); }
inline uint32_t recordLastGlyph(const LookupSingle &single) { return single.glyph.get(); }

// The range [low, high] outside which no record covers a glyph, sorted or
// not: the search answers only a record that covers the glyph, so a glyph
// outside it finds nothing and need not be searched for. `low` > `high`
// when there are no records.
template <class Record>
inline void lookupRecordRange(const LookupRecords<Record> &records, uint32_t &low, uint32_t &high)
{
    low = 0xFFFFFFFFu;
    high = 0;
    for (uint32_t i = 0; i < records.count; i += 1) {
        const uint32_t first = recordFirstGlyph(records[i]);
        const uint32_t last = recordLastGlyph(records[i]);
        low = first < low ? first : low;
        high = last > high ? last : high;
    }
}

// The records of the binary-search lookup that `lookup` begins with;
// none, with the fault reported, when its 12-byte head runs past it.
template <class Record>
inline LookupRecords<Record> resolveLookupRecords(const LETableReference &lookup, LEErrorCode &success)
{
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<BinarySearchLookupTable> head(lookup, headStatus);
    if (U_FAILURE(headStatus) || head.isEmpty()) {
        reportFault(success, headStatus);
        return LookupRecords<Record>();
    }
    return resolveLookupRecords<Record>(lookup, *head.getAlias(), lookup.start + sizeof(BinarySearchLookupTable),
                                        success);
}

// The AAT reading of a format-4 segment's value: its array's unsigned byte
// offset from the lookup table's first byte.
inline int64_t lookupSegmentArrayStart(const LookupSegment &segment) { return readBigEndianWord(segment.value.bytes); }

// The format-4 entry rule: a glyph's value is the word 2 * (glyph -
// firstGlyph) bytes past its segment's array start, and is read only when
// both its bytes lie in [0, limit). Positions are exact signed 64-bit
// numbers, counted from wherever `arrayStart` and `limit` count from.
inline bool lookupSegmentEntry(int64_t arrayStart, const LookupSegment &segment, uint32_t glyph, int64_t limit,
                               int64_t &entry)
{
    entry = arrayStart + 2 * (int64_t{glyph & 0xFFFFu} - int64_t{segment.firstGlyph.get()});
    return entry >= 0 && entry + 2 <= limit;
}

// A segment's whole array under the same rule: bytes [start, end), and
// whether every entry lies in [0, limit). For a segment whose first glyph
// does not lie past its last.
struct LookupSegmentSpan {
    int64_t start;
    int64_t end;
    bool inside;
};
inline LookupSegmentSpan lookupSegmentSpan(int64_t arrayStart, const LookupSegment &segment, int64_t limit)
{
    int64_t firstEntry;
    int64_t lastEntry;
    const bool firstInside = lookupSegmentEntry(arrayStart, segment, segment.firstGlyph.get(), limit, firstEntry);
    const bool lastInside = lookupSegmentEntry(arrayStart, segment, segment.lastGlyph.get(), limit, lastEntry);
    return {firstEntry, lastEntry + 2, firstInside && lastInside};
}

// The glyphs a searched record holds: a segment's range, or a single's glyph.
inline void lookupRecordGlyphs(const LookupSegment &segment, uint16_t &first, uint16_t &last)
{
    first = segment.firstGlyph.get();
    last = segment.lastGlyph.get();
}
inline void lookupRecordGlyphs(const LookupSingle &single, uint16_t &first, uint16_t &last)
{
    first = single.glyph.get();
    last = first;
}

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
        const uint32_t index = indexOf(glyph);
        if (index >= count) {
            return nullptr;
        }
        if (index >= inside) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return nullptr;
        }
        return values + uintptr_t{index} * size;
    }

    // The glyph's index in the array; `count` or more for one it does not
    // claim (unsigned: a glyph below `first` wraps to a large index).
    uint32_t indexOf(uint32_t glyph) const { return (glyph & 0xFFFFu) - first; }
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

// The value sizes format 10 may have: 1, 2, 4 or 8 bytes.
inline bool isLookupValueSize(uint32_t size) { return size == 1 || size == 2 || size == 4 || size == 8; }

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
    return sizeof(BinarySearchLookupTable);
}

} // namespace zembri_48

#endif
