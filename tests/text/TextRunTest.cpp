// The text layer on 'cmap' tables built here: each test's font holds the
// code points it lists, glyph k + 1 for the k-th in order, so that a glyph
// says which character the preparation chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include "sfnt/CharacterMap.h"
#include "text/TextRun.h"

using namespace zembri_48;

namespace {

// Appends the low 16 bits of `v`, high byte first, since 'cmap' fields are big-endian: 0x1234
// becomes 0x12, 0x34. The casts drop higher bits silently, so a glyph or a count has to fit in 16
// bits.
void put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
// Format 14 stores selectors and code points in three bytes: 0xFE00 becomes 0x00, 0xFE, 0x00.
void put24(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 16));
    put16(b, v & 0xFFFF);
}
void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

// A variation sequence of a format-14 subtable: `glyph` 0 takes the
// default glyph.
struct Sequence {
    uint32_t selector;
    uint32_t codePoint;
    // Besides the number, this picks the kind of table `cmapOf` writes: 0 a default one, any other
    // value a non-default one holding that glyph.
    uint32_t glyph;
};

// A 'cmap' of a format-12 subtable (3, 10) mapping `codePoints`, and a
// format-14 one (0, 5) with `sequences` where there are any.
std::vector<uint8_t> cmapOf(std::vector<uint32_t> codePoints, const std::vector<Sequence> &sequences = {})
{
    // Format-12 groups must ascend by code point, and glyph numbers follow the sorted order, not
    // the listed one: {0xC5, 0x41, 0x30A} gives 0x41 glyph 1, 0xC5 glyph 2 and 0x30A glyph 3.
    // `glyphOf` sorts the same way, and the two have to stay in step.
    std::sort(codePoints.begin(), codePoints.end());
    std::vector<uint8_t> twelve;
    put16(twelve, 12);
    put16(twelve, 0);
    // The length counts the 16-byte header and 12 bytes for each group, so two code points make
    // 40.
    put32(twelve, static_cast<uint32_t>(16 + 12 * codePoints.size()));
    put32(twelve, 0);
    put32(twelve, static_cast<uint32_t>(codePoints.size()));
    for (size_t k = 0; k < codePoints.size(); k += 1) {
        // Start and end are the same code point, so a group covers one character and its third
        // field is that character's glyph.
        put32(twelve, codePoints[k]);
        put32(twelve, codePoints[k]);
        put32(twelve, static_cast<uint32_t>(k + 1));
    }
    std::vector<uint8_t> fourteen;
    if (!sequences.empty()) {
        // One selector record per sequence, each with its own default or
        // non-default table after the records.
        const uint32_t records = static_cast<uint32_t>(sequences.size());
        std::vector<uint8_t> tables;
        std::vector<uint8_t> head;
        put16(head, 14);
        put32(head, 0); // the length, patched below
        put32(head, records);
        // Records are written in the order given, while the format wants them ascending by
        // selector. Callers therefore list each selector once, lowest first.
        for (const Sequence &s : sequences) {
            // Offsets count from the start of this subtable: a 10-byte header, 11 bytes for each
            // record, then the tables so far. With two sequences the first table is at 32; if it
            // is a non-default one it takes 9 bytes, and the second lies at 41.
            const uint32_t at = 10 + 11 * records + static_cast<uint32_t>(tables.size());
            put24(head, s.selector);
            // The default offset comes before the non-default one, and zero means that there is no
            // such table, so exactly one of the two is set.
            put32(head, s.glyph == 0 ? at : 0);
            put32(head, s.glyph == 0 ? 0 : at);
            // Both kinds of table start with a 32-bit count, here one entry. A default entry is a
            // code point and the number of further ones in its range, 0 here; a non-default entry
            // is a code point and a 16-bit glyph.
            put32(tables, 1);
            put24(tables, s.codePoint);
            if (s.glyph == 0) {
                tables.push_back(0);
            } else {
                put16(tables, s.glyph);
            }
        }
        fourteen = head;
        fourteen.insert(fourteen.end(), tables.begin(), tables.end());
        const uint32_t length = static_cast<uint32_t>(fourteen.size());
        // The length lies after the 16-bit format, in bytes 2 to 5. The shifts run 24, 16, 8, 0 to
        // keep it big-endian.
        for (size_t k = 0; k < 4; k += 1) {
            fourteen[2 + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
        }
    }
    std::vector<uint8_t> cmap;
    const uint32_t subtables = fourteen.empty() ? 1 : 2;
    put16(cmap, 0);
    put16(cmap, subtables);
    put16(cmap, 3);
    put16(cmap, 10);
    // The header takes 4 bytes and each encoding record 8, so the format-12 subtable starts at 12
    // when alone and at 20 with a format-14 one beside it.
    put32(cmap, 4 + 8 * subtables);
    if (!fourteen.empty()) {
        put16(cmap, 0);
        put16(cmap, 5);
        put32(cmap, static_cast<uint32_t>(4 + 8 * subtables + twelve.size()));
    }
    // The subtables have to follow in this order, because the second offset above was reckoned as
    // the first plus the size of `twelve`.
    cmap.insert(cmap.end(), twelve.begin(), twelve.end());
    cmap.insert(cmap.end(), fourteen.begin(), fourteen.end());
    return cmap;
}

// The glyph a font of `codePoints` gives `c`.
uint32_t glyphOf(std::vector<uint32_t> codePoints, uint32_t c)
{
    // The parameter is a copy, so sorting leaves the caller's list alone. A code point that is not
    // in the font gives 0, the missing glyph; with {0x61, 0xE9, 0xFFFD, 0x1F600}, 0xE9 gives 2.
    std::sort(codePoints.begin(), codePoints.end());
    const auto found = std::find(codePoints.begin(), codePoints.end(), c);
    return found == codePoints.end() ? 0 : static_cast<uint32_t>(found - codePoints.begin() + 1);
}

struct Prepared {
    std::vector<std::pair<uint32_t, uint32_t>> glyphs; // glyph, cluster
    TextProperties properties;
    LEErrorCode status = LE_NO_ERROR;
};

// Runs the preparation alone, without `finishText`, and copies the result out of the run. The
// status is handed back unchecked, so a test that expects a failure can look at it.
Prepared prepare(const std::vector<uint8_t> &cmapBytes, const TextSource &source,
                 const TextSettings &settings = TextSettings())
{
    Prepared out;
    LEErrorCode cmapStatus = LE_NO_ERROR;
    // The map is given a pointer into `cmapBytes`. Callers may pass a temporary, because it lives
    // until the full expression with the call ends and the map is gone by then.
    const CharacterMap cmap(LETableReference(cmapBytes.data(), static_cast<uint32_t>(cmapBytes.size())), cmapStatus);
    EXPECT_EQ(cmapStatus, LE_NO_ERROR);
    GlyphRun run;
    prepareText(source, cmap, settings, run, out.properties, out.status);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        // The hidden bit is masked off so that cases compare plain glyph numbers. Tests that care
        // about the bit read the run themselves.
        out.glyphs.push_back({run.glyph(i) & ~kHiddenGlyphBit, run.cluster(i)});
    }
    return out;
}

