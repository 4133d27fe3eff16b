// The two readings of a format-4 lookup's segment values: the processor
// that reads from the subtable's first byte, and the AAT one fonts are
// written with. Settings, processors and checks all name the reading.
#ifndef ZEMBRI_MORPH_SEGMENTOFFSETBASE_H
#define ZEMBRI_MORPH_SEGMENTOFFSETBASE_H

#include <cstdint>

namespace zembri_48 {

// Where a format-4 segment's value counts from.
enum class SegmentOffsetBase : uint8_t {
    // SegmentArrayProcessor2's reading: a signed byte offset from the
    // morph subtable's first byte; 0 means the segment substitutes nothing.
    subtable,
    // The AAT reading, as fonts are written and the default everywhere
    // above the processors: an unsigned byte offset from the lookup
    // table's first byte.
    lookupTable
};

} // namespace zembri_48

#endif
