// The value an AAT lookup table of any format gives a glyph, for every use
// of a lookup that is not a non-contextual pass: the class tables and the
// per-glyph substitution tables of the state machines.
//
// Format 4 is read the AAT way: a segment's value is an unsigned byte
// offset from the lookup table's first byte to its array of values.
#ifndef ZEMBRI_TABLES_LOOKUPVALUE_H
#define ZEMBRI_TABLES_LOOKUPVALUE_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// `lookup` is the reference over the lookup table, running to the end of
// whatever holds it; `glyphCount` is the font's (kUnknownGlyphCount where
// not known) and bounds format 0. True with `value` set when the table
// holds a value for the glyph's low 16 bits; false when it does not cover
// the glyph, or when the table is broken, which is then reported as
// LE_OUT_OF_BOUNDS_ERROR into a successful `success`. An unknown format
// covers no glyph and is no fault.
ZEMBRI_EXPORT bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount,
                                    uint64_t &value, LEErrorCode &success);

} // namespace zembri_48

#endif