using Glyphs = std::vector<std::pair<uint32_t, uint32_t>>;

TEST(TextDecoding, IllFormedSequencesAreReplacementCharactersWithTheirClusters)
{
    // U+FFFD is in the font so that a replacement character (glyph 3) can be told from a character
    // the font lacks (glyph 0).
    const std::vector<uint32_t> font = {0x61, 0xE9, 0xFFFD, 0x1F600};
    const uint32_t a = glyphOf(font, 0x61), e = glyphOf(font, 0xE9), r = glyphOf(font, 0xFFFD),
                   smile = glyphOf(font, 0x1F600);
    struct Case {
        const char *what;
        std::string bytes;
        Glyphs want;
    };
    // The literals are split before an `a` because a hex escape takes every hex digit after it:
    // "\x80a" would be read as one escape. In the first case the characters take 1, 2, 4 and 1
    // bytes, hence clusters 0, 1, 3 and 7.
    const Case cases[] = {
        {"well-formed, byte offsets", "a\xC3\xA9\xF0\x9F\x98\x80" "a", {{a, 0}, {e, 1}, {smile, 3}, {a, 7}}},
        {"a stray continuation byte", "a\x80" "a", {{a, 0}, {r, 1}, {a, 2}}},
        {"a cut sequence: each byte", "\xE2\x82" "a", {{r, 0}, {r, 1}, {a, 2}}},
        {"an overlong form", "\xC0\xAF", {{r, 0}, {r, 1}}},
        {"a surrogate", "\xED\xA0\x80", {{r, 0}, {r, 1}, {r, 2}}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {{r, 0}, {r, 1}, {r, 2}, {r, 3}}},
        {"a truncated end", "a\xF0\x9F\x98", {{a, 0}, {r, 1}, {r, 2}, {r, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prepare(cmapOf(font), utf8Text(c.bytes.data(), c.bytes.size())).glyphs, c.want);
    }
    // UTF-16: a pair, a lone low and a lone high surrogate; UTF-32: a
    // surrogate and a value past Unicode; code points as they are.
    const uint16_t utf16[] = {0x61, 0xD83D, 0xDE00, 0xDE00, 0xD83D, 0x61};
    // Clusters count 16-bit units: the pair covers units 1 and 2, so the lone low surrogate is at
    // 3. The high one at 4 is followed by 0x61, which is no low surrogate and so keeps its own
    // cluster, 5.
    EXPECT_EQ(prepare(cmapOf(font), utf16Text(utf16, 6)).glyphs,
              (Glyphs{{a, 0}, {smile, 1}, {r, 3}, {r, 4}, {a, 5}}));
    const uint32_t utf32[] = {0x61, 0xD800, 0x110000, 0x1F600};
    EXPECT_EQ(prepare(cmapOf(font), utf32Text(utf32, 4)).glyphs, (Glyphs{{a, 0}, {r, 1}, {r, 2}, {smile, 3}}));
    // The same values given as code points are not replaced: 0xD800 and 0x110000 reach the font,
    // which lacks them, and give glyph 0 instead of the replacement glyph.
    EXPECT_EQ(prepare(cmapOf(font), codePointText(utf32, 4)).glyphs, (Glyphs{{a, 0}, {0, 1}, {0, 2}, {smile, 3}}));
}

TEST(TextDecoding, AnItemKeepsItsContextAndTheWholeTextsOffsets)
{
    const std::vector<uint32_t> font = {0x61, 0x62, 0x63};
    // "xyz\xC3\xA9" "ab" "c\xE2\x82" "d": the item is "ab" at byte 5.
    const std::string text = "xyz\xC3\xA9" "abc\xE2\x82" "defgh";
    // x, y and z take bytes 0 to 2 and U+00E9 bytes 3 and 4, so the item starts at byte 5. Its
    // clusters are 5 and 6, counted from the start of the whole text and not of the item.
    const Prepared p = prepare(cmapOf(font), utf8Text(text.data(), text.size(), 5, 2));
    EXPECT_EQ(p.glyphs, (Glyphs{{1, 5}, {2, 6}}));
    // The context before the item is kept nearest character first, so it reads backward. The count
    // is asserted because the next check reads that many entries.
    ASSERT_EQ(p.properties.beforeCount, 4u);
    EXPECT_EQ(std::vector<uint32_t>(p.properties.before, p.properties.before + 4),
              (std::vector<uint32_t>{0xE9, 'z', 'y', 'x'}));
    // The context after the item stops at five code points, although f, g and h still follow. The
    // cut sequence counts as two of them, one for each byte.
    ASSERT_EQ(p.properties.afterCount, 5u);
    EXPECT_EQ(std::vector<uint32_t>(p.properties.after, p.properties.after + 5),
              (std::vector<uint32_t>{'c', 0xFFFD, 0xFFFD, 'd', 'e'}));
    // The item to the end, and a text that ends at its zero byte.
    EXPECT_EQ(prepare(cmapOf(font), utf8Text("zab", 3, 1)).glyphs, (Glyphs{{1, 1}, {2, 2}}));
    EXPECT_EQ(prepare(cmapOf(font), utf8Text("abc", kTextToEnd)).glyphs, (Glyphs{{1, 0}, {2, 1}, {3, 2}}));
    const uint16_t utf16[] = {0x63, 0x61, 0x62, 0};
    // Start 1 and length 1 choose only the 0x61. Its neighbours 0x63 and 0x62 are in the font too,
    // so either would show up as a further glyph.
    EXPECT_EQ(prepare(cmapOf(font), utf16Text(utf16, kTextToEnd, 1, 1)).glyphs, (Glyphs{{1, 1}}));
}

TEST(TextDecoding, BadArgumentsGetAStatusAndAnEmptyRun)
{
    const std::vector<uint8_t> cmap = cmapOf({0x61});
    struct Case {
        const char *what;
        TextSource source;
        LEErrorCode want;
    };
    // The functions that make a source take no status, so a bad argument is reported only once
    // `prepareText` sees it. The 0x80000000 case points at a literal of two bytes, so its length
    // has to be refused before the text is walked.
    const Case cases[] = {
        {"a null text with a length", utf8Text(nullptr, 3), LE_ILLEGAL_ARGUMENT_ERROR},
        {"a text past 2^31 units", utf8Text("a", size_t{0x80000000u}), LE_ILLEGAL_ARGUMENT_ERROR},
        {"an item past the text", utf8Text("aa", 2, 3, 0), LE_ILLEGAL_ARGUMENT_ERROR},
        {"an item longer than the text", utf8Text("aa", 2, 1, 2), LE_ILLEGAL_ARGUMENT_ERROR},
        {"a null text of no length", utf8Text(nullptr, 0), LE_NO_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Prepared p = prepare(cmap, c.source);
        EXPECT_EQ(p.status, c.want);
        EXPECT_TRUE(p.glyphs.empty());
    }
}

// One case of the preparation: the font's code points, the text as code
// points, the direction (guessed where not given), and the glyphs as the
// code points they stand for, with their clusters.
struct PreparationCase {
    const char *what;
    std::vector<uint32_t> font;
    std::vector<uint32_t> text;
    bool rtl;
    std::vector<std::pair<uint32_t, uint32_t>> want; // code point, cluster
};

void expectPrepared(const PreparationCase &c)
{
    SCOPED_TRACE(c.what);
    TextSettings settings;
    // Guessing is off so that `rtl` alone decides. The forward mirroring case holds a Hebrew
    // letter, from which a guess would turn the run backward.
    settings.guessDirection = false;
    settings.direction = c.rtl ? TextDirection::rtl : TextDirection::ltr;
    Glyphs want;
    for (const auto &w : c.want) {
        // A code point in `want` has to be in `font` as well; otherwise the expected glyph is 0,
        // and any missing glyph would match it.
        want.push_back({glyphOf(c.font, w.first), w.second});
    }
    EXPECT_EQ(prepare(cmapOf(c.font), codePointText(c.text.data(), c.text.size()), settings).glyphs, want);
}

TEST(TextPreparation, DecompositionAndCompositionAgainstTheFont)
{
    // Every piece of a decomposed character keeps its source's cluster. U+00C2 with U+0323 shows
    // the whole path: it becomes 0x41, 0x302, 0x323; the mark below sorts first; 0x41 and 0x323
    // compose to U+1EA0. The font lacks the composite of that with 0x302, so 0x302 stays a glyph
    // of its own.
    const PreparationCase cases[] = {
        {"a composite the font lacks is decomposed", {0x41, 0x30A}, {0xC5}, false, {{0x41, 0}, {0x30A, 0}}},
        {"polytonic Greek: decomposed as far as the font has it",
         {0x391, 0x313},
         {0x1F08},
         false,
         {{0x391, 0}, {0x313, 0}}},
        {"a base and a mark compose where the font has the composite",
         {0x41, 0xC5, 0x30A},
         {0x41, 0x30A},
         false,
         {{0xC5, 0}}},
        {"a composite the font has, alone, stays", {0xC5, 0x41, 0x30A}, {0xC5}, false, {{0xC5, 0}}},
        {"a composite with a mark after it is taken apart and recomposed",
         {0x41, 0x1EA0, 0x302, 0x323},
         {0xC2, 0x323},
         false,
         {{0x1EA0, 0}, {0x302, 0}}},
        {"a Hangul LVT syllable the font lacks as LV and T", {0xAC00, 0x11A8}, {0xAC01}, false,
         {{0xAC00, 0}, {0x11A8, 0}}},
        {"a singleton decomposes", {0x4B}, {0x212A}, false, {{0x4B, 0}}},
        {"a space the font lacks is U+0020", {0x20}, {0x2003}, false, {{0x20, 0}}},
        {"the non-breaking hyphen as the hyphen", {0x2010}, {0x2011}, false, {{0x2010, 0}}},
    };
    for (const PreparationCase &c : cases) {
        expectPrepared(c);
    }
}

TEST(TextPreparation, MarksJoinTheirBaseAndAreOrderedAsHarfBuzzOrdersThem)
{
    // The glyphs are expected in text order for right-to-left cases too. Marks only change places
    // within one cluster, so reordering never disturbs the cluster numbers.
    const PreparationCase cases[] = {
        {"marks join the base's cluster", {0x627, 0x650, 0x652}, {0x627, 0x650, 0x627, 0x652}, true,
         {{0x627, 0}, {0x650, 0}, {0x627, 2}, {0x652, 2}}},
        // Unicode's order is sheva (10) before dagesh (21); HarfBuzz puts
        // dagesh first.
        {"Hebrew: bet dagesh sheva", {0x5D1, 0x5B0, 0x5BC}, {0x5D1, 0x5B0, 0x5BC}, true,
         {{0x5D1, 0}, {0x5BC, 0}, {0x5B0, 0}}},
        {"Hebrew: shin dot before the vowel", {0x5E9, 0x5B8, 0x5C1}, {0x5E9, 0x5B8, 0x5C1}, true,
         {{0x5E9, 0}, {0x5C1, 0}, {0x5B8, 0}}},
        {"Arabic: shadda before fatha", {0x644, 0x64E, 0x651}, {0x644, 0x64E, 0x651}, true,
         {{0x644, 0}, {0x651, 0}, {0x64E, 0}}},
        {"a mark below before a mark above", {0x61, 0x301, 0x323}, {0x61, 0x301, 0x323}, false,
         {{0x61, 0}, {0x323, 0}, {0x301, 0}}},
        {"ZWJ and an emoji after it continue; ZWNJ does not", {0x61, 0x200C, 0x200D, 0x1F600},
         {0x61, 0x200D, 0x1F600, 0x200C, 0x61}, false,
         {{0x61, 0}, {0x200D, 0}, {0x1F600, 0}, {0x200C, 3}, {0x61, 4}}},
        {"regional indicators pair", {0x1F1E6}, {0x1F1E6, 0x1F1E6, 0x1F1E6}, false,
         {{0x1F1E6, 0}, {0x1F1E6, 0}, {0x1F1E6, 2}}},
    };
    for (const PreparationCase &c : cases) {
        expectPrepared(c);
    }
    // These are the classes that marks are sorted by, lowest first. Dagesh (12) goes before sheva
    // (22) and shadda (27) before fatha (31), the reverse of Unicode's own classes, while U+0301
    // keeps its Unicode value. Zero means that a character is not reordered.
    EXPECT_EQ(markOrderClass(0x5BC), 12u);
    EXPECT_EQ(markOrderClass(0x5B0), 22u);
    EXPECT_EQ(markOrderClass(0x651), 27u);
    EXPECT_EQ(markOrderClass(0x64E), 31u);
    EXPECT_EQ(markOrderClass(0x301), 230u);
    EXPECT_EQ(markOrderClass(0x61), 0u);
}

TEST(TextPreparation, MirroringOnlyBackwardAndOnlyWhereTheFontHasTheMirror)
{
    // Mirroring swaps the character in place: the glyph for 0x29 stands at cluster 0, where the
    // text has 0x28. In the last case the mirror would give glyph 0, so the original is kept.
    const PreparationCase cases[] = {
        {"backward: mirrored", {0x28, 0x29, 0x5D0}, {0x28, 0x5D0, 0x29}, true, {{0x29, 0}, {0x5D0, 1}, {0x28, 2}}},
        {"forward: as it is", {0x28, 0x29, 0x5D0}, {0x28, 0x5D0, 0x29}, false, {{0x28, 0}, {0x5D0, 1}, {0x29, 2}}},
        {"a mirror the font lacks", {0x28}, {0x28}, true, {{0x28, 0}}},
    };
    for (const PreparationCase &c : cases) {
        expectPrepared(c);
    }
}

TEST(TextPreparation, DefaultIgnorablesAreMarkedAndHiddenAfterTheTable)
{
    const std::vector<uint32_t> text = {0x61, 0x200C, 0xAD, 0x2060, 0xFEFF, 0x200D, 0x115F, 0x61};
    for (const bool withSpace : {true, false}) {
        SCOPED_TRACE(withSpace ? "the font has a space" : "the font has none");
        std::vector<uint32_t> font = {0x61, 0x200C, 0x115F};
        if (withSpace) {
            font.push_back(0x20);
        }
        // The map is used over several statements here, so the bytes behind its pointer need a
        // name; a temporary would end with its own line.
        const std::vector<uint8_t> bytes = cmapOf(font);
        LEErrorCode status = LE_NO_ERROR;
        const CharacterMap cmap(LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())), status);
        GlyphRun run;
        TextProperties properties;
        prepareText(codePointText(text.data(), text.size()), cmap, TextSettings(), run, properties, status);
        // Preparation removes nothing yet, so there is one entry for each character. `marked` has
        // just as many, which the loop below relies on.
        ASSERT_EQ(run.size(), text.size());
        const uint32_t a = glyphOf(font, 0x61), zwnj = glyphOf(font, 0x200C), filler = glyphOf(font, 0x115F);
        const uint32_t h = kHiddenGlyphBit;
        // U+200C keeps the font's glyph under the bit. The next four are not in the font, so they
        // are glyph 0 with the bit, which leaves the bit alone.
        const uint32_t marked[] = {a, zwnj | h, h, h, h, h, filler, a};
        for (uint32_t i = 0; i < run.size(); i += 1) {
            EXPECT_EQ(run.glyph(i), marked[i]) << i;
        }
        EXPECT_EQ(properties.missingGlyphs, 0u); // the hidden ones are no loss
        // This step acts on the bits set above: a marked entry becomes the space glyph, or is
        // removed where the font has no space. It has to run after the checks on `marked`, since
        // it changes the run.
        finishText(run, cmap, status);
        EXPECT_EQ(status, LE_NO_ERROR);
        Glyphs got;
        for (uint32_t i = 0; i < run.size(); i += 1) {
            got.push_back({run.glyph(i), run.cluster(i)});
        }
        // Without a space in the font this is 0 and `shown` means nothing; only `removed` is
        // compared then.
        const uint32_t space = glyphOf(font, 0x20);
        // ZWJ joined U+FEFF's cluster (4), as a continuation; the Hangul
        // filler is drawn. Removed, the hidden clusters join none: each is
        // above the cluster before it.
        const Glyphs shown = {{a, 0}, {space, 1}, {space, 2}, {space, 3}, {space, 4}, {space, 4}, {filler, 6}, {a, 7}};
        const Glyphs removed = {{a, 0}, {filler, 6}, {a, 7}};
        EXPECT_EQ(got, withSpace ? shown : removed);
    }
    EXPECT_TRUE(isHiddenCharacter(0x200B));
    EXPECT_TRUE(isHiddenCharacter(0xFE0F));
    EXPECT_FALSE(isHiddenCharacter(0x3164));
    EXPECT_FALSE(isHiddenCharacter(0x20));
}

// The preparation answers the first code points without ICU (no mark, no
// canonical decomposition, only the soft hyphen default-ignorable): ICU's
// own data must agree, past those bounds too.
TEST(TextPreparation, TheFirstCodePointsPropertiesAreICUs)
{
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns this shared instance, so the test must not close it.
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&error);
    ASSERT_TRUE(U_SUCCESS(error));
    // The range ends below the Hangul fillers. Unicode counts those as default-ignorable, but the
    // preparation draws them, so the comparison of `isHiddenCharacter` with ICU would not hold
    // there.
    for (uint32_t c = 0; c < 0x1000; c += 1) {
        SCOPED_TRACE(c);
        const int8_t type = u_charType(static_cast<UChar32>(c));
        const bool mark = type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
        const bool ordered = mark && u_getCombiningClass(static_cast<UChar32>(c)) != 0;
        // Only zero against non-zero is compared, because the class numbers differ on purpose:
        // U+05BC is 12 here and 21 in ICU.
        EXPECT_EQ(markOrderClass(c) != 0, ordered);
        EXPECT_EQ(isHiddenCharacter(c),
                  u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0);
        UChar units[8];
        // Reset on each pass, because ICU functions do nothing when they are handed a failed
        // status. The call below returns a negative length for a character without a
        // decomposition, hence the test for more than 0.
        error = U_ZERO_ERROR;
        const bool decomposes = unorm2_getRawDecomposition(nfc, static_cast<UChar32>(c), units, 8, &error) > 0;
        // U+0300 is the first combining mark and U+00C0 the first character with a canonical
        // decomposition. U+00A0 has only a compatibility one, which the NFC data does not give.
        if (c < 0x300) {
            EXPECT_FALSE(mark);
        }
        if (c < 0xC0) {
            EXPECT_FALSE(decomposes);
        }
    }
    // The first decomposition: a font without À gets A and the grave.
    const PreparationCase decomposed = {"U+00C0", {0x41, 0x300}, {0xC0}, false, {{0x41, 0}, {0x300, 0}}};
    expectPrepared(decomposed);
}

