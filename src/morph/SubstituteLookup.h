// The substitute a non-contextual subtable gives one glyph, looked up
// through the table readers with the record it came from, under either
// reading of format 4: for whoever composes, explains, lists or checks a
// pass (the plan's composition, morx-subst, the processor fuzz target).
// The pass itself keeps its own flattened loop.
#ifndef ZEMBRI_MORPH_SUBSTITUTELOOKUP_H
#define ZEMBRI_MORPH_SUBSTITUTELOOKUP_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/MorphTables.h"
#include "morph/SegmentOffsetBase.h"
#include "tables/LETableReference.h"
#include "tables/LookupValue.h"

namespace zembri_48 {

// The value the lookup of `subtable` (a whole morph subtable) holds for
// the glyph's low 16 bits; the pass writes it when it fits 16 bits. True
// with `value` set when there is one; `record` says which record held the
// glyph, with offsets from the subtable's first byte (meaningful where
// the record says it was found, and its value read or placed). Faults are
// reported into a successful `success` as the pass reports them.
ZEMBRI_EXPORT bool lookUpSubstitute(const LETableReference &subtable, uint32_t glyph, SegmentOffsetBase offsets,
                                    uint32_t glyphCount, uint64_t &value, LookupValueRecord &record,
                                    LEErrorCode &success, MorphTable table = MorphTable::morx);

// The glyphs the lookup of `subtable` holds values for (lookupCoverage).
ZEMBRI_EXPORT LookupCoverage substituteCoverage(const LETableReference &subtable, uint32_t glyphCount,
                                                LEErrorCode &success, MorphTable table = MorphTable::morx);

} // namespace zembri_48

#endif
