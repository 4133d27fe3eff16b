// Records of the extended glyph metamorphosis table ('morx').
#ifndef ZEMBRI_MORPH_MORPHTABLES_H
#define ZEMBRI_MORPH_MORPHTABLES_H

#include <cstdint>

#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

enum MorphSubtableType : uint8_t {
    mstIndicRearrangement = 0,
    mstContextualGlyphSubstitution = 1,
    mstLigatureSubstitution = 2,
    mstReservedUnused = 3,
    mstNonContextualGlyphSubstitution = 4,
    mstContextualGlyphInsertion = 5
};

struct MorphSubtableHeader2 {
    BigEndianUInt32 length;           // bytes of the subtable, this header included
    BigEndianUInt32 coverage;         // flags in the high byte, subtable type in the low byte
    BigEndianUInt32 subtableFeatures; // sub-feature flags

    uint8_t getType() const { return coverage.bytes[3]; }
};

static_assert(sizeof(MorphSubtableHeader2) == 12 && alignof(MorphSubtableHeader2) == 1,
              "morph subtable header layout");

template <>
inline uint32_t LETableVarSizer<MorphSubtableHeader2>::getSize()
{
    return 12;
}

} // namespace zembri_48

#endif
