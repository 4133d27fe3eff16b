// Records of the font file around the 'morx' table: the sfnt table
// directory, font collections and the 'morx' header and chains.
#ifndef ZEMBRI_TOOLS_FONTRECORDS_H
#define ZEMBRI_TOOLS_FONTRECORDS_H

#include <cstdint>

#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

struct CollectionHeader {
    BigEndianUInt32 tag;      // 'ttcf'
    BigEndianUInt32 version;
    BigEndianUInt32 numFonts; // followed by numFonts 32-bit offsets from the file's start
};

struct SfntHeader {
    BigEndianUInt32 sfntVersion; // 0x00010000, 'true' or 'OTTO'
    BigEndianUInt16 numTables;
    BigEndianUInt16 searchRange;
    BigEndianUInt16 entrySelector;
    BigEndianUInt16 rangeShift;
};

struct TableRecord {
    BigEndianUInt32 tag;
    BigEndianUInt32 checksum;
    BigEndianUInt32 offset; // from the file's start, also inside a collection
    BigEndianUInt32 length;
};

struct MorphHeader2 {
    BigEndianUInt16 version; // 2 or 3
    BigEndianUInt16 unused;
    BigEndianUInt32 nChains;
};

struct MorphChain2 {
    BigEndianUInt32 defaultFlags;
    BigEndianUInt32 chainLength;     // bytes, this header included
    BigEndianUInt32 nFeatureEntries; // 12 bytes each, after this header
    BigEndianUInt32 nSubtables;      // after the feature entries
};

constexpr uint32_t kFeatureEntrySize = 12;

static_assert(sizeof(CollectionHeader) == 12, "layout");
static_assert(sizeof(SfntHeader) == 12, "layout");
static_assert(sizeof(TableRecord) == 16, "layout");
static_assert(sizeof(MorphHeader2) == 8, "layout");
static_assert(sizeof(MorphChain2) == 16, "layout");

template <> inline uint32_t LETableVarSizer<CollectionHeader>::getSize() { return 12; }
template <> inline uint32_t LETableVarSizer<SfntHeader>::getSize() { return 12; }
template <> inline uint32_t LETableVarSizer<TableRecord>::getSize() { return 16; }
template <> inline uint32_t LETableVarSizer<MorphHeader2>::getSize() { return 8; }
template <> inline uint32_t LETableVarSizer<MorphChain2>::getSize() { return 16; }

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

} // namespace zembri_48

#endif
