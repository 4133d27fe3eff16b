#include "morph/SegmentArrayProcessor2.h"

#include <cstdint>

namespace zembri_48 {

namespace {

// The lookup table begins this far into the subtable, and its segments
// this far into the lookup table.
constexpr uintptr_t kLookupTableOffset = 12;
constexpr uintptr_t kSegmentsOffset = 12;

} // namespace

SegmentArrayProcessor2::SegmentArrayProcessor2() : NonContextualGlyphSubstitutionProcessor2(), lookupTable() {}

SegmentArrayProcessor2::SegmentArrayProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                               LEErrorCode &success)
    : NonContextualGlyphSubstitutionProcessor2(morphSubtableHeader, success), lookupTable()
{
    // No step tests the status: each reference made after a failure comes
    // out cleared and leaves the failure in place.
    const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(morphSubtableHeader, success);

    // The header's address is null when it came out cleared, so the lookup
    // table's address is formed as an integer and only handed on as a
    // pointer; the reference below refuses it.
    const uintptr_t tableAddress = reinterpret_cast<uintptr_t>(header.operator->()) + kLookupTableOffset;

    lookupTable = LEReferenceTo<SegmentArrayLookupTable>(morphSubtableHeader, success,
                                                         reinterpret_cast<const void *>(tableAddress));
}

SegmentArrayProcessor2::~SegmentArrayProcessor2() {}

UClassID SegmentArrayProcessor2::getStaticClassID()
{
    // Writable, so that no linker folds it with another class's byte.
    static char classID = 0;
    return static_cast<UClassID>(&classID);
}

UClassID SegmentArrayProcessor2::getDynamicClassID() const
{
    return getStaticClassID();
}

void SegmentArrayProcessor2::process(LEGlyphStorage &glyphStorage, LEErrorCode &success)
{
    const SegmentArrayLookupTable *table = lookupTable.operator->();
    // As an integer: the table's start is null in a processor with no subtable.
    const LookupSegment *segments =
        reinterpret_cast<const LookupSegment *>(reinterpret_cast<uintptr_t>(table) + kSegmentsOffset);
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
    // 64-bit so that value + 2 * index is exact.
    const uint8_t *subtable = morphSubtable.getAliasRAW();
    const int64_t entryLimit = morphSubtable.isEmpty() ? 0
                               : morphSubtable.hasBounds() ? int64_t{morphSubtable.length}
                                                           : INT64_MAX;

    for (int32_t i = 0; i < glyphCount; i += 1) {
        const uint32_t glyph = glyphStorage[i];
        const LookupSegment *segment = table->lookupSegment(lookupTable, segments, glyph, success);
        if (segment == nullptr) {
            continue;
        }

        const uint16_t firstGlyph = segment->firstGlyph.get();
        const int16_t value = segment->value.get();
        if (value == 0) {
            continue;
        }

        const int64_t entry = int64_t{value} + 2 * (int64_t{glyph & 0xFFFFu} - int64_t{firstGlyph});
        if (entry < 0 || entry + 2 > entryLimit) {
            // An entry outside the subtable is not read: the glyph stays as
            // it was, the fault is reported once in a successful status,
            // and the rest of the run still gets its substitutes.
            if (U_SUCCESS(success)) {
                success = LE_OUT_OF_BOUNDS_ERROR;
            }
            continue;
        }

        const uint16_t substitute = readBigEndianWord(subtable + entry);
        glyphStorage[i] = (glyph & 0xFFFF0000u) | substitute;
    }
}

} // namespace zembri_48
