// The segment search of lookup formats 2 and 4: the pass's hot path.
//
// Alone in this file so that a test binary can link a scripted search in
// its place.
#include <cstdint>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

const LookupSegment *BinarySearchLookupTable::lookupSegment(const LETableReference &base,
                                                           const LookupSegment *segments, uint32_t glyph,
                                                           LEErrorCode &success) const
{
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);
    const uint8_t *found =
        lookup_search::lowerBound(resolveLookupRecords<LookupSegment>(base, *this, segments, success), key);
    if (found == nullptr) {
        return nullptr;
    }
    const auto *segment = reinterpret_cast<const LookupSegment *>(found);
    const uint16_t lastGlyph = segment->lastGlyph.get();
    const uint16_t firstGlyph = segment->firstGlyph.get();
    // Unsorted or overlapping segments may lead the search astray; the
    // range test keeps it from ever answering a segment that misses.
    if (firstGlyph > key || lastGlyph < key) {
        return nullptr;
    }
    return segment;
}

} // namespace zembri_48
