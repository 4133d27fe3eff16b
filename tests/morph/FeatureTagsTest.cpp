// OpenType feature tags: their text forms, the registry's mapping to AAT
// settings with its fallback, the driver's use of both (the first of
// conflicting requests winning), the feature list and the registry's
// names.
#include "morph/FeatureTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "morph/FeatureNames.h"
#include "morph/MorxDriver.h"
#include "morph/MorxFeatures.h"
#include "morph/MorxFont.h"
#include "morph/MorxPlan.h"
#include "sfnt/SfntTables.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

constexpr uint32_t tag(const char (&t)[5])
{
    return (uint32_t{static_cast<uint8_t>(t[0])} << 24) | (uint32_t{static_cast<uint8_t>(t[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(t[2])} << 8) | uint32_t{static_cast<uint8_t>(t[3])};
}

TEST(FeatureTags, ParsesTheFormsEnginesAndHbShapeWrite)
{
    struct Case {
        const char *text;
        bool ok;
        bool isOpenType;
        uint32_t tagOrType;
        uint32_t valueOrSetting;
    };
    const Case cases[] = {
        {"smcp", true, true, tag("smcp"), 1},
        {"+smcp", true, true, tag("smcp"), 1},
        {"-liga", true, true, tag("liga"), 0},
        {"smcp=0", true, true, tag("smcp"), 0},
        {"aalt=2", true, true, tag("aalt"), 2},
        {"ss01=1", true, true, tag("ss01"), 1},
        {"cv1", true, true, tag("cv1 "), 1},
        {"37:1", true, false, 37, 1},
        {"0x25:0x1", true, false, 37, 1},
        {"65535:65535", true, false, 65535, 65535},
        {"", false, false, 0, 0},
        {"+", false, false, 0, 0},
        {"small", false, false, 0, 0},
        {"sm p", false, false, 0, 0},
        {"smcp=", false, false, 0, 0},
        {"smcp=x", false, false, 0, 0},
        {"=1", false, false, 0, 0},
        {"1:", false, false, 0, 0},
        {":1", false, false, 0, 0},
        {"65536:1", false, false, 0, 0},
        {"1:2:3", false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FeatureRequest r;
        ASSERT_EQ(parseFeatureRequest(c.text, std::strlen(c.text), r), c.ok);
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(r.isOpenType, c.isOpenType);
        EXPECT_EQ(c.isOpenType ? r.openType.tag : r.type, c.tagOrType);
        EXPECT_EQ(c.isOpenType ? r.openType.value : r.setting, c.valueOrSetting);
    }
}

// The one number syntax of feature settings and of morx-subst's glyph
// values, font index, gidN and code points: each limit is the caller's.
TEST(FeatureTags, NumbersAreDecimalOrHexadecimalUpToTheirLimit)
{
    struct Case {
        const char *text;
        uint32_t limit;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {"0", 0xFFFF, true, 0},
        {"65535", 0xFFFF, true, 65535},
        {"65536", 0xFFFF, false, 0},
        {"0xFFFF", 0xFFFF, true, 0xFFFF},
        {"0X1f", 0xFFFF, true, 0x1F},
        {"0x10000", 0xFFFF, false, 0},
        {"0x10FFFF", 0x10FFFF, true, 0x10FFFF},
        {"0x110000", 0x10FFFF, false, 0},
        {"4294967295", 0xFFFFFFFFu, true, 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu, false, 0},
        {"0xFFFFFFFF", 0xFFFFFFFFu, true, 0xFFFFFFFFu},
        {"0x100000000", 0xFFFFFFFFu, false, 0},
        {"00000000000000000000042", 0xFFFF, true, 42}, // leading zeros count for nothing
        {"0x", 0xFFFFFFFFu, false, 0},
        {"x1", 0xFFFFFFFFu, false, 0},
        {"", 0xFFFFFFFFu, false, 0},
        {"-1", 0xFFFFFFFFu, false, 0},
        {"+1", 0xFFFFFFFFu, false, 0},
        {" 1", 0xFFFFFFFFu, false, 0},
        {"1 ", 0xFFFFFFFFu, false, 0},
        {"12a", 0xFFFFFFFFu, false, 0}, // hexadecimal digits only after 0x
        {"0xg", 0xFFFFFFFFu, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 7;
        ASSERT_EQ(parseNumber(c.text, std::strlen(c.text), c.limit, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 7u); // left alone on failure
    }
    // Only `length` bytes are read.
    uint32_t value = 0;
    EXPECT_TRUE(parseNumber("12:34", 2, 0xFFFF, value));
    EXPECT_EQ(value, 12u);
}

TEST(FeatureTags, RegistryMappingBothWays)
{
    struct Case {
        uint32_t tag;
        uint16_t type, on, off, fallbackType, fallbackOn;
    };
    const uint16_t no = kNoFeatureSetting;
    const Case cases[] = {
        {tag("afrc"), 11, 1, 0, no, no}, // the table's first tag
        {tag("liga"), 1, 2, 3, no, no},
        {tag("dlig"), 1, 4, 5, no, no},
        {tag("smcp"), 37, 1, 0, 3, 3},
        {tag("c2sc"), 38, 1, 0, no, no},
        {tag("onum"), 21, 0, no, no, no},
        {tag("lnum"), 21, 1, no, no, no},
        {tag("ss01"), 35, 2, 3, no, no},
        {tag("ss20"), 35, 40, 41, no, no},
        {tag("vert"), 4, 0, 1, no, no},
        {tag("zero"), 14, 4, 5, no, no}, // the last
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(tagText(c.tag).text);
        const FeatureMapping *m = findFeatureMapping(c.tag);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->type, c.type);
        EXPECT_EQ(m->onSetting, c.on);
        EXPECT_EQ(m->offSetting, c.off);
        EXPECT_EQ(m->fallbackType, c.fallbackType);
        EXPECT_EQ(m->fallbackOnSetting, c.fallbackOn);
        bool on = false;
        if (c.tag != tag("hlig")) {
            EXPECT_EQ(openTypeTagFor(c.type, c.on, on), c.tag);
            EXPECT_TRUE(on);
        }
    }
    for (const uint32_t unmapped : {tag("kern"), tag("aalt"), tag("mark"), 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(findFeatureMapping(unmapped), nullptr) << tagText(unmapped).text;
    }
    bool on = true;
    EXPECT_EQ(openTypeTagFor(1, 3, on), tag("liga"));
    EXPECT_FALSE(on);
    EXPECT_EQ(openTypeTagFor(3, 3, on), tag("smcp"));
    EXPECT_TRUE(on);
    EXPECT_EQ(openTypeTagFor(200, 0, on), 0u);
    EXPECT_STREQ(tagText(tag("cv1 ")).text, "cv1");
}

TEST(FeatureNames, RegistryNames)
{
    EXPECT_STREQ(featureTypeName(1), "ligatures");
    EXPECT_STREQ(featureTypeName(37), "lowerCase");
    EXPECT_STREQ(featureTypeName(103), "CJKRomanSpacing");
    EXPECT_STREQ(featureTypeName(39), "languageTag"); // settings of the font's own
    EXPECT_EQ(featureTypeName(7), nullptr);
    EXPECT_EQ(featureTypeName(200), nullptr);
    EXPECT_STREQ(featureSettingName(1, 2), "commonLigaturesOn");
    EXPECT_STREQ(featureSettingName(3, 3), "smallCaps");
    EXPECT_STREQ(featureSettingName(37, 1), "lowerCaseSmallCaps");
    EXPECT_STREQ(featureSettingName(35, 40), "stylisticAltTwentyOn");
    EXPECT_EQ(featureSettingName(35, 1), nullptr);
    EXPECT_EQ(featureSettingName(35, 42), nullptr);
    EXPECT_EQ(featureSettingName(17, 5), nullptr); // a font's own alternates
}

// A chain (default flags 0x1) whose feature entries each turn on one
// flag, and subtables mapping glyph 10 + k to 100 + k under flag 1 << k;
// `length` may lie.
Bytes flagChain(const std::vector<MorxFeature> &features, int64_t length = -1)
{
    std::vector<ChainFeature> entries;
    std::vector<Bytes> subtables;
    uint32_t flag = 0x2;
    for (const MorxFeature &f : features) {
        entries.push_back({f.type, f.setting, flag, ~0u});
        flag <<= 1;
    }
    for (uint32_t k = 0; k <= features.size(); k += 1) {
        const uint16_t from = static_cast<uint16_t>(10 + k), to = static_cast<uint16_t>(100 + k);
        subtables.push_back(mappingSubtable({{from, to}}, 1u << k));
    }
    return morxChain(1, entries, subtables, length);
}

// A 'morx' table of that one chain.
Bytes table(const std::vector<MorxFeature> &features)
{
    return morxTable({flagChain(features)});
}

struct Missing : MorxObserver {
    void featureNotFound(const MorxFeature &f) override { aat.push_back(f); }
    void openTypeFeatureNotFound(const OpenTypeFeature &f, const FeatureMapping *m) override
    {
        openType.push_back(tagText(f.tag).text + std::string(m == nullptr ? " unmapped" : ""));
    }
    std::vector<MorxFeature> aat;
    std::vector<std::string> openType;
};

TEST(FeatureTags, DriverMapsTagsWithTheFallbackOnlyWhereThePrimaryIsMissing)
{
    const Bytes both = table({{37, 1}, {3, 3}, {37, 0}, {1, 2}});
    const Bytes deprecatedOnly = table({{3, 3}, {3, 0}});
    struct Case {
        std::string name;
        const Bytes &morx;
        std::vector<OpenTypeFeature> features;
        std::vector<uint32_t> expected; // the run 10..14
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"smcp takes lowerCaseSmallCaps where the font has it", both, {{tag("smcp"), 1}}, {100, 101, 12, 13, 14}, {}},
        {"smcp=0 asks for defaultLowerCase", both, {{tag("smcp"), 0}}, {100, 11, 12, 103, 14}, {}},
        {"liga", both, {{tag("liga"), 1}}, {100, 11, 12, 13, 104}, {}},
        // Any value but 0 turns a feature on, as hb-shape's aalt=2 does.
        {"liga=2 is on", both, {{tag("liga"), 2}}, {100, 11, 12, 13, 104}, {}},
        {"smcp=0xFFFFFFFF is on", both, {{tag("smcp"), 0xFFFFFFFFu}}, {100, 101, 12, 13, 14}, {}},
        {"smcp=3 falls back to letterCase:smallCaps", deprecatedOnly, {{tag("smcp"), 3}}, {100, 101, 12, 13, 14}, {}},
        {"smcp falls back to letterCase:smallCaps", deprecatedOnly, {{tag("smcp"), 1}}, {100, 101, 12, 13, 14}, {}},
        {"-smcp falls back to upperAndLowerCase", deprecatedOnly, {{tag("smcp"), 0}}, {100, 11, 102, 13, 14}, {}},
        {"a mapped tag the font lacks", deprecatedOnly, {{tag("onum"), 1}}, {100, 11, 12, 13, 14}, {"onum"}},
        {"lnum off has no setting: nothing asked", deprecatedOnly, {{tag("lnum"), 0}}, {100, 11, 12, 13, 14}, {}},
        {"an unmapped tag", deprecatedOnly, {{tag("kern"), 1}}, {100, 11, 12, 13, 14}, {"kern unmapped"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlacedBytes bytes(c.morx.bytes());
        MorxSettings settings;
        settings.openTypeFeatures = c.features.data();
        settings.openTypeFeatureCount = static_cast<uint32_t>(c.features.size());
        std::vector<uint32_t> glyphs = {10, 11, 12, 13, 14};
        GlyphRun run(glyphs.data(), nullptr, 5, 5);
        Missing missing;
        LEErrorCode success = LE_NO_ERROR;
        applyMorx(LETableReference(bytes.data(), bytes.size()), settings, run, success, &missing);
        EXPECT_EQ(success, LE_NO_ERROR);
        EXPECT_EQ(glyphs, c.expected);
        EXPECT_EQ(missing.openType, c.missing);
    }
}

// The first requests are resolved once for the whole walk, the rest
// where they are compared: a request past them counts the same, and so
// does one among them, whatever sits on either side.
TEST(FeatureTags, EveryRequestCountsHoweverManyComeBeforeIt)
{
    PlacedBytes bytes(table({{37, 1}, {3, 3}, {37, 0}, {1, 2}}).bytes());
    for (const size_t before : {size_t{15}, size_t{16}, size_t{17}, size_t{40}}) {
        SCOPED_TRACE(before);
        std::vector<OpenTypeFeature> features(before, OpenTypeFeature{tag("kern"), 1});
        features.push_back({tag("liga"), 1});
        features.push_back({tag("kern"), 0});
        MorxSettings settings;
        settings.openTypeFeatures = features.data();
        settings.openTypeFeatureCount = static_cast<uint32_t>(features.size());
        std::vector<uint32_t> glyphs = {10, 11, 12, 13, 14};
        GlyphRun run(glyphs.data(), nullptr, 5, 5);
        Missing missing;
        LEErrorCode success = LE_NO_ERROR;
        applyMorx(LETableReference(bytes.data(), bytes.size()), settings, run, success, &missing);
        EXPECT_EQ(success, LE_NO_ERROR);
        EXPECT_EQ(glyphs, (std::vector<uint32_t>{100, 11, 12, 13, 104}));
        EXPECT_EQ(missing.openType, std::vector<std::string>(before + 1, "kern unmapped"));
    }
}

TEST(FeatureTags, NoFeatureIsCalledMissingWhereABrokenChainMayHoldIt)
{
    // The table holds two chains; the second runs past the table.
    PlacedBytes placed(morxTable({flagChain({{1, 2}}), morxChain(1, {}, {}, 4096)}).bytes());
    const MorxFeature asked[] = {{99, 1}, {1, 2}};
    const OpenTypeFeature tags[] = {{tag("onum"), 1}};
    MorxSettings settings;
    settings.features = asked;
    settings.featureCount = 2;
    settings.openTypeFeatures = tags;
    settings.openTypeFeatureCount = 1;
    std::vector<uint32_t> glyphs = {10, 11};
    GlyphRun run(glyphs.data(), nullptr, 2, 2);
    Missing missing;
    LEErrorCode success = LE_NO_ERROR;
    applyMorx(LETableReference(placed.data(), placed.size()), settings, run, success, &missing);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(glyphs, (std::vector<uint32_t>{100, 101}));
    EXPECT_TRUE(missing.aat.empty());
    EXPECT_TRUE(missing.openType.empty());
}

// The entries of a chain of one setting each (flagChain) that a walk
// applies, in the chain's order: entry k maps glyph 11 + k.
std::string appliedEntries(const std::vector<MorxFeature> &entries, const std::vector<uint32_t> &glyphs)
{
    std::string applied;
    for (size_t k = 0; k < entries.size(); k += 1) {
        if (glyphs[k + 1] == 101 + k) {
            applied += (applied.empty() ? "" : " ") + std::to_string(entries[k].type) + ":" +
                       std::to_string(entries[k].setting);
        }
    }
    return applied;
}

// Conflicting requests: the first wins, as hb-shape chooses on the fonts
// FontForge converts (the text comparison checks it there). Of a type that
// 'feat' calls exclusive the first request of the type wins, on or off; of
// any other type the first of the entry's on/off pair. AAT requests come
// before OpenType ones. A 'morx' table alone, a font without 'feat' or
// with one that cannot be read make no type exclusive. Each case also runs
// behind 20 requests of nothing, past those resolved once a walk.
TEST(FeatureTags, TheFirstOfConflictingRequestsWins)
{
    const std::vector<MorxFeature> entries = {{10, 0}, {10, 1}, {10, 2}, {1, 2}, {1, 3},
                                              {21, 0}, {21, 1}, {3, 3},  {3, 0}};
    const Bytes morx = table(entries);
    const Bytes feat = featTable({{1, 0, 256, {{2, 257}, {3, 258}}},
                                  {3, 0x8000, 259, {{0, 260}, {3, 261}}},
                                  {10, 0xC000, 262, {{0, 263}, {1, 264}, {2, 265}}},
                                  {21, 0xC001, 266, {{0, 267}, {1, 268}}}});
    std::vector<uint8_t> broken = feat.bytes();
    broken[5] = 9; // nine feature records in a table of four
    const uint32_t morxTag = makeTag('m', 'o', 'r', 'x'), featTag = makeTag('f', 'e', 'a', 't');
    PlacedBytes table(morx.bytes());
    PlacedBytes withFeat(fontOf({{morxTag, morx}, {featTag, feat}}));
    PlacedBytes withoutFeat(fontOf({{morxTag, morx}}));
    PlacedBytes brokenFeat(fontOf({{morxTag, morx}, {featTag, Bytes().append(broken)}}));

    const OpenTypeFeature sups{tag("sups"), 1}, noSups{tag("sups"), 0}, subs{tag("subs"), 1},
        noSubs{tag("subs"), 0}, liga{tag("liga"), 1}, noLiga{tag("liga"), 0}, onum{tag("onum"), 1},
        noOnum{tag("onum"), 0}, lnum{tag("lnum"), 1}, smcp{tag("smcp"), 1}, noSmcp{tag("smcp"), 0};
    struct Case {
        std::string name;
        std::vector<MorxFeature> aat;
        std::vector<OpenTypeFeature> openType;
        std::string exclusive; // the entries applied with the 'feat' table
        std::string alone;     // and without it
    };
    const Case cases[] = {
        {"sups,subs", {}, {sups, subs}, "10:1", "10:1 10:2"},
        {"subs,sups", {}, {subs, sups}, "10:2", "10:1 10:2"},
        {"-sups,sups", {}, {noSups, sups}, "10:0", "10:0"},
        {"sups,-sups", {}, {sups, noSups}, "10:1", "10:1"},
        {"sups,-subs", {}, {sups, noSubs}, "10:1", "10:1"},
        {"-subs,sups", {}, {noSubs, sups}, "10:0", "10:0"},
        {"liga,-liga", {}, {liga, noLiga}, "1:2", "1:2"},
        {"-liga,liga", {}, {noLiga, liga}, "1:3", "1:3"},
        {"onum,lnum", {}, {onum, lnum}, "21:0", "21:0"},
        {"lnum,onum", {}, {lnum, onum}, "21:1", "21:1"},
        // "-onum" has no setting to ask for, yet it claims its exclusive type.
        {"-onum,onum", {}, {noOnum, onum}, "", "21:0"},
        // The table lacks lowerCaseSmallCaps: smcp speaks for letterCase.
        {"-smcp,smcp", {}, {noSmcp, smcp}, "3:0", "3:3 3:0"},
        {"smcp,-smcp", {}, {smcp, noSmcp}, "3:3", "3:3 3:0"},
        {"AAT 10:2 before sups", {{10, 2}}, {sups}, "10:2", "10:1 10:2"},
        {"AAT 3:0 before smcp", {{3, 0}}, {smcp}, "3:0", "3:3 3:0"},
        {"10:1,10:2", {{10, 1}, {10, 2}}, {}, "10:1", "10:1 10:2"},
        {"1:3,1:2", {{1, 3}, {1, 2}}, {}, "1:3", "1:3"},
        {"each type on its own", {}, {noLiga, sups, subs, liga, lnum}, "10:1 1:3 21:1", "10:1 10:2 1:3 21:1"},
    };
    for (const Case &c : cases) {
        for (const size_t padding : {size_t{0}, size_t{20}}) {
            SCOPED_TRACE(c.name + " behind " + std::to_string(padding));
            std::vector<MorxFeature> aat(padding, MorxFeature{99, 1});
            aat.insert(aat.end(), c.aat.begin(), c.aat.end());
            std::vector<OpenTypeFeature> openType(padding, OpenTypeFeature{tag("kern"), 1});
            openType.insert(openType.end(), c.openType.begin(), c.openType.end());
            MorxSettings settings;
            settings.features = aat.data();
            settings.featureCount = static_cast<uint32_t>(aat.size());
            settings.openTypeFeatures = openType.data();
            settings.openTypeFeatureCount = static_cast<uint32_t>(openType.size());
            const auto run = [&](const std::string &how, const PlacedBytes &bytes) {
                std::vector<uint32_t> glyphs(entries.size() + 1);
                for (size_t k = 0; k < glyphs.size(); k += 1) {
                    glyphs[k] = static_cast<uint32_t>(10 + k);
                }
                const uint32_t length = static_cast<uint32_t>(glyphs.size());
                GlyphRun glyphRun(glyphs.data(), nullptr, length, length);
                const LETableReference ref(bytes.data(), bytes.size());
                LEErrorCode success = LE_NO_ERROR;
                if (how == "table") {
                    applyMorx(ref, settings, glyphRun, success);
                } else if (how == "font") {
                    EXPECT_EQ(applyFontMorx(ref, 0, settings, glyphRun, success), FontMorx::applied);
                } else if (how == "font object" || how == "font object, moved") {
                    // A font object reads 'feat' once; a move carries it along.
                    LEErrorCode made = LE_NO_ERROR;
                    MorxFont original(ref, 0, made);
                    EXPECT_EQ(made, LE_NO_ERROR);
                    MorxFont moved;
                    if (how == "font object, moved") {
                        moved = std::move(original);
                    }
                    const MorxFont &font = how == "font object" ? original : moved;
                    EXPECT_EQ(font.shape(glyphRun, settings, success), FontMorx::applied);
                } else {
                    const MorxPlan plan(ref, 0, settings, success);
                    Missing observer;
                    plan.apply(glyphRun, success, how == "plan, observed" ? &observer : nullptr);
                }
                EXPECT_EQ(success, LE_NO_ERROR) << how;
                EXPECT_EQ(glyphs[0], 100u) << how;
                return appliedEntries(entries, glyphs);
            };
            EXPECT_EQ(run("font", withFeat), c.exclusive);
            EXPECT_EQ(run("plan", withFeat), c.exclusive);
            EXPECT_EQ(run("font object", withFeat), c.exclusive);
            EXPECT_EQ(run("font object, moved", withFeat), c.exclusive);
            EXPECT_EQ(run("plan, observed", withFeat), c.exclusive);
            EXPECT_EQ(run("table", table), c.alone);
            EXPECT_EQ(run("font", withoutFeat), c.alone);
            EXPECT_EQ(run("plan", withoutFeat), c.alone);
            EXPECT_EQ(run("font", brokenFeat), c.alone);
        }
    }
}

TEST(MorxFeatureList, EntriesInChainOrderWithTheirDefaults)
{
    const Bytes morx = table({{37, 1}, {0, 1}, {1, 2}});
    PlacedBytes bytes(morx.bytes());
    const LETableReference ref(bytes.data(), bytes.size());
    LEErrorCode success = LE_NO_ERROR;
    EXPECT_EQ(listMorxFeatures(ref, nullptr, 0, success), 3u);
    MorxFeatureEntry entries[2];
    EXPECT_EQ(listMorxFeatures(ref, entries, 2, success), 3u);
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(entries[0].type, 37);
    EXPECT_EQ(entries[0].setting, 1);
    EXPECT_EQ(entries[0].enableFlags, 0x2u);
    EXPECT_FALSE(entries[0].onByDefault);
    EXPECT_EQ(entries[0].openTypeTag, tag("smcp"));
    EXPECT_TRUE(entries[0].openTypeOn);
    EXPECT_EQ(entries[1].chain, 0u);
    EXPECT_EQ(entries[1].openTypeTag, 0u); // allTypographicFeatures maps to no tag

    // An entry whose flags leave the defaults alone is on by default.
    std::vector<uint8_t> raw = morx.bytes();
    raw[8 + 16 + 12 + 7] = 0x1; // the second entry enables 0x1, the chain's default
    PlacedBytes onByDefault(raw);
    MorxFeatureEntry all[3];
    EXPECT_EQ(listMorxFeatures(LETableReference(onByDefault.data(), onByDefault.size()), all, 3, success), 3u);
    EXPECT_FALSE(all[0].onByDefault);
    EXPECT_TRUE(all[1].onByDefault);

    // A chain that runs past the table ends the list with a fault.
    const Bytes broken = morxTable({flagChain({{1, 2}}, 4096)});
    PlacedBytes cut(broken.bytes());
    EXPECT_EQ(listMorxFeatures(LETableReference(cut.data(), cut.size()), all, 3, success), 0u);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

} // namespace
} // namespace zembri_48
