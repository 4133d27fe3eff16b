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

// Coverage bits of a morph subtable.
constexpr uint32_t kCoverageVertical = 0x80000000u;      // applies only to vertical text
constexpr uint32_t kCoverageDescending = 0x40000000u;    // processes the run in reverse of the order bit 28 picks
constexpr uint32_t kCoverageAllDirections = 0x20000000u; // applies whatever the direction
constexpr uint32_t kCoverageLogicalOrder = 0x10000000u;  // the order is the characters', not the layout's

// The 'morx' header, versions 2 and 3.
struct MorphHeader2 {
    BigEndianUInt16 version; // 2 or 3
    BigEndianUInt16 unused;
    BigEndianUInt32 nChains;
};

struct MorphChain2 {
    BigEndianUInt32 defaultFlags;
    BigEndianUInt32 chainLength;     // bytes, this header included
    BigEndianUInt32 nFeatureEntries; // after this header
    BigEndianUInt32 nSubtables;      // after the feature entries
};

struct FeatureEntry {
    BigEndianUInt16 featureType;
    BigEndianUInt16 featureSetting;
    BigEndianUInt32 enableFlags;
    BigEndianUInt32 disableFlags;
};

static_assert(sizeof(MorphSubtableHeader2) == 12 && alignof(MorphSubtableHeader2) == 1,
              "morph subtable header layout");
static_assert(sizeof(MorphHeader2) == 8 && sizeof(MorphChain2) == 16 && sizeof(FeatureEntry) == 12, "morx layout");

} // namespace zembri_48

#endif
