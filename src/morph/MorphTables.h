// Records of the glyph metamorphosis tables: the extended one ('morx')
// and the original one ('mort'), which holds the same chains, feature
// entries and subtable types in narrower fields.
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

// Which of the two tables a walk reads: the font's 'morx', or its 'mort'
// where it has no 'morx'.
enum class MorphTable : uint8_t { morx, mort };

// The 'mort' header: version 0x00010000, then the chain count.
constexpr uint32_t kMortVersion = 0x00010000u;

struct MortChain {
    BigEndianUInt32 defaultFlags;
    BigEndianUInt32 chainLength;     // bytes, this header included
    BigEndianUInt16 nFeatureEntries; // after this header
    BigEndianUInt16 nSubtables;      // after the feature entries
};

struct MortSubtableHeader {
    BigEndianUInt16 length;           // bytes of the subtable, this header included
    BigEndianUInt16 coverage;         // flags in the high bits, subtable type in the low 3
    BigEndianUInt32 subtableFeatures; // sub-feature flags
};

// Coverage bits of a 'mort' subtable: the three of 'morx' at its top,
// 0x1000 and 0x0FF8 reserved, the type in 0x0007.
constexpr uint32_t kMortCoverageVertical = 0x8000u;
constexpr uint32_t kMortCoverageDescending = 0x4000u;
constexpr uint32_t kMortCoverageAllDirections = 0x2000u;
constexpr uint32_t kMortCoverageTypeMask = 0x0007u;

constexpr uint32_t morphHeaderSize(MorphTable) { return 8; }
constexpr uint32_t morphChainHeaderSize(MorphTable table) { return table == MorphTable::morx ? 16 : 12; }
constexpr uint32_t morphSubtableHeaderSize(MorphTable table) { return table == MorphTable::morx ? 12 : 8; }

// A subtable's coverage in 'morx' bits: the walk tests direction and
// order on these. 'mort' has no logical-order bit: its reserved 0x1000
// stays reserved.
constexpr uint32_t morphCoverageFlags(MorphTable table, uint32_t coverage)
{
    return table == MorphTable::morx
               ? coverage
               : ((coverage & kMortCoverageVertical) != 0 ? kCoverageVertical : 0) |
                     ((coverage & kMortCoverageDescending) != 0 ? kCoverageDescending : 0) |
                     ((coverage & kMortCoverageAllDirections) != 0 ? kCoverageAllDirections : 0);
}

// A subtable's type from its coverage.
constexpr uint8_t morphSubtableType(MorphTable table, uint32_t coverage)
{
    return static_cast<uint8_t>(table == MorphTable::morx ? coverage & 0xFFu : coverage & kMortCoverageTypeMask);
}

// The type of a subtable whose header's first 12 bytes `subtable` holds
// (for 'mort', its 8-byte header and 4 bytes of its body).
inline uint8_t morphSubtableType(MorphTable table, const MorphSubtableHeader2 &subtable)
{
    return table == MorphTable::morx ? subtable.getType()
                                     : static_cast<uint8_t>(subtable.length.bytes[3] & kMortCoverageTypeMask);
}

static_assert(sizeof(MortChain) == 12 && sizeof(MortSubtableHeader) == 8, "mort layout");
static_assert(sizeof(MorphSubtableHeader2) == 12 && alignof(MorphSubtableHeader2) == 1,
              "morph subtable header layout");
static_assert(sizeof(MorphHeader2) == 8 && sizeof(MorphChain2) == 16 && sizeof(FeatureEntry) == 12, "morx layout");

} // namespace zembri_48

#endif
