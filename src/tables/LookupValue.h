// The value an AAT lookup table of any format gives a glyph, with the
// record it came from, for every use of a lookup: the class tables and
// the per-glyph substitution tables of the state machines, and whoever
// explains or lists a non-contextual subtable's lookup.
//
// Format 4 is read the AAT way: a segment's value is an unsigned byte
// offset from the lookup table's first byte to its array of values.
#ifndef ZEMBRI_TABLES_LOOKUPVALUE_H
#define ZEMBRI_TABLES_LOOKUPVALUE_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

// Where a lookup's value for one glyph lies. Offsets count from the
// lookup table's first byte.
struct LookupValueRecord {
    enum Kind : uint8_t {
        none,         // no format this reader knows, or a head outside the table
        arrayValue,   // formats 0, 8, 10: the glyph's value in one array
        segmentValue, // format 2: the segment's value, for each of its glyphs
        segmentEntry, // format 4: the glyph's entry in its segment's array
        singleValue   // format 6: a glyph and value pair
    };
    Kind kind = none;          // what the table's records are, whether one holds the glyph or not
    bool found = false;        // a record holds the glyph
    bool valueInside = false;  // its value lies inside the table, and was read
    bool namesNoValue = false; // the record holds the glyph but names no value (a reading of format 4 where 0 is none)
    uint16_t firstGlyph = 0;   // the glyphs the record holds: a segment's range, else the glyph itself
    uint16_t lastGlyph = 0;
    int32_t stored = 0;        // segments: the value field as the reading takes it (unsigned, but signed
                               // under SegmentArrayProcessor2's reading of format 4)
    int64_t recordOffset = 0;  // the record's first byte (arrays: the value's)
    int64_t valueOffset = 0;   // the value's first byte (format 4: the entry, which may lie outside)
    uint32_t valueSize = 2;    // bytes of the value
};

// `lookup` is the reference over the lookup table, running to the end of
// whatever holds it; `glyphCount` is the font's (kUnknownGlyphCount where
// not known) and bounds format 0. True with `value` set when the table
// holds a value for the glyph's low 16 bits; false when it does not cover
// the glyph, or when the table is broken, which is then reported as
// LE_OUT_OF_BOUNDS_ERROR into a successful `success`. An unknown format
// covers no glyph and is no fault.
ZEMBRI_EXPORT bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount,
                                    uint64_t &value, LEErrorCode &success);

// As above, and `record` says which record held the glyph and where its
// value lies, also when the value could not be read.
ZEMBRI_EXPORT bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount,
                                    uint64_t &value, LookupValueRecord &record, LEErrorCode &success);

// The record that holds the glyph, found as lookupGlyphValue finds it,
// for a reader with a reading of format 4 of its own: a format-4 segment
// is found, and its entry left for placeSegmentEntry. True when a record
// holds the glyph; a value of another format that lies outside is
// reported, as lookupGlyphValue reports it.
ZEMBRI_EXPORT bool lookupGlyphRecord(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount,
                                     LookupValueRecord &record, LEErrorCode &success);

// Places `glyph`'s entry in `segment`'s array, which begins at
// `arrayStart`, with lookupSegmentEntry's rule and bound `limit`: sets
// `record.valueOffset` and `valueInside`, and reports an entry outside.
ZEMBRI_EXPORT bool placeSegmentEntry(const LookupSegment &segment, int64_t arrayStart, uint32_t glyph, int64_t limit,
                                     LookupValueRecord &record, LEErrorCode &success);

// A lookup resolved once for the many glyphs a pass searches for: its
// format and the records or value array its head gives, proven inside the
// table as lookupGlyphValue proves them for each glyph. value() then gives
// lookupGlyphValue's answer and reports its fault, glyph by glyph, with
// nothing of the head read again.
class ZEMBRI_EXPORT ResolvedLookup {
public:
    // Covers no glyph.
    ResolvedLookup() = default;

    // `lookup` and `glyphCount` as lookupGlyphValue takes them; the bytes
    // must outlive the resolved lookup. A fault found here (a head outside
    // the table, records that run past it) is reported by every search.
    ResolvedLookup(const LETableReference &lookup, uint32_t glyphCount);

    // lookupGlyphValue(lookup, glyph, glyphCount, value, success).
    bool value(uint32_t glyph, uint64_t &value, LEErrorCode &success) const;

    // For a binary-search lookup (formats 2, 4, 6) of at most `maxRecords`
    // records, all inside the table: the range [low, high] outside which
    // no record covers a glyph (low > high when none does). False for
    // other formats, for a fault, or for more records.
    bool recordRange(uint32_t maxRecords, uint32_t &low, uint32_t &high) const;

private:
    template <class Record>
    LookupRecords<Record> records() const
    {
        LookupRecords<Record> records;
        records.first = records_;
        records.stride = stride_;
        records.count = count_;
        return records;
    }

    LookupValueRecord::Kind kind_ = LookupValueRecord::none;
    LEErrorCode fault_ = LE_NO_ERROR;
    const uint8_t *start_ = nullptr; // the lookup's first byte
    int64_t limit_ = 0;              // format 4: entries lie in [0, limit_) of the lookup
    const uint8_t *records_ = nullptr;
    uint32_t stride_ = 0;
    uint32_t count_ = 0;
    LookupValueArray array_;
};

// The glyphs a lookup holds values for, record by record, for listing
// them: each searchable segment (formats 2 and 4) or single (6), or each
// glyph of the value array (0, 8, 10) up to glyph 0xFFFF; format 0, whose
// array claims no count, holds those whose value lies inside the table.
struct ZEMBRI_EXPORT LookupCoverage {
    LookupValueRecord::Kind kind = LookupValueRecord::none;
    uint32_t count = 0; // records, or glyphs of the array

    // What the head claims, for naming a fault: records (or array values)
    // of `stride` bytes, of which those in `room` bytes lie inside.
    uint32_t claimed = 0;
    uint32_t stride = 0;
    uint64_t room = 0;
    bool recordsCut = false; // searched records run past the table
    bool arrayCut = false;   // array values the head claims run past the table

    // The glyphs of record `index` (below `count`); false for a record that
    // holds none (a segment whose first glyph lies past its last).
    bool glyphs(uint32_t index, uint16_t &first, uint16_t &last) const;

    const uint8_t *records = nullptr; // binary-search formats: the first record
    uint32_t firstGlyph = 0;          // array formats: the glyph of the first value
};

// The coverage of `lookup`; a table whose head lies outside holds none,
// and is reported.
ZEMBRI_EXPORT LookupCoverage lookupCoverage(const LETableReference &lookup, uint32_t glyphCount, LEErrorCode &success);

} // namespace zembri_48

#endif
