// The readers of untrusted font tables besides 'morx': 'cmap' (formats 4
// and 12), 'post' (formats 1 and 2) and the resource fork of a .dfont,
// each over bytes at the very end of an exact-size heap block.
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;

// A cmap with one subtable (platform 3, `encoding`).
Bytes cmapWith(uint16_t encoding, const Bytes &subtable)
{
    Bytes b;
    b.u16(0).u16(1).u16(3).u16(encoding).u32(12).append(subtable.bytes());
    return b;
}

// Format 4 with the segments 'a'..'c' -> 10.. (by delta), 'x'..'y' -> 50, 51
// (through the glyph array), and the terminator.
Bytes format4()
{
    Bytes body;
    body.u16('c').u16('y').u16(0xFFFF).u16(0);             // end codes, pad
    body.u16('a').u16('x').u16(0xFFFF);                    // start codes
    body.u16(static_cast<uint32_t>(10 - 'a')).u16(0).u16(1);      // deltas (mod 65536)
    body.u16(0).u16(4).u16(0);                             // range offsets: the second points 4 bytes on
    body.u16(50).u16(51);                                  // glyph array
    Bytes b;
    b.u16(4).u16(static_cast<uint32_t>(14 + body.size())).u16(0).u16(6).u16(0).u16(0).u16(0).append(body.bytes());
    return b;
}

// Format 4 with one segment 'A'..'B' read through the glyph array [0, 7]
// with idDelta 5, and the terminator: glyph 0 stays 0, 7 becomes 12.
Bytes format4GlyphArrayWithDelta()
{
    Bytes body;
    body.u16('B').u16(0xFFFF).u16(0);  // end codes, pad
    body.u16('A').u16(0xFFFF);         // start codes
    body.u16(5).u16(1);                // deltas
    body.u16(4).u16(0);                // range offsets: the first points 4 bytes on, to the glyph array
    body.u16(0).u16(7);                // glyph array
    Bytes b;
    b.u16(4).u16(static_cast<uint32_t>(14 + body.size())).u16(0).u16(4).u16(0).u16(0).u16(0).append(body.bytes());
    return b;
}

Bytes format12(uint32_t groups, uint32_t claimed)
{
    Bytes b;
    b.u16(12).u16(0).u32(16 + 12 * groups).u32(0).u32(claimed);
    for (uint32_t g = 0; g < groups; g += 1) {
        b.u32(0x1F600 + 16 * g).u32(0x1F600 + 16 * g + 3).u32(300 + 10 * g);
    }
    return b;
}

struct Lookup {
    uint32_t codePoint, glyph;
};

void expectMap(const Bytes &cmap, const std::vector<Lookup> &lookups, int32_t status)
{
    PlacedBytes bytes(cmap.bytes());
    LEErrorCode success = LE_NO_ERROR;
    const CharacterMap map(LETableReference(bytes.data(), bytes.size()), success);
    for (const Lookup &l : lookups) {
        EXPECT_EQ(map.glyphFor(l.codePoint, success), l.glyph) << std::hex << l.codePoint;
    }
    EXPECT_EQ(success, status);
}

TEST(CharacterMap, Formats4And12)
{
    const std::vector<Lookup> bmp = {{'a', 10}, {'c', 12}, {'d', 0}, {'x', 50}, {'y', 51}, {'z', 0}, {0x1F600, 0}};
    expectMap(cmapWith(1, format4()), bmp, LE_NO_ERROR);
    // Through the glyph array the delta is added, except to glyph 0.
    expectMap(cmapWith(1, format4GlyphArrayWithDelta()), {{'A', 0}, {'B', 12}, {'C', 0}}, LE_NO_ERROR);
    expectMap(cmapWith(10, format12(2, 2)),
              {{0x1F600, 300}, {0x1F603, 303}, {0x1F604, 0}, {0x1F610, 310}, {0x1F614, 0}, {'a', 0}}, LE_NO_ERROR);
    // A group count that lies: the groups inside are searched, the lie reported.
    expectMap(cmapWith(10, format12(2, 1000)), {{0x1F610, 310}}, LE_OUT_OF_BOUNDS_ERROR);
    // Not a Unicode encoding: no mapping, no fault.
    expectMap(cmapWith(2, format4()), {{'a', 0}}, LE_NO_ERROR);
}

