// Glyph names from the 'CFF ' charset: formats 0, 1 and 2, the ISOAdobe
// charset, the font's own strings, CID-keyed fonts, and tables cut short;
// and 'post' format 3 falling back to them.
#include "sfnt/CffGlyphNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sfnt/GlyphNames.h"
#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;

Bytes index(const std::vector<std::string> &entries)
{
    Bytes b;
    b.u16(static_cast<uint32_t>(entries.size()));
    if (entries.empty()) {
        return b;
    }
    b.u8(1);
    uint32_t offset = 1;
    b.u8(offset);
    for (const std::string &e : entries) {
        offset += static_cast<uint32_t>(e.size());
        b.u8(offset);
    }
    for (const std::string &e : entries) {
        for (const char c : e) {
            b.u8(static_cast<uint8_t>(c));
        }
    }
    return b;
}

// A CFF table of `glyphs` glyphs with `charset` (its bytes, or none for
// the ISOAdobe charset) and the font's own `strings`.
Bytes cff(uint32_t glyphs, const Bytes *charset, const std::vector<std::string> &strings, bool cid = false)
{
    const Bytes names = index({"Test"});
    const uint32_t dictSize = 12 + (cid ? 5 : 0);
    const Bytes stringIndex = index(strings);
    const Bytes globalSubrs = index({});
    const uint32_t topSize = 2 + 1 + 2 + dictSize;
    const uint32_t charStringsAt =
        static_cast<uint32_t>(4 + names.size() + topSize + stringIndex.size() + globalSubrs.size());
    const Bytes charStrings = index(std::vector<std::string>(glyphs, std::string(1, '\x0e')));
    const uint32_t charsetAt = charset == nullptr ? 0 : static_cast<uint32_t>(charStringsAt + charStrings.size());
    Bytes dict;
    if (cid) {
        dict.u8(139).u8(139).u8(139).u8(12).u8(30); // ROS 0 0 0
    }
    dict.u8(29).u32(charsetAt).u8(15).u8(29).u32(charStringsAt).u8(17);
    Bytes top;
    top.u16(1).u8(1).u8(1).u8(1 + dictSize).append(dict.bytes());
    Bytes b;
    b.u8(1).u8(0).u8(4).u8(1).append(names.bytes()).append(top.bytes()).append(stringIndex.bytes());
    b.append(globalSubrs.bytes()).append(charStrings.bytes());
    if (charset != nullptr) {
        b.append(charset->bytes());
    }
    return b;
}

std::vector<std::string> namesOf(const Bytes &table, uint32_t count, int32_t *status = nullptr)
{
    PlacedBytes bytes(table.bytes());
    LEErrorCode success = LE_NO_ERROR;
    const CffGlyphNames names(LETableReference(bytes.data(), bytes.size()), success);
    std::vector<std::string> out;
    for (uint32_t g = 0; g < count; g += 1) {
        GlyphName name;
        out.push_back(names.getName(g, name, success) ? std::string(name.text, name.length) : "-");
    }
    if (status != nullptr) {
        *status = success;
    }
    return out;
}