TEST(TextPreparation, VariationSequencesThroughFormat14)
{
    // U+4E00 with VS1 has a glyph of its own (50); with VS2 the default
    // glyph; with VS3 the font says nothing, and both go through as they are.
    const std::vector<uint32_t> font = {0x4E00, 0xFE00, 0xFE01, 0xFE02};
    const std::vector<uint8_t> bytes = cmapOf(font, {{0xFE00, 0x4E00, 50}, {0xFE01, 0x4E00, 0}});
    LEErrorCode status = LE_NO_ERROR;
    const CharacterMap cmap(LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())), status);
    ASSERT_TRUE(cmap.hasVariations());
    EXPECT_EQ(cmap.glyphForVariation(0x4E00, 0xFE00, status), 50u);
    EXPECT_EQ(cmap.glyphForVariation(0x4E00, 0xFE01, status), glyphOf(font, 0x4E00));
    // Zero says that the font does not list the sequence. That is an ordinary answer and no
    // failure, so the status checked below stays clear.
    EXPECT_EQ(cmap.glyphForVariation(0x4E00, 0xFE02, status), 0u);
    EXPECT_EQ(cmap.glyphForVariation(0x4E01, 0xFE00, status), 0u);
    EXPECT_EQ(status, LE_NO_ERROR);
    const uint32_t text[] = {0x4E00, 0xFE00, 0x4E00, 0xFE01, 0x4E00, 0xFE02};
    GlyphRun run;
    TextProperties properties;
    prepareText(codePointText(text, 6), cmap, TextSettings(), run, properties, status);
    Glyphs got;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        got.push_back({run.glyph(i), run.cluster(i)});
    }
    // A sequence the font knows becomes one glyph at the base's cluster, so six characters give
    // four glyphs. The unknown selector stays as an entry of its own, joined to cluster 4 and
    // marked hidden.
    EXPECT_EQ(got, (Glyphs{{50, 0}, {glyphOf(font, 0x4E00), 2}, {glyphOf(font, 0x4E00), 4},
                           {glyphOf(font, 0xFE02) | kHiddenGlyphBit, 4}}));

    // A format-14 subtable whose records run past it: nothing read
    // outside, and the fault reported.
    std::vector<uint8_t> cut = bytes;
    // The format-14 subtable is last and 49 bytes long: 32 of header and records, then tables of 9
    // and 8. The cut leaves 43, fewer than its length field says, while the format-12 subtable
    // before it stays whole.
    cut.resize(cut.size() - 6);
    LEErrorCode cutStatus = LE_NO_ERROR;
    const CharacterMap cutMap(LETableReference(cut.data(), static_cast<uint32_t>(cut.size())), cutStatus);
    EXPECT_EQ(cutStatus, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_FALSE(cutMap.hasVariations());
}

