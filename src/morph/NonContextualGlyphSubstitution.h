// The non-contextual glyph substitution subtable: a morph subtable header
// followed by an AAT lookup table.
#ifndef ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTION_H
#define ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTION_H

#include <cstdint>

#include "morph/MorphTables.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

struct NonContextualGlyphSubstitutionHeader2 : MorphSubtableHeader2 {
    LookupTable table; // begins at byte 12 of the subtable
};

// Where the lookup table begins in the subtable.
constexpr uint32_t kNonContextualLookupTableOffset = 12;

static_assert(sizeof(NonContextualGlyphSubstitutionHeader2) == 14, "header layout");

// The morph header plus the lookup table's first 4 bytes (its format word
// and the binary-search unitSize): bytes 0 to 15 of the subtable.
template <>
inline uint32_t LETableVarSizer<NonContextualGlyphSubstitutionHeader2>::getSize()
{
    return 16;
}

} // namespace zembri_48

#endif
