// The glyph pass of lookup format 4, shared by its two readings. Included
// only by the two processors' sources.
#ifndef ZEMBRI_MORPH_SEGMENTARRAYPASS_H
#define ZEMBRI_MORPH_SEGMENTARRAYPASS_H

#include <cstdint>

#include "morph/SegmentArrayOffsets.h"
#include "morph/SegmentArrayProcessor2.h"

namespace zembri_48 {

// Flattened: where the search's definition is in the same unit (the
// library compiles the pass and the search as one), it is inlined here, so
// that the head it reads is hoisted and the searches of consecutive glyphs
// overlap; where it is not (a test's scripted search), it is called.
template <class Offsets>
ZEMBRI_FLATTEN void SegmentArrayProcessor2::substitute(LEGlyphStorage &glyphStorage, LEErrorCode &success) const
{
    const SegmentArrayLookupTable *table = lookupTable.operator->();
    // As an integer: the table's start is null in a processor with no subtable.
    const LookupSegment *segments =
        reinterpret_cast<const LookupSegment *>(reinterpret_cast<uintptr_t>(table) + sizeof(BinarySearchLookupTable));
    const int32_t glyphCount = glyphStorage.getGlyphCount();

    if (U_FAILURE(success)) {
        return;
    }

    // A processor with no subtable (default-constructed) has nothing to
    // search and nothing may be read through its empty reference.
    if (lookupTable.isEmpty()) {
        return;
    }

    // Glyph-array entries are read only inside the morph subtable: from its
    // first byte up to its length when it is bounded. Positions are signed
    // 64-bit and counted from the subtable's first byte, so that the array's
    // start plus 2 * index is exact.
    const uint8_t *subtable = morphSubtable.getAliasRAW();
    const int64_t entryLimit = morphSubtable.isEmpty() ? 0
                               : morphSubtable.hasBounds() ? int64_t{morphSubtable.length}
                                                           : INT64_MAX;

    // The records are resolved once for the run, not for each glyph: the
    // run's stores could alias the table's bytes, so the compiler would
    // read the head and the last record again for every glyph. A run of
    // no glyph resolves nothing, and reports nothing.
    const LookupRecords<LookupSegment> records =
        glyphCount > 0 ? resolveLookupRecords<LookupSegment>(lookupTable, *table, segments, success)
                       : LookupRecords<LookupSegment>();
    for (int32_t i = 0; i < glyphCount; i += 1) {
        const uint32_t glyph = glyphStorage[i];
        const LookupSegment *segment = table->lookupSegment(records, glyph, success);
        if (segment == nullptr) {
            continue;
        }

        int64_t arrayStart;
        if (!Offsets::arrayStart(*segment, arrayStart)) {
            continue;
        }

        int64_t entry;
        if (!lookupSegmentEntry(arrayStart, *segment, glyph, entryLimit, entry)) {
            // An entry outside the subtable is not read: the glyph stays as
            // it was, the fault is reported once in a successful status,
            // and the rest of the run still gets its substitutes.
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            continue;
        }

        const uint16_t substitute = readBigEndianWord(subtable + entry);
        glyphStorage[i] = withGlyphIndex(glyph, substitute);
    }
}

} // namespace zembri_48

#endif
