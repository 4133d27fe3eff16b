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

} // namespace zembri_48

#endif
