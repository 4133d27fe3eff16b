// The processor of a segment-array (lookup format 4) non-contextual
// subtable as fonts written for the AAT format store it: each segment's
// value is an unsigned byte offset from the lookup table's first byte.
// Every other rule (construction, bounds, faults) is SegmentArrayProcessor2's.
#ifndef ZEMBRI_MORPH_SEGMENTARRAYLOOKUPOFFSETPROCESSOR2_H
#define ZEMBRI_MORPH_SEGMENTARRAYLOOKUPOFFSETPROCESSOR2_H

#include "common/ZembriExport.h"
#include "morph/SegmentArrayProcessor2.h"

namespace zembri_48 {

class ZEMBRI_EXPORT SegmentArrayLookupOffsetProcessor2 : public SegmentArrayProcessor2 {
public:
    // A value of 0 is an ordinary offset here: it names the lookup table's
    // first byte.
    void process(LEGlyphStorage &glyphStorage, LEErrorCode &success) override;

    SegmentArrayLookupOffsetProcessor2();
    SegmentArrayLookupOffsetProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                       LEErrorCode &success, MorphTable table = MorphTable::morx);
    ~SegmentArrayLookupOffsetProcessor2() override;

    static UClassID getStaticClassID();
    UClassID getDynamicClassID() const override;
};

} // namespace zembri_48

#endif