// Format 4 of `segments` in end-code order: segment k maps the two code
// points 0x100 + 4k and the next to glyphs 2k + 1 and 2k + 2 by delta, then
// the terminator.
Bytes format4Segments(uint32_t segments)
{
    Bytes ends, starts, deltas, ranges;
    for (uint32_t k = 0; k < segments; k += 1) {
        ends.u16(0x101 + 4 * k);
        starts.u16(0x100 + 4 * k);
        deltas.u16(static_cast<uint32_t>(2 * k + 1 - (0x100 + 4 * k)) & 0xFFFFu);
        ranges.u16(0);
    }
    ends.u16(0xFFFF).u16(0); // the terminator, the pad
    starts.u16(0xFFFF);
    deltas.u16(1);
    ranges.u16(0);
    Bytes body;
    body.append(ends.bytes()).append(starts.bytes()).append(deltas.bytes()).append(ranges.bytes());
    Bytes b;
    b.u16(4).u16(static_cast<uint32_t>(14 + body.size())).u16(0).u16(2 * (segments + 1)).u16(0).u16(0).u16(0);
    return b.append(body.bytes());
}

// Whatever the search, a code point maps as the first segment whose end
// holds it says: at, between and around many segments, with their end
// codes out of order, and with a segment count that runs past the
// subtable (whose words past its end are never read: the sanitizers see
// to that).
TEST(CharacterMap, Format4FindsTheFirstSegmentWhoseEndHoldsTheCodePoint)
{
    for (const uint32_t segments : {1u, 2u, 3u, 64u, 1000u}) {
        SCOPED_TRACE(segments);
        std::vector<Lookup> lookups = {{0, 0}, {0xFF, 0}, {0xFFFE, 0}};
        for (uint32_t k = 0; k < segments; k += 1) {
            const uint32_t first = 0x100 + 4 * k;
            lookups.push_back({first, 2 * k + 1});
            lookups.push_back({first + 1, 2 * k + 2});
            lookups.push_back({first + 2, 0});
            lookups.push_back({first + 3, 0});
        }
        expectMap(cmapWith(1, format4Segments(segments)), lookups, LE_NO_ERROR);
    }
    // End codes 'y', 'c': the scan in order takes 'x'..'y' for 'a' as for
    // 'x', and 'a' lies before its start; a search that took the order for
    // granted would find 'a'..'c'.
    Bytes unordered;
    unordered.u16(4).u16(14 + 2 * 12 + 2).u16(0).u16(6).u16(0).u16(0).u16(0);
    unordered.u16('y').u16('c').u16(0xFFFF).u16(0);
    unordered.u16('x').u16('a').u16(0xFFFF);
    unordered.u16(static_cast<uint32_t>(20 - 'x')).u16(static_cast<uint32_t>(10 - 'a')).u16(1);
    unordered.u16(0).u16(0).u16(0);
    expectMap(cmapWith(1, unordered), {{'a', 0}, {'c', 0}, {'x', 20}, {'y', 21}, {'z', 0}}, LE_NO_ERROR);
    // 1000 segments claimed in a subtable that holds the words of 64: what
    // lies inside maps, the rest is reported.
    Bytes lying = format4Segments(64);
    std::vector<uint8_t> bytes = lying.bytes();
    bytes[6] = 2000 >> 8;
    bytes[7] = 2000 & 0xFF;
    PlacedBytes placed(cmapWith(1, Bytes().append(bytes)).bytes());
    LEErrorCode success = LE_NO_ERROR;
    const CharacterMap map(LETableReference(placed.data(), placed.size()), success);
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(map.glyphFor(0x100, success), 0u); // its start code lies past the subtable
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

TEST(CharacterMap, TablesCutShort)
{
    const Bytes whole = cmapWith(1, format4());
    // Cut inside the glyph array: 'x' maps, 'y''s entry lies past the end.
    PlacedBytes cut(Bytes(whole).cut(whole.size() - 1).bytes());
    LEErrorCode success = LE_NO_ERROR;
    const CharacterMap map(LETableReference(cut.data(), cut.size()), success);
    EXPECT_FALSE(map.isValid()); // the subtable's own length runs past the table
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    // No table at all maps nothing, and is no fault.
    LEErrorCode none = LE_NO_ERROR;
    const CharacterMap absent(LETableReference(nullptr, 0), none);
    EXPECT_FALSE(absent.isValid());
    EXPECT_EQ(none, LE_NO_ERROR);
    for (size_t length : {size_t{3}, size_t{11}}) {
        PlacedBytes head(Bytes(whole).cut(length).bytes());
        LEErrorCode status = LE_NO_ERROR;
        const CharacterMap empty(LETableReference(head.data(), static_cast<uint32_t>(length)), status);
        EXPECT_FALSE(empty.isValid()) << length;
        EXPECT_EQ(empty.glyphFor('a', status), 0u);
    }
}

Bytes post2(const std::vector<uint16_t> &indices, const std::vector<std::string> &names)
{
    Bytes b;
    b.u32(0x00020000).pad(28).u16(static_cast<uint32_t>(indices.size()));
    for (uint16_t i : indices) {
        b.u16(i);
    }
    for (const std::string &n : names) {
        b.u8(static_cast<uint32_t>(n.size()));
        for (char c : n) {
            b.u8(static_cast<uint8_t>(c));
        }
    }
    return b;
}

std::string nameOf(const GlyphNames &names, uint32_t glyph, LEErrorCode &success)
{
    GlyphName name;
    return names.getName(glyph, name, success) ? std::string(name.text, name.length) : std::string("-");
}

TEST(GlyphNames, Formats1And2)
{
    Bytes format1;
    format1.u32(0x00010000).pad(28);
    PlacedBytes one(format1.bytes());
    LEErrorCode success = LE_NO_ERROR;
    const GlyphNames standard(LETableReference(one.data(), one.size()), 300, success);
    EXPECT_EQ(nameOf(standard, 0, success), ".notdef");
    EXPECT_EQ(nameOf(standard, 3, success), "space");
    EXPECT_EQ(nameOf(standard, 257, success), "dcroat");
    EXPECT_EQ(nameOf(standard, 258, success), "-");

    PlacedBytes two(post2({0, 258, 68, 259}, {"a.sc", "X"}).bytes());
    const GlyphNames own(LETableReference(two.data(), two.size()), 4, success);
    EXPECT_EQ(nameOf(own, 1, success), "a.sc");
    EXPECT_EQ(nameOf(own, 2, success), "a");
    EXPECT_EQ(nameOf(own, 3, success), "X");
    EXPECT_EQ(nameOf(own, 4, success), "-"); // past the font's glyphs
    uint32_t glyph = 0;
    EXPECT_TRUE(own.findGlyph({"X", 1}, glyph, success));
    EXPECT_EQ(glyph, 3u);
    EXPECT_FALSE(own.findGlyph({"Y", 1}, glyph, success));
    EXPECT_EQ(success, LE_NO_ERROR);
}

TEST(GlyphNames, StringsAndIndicesCutShort)
{
    const Bytes whole = post2({258, 259}, {"first", "second"});
    // The last string cut: the first still reads, the second is a fault.
    PlacedBytes cut(Bytes(whole).cut(whole.size() - 1).bytes());
    LEErrorCode success = LE_NO_ERROR;
    const GlyphNames names(LETableReference(cut.data(), cut.size()), 2, success);
    EXPECT_EQ(nameOf(names, 0, success), "first");
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(nameOf(names, 1, success), "-");
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    // An index array that runs past the table: no names at all.
    PlacedBytes indices(Bytes(whole).cut(35).bytes());
    LEErrorCode status = LE_NO_ERROR;
    const GlyphNames none(LETableReference(indices.data(), indices.size()), 2, status);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    // A version-2 table of its 32-byte header alone holds no glyph count:
    // nothing past it is read.
    PlacedBytes header(Bytes(whole).cut(32).bytes());
    LEErrorCode headerStatus = LE_NO_ERROR;
    const GlyphNames headerOnly(LETableReference(header.data(), header.size()), 2, headerStatus);
    EXPECT_FALSE(headerOnly.isValid());
    EXPECT_EQ(headerStatus, LE_OUT_OF_BOUNDS_ERROR);
}

// A resource fork holding `fonts` as 'sfnt' resources.
Bytes resourceFork(const std::vector<Bytes> &fonts, uint8_t attributes = 0)
{
    Bytes data;
    std::vector<uint32_t> offsets;
    for (const Bytes &f : fonts) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data.u32(static_cast<uint32_t>(f.size())).append(f.bytes());
    }
    Bytes map;
    map.pad(16).u32(0).u16(0).u16(0).u16(28).u16(0);
    map.u16(0).u8('s').u8('f').u8('n').u8('t').u16(static_cast<uint32_t>(fonts.size() - 1)).u16(10);
    for (size_t i = 0; i < fonts.size(); i += 1) {
        map.u16(static_cast<uint32_t>(128 + i)).u16(0xFFFF).u32((uint32_t{attributes} << 24) | offsets[i]).u32(0);
    }
    Bytes b;
    b.u32(256).u32(static_cast<uint32_t>(256 + data.size())).u32(static_cast<uint32_t>(data.size()))
        .u32(static_cast<uint32_t>(map.size()))
        .pad(240)
        .append(data.bytes())
        .append(map.bytes());
    return b;
}

