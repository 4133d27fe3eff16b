/*
 * Finds the value one glyph has in a non-contextual subtable, or the coverage of its lookup. The
 * lookup is first sliced out of the subtable in the 'morx' layout, so the lookup readers work in
 * offsets from byte 12; for a value it finds, nonContextualValue gives the record's offsets from
 * the subtable's first byte.
 */
#include "morph/NonContextualValue.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentArrayOffsets.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

bool nonContextualValue(const LETableReference &subtable, uint32_t glyph, SegmentOffsetBase offsets,
                        uint32_t glyphCount, uint64_t &value, LookupValueRecord &record, LEErrorCode &success)
{
    const LETableReference lookup = nonContextualLookupTable(subtable);
    constexpr int64_t kBase = kNonContextualLookupTableOffset;
    bool holds;
    if (offsets == SegmentOffsetBase::lookupTable) {
        holds = lookupGlyphValue(lookup, glyph, glyphCount, value, record, success);
        record.valueOffset += kBase;
    } else {
        holds = false;
        if (lookupGlyphRecord(lookup, glyph, glyphCount, record, success) &&
            record.kind == LookupValueRecord::segmentEntry) {
            // SegmentArrayProcessor2's reading: signed, from the subtable's
            // first byte, 0 naming no value; its entries lie in the subtable.
            const auto &segment = *reinterpret_cast<const LookupSegment *>(lookup.start + record.recordOffset);
            record.stored = segment.value.get();
            int64_t arrayStart;
            record.namesNoValue = !segmentArrayStart(segment, offsets, arrayStart);
            // arrayStart and the limit given here both count from the subtable, so valueOffset
            // already does too and gets no kBase; adding it would point 12 bytes past the entry.
            if (!record.namesNoValue &&
                placeSegmentEntry(segment, arrayStart, glyph, int64_t{subtable.length}, record, success)) {
                uint16_t word = 0;
                wordAt(subtable, static_cast<uint64_t>(record.valueOffset), word);
                value = word;
                holds = true;
            }
        } else if (record.valueInside) {
            // The value is read before its offset is moved, since valueOffset still counts from
            // the lookup here: 20 is read at lookup.start + 20, then becomes 32.
            value = readLookupValue(lookup.start + record.valueOffset, record.valueSize);
            record.valueOffset += kBase;
            holds = true;
        }
    }
    record.recordOffset += kBase;
    return holds;
}

LookupCoverage nonContextualCoverage(const LETableReference &subtable, uint32_t glyphCount, LEErrorCode &success)
{
    return lookupCoverage(nonContextualLookupTable(subtable), glyphCount, success);
}

} // namespace zembri_48
