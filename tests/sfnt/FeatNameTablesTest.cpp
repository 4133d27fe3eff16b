// The 'feat' and 'name' readers and the listing of a font's features
// built on them, over small tables placed at the very end of exact-size
// heap blocks, so that a read one byte past a table is a fault the
// sanitisers see.
#include "morph/FeatureTags.h"
#include "morph/FontFeatures.h"
#include "sfnt/FeatTable.h"
#include "sfnt/NameTable.h"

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
using zembri_test::featTable;
using zembri_test::PlacedBytes;

// One record of the table to build. The string is given as raw bytes, already encoded for its
// platform, so that a test can also store text that is malformed.
struct NameSpec {
    uint16_t platform, encoding, language, nameId;
    std::vector<uint8_t> bytes;
};

// Big-endian code units with no terminator. A character beyond U+FFFF is already two units in the
// source string and so becomes four bytes: U+1D400 is D8 35 DC 00.
std::vector<uint8_t> utf16(const std::u16string &text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c >> 8));
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    }
    return bytes;
}

// Copies byte for byte without any conversion, so an escape such as \xA7 reaches the table as that
// Mac Roman code.
std::vector<uint8_t> latin(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A format-0 'name' table: header, records, strings in record order.
Bytes nameTable(const std::vector<NameSpec> &names)
{
    Bytes b;
    const uint32_t count = static_cast<uint32_t>(names.size());
    // The third word is where the strings start, right after the records: 6 + 12 * 1 = 18 for one
    // record. The offsets in the records count from there, not from the start of the table, which
    // is why the running offset begins at 0.
    b.u16(0).u16(count).u16(6 + 12 * count);
    uint32_t offset = 0;
    for (const NameSpec &n : names) {
        b.u16(n.platform).u16(n.encoding).u16(n.language).u16(n.nameId).u16(static_cast<uint32_t>(n.bytes.size()))
            .u16(offset);
        offset += static_cast<uint32_t>(n.bytes.size());
    }
    for (const NameSpec &n : names) {
        b.append(n.bytes);
    }
    return b;
}

// Asks for the length with no buffer, then converts into a string of that size. The length leaves
// out the terminating NUL, so the second call is given one byte more, which falls on the string's
// own terminator; this also holds for an empty name.
std::string utf8(const NameString &name)
{
    std::string text(nameToUtf8(name, nullptr, 0), '\0');
    nameToUtf8(name, &text[0], text.size() + 1);
    return text;
}

// The same two calls as for names, for either table's fault describer. A fault of kind none is
// expected to give an empty sentence.
template <class Fault, class Describe>
std::string sentence(const Fault &fault, Describe describer)
{
    std::string text(describer(fault, nullptr, 0), '\0');
    describer(fault, &text[0], text.size() + 1);
    return text;
}

// Looks features up both by index and by type, and settings by index only. The flag word 0xC001 of
// feature 21 combines 0x8000 (exclusive), 0x4000 (the low byte is the default's index) and index
// 1; feature 3 has 0x8000 alone, so its default is index 0.
TEST(FeatTable, ReadsFeaturesSettingsFlagsAndDefaults)
{
    const PlacedBytes placed(featTable({{1, 0, 256, {{0, 257}, {1, 258}, {2, 259}}},
                                        {3, 0x8000, 260, {{0, 261}, {3, 262}}},
                                        {21, 0xC001, 263, {{0, 264}, {1, 265}}}})
                                 .bytes());
    const LETableReference ref(placed.data(), placed.size());
    LEErrorCode status = LE_NO_ERROR;
    const FeatTable table(ref, status);
    ASSERT_EQ(status, LE_NO_ERROR);
    ASSERT_EQ(table.featureCount(), 3u);
    FeatFeature f;
    ASSERT_TRUE(table.getFeature(0, f, status));
    EXPECT_EQ(f.type, 1);
    EXPECT_FALSE(f.exclusive());
    ASSERT_TRUE(table.findFeature(3, f, status));
    EXPECT_TRUE(f.exclusive());
    EXPECT_EQ(f.defaultIndex(), 0);
    FeatSetting s;
    // The argument is a position in the feature's list, not a setting's value: position 1 of
    // feature 3 holds setting 3.
    ASSERT_TRUE(table.getSetting(f, 1, s));
    EXPECT_EQ(s.setting, 3);
    EXPECT_EQ(s.nameId, 262);
    EXPECT_FALSE(table.getSetting(f, 2, s));
    ASSERT_TRUE(table.findFeature(21, f, status));
    EXPECT_TRUE(f.exclusive());
    EXPECT_EQ(f.defaultIndex(), 1); // 0x4000 gives the low byte
    // Asking for a type or an index the table does not have is an ordinary "no": it returns false
    // and leaves the status without an error.
    EXPECT_FALSE(table.findFeature(37, f, status));
    EXPECT_FALSE(table.getFeature(3, f, status));
    EXPECT_EQ(status, LE_NO_ERROR);
}

// Each fault at its exact bound: the table one byte shorter than the
// header, the feature records or the settings need is a fault that names
// them; the table of exactly that length is read.
TEST(FeatTable, FaultsAtExactBounds)
{
    const std::vector<uint8_t> whole = featTable({{1, 0, 256, {{0, 257}, {2, 258}}}}).bytes();
    ASSERT_EQ(whole.size(), 32u); // 12 header + 12 record + 8 settings
    struct Case {
        size_t length;
        FeatFault::Kind kind;
        const char *text;
    };
    // The cut table still declares one feature with two settings, so each length fails at the
    // first part it cannot hold: 11 is short of the header, 12 has no room for the record, 23
    // lacks the record's last byte and 31 the last setting's.
    const Case cases[] = {
        {11, FeatFault::header, "the 'feat' table's 11 bytes hold no 12-byte header"},
        {12, FeatFault::featureRecords,
         "the 'feat' table's 1 feature records (12 bytes at byte 12) run past its 12 bytes"},
        {23, FeatFault::featureRecords,
         "the 'feat' table's 1 feature records (12 bytes at byte 12) run past its 23 bytes"},
        {31, FeatFault::settingRecords,
         "'feat' feature record 0's 2 settings (8 bytes at byte 24) run past the table's 31 bytes"},
        {32, FeatFault::none, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const PlacedBytes placed(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        const LETableReference ref(placed.data(), placed.size());
        LEErrorCode status = LE_NO_ERROR;
        FeatFault fault;
        // Status and fault pass through both calls, so the checks below hold whichever of the two
        // reports the fault, and a failed construction must also make the read fail without
        // replacing what was reported.
        const FeatTable table(ref, status, &fault);
        FeatFeature f;
        const bool read = table.getFeature(0, f, status, &fault);
        EXPECT_EQ(read, c.kind == FeatFault::none);
        EXPECT_EQ(status, c.kind == FeatFault::none ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(sentence(fault, describeFeatFault), c.text);
        FeatSetting s;
        // The order of the operands matters: f is filled in only when the feature was read, so the
        // setting is asked for only then.
        EXPECT_EQ(read && table.getSetting(f, 1, s) && s.setting == 2, c.kind == FeatFault::none);
    }
    // A full 12-byte header that declares no features, so its length and records give no cause for
    // a fault and only the version can.
    Bytes wrongVersion;
    wrongVersion.u32(0x00020000).u16(0).u16(0).u32(0);
    const PlacedBytes placed(wrongVersion.bytes());
    LEErrorCode status = LE_NO_ERROR;
    FeatFault fault;
    const FeatTable table(LETableReference(placed.data(), placed.size()), status, &fault);
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(sentence(fault, describeFeatFault), "the 'feat' table's version is 0x00020000, not 1.0");
}

TEST(NameTable, PicksTheLanguageAskedForThenEnglishThenAny)
{
    // Name 256 exists in English (Macintosh) and French (Windows), while 258 and 259 exist in
    // German only, so the cases below can tell a match from each step of the fallback.
    const PlacedBytes placed(nameTable({{1, 0, 0, 256, latin("Ligatures")},
                                        {3, 1, 0x040C, 256, utf16(u"Ligatures fran\u00E7aises")},
                                        {3, 1, 0x0409, 257, utf16(u"Small Caps")},
                                        {3, 1, 0x0407, 258, utf16(u"Kapit\u00E4lchen")},
                                        {1, 0, 2, 259, latin("Gro\xA7")},        // Mac Roman 0xA7: sharp s
                                        {3, 1, 0x0409, 260, utf16(u"\U0001D400!")}, // a surrogate pair
                                        {3, 1, 0x0409, 261, {0xD8, 0x00, 0x00, 0x41, 0x00}}, // lone surrogate, odd byte
                                        {3, 4, 0x0409, 262, latin("big5")}})           // not converted
                                 .bytes());
    const LETableReference ref(placed.data(), placed.size());
    LEErrorCode status = LE_NO_ERROR;
    const NameTable table(ref, status);
    ASSERT_EQ(status, LE_NO_ERROR);
    ASSERT_EQ(table.recordCount(), 8u);
    struct Case {
        uint16_t nameId;
        const char *language;
        bool found;
        const char *text;
        const char *tag;
    };
    // The language is matched without regard to case and by its first part, so FR-ca finds fr. The
    // bytes of name 261 split into D8 00, 00 41 and a single 00: the lone surrogate and the odd
    // byte each become U+FFFD around the A, and the name still counts as found.
    const Case cases[] = {
        {256, "fr", true, "Ligatures fran\u00E7aises", "fr"},
        {256, "FR-ca", true, "Ligatures fran\u00E7aises", "fr"},
        {256, "de", true, "Ligatures", "en"}, // no German: English
        {256, nullptr, true, "Ligatures", "en"},
        {258, "fr", true, "Kapit\u00E4lchen", "de"}, // neither: any
        {259, "de", true, "Gro\u00DF", "de"},
        {260, "en", true, "\U0001D400!", "en"},
        {261, "en", true, "\uFFFDA\uFFFD", "en"},
        {262, "en", false, "", nullptr},
        {300, "en", false, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameId);
        // Made anew for each case: a failed lookup is expected to leave an empty name, and one
        // kept from the case before would still hold its text.
        NameString name;
        EXPECT_EQ(table.findName(c.nameId, c.language, name, status), c.found);
        EXPECT_EQ(utf8(name), c.text);
        if (c.tag != nullptr) {
            EXPECT_STREQ(nameLanguageTag(name), c.tag);
        }
    }
    // Neither the missing ID 300 nor the encoding that is not converted counts as a fault.
    EXPECT_EQ(status, LE_NO_ERROR);
    // A buffer too short holds what fits, NUL-terminated, and the whole length is given.
    NameString name;
    ASSERT_TRUE(table.findName(257, "en", name, status));
    // Six bytes hold five characters and the NUL, while the result is the full 10 of "Small Caps".
    // A caller detects truncation by a result that is not below the buffer's size.
    char small[6];
    EXPECT_EQ(nameToUtf8(name, small, sizeof small), 10u);
    EXPECT_STREQ(small, "Small");
}

TEST(NameTable, FaultsAtExactBounds)
{
    const std::vector<uint8_t> whole = nameTable({{3, 1, 0x0409, 256, utf16(u"Ab")}}).bytes();
    ASSERT_EQ(whole.size(), 22u); // 6 header + 12 record + 4 string
    struct Case {
        size_t length;
        NameFault::Kind kind;
        const char *text;
    };
    // Each failing length is one byte short of a part's end: the header ends at 6, the record at 6
    // + 12 = 18 and the string at 18 + 4 = 22.
    const Case cases[] = {
        {5, NameFault::header, "the 'name' table's 5 bytes hold no 6-byte header"},
        {17, NameFault::records, "the 'name' table's 1 records (12 bytes at byte 6) run past its 17 bytes"},
        {21, NameFault::string, "'name' record 0's string (4 bytes at byte 18) runs past the table's 21 bytes"},
        {22, NameFault::none, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const PlacedBytes placed(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        LEErrorCode status = LE_NO_ERROR;
        NameFault fault;
        const NameTable table(LETableReference(placed.data(), placed.size()), status, &fault);
        NameString name;
        const bool found = table.findName(256, "en", name, status, &fault);
        EXPECT_EQ(found, c.kind == NameFault::none);
        EXPECT_EQ(status, c.kind == NameFault::none ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(sentence(fault, describeNameFault), c.text);
        if (found) {
            EXPECT_EQ(utf8(name), "Ab");
        }
    }
}

// 'feat' offers ligatures (not exclusive) and letter case (exclusive,
// small caps by default); 'morx' has common ligatures on and off and the
// deprecated small caps, twice (two chains), and lower case small caps
// that 'feat' does not list.
struct ListedFont {
    // These own the bytes that the table references point into, so the font must outlive the
    // references made from it.
    PlacedBytes morx;
    PlacedBytes feat;
    PlacedBytes name;
};

ListedFont listedFont()
{
    using zembri_test::morxChain;
    using zembri_test::morxTable;
    // Each chain starts with its default flags; each feature gives type, setting, the bits it sets
    // and the mask of bits it keeps. Chain 0 starts with 0x5, so bits 0x1 (ligatures) and 0x4
    // (small caps) are on. Chain 1 starts with 0x1, so its bits 0x2 and 0x8 are off.
    const Bytes morx = morxTable({morxChain(0x5, {{1, 2, 0x1, 0xFFFFFFFF}, {1, 3, 0, ~0x1u}, {3, 3, 0x4, 0xFFFFFFFF}}, {}),
                                  morxChain(0x1, {{3, 3, 0x2, 0xFFFFFFFF}, {37, 1, 0x8, 0xFFFFFFFF}}, {})});
    // The flags 0xC001 make index 1, setting 3, the default of feature 3. IDs 258 and 260 have no
    // record in the 'name' table below, so those two settings are listed with empty names.
    const Bytes feat = featTable({{1, 0, 256, {{2, 257}, {3, 258}}}, {3, 0xC001, 259, {{0, 260}, {3, 261}}}});
    const Bytes name = nameTable({{3, 1, 0x0409, 256, utf16(u"Ligatures")},
                                  {3, 1, 0x0409, 257, utf16(u"Common")},
                                  {3, 1, 0x040C, 257, utf16(u"Courantes")},
                                  {3, 1, 0x0409, 259, utf16(u"Letter Case")},
                                  {3, 1, 0x0409, 261, utf16(u"Small Caps")}});
    return {PlacedBytes(morx.bytes()), PlacedBytes(feat.bytes()), PlacedBytes(name.bytes())};
}

TEST(FontFeatures, ListsEachSettingOnceWithNamesDefaultsAndTagsBothWays)
{
    const ListedFont font = listedFont();
    const LETableReference morx(font.morx.data(), font.morx.size());
    const LETableReference feat(font.feat.data(), font.feat.size());
    const LETableReference name(font.name.data(), font.name.size());
    LEErrorCode status = LE_NO_ERROR;
    // Called without a buffer, the listing gives an upper bound to allocate by; called with one,
    // it gives the number written. Four of the nine are repeats: 1:2 and 1:3 once each, and 3:3,
    // which is in 'feat' and both chains, twice. That leaves five.
    const uint32_t upper = listFontFeatures(morx, feat, name, "fr", nullptr, 0, status);
    EXPECT_EQ(upper, 9u); // 4 from 'feat', 5 from the chains, before repeats are merged
    std::vector<FontFeatureSetting> settings(upper);
    EXPECT_EQ(listFontFeatures(morx, feat, name, "fr", settings.data(), upper, status), 5u);
    ASSERT_EQ(status, LE_NO_ERROR);
    struct Expected {
        uint16_t type, setting;
        bool inMorx, inFeat, exclusive, featDefault, onByDefault;
        const char *typeName, *settingName; // the font's; "" where it gives none
        const char *registrySetting;
        const char *answersTo; // "" for none
        std::vector<std::string> switches;
    };
    // answersTo is the OpenType feature a setting stands for, while switches are the features that
    // reach it in this font. They differ for 3:3, which stands for smcp although smcp goes to 37:1
    // here. With "fr" asked for, 257 gives the French name and the others fall back to English.
    const Expected expected[] = {
        {1, 2, true, true, false, false, true, "Ligatures", "Courantes", "commonLigaturesOn", "liga", {"+liga"}},
        {1, 3, true, true, false, false, false, "Ligatures", "", "commonLigaturesOff", "-liga", {"-liga"}},
        {3, 0, false, true, true, false, false, "Letter Case", "", "upperAndLowerCase", "-smcp", {}},
        // On by default in chain 0 only: not on by default.
        {3, 3, true, true, true, true, false, "Letter Case", "Small Caps", "smallCaps", "smcp", {}},
        // 'smcp' reaches its primary setting: the fallback 3:3 is asked for by nothing.
        {37, 1, true, false, false, false, false, "", "", "lowerCaseSmallCaps", "smcp", {"+smcp"}},
    };
    // The vector has the upper bound's nine elements but only five were written, so the loop stops
    // at five; the size check guards against a shorter vector.
    for (size_t i = 0; i < settings.size() && i < 5; i += 1) {
        const FontFeatureSetting &s = settings[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(std::to_string(e.type) + ":" + std::to_string(e.setting));
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(s.setting, e.setting);
        EXPECT_EQ(s.inMorx, e.inMorx);
        EXPECT_EQ(s.inFeat, e.inFeat);
        EXPECT_EQ(s.exclusive, e.exclusive);
        EXPECT_EQ(s.featDefault, e.featDefault);
        EXPECT_EQ(s.onByDefault, e.onByDefault);
        EXPECT_EQ(utf8(s.typeName), e.typeName);
        EXPECT_EQ(utf8(s.settingName), e.settingName);
        EXPECT_STREQ(s.registrySettingName, e.registrySetting);
        // Builds the notation of the table above: nothing for tag 0, a leading minus when the
        // setting turns the feature off, and otherwise the bare tag.
        const std::string answers =
            s.openTypeTag == 0 ? "" : std::string(s.openTypeOn ? "" : "-") + tagText(s.openTypeTag).text;
        EXPECT_EQ(answers, e.answersTo);
        std::vector<std::string> switches;
        for (uint32_t k = 0; k < s.switchCount; k += 1) {
            switches.push_back(std::string(s.switches[k].on ? "+" : "-") + tagText(s.switches[k].tag).text);
        }
        EXPECT_EQ(switches, e.switches);
    }
}

TEST(FontFeatures, FallsBackWhereTheFontLacksThePrimarySettingAndListsPastBrokenTables)
{
    using zembri_test::morxChain;
    using zembri_test::morxTable;
    // One chain with neither 37:1 nor any setting of feature 1. Its default flags 0x1 leave bit
    // 0x2 off, and 3:0 only clears that bit, so applying 3:0 changes nothing, which is what makes
    // it on by default.
    const PlacedBytes morx(morxTable({morxChain(0x1, {{3, 3, 0x2, 0xFFFFFFFF}, {3, 0, 0, ~0x2u}}, {})}).bytes());
    const LETableReference morxRef(morx.data(), morx.size());
    // A 'feat' cut inside its records and a 'name' cut inside its strings.
    std::vector<uint8_t> feat = featTable({{3, 0x8000, 256, {{0, 257}, {3, 258}}}}).bytes();
    // The only feature record spans bytes 12 to 23, so 20 bytes keep the header whole and cut the
    // record.
    feat.resize(20);
    std::vector<uint8_t> name = nameTable({{3, 1, 0x0409, 256, utf16(u"Case")}}).bytes();
    name.resize(name.size() - 1);
    const PlacedBytes featBytes(feat);
    const PlacedBytes nameBytes(name);
    LEErrorCode status = LE_NO_ERROR;
    FontFeaturesFault fault;
    FontFeatureSetting settings[4];
    const uint32_t count = listFontFeatures(morxRef, LETableReference(featBytes.data(), featBytes.size()),
                                            LETableReference(nameBytes.data(), nameBytes.size()), "en", settings, 4,
                                            status, &fault);
    // The status reports the broken 'feat' table, yet the settings from 'morx' are still listed: a
    // caller must not take an error here to mean an empty list.
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(fault.feat.kind, FeatFault::featureRecords);
    EXPECT_EQ(fault.name.kind, NameFault::none); // no name was looked up: 'feat' gave no IDs
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(settings[0].type, 3);
    // 3:3 comes before 3:0, as in the chain: the list is not sorted by setting number.
    EXPECT_EQ(settings[0].setting, 3);
    EXPECT_FALSE(settings[0].inFeat);
    ASSERT_EQ(settings[0].switchCount, 1u); // smcp falls back to 3:3 where 37:1 is missing
    // The tag's four letters packed into one number, the first in the top byte: 73 is s, 6D is m,
    // 63 is c and 70 is p.
    EXPECT_EQ(settings[0].switches[0].tag, 0x736D6370u);
    EXPECT_TRUE(settings[0].switches[0].on);
    EXPECT_EQ(settings[1].setting, 0);
    EXPECT_TRUE(settings[1].onByDefault);
}

} // namespace
} // namespace zembri_48
