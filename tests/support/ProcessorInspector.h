// Read access to a processor's references, for tests.
#ifndef ZEMBRI_TESTS_PROCESSORINSPECTOR_H
#define ZEMBRI_TESTS_PROCESSORINSPECTOR_H

#include "morph/SegmentArrayProcessor2.h"

namespace zembri_48 {

class SegmentArrayProcessor2Inspector {
public:
    static const LEReferenceTo<SegmentArrayLookupTable> &lookupTable(const SegmentArrayProcessor2 &p)
    {
        return p.lookupTable;
    }
    static const LEReferenceTo<MorphSubtableHeader2> &morphSubtable(const SegmentArrayProcessor2 &p)
    {
        return p.morphSubtable;
    }
};

// A subtable argument that is a root reference: any start and length,
// including those a typed constructor would refuse.
inline LEReferenceTo<MorphSubtableHeader2> rootSubtable(const uint8_t *start, uint32_t length)
{
    LEReferenceTo<MorphSubtableHeader2> subtable;
    subtable.start = start;
    subtable.length = length;
    return subtable;
}

} // namespace zembri_48

#endif