TEST(TextPreparation, ScriptAndDirectionAreGuessedFromTheFirstCharacterWithAScript)
{
    struct Case {
        const char *what;
        std::vector<uint32_t> text;
        uint32_t script;
        TextDirection direction;
    };
    // Digits, spaces, brackets and combining marks have no script of their own and are passed
    // over; the first character that has one decides, whatever follows it. Where none is found,
    // the direction falls back to left-to-right.
    const Case cases[] = {
        {"Arabic after digits and a space", {0x31, 0x20, 0x628, 0x61}, scriptTag('A', 'r', 'a', 'b'),
         TextDirection::rtl},
        {"Hebrew", {0x5D0}, scriptTag('H', 'e', 'b', 'r'), TextDirection::rtl},
        {"Latin before Arabic", {0x28, 0x61, 0x628}, scriptTag('L', 'a', 't', 'n'), TextDirection::ltr},
        {"Greek after a mark", {0x301, 0x3B1}, scriptTag('G', 'r', 'e', 'k'), TextDirection::ltr},
        {"nothing but common characters", {0x31, 0x28}, kUnknownScript, TextDirection::ltr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Prepared p = prepare(cmapOf({0x61}), codePointText(c.text.data(), c.text.size()));
        EXPECT_EQ(p.properties.script, c.script);
        EXPECT_EQ(p.properties.direction, c.direction);
    }
    // A script given decides the direction; a direction given is kept.
    TextSettings settings;
    settings.script = scriptTag('A', 'r', 'a', 'b');
    const uint32_t latin[] = {0x61};
    // Guessing is still on, but the direction comes from the Arabic script given and not from the
    // Latin letter in the text.
    EXPECT_EQ(prepare(cmapOf({0x61}), codePointText(latin, 1), settings).properties.direction, TextDirection::rtl);
    settings.guessDirection = false;
    settings.direction = TextDirection::ttb;
    // `settings` still holds the Arabic script, so this also shows that a given direction wins
    // over the one the script implies.
    EXPECT_EQ(prepare(cmapOf({0x61}), codePointText(latin, 1), settings).properties.direction, TextDirection::ttb);
}

} // namespace
