// Records of the font file: 'ttcf' collections, the sfnt header and table
// directory, and the part of 'maxp' the driver reads.
#ifndef ZEMBRI_SFNT_SFNTTABLES_H
#define ZEMBRI_SFNT_SFNTTABLES_H

#include <cstdint>

#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// A tag's four characters as text, unprintable bytes as '?', for the
// messages that name a table or a feature.
struct TagText {
    char text[5];
};
inline TagText printableTag(uint32_t tag)
{
    TagText t{};
    for (int i = 0; i < 4; i += 1) {
        const char c = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
        t.text[i] = c >= 0x20 && c <= 0x7E ? c : '?';
    }
    return t;
}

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

struct MaxpHeader {
    BigEndianUInt32 version;
    BigEndianUInt16 numGlyphs;
};

static_assert(sizeof(CollectionHeader) == 12, "layout");
static_assert(sizeof(SfntHeader) == 12, "layout");
static_assert(sizeof(TableRecord) == 16, "layout");
static_assert(sizeof(MaxpHeader) == 6, "layout");

} // namespace zembri_48

#endif
