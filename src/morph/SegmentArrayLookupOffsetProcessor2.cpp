/*
 * Runs the format-4 pass defined in SegmentArrayPass.h with the lookup-table reading of segment
 * values. Construction, the stored lookup reference and the bounds checks come from the base
 * class, so the template argument given in process is what sets the two processors apart.
 */
#include "morph/SegmentArrayLookupOffsetProcessor2.h"

#include "morph/SegmentArrayPass.h"

namespace zembri_48 {

SegmentArrayLookupOffsetProcessor2::SegmentArrayLookupOffsetProcessor2() : SegmentArrayProcessor2() {}

SegmentArrayLookupOffsetProcessor2::SegmentArrayLookupOffsetProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success, MorphTable table)
    : SegmentArrayProcessor2(morphSubtableHeader, success, table)
{
}

SegmentArrayLookupOffsetProcessor2::~SegmentArrayLookupOffsetProcessor2() {}

UClassID SegmentArrayLookupOffsetProcessor2::getStaticClassID()
{
    static char classID = 0;
    return static_cast<UClassID>(&classID);
}

UClassID SegmentArrayLookupOffsetProcessor2::getDynamicClassID() const
{
    return getStaticClassID();
}

void SegmentArrayLookupOffsetProcessor2::process(LEGlyphStorage &glyphStorage, LEErrorCode &success)
{
    // A segment value of 40 puts the array at kNonContextualLookupTableOffset + 40 in the
    // subtable, and no value makes this reading skip a segment.
    substitute<segment_offsets::FromLookupTable>(glyphStorage, success);
}

} // namespace zembri_48
