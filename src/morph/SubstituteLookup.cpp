/*
 * Finds the value a non-contextual subtable gives one glyph, and records where it was found.
 * lookUpSubstitute narrows the subtable to its lookup table, then either leaves the whole reading
 * to lookupGlyphValue or, for the other base of format 4, finds the record first and places the
 * segment's entry itself. The readers count offsets from the lookup table, so each path moves them
 * to the subtable's start.
 */
#include "morph/SubstituteLookup.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentArrayOffsets.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

bool lookUpSubstitute(const LETableReference &subtable, uint32_t glyph, SegmentOffsetBase offsets,
                      uint32_t glyphCount, uint64_t &value, LookupValueRecord &record, LEErrorCode &success,
                      MorphTable table)
{
    const LETableReference lookup = nonContextualLookupTable(subtable, table);
    // 'mort' has no other reading of format 4.
    if (offsets == SegmentOffsetBase::lookupTable || table == MorphTable::mort) {
        // The AAT reading is the table readers' own.
        const bool holds = lookupGlyphValue(lookup, glyph, glyphCount, value, record, success);
        // Done before holds is returned and whatever it says, so a failed lookup's record uses the
        // same base as a successful one.
        record.recordOffset += morphSubtableHeaderSize(table);
        record.valueOffset += morphSubtableHeaderSize(table);
        return holds;
    }
    const bool found = lookupGlyphRecord(lookup, glyph, glyphCount, record, success);
    record.recordOffset += kNonContextualLookupTableOffset;
    if (!found) {
        return false;
    }
    if (record.kind != LookupValueRecord::segmentEntry) {
        if (!record.valueInside) {
            return false;
        }
        // Read before valueOffset is moved: here it still counts from lookup.start, and adding the
        // header first would read past the value.
        value = readLookupValue(lookup.start + record.valueOffset, record.valueSize);
        record.valueOffset += kNonContextualLookupTableOffset;
        return true;
    }
    // SegmentArrayProcessor2's reading: signed, from the subtable's first
    // byte, 0 naming no value; its entries lie in the subtable.
    const auto &segment = *reinterpret_cast<const LookupSegment *>(subtable.start + record.recordOffset);
    // Kept ahead of the tests below, so the record shows the segment's word even when it names no
    // value.
    record.stored = segment.value.get();
    int64_t arrayStart;
    record.namesNoValue = !segmentArrayStart(segment, offsets, arrayStart);
    if (record.namesNoValue ||
        !placeSegmentEntry(segment, arrayStart, glyph, int64_t{subtable.length}, record, success)) {
        return false;
    }
    uint16_t word = 0;
    wordAt(subtable, static_cast<uint64_t>(record.valueOffset), word);
    value = word;
    return true;
}

LookupCoverage substituteCoverage(const LETableReference &subtable, uint32_t glyphCount, LEErrorCode &success,
                                  MorphTable table)
{
    return lookupCoverage(nonContextualLookupTable(subtable, table), glyphCount, success);
}

} // namespace zembri_48