// An sfnt with one table 'maxp' saying `glyphs`.
Bytes fontWithGlyphs(uint16_t glyphs)
{
    Bytes b;
    b.u32(0x00010000).u16(1).u16(16).u16(0).u16(0).u32(0x6D617870).u32(0).u32(28).u32(6);
    b.u32(0x00005000).u16(glyphs);
    return b;
}

TEST(FontFile, ResourceForks)
{
    const Bytes fork = resourceFork({fontWithGlyphs(7), fontWithGlyphs(9)});
    PlacedBytes bytes(fork.bytes());
    const LETableReference file(bytes.data(), bytes.size());
    for (uint32_t index : {0u, 1u}) {
        LEErrorCode success = LE_NO_ERROR;
        const FontFile font(file, index, success);
        EXPECT_EQ(success, LE_NO_ERROR);
        EXPECT_EQ(font.getGlyphCount(), index == 0 ? 7u : 9u);
    }
    LEErrorCode success = LE_NO_ERROR;
    FontFileFault fault;
    const FontFile missing(file, 2, success, &fault);
    EXPECT_EQ(fault.kind, FontFileFault::fontIndex);
    EXPECT_EQ(fault.count, 2u);

    // A resource whose length runs past the data: a fault, not a read.
    std::vector<uint8_t> lying = fork.bytes();
    lying[256 + 3] = 0xFF; // the first resource's length
    PlacedBytes bad(lying);
    LEErrorCode status = LE_NO_ERROR;
    FontFileFault badFault;
    const FontFile broken(LETableReference(bad.data(), bad.size()), 0, status, &badFault);
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(badFault.kind, FontFileFault::resourceMap);

    // A reference's attributes share its word with the 24-bit data offset.
    const Bytes flagged = resourceFork({fontWithGlyphs(7), fontWithGlyphs(9)}, 0x20);
    PlacedBytes flaggedBytes(flagged.bytes());
    for (uint32_t index : {0u, 1u}) {
        LEErrorCode flaggedStatus = LE_NO_ERROR;
        const FontFile font(LETableReference(flaggedBytes.data(), flaggedBytes.size()), index, flaggedStatus);
        EXPECT_EQ(flaggedStatus, LE_NO_ERROR);
        EXPECT_EQ(font.getGlyphCount(), index == 0 ? 7u : 9u);
    }

    // A map shorter than its 28-byte head: no resource fork, so the file is
    // read as an sfnt, which it is not; the map is never searched.
    std::vector<uint8_t> shortMap = fork.bytes();
    const size_t mapOffset = (size_t{shortMap[6]} << 8) | shortMap[7];
    shortMap.resize(mapOffset + 26);
    shortMap[14] = 0;
    shortMap[15] = 26; // the map's length
    PlacedBytes shortBytes(shortMap);
    LEErrorCode shortStatus = LE_NO_ERROR;
    FontFileFault shortFault;
    const FontFile notAFork(LETableReference(shortBytes.data(), shortBytes.size()), 0, shortStatus, &shortFault);
    EXPECT_EQ(shortStatus, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(shortFault.kind, FontFileFault::notAFont);
}

// Tags asked for in one walk of the directory get what getTable gives each
// alone, however many are asked for (the walk tests up to four quickly),
// asked twice, missing, in a directory out of order, and where two records
// share a tag (the first is the table).
TEST(FontFile, TablesFoundInOneWalkAreThoseFoundOneByOne)
{
    const auto tag = [](const char *t) { return zembri_48::makeTag(t[0], t[1], t[2], t[3]); };
    const std::vector<uint8_t> file = zembri_test::fontOf({{tag("post"), Bytes().u32(1)},
                                                           {tag("cmap"), Bytes().u32(2).u32(2)},
                                                           {tag("morx"), Bytes().u32(3).u32(3).u32(3)},
                                                           {tag("feat"), Bytes().u32(4)},
                                                           {tag("morx"), Bytes().u32(5)},
                                                           {tag("maxp"), Bytes().u32(6).u16(6)}});
    // Each table's length, 0 for one the font lacks; 'morx' is the first.
    const auto lengthOf = [](const std::string &t) -> uint32_t {
        return t == "post" ? 4 : t == "cmap" ? 8 : t == "morx" ? 12 : t == "feat" ? 4 : t == "maxp" ? 6 : 0;
    };
    const PlacedBytes bytes(file);
    LEErrorCode status = LE_NO_ERROR;
    const FontFile font(LETableReference(bytes.data(), bytes.size()), 0, status);
    ASSERT_EQ(status, LE_NO_ERROR);
    const std::vector<std::vector<const char *>> asks = {
        {"morx"},
        {"maxp", "morx"},
        {"morx", "maxp", "feat"},
        {"name", "morx", "cmap", "post"},
        {"morx", "morx", "gasp"},
        {"post", "cmap", "morx", "feat", "maxp"},
        {"glyf", "loca", "head", "hhea", "hmtx", "maxp"},
    };
    for (const std::vector<const char *> &ask : asks) {
        SCOPED_TRACE(testing::Message() << ask.size() << " tags, the first " << ask[0]);
        std::vector<uint32_t> tags;
        for (const char *t : ask) {
            tags.push_back(tag(t));
        }
        std::vector<LETableReference> tables(tags.size(), LETableReference(nullptr, 0));
        std::vector<LEErrorCode> statuses(tags.size(), LE_NO_ERROR);
        std::vector<FontFileFault> faults(tags.size());
        font.getTables(tags.data(), static_cast<uint32_t>(tags.size()), tables.data(), statuses.data(), faults.data());
        for (size_t k = 0; k < tags.size(); k += 1) {
            SCOPED_TRACE(ask[k]);
            const uint32_t length = lengthOf(ask[k]);
            LEErrorCode alone = LE_NO_ERROR;
            FontFileFault fault;
            const LETableReference table = font.getTable(tags[k], alone, &fault);
            EXPECT_EQ(tables[k].start, table.start);
            EXPECT_EQ(tables[k].isValid() ? tables[k].length : 0u, length);
            EXPECT_EQ(table.isValid() ? table.length : 0u, length);
            EXPECT_EQ(statuses[k], LE_NO_ERROR);
            EXPECT_EQ(alone, LE_NO_ERROR);
            EXPECT_EQ(faults[k].kind, length == 0 ? FontFileFault::tableMissing : FontFileFault::none);
            EXPECT_EQ(fault.kind, faults[k].kind);
        }
    }
}

TEST(FontFile, AFontWithNoTables)
{
    // A 12-byte header and an empty directory: a font, with no table.
    Bytes header;
    header.u32(0x00010000).u16(0).u16(0).u16(0).u16(0);
    PlacedBytes bytes(header.bytes());
    LEErrorCode success = LE_NO_ERROR;
    FontFileFault fault;
    const FontFile font(LETableReference(bytes.data(), bytes.size()), 0, success, &fault);
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(fault.kind, FontFileFault::none);
    EXPECT_TRUE(font.isValid());
    EXPECT_TRUE(font.getTable(makeTag('m', 'o', 'r', 'x'), success, &fault).isEmpty());
    EXPECT_EQ(fault.kind, FontFileFault::tableMissing);
    EXPECT_EQ(success, LE_NO_ERROR);
}

} // namespace
} // namespace zembri_48
