/*
 * Resolves the subtable's lookup table once at construction and then runs the shared format-4 pass
 * over each glyph run given to process, reading segment values from the subtable's first byte. The
 * pass tests the stored reference for emptiness, so a processor without a table leaves its runs
 * unchanged.
 */
#include "morph/SegmentArrayProcessor2.h"

#include "morph/SegmentArrayPass.h"

namespace zembri_48 {

SegmentArrayProcessor2::SegmentArrayProcessor2() : NonContextualGlyphSubstitutionProcessor2(), lookupTable() {}

SegmentArrayProcessor2::SegmentArrayProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                               LEErrorCode &success, MorphTable table)
    : NonContextualGlyphSubstitutionProcessor2(morphSubtableHeader, success, table), lookupTable()
{
    lookupTable = lookupTableOf<SegmentArrayLookupTable>(morphSubtableHeader, success, table);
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
    // FromSubtable turns a segment value of 0 into a skipped glyph before any entry is located, so
    // it reports no fault.
    substitute<segment_offsets::FromSubtable>(glyphStorage, success);
}

} // namespace zembri_48
