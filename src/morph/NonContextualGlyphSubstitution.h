// The non-contextual glyph substitution subtable: a morph subtable header
// followed by an AAT lookup table.
#ifndef ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTION_H
#define ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTION_H

#include <cstdint>

#include "morph/MorphTables.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

struct NonContextualGlyphSubstitutionHeader2 : MorphSubtableHeader2 {
    LookupTable table; // begins at byte 12 of the subtable
};

// Where the lookup table begins in the subtable.
constexpr uint32_t kNonContextualLookupTableOffset = 12;

static_assert(sizeof(NonContextualGlyphSubstitutionHeader2) == 14, "header layout");

// Whether a lookup value is a substitute a pass writes: one that fits the
// 16 bits of a glyph index. A wider one (format 10) is a fault.
inline bool isSubstituteGlyph(uint64_t value) { return value <= 0xFFFFu; }

// The subtable's lookup table, from byte 12 (a 'mort' subtable's: byte 8)
// to the subtable's end; empty when the subtable holds no byte of it.
inline LETableReference nonContextualLookupTable(const LETableReference &subtable, MorphTable table = MorphTable::morx)
{
    const uint32_t at = morphSubtableHeaderSize(table);
    LETableReference lookup(nullptr, 0);
    sliceTable(subtable, at, bytesLeft(subtable, at), lookup);
    return lookup;
}

// The morph header plus the lookup table's first 4 bytes (its format word
// and the binary-search unitSize): bytes 0 to 15 of the subtable.
template <>
inline uint32_t LETableVarSizer<NonContextualGlyphSubstitutionHeader2>::getSize()
{
    return sizeof(MorphSubtableHeader2) + sizeof(LookupTable) + sizeof(BigEndianUInt16);
}

} // namespace zembri_48

#endif