TEST(CffGlyphNames, EveryCharsetFormat)
{
    // Glyphs 1..4: the standard "A" (34), "B" (35), then the font's own
    // "a.sc" (391) and "b.sc" (392).
    Bytes format0;
    format0.u8(0).u16(34).u16(35).u16(391).u16(392);
    Bytes format1;
    format1.u8(1).u16(34).u8(1).u16(391).u8(1);
    Bytes format2;
    format2.u8(2).u16(34).u16(1).u16(391).u16(1);
    const std::vector<std::string> expected = {".notdef", "A", "B", "a.sc", "b.sc", "-"};
    for (const Bytes *charset : {&format0, &format1, &format2}) {
        SCOPED_TRACE(charset->bytes()[0]);
        int32_t status = 0;
        EXPECT_EQ(namesOf(cff(5, charset, {"a.sc", "b.sc"}), 6, &status), expected);
        EXPECT_EQ(status, LE_NO_ERROR);
    }
    // The ISOAdobe charset: glyph g is standard string g.
    EXPECT_EQ(namesOf(cff(4, nullptr, {}), 4), (std::vector<std::string>{".notdef", "space", "exclam", "quotedbl"}));
    // CID-keyed: the charset holds CIDs, and names nothing.
    EXPECT_EQ(namesOf(cff(5, &format0, {}, true), 2), (std::vector<std::string>{"-", "-"}));
    // A string ID past the font's strings names nothing, and is reported.
    int32_t status = 0;
    EXPECT_EQ(namesOf(cff(5, &format0, {"a.sc"}), 5, &status),
              (std::vector<std::string>{".notdef", "A", "B", "a.sc", "-"}));
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(std::string(CffGlyphNames::kStandardStrings[390]), "Semibold");
}

TEST(CffGlyphNames, TablesCutShortAndFindGlyph)
{
    Bytes format2;
    format2.u8(2).u16(34).u16(1).u16(391).u16(1);
    const Bytes whole = cff(5, &format2, {"a.sc", "b.sc"});
    // Cut inside the last charset range: the construction reads its format
    // only, and the walk to glyph 3 reports the range it cannot read.
    int32_t status = 0;
    EXPECT_EQ(namesOf(Bytes(whole).cut(whole.size() - 1), 4, &status),
              (std::vector<std::string>{".notdef", "A", "B", "-"}));
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    // Cut inside an INDEX: no names at all.
    for (size_t at : {size_t{3}, size_t{8}, size_t{20}, size_t{30}}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(namesOf(Bytes(whole).cut(at), 1, &status), std::vector<std::string>{"-"});
        EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    }
    PlacedBytes bytes(whole.bytes());
    LEErrorCode success = LE_NO_ERROR;
    const CffGlyphNames names(LETableReference(bytes.data(), bytes.size()), success);
    uint32_t glyph = 0;
    EXPECT_TRUE(names.findGlyph({"b.sc", 4}, glyph, success));
    EXPECT_EQ(glyph, 4u);
    EXPECT_FALSE(names.findGlyph({"c.sc", 4}, glyph, success));
    EXPECT_EQ(success, LE_NO_ERROR);
    // A failure already in the status stops no search (found by the font
    // fuzzer: a 'cmap' fault kept a named glyph from being found).
    LEErrorCode failed = LE_OUT_OF_BOUNDS_ERROR;
    EXPECT_TRUE(names.findGlyph({"b.sc", 4}, glyph, failed));
    EXPECT_EQ(glyph, 4u);
}

TEST(CffGlyphNames, PostFormat3FallsBackToTheCharset)
{
    Bytes format0;
    format0.u8(0).u16(34).u16(35).u16(391).u16(392);
    PlacedBytes table(cff(5, &format0, {"a.sc", "b.sc"}).bytes());
    Bytes post;
    post.u32(0x00030000u).pad(28);
    PlacedBytes postBytes(post.bytes());
    LEErrorCode success = LE_NO_ERROR;
    const GlyphNames names(LETableReference(postBytes.data(), postBytes.size()),
                           LETableReference(table.data(), table.size()), 5, success);
    GlyphName name;
    ASSERT_TRUE(names.getName(3, name, success));
    EXPECT_EQ(std::string(name.text, name.length), "a.sc");
    uint32_t glyph = 0;
    EXPECT_TRUE(names.findGlyph({"B", 1}, glyph, success));
    EXPECT_EQ(glyph, 2u);
    // The font's glyph count ('maxp') still bounds the names.
    const GlyphNames fewer(LETableReference(postBytes.data(), postBytes.size()),
                           LETableReference(table.data(), table.size()), 3, success);
    EXPECT_FALSE(fewer.getName(3, name, success));
    EXPECT_EQ(success, LE_NO_ERROR);
}

} // namespace
} // namespace zembri_48
