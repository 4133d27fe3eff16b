#include "tables/LookupValue.h"

#include "common/ReportFault.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

template <class Table>
bool valueOf(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, uint64_t &value,
             LEErrorCode &success)
{
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<Table> table(lookup, headStatus);
    if (U_FAILURE(headStatus)) {
        reportFault(success, headStatus);
        return false;
    }
    const uint8_t *bytes = table->findValue(lookup, glyph, glyphCount, success);
    if (bytes == nullptr) {
        return false;
    }
    value = readLookupValue(bytes, lookupValueSize(*table.getAlias()));
    return true;
}

// Format 4: the segment's value leads, from the lookup table's first byte,
// to the glyph's entry; the entry must lie inside the lookup's reference.
bool segmentArrayValue(const LETableReference &lookup, uint32_t glyph, uint64_t &value, LEErrorCode &success)
{
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<SegmentArrayLookupTable> table(lookup, headStatus);
    if (U_FAILURE(headStatus)) {
        reportFault(success, headStatus);
        return false;
    }
    const LookupSegment *segment = table->lookupSegment(lookup, table->segments, glyph, success);
    if (segment == nullptr) {
        return false;
    }
    const uint64_t entry = uint64_t{readBigEndianWord(segment->value.bytes)} +
                           2 * uint64_t{(glyph & 0xFFFFu) - segment->firstGlyph.get()};
    if (lookup.hasBounds() && entry + 2 > lookup.length) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    value = readBigEndianWord(lookup.start + entry);
    return true;
}

} // namespace

bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, uint64_t &value,
                      LEErrorCode &success)
{
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<LookupTable> head(lookup, headStatus);
    if (U_FAILURE(headStatus)) {
        reportFault(success, headStatus);
        return false;
    }
    switch (head->format.get()) {
    case ltfSimpleArray: return valueOf<SimpleArrayLookupTable>(lookup, glyph, glyphCount, value, success);
    case ltfSegmentSingle: return valueOf<SegmentSingleLookupTable>(lookup, glyph, glyphCount, value, success);
    case ltfSegmentArray: return segmentArrayValue(lookup, glyph, value, success);
    case ltfSingleTable: return valueOf<SingleTableLookupTable>(lookup, glyph, glyphCount, value, success);
    case ltfTrimmedArray: return valueOf<TrimmedArrayLookupTable>(lookup, glyph, glyphCount, value, success);
    case ltfExtendedTrimmedArray:
        return valueOf<ExtendedTrimmedArrayLookupTable>(lookup, glyph, glyphCount, value, success);
    default: return false;
    }
}

} // namespace zembri_48
