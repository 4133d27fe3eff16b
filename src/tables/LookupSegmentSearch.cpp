// The segment search of lookup formats 2 and 4: the pass's hot path.
//
// Alone in this file so that a test binary can link a scripted search in
// its place.
#include <cstdint>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

const LookupSegment *BinarySearchLookupTable::lookupSegment(const LookupRecords<LookupSegment> &records,
                                                           uint32_t glyph, LEErrorCode & /*success*/) const
{
    return lookup_search::segmentHolding(records, static_cast<uint16_t>(glyph & 0xFFFFu));
}

} // namespace zembri_48
