// The 'morx' driver's walk: every bound of the table, its chains and
// subtables, at the value that must pass and one past it, over tables at
// the very end of exact-size heap blocks; then features and direction.
#include "morph/MorxDriver.h"
#include "morph/SegmentOffsetCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sfnt/FontFile.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/PlanAgreement.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

// A non-contextual subtable mapping glyph `from` to `to` (format 2).
Bytes mapping(uint16_t from, uint16_t to, uint32_t flags = 1, uint32_t coverage = 0x20000004u)
{
    // The default flags of 1 let a chain whose flags hold 0x1 enable the subtable. The default
    // coverage has type 4, non-contextual, in its low byte and the all-directions bit 0x20000000,
    // so the text direction does not decide unless a test passes its own value.
    return mappingSubtable({{from, to}}, flags, coverage);
}

// The subtable with `length` in its length field, and cut to it (or not).
Bytes cutSubtable(const Bytes &subtable, uint32_t length, bool cut = true)
{
    // With cut, the bytes really end at length, so what follows in the chain begins there. Without
    // it the length field alone is changed and the bytes stay, which gives a subtable that claims
    // less than it holds.
    std::vector<uint8_t> bytes = cut ? Bytes(subtable).cut(length).bytes() : subtable.bytes();
    // The field is big-endian: a length of 20 is stored as 0, 0, 0, 20 through shifts by 24, 16, 8
    // and 0. The second condition keeps the writes inside a subtable cut to fewer than four bytes.
    for (int i = 0; i < 4 && static_cast<size_t>(i) < bytes.size(); i += 1) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    Bytes b;
    return b.append(bytes);
}

// Reports are appended as they arrive, so a test can compare the whole sequence of one kind. Each
// kind has its own vector, and the order between, say, a fault and a subtable's outcome is not
// kept.
class Recorder : public MorxObserver {
public:
    void subtable(const MorxSubtableInfo &info) override { outcomes.push_back(info.outcome); }
    void fault(const MorxFault &fault) override { faults.push_back(fault.kind); }
    void featureNotFound(const MorxFeature &feature) override { missing.push_back(feature); }
    void offsetBaseSuspect(const MorxSubtableInfo &, const SegmentOffsetSuspect &suspect) override
    {
        suspects.push_back(suspect);
    }
    std::vector<SubtableOutcome> outcomes;
    std::vector<SegmentOffsetSuspect> suspects;
    std::vector<MorxFault::Kind> faults;
    std::vector<MorxFeature> missing;
};

// The run works directly in glyphs, so that vector holds the output once the walk returns, and
// report holds what the observer was told on the way.
struct Result {
    std::vector<uint32_t> glyphs;
    int32_t status;
    Recorder report;
};

// Takes the same input through the table with an observer, without one, and through a plan. The
// parameter glyphs is never handed to a run itself: result.glyphs and quiet are copies, which
// leaves the original for the next comparison.
Result apply(const Bytes &table, std::vector<uint32_t> glyphs, const MorxSettings &settings = MorxSettings())
{
    Result result{glyphs, 0, {}};
    PlacedBytes bytes(table.bytes());
    const LETableReference morxRef(bytes.data(), bytes.size());
    // The caller's array, lent to the run: its length is the run's bound.
    const uint32_t count = static_cast<uint32_t>(glyphs.size());
    // Length and capacity are both count, so the run has no room to grow. The size check after the
    // walk holds because the tables given to this helper substitute glyphs one for one.
    GlyphRun run(result.glyphs.data(), nullptr, count, count);
    LEErrorCode success = LE_NO_ERROR;
    applyMorx(morxRef, settings, run, success, &result.report);
    result.status = success;
    EXPECT_EQ(run.size(), count);

    // The same walk with no observer gives the same run and status.
    std::vector<uint32_t> quiet = glyphs;
    GlyphRun quietRun(quiet.data(), nullptr, count, count);
    LEErrorCode quietStatus = LE_NO_ERROR;
    applyMorx(morxRef, settings, quietRun, quietStatus);
    EXPECT_EQ(quiet, result.glyphs);
    EXPECT_EQ(quietStatus, success);
    expectTablePlanAgrees(morxRef, settings, glyphs);
    return result;
}

using K = MorxFault::Kind;

TEST(MorxDriver, EveryBoundOfTheWalk)
{
    const Bytes good = mapping(10, 100); // 36 bytes
    // The chain is 16 bytes of header and the 36 of good, 52 in all. Behind the table's 8-byte
    // header it ends at byte 60, so cutting the table to 8 + 52 - 1 = 59 leaves the chain one byte
    // too long.
    const Bytes chainOfOne = morxChain(1, {}, {good});
    struct Case {
        std::string name;
        Bytes table;
        std::vector<uint32_t> expected; // the run 10, 11
        // An empty list also stands for a walk that ends with LE_NO_ERROR; a listed fault means
        // LE_OUT_OF_BOUNDS_ERROR.
        std::vector<K> faults;
    };
    // The chain's length field says 51, which leaves 35 bytes after its header for a subtable of
    // 36.
    Bytes padded = morxTable({morxChain(1, {}, {good}, 16 + 35)}, 1);
    padded.pad(16); // bytes after the chain: a subtable bounded by the table would fit
    // The expected glyphs also show how far the walk came. With two chains claimed and one
    // present, the first chain's 10 to 100 stays although the second header is a fault. In the
    // case of three claimed features, a chain of 16 + 24 = 40 bytes has room for two entries of 12
    // bytes, not three, and no subtable is reached.
    const std::vector<Case> cases = {
        {"chain ends exactly at the table's end", morxTable({chainOfOne}), {100, 11}, {}},
        {"chain one byte past the table's end", Bytes(morxTable({chainOfOne})).cut(8 + 52 - 1), {10, 11},
         {K::chainLength}},
        {"table shorter than its header", Bytes(morxTable({chainOfOne})).cut(7), {10, 11}, {K::morxHeader}},
        {"version 1", morxTable({chainOfOne}, -1, 1), {10, 11}, {K::morxVersion}},
        {"chain header cut", Bytes(morxTable({chainOfOne})).cut(8 + 15), {10, 11}, {K::chainHeader}},
        {"chain of exactly its header", morxTable({morxChain(1, {}, {}, 16)}), {10, 11}, {}},
        {"chain shorter than its header", morxTable({Bytes(morxChain(1, {}, {}, 15)).pad(1)}), {10, 11},
         {K::chainLength}},
        {"feature entries exactly fill the chain", morxTable({morxChain(1, {{1, 0, 1, 0}, {2, 0, 1, 0}}, {})}),
         {10, 11}, {}},
        {"one feature entry past the chain", morxTable({morxChain(1, {{1, 0, 1, 0}, {2, 0, 1, 0}}, {}, 16 + 24, 3)}),
         {10, 11}, {K::featureEntries}},
        {"more chains than the table holds", morxTable({chainOfOne}, 2), {100, 11}, {K::chainHeader}},
        {"subtable exactly to its chain's end", morxTable({morxChain(1, {}, {good, mapping(11, 111)})}), {100, 111},
         {}},
        {"subtable bounded by its chain, not the table", padded, {10, 11}, {K::subtableLength}},
        {"subtable header past its chain", morxTable({morxChain(1, {}, {good}, -1, -1, 2)}), {100, 11},
         {K::subtableHeader}},
        {"subtable length below its header's 12 bytes", morxTable({morxChain(1, {}, {cutSubtable(good, 8, false)})}),
         {10, 11}, {K::subtableLength}},
        {"any shared flag enables a subtable", morxTable({morxChain(1, {}, {mapping(10, 100, 3)})}), {100, 11}, {}},
        {"no shared flag", morxTable({morxChain(1, {}, {mapping(10, 100, 2)})}), {10, 11}, {}},
        // A fault in one subtable's data does not stop the next one.
        {"construction fault mid-chain", morxTable({morxChain(1, {}, {cutSubtable(good, 20), mapping(11, 111)})}),
         {10, 111}, {K::construction}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = apply(c.table, {10, 11});
        EXPECT_EQ(r.glyphs, c.expected);
        EXPECT_EQ(r.report.faults, c.faults);
        // The status remembers a fault even where the walk went on, as after the construction
        // fault that still lets 11 become 111.
        EXPECT_EQ(r.status, c.faults.empty() ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR);
    }
}

TEST(MorxDriver, NoLookupFormatIsReadFromTwelveOrThirteenBytes)
{
    // The table ends with the subtable, so a read of its byte 12 or 13 is
    // an AddressSanitizer report.
    for (size_t length : {size_t{12}, size_t{13}}) {
        // A length of 12 or 13 passes the check against the 12-byte subtable header, but the
        // two-byte format word needs 14. The fault is therefore the lookup format's and not the
        // subtable length's.
        const Bytes cut = cutSubtable(mapping(10, 100), static_cast<uint32_t>(length));
        const Result r = apply(morxTable({morxChain(1, {}, {cut})}), {10});
        EXPECT_EQ(r.report.faults, std::vector<K>{K::lookupFormat}) << length;
        EXPECT_EQ(r.glyphs, std::vector<uint32_t>{10});
    }
}

TEST(MorxDriver, FourteenAndFifteenByteSubtablesHoldOnlyTheFormat)
{
    // Found by the font fuzzer: the format word fits, the header record
    // that construction verifies does not.
    for (uint32_t length : {14u, 15u}) {
        const Result r =
            apply(morxTable({morxChain(1, {}, {cutSubtable(mapping(10, 100), length), mapping(11, 111)})}), {10, 11});
        // The second subtable shows that the walk moves on by the stated length: it begins 14 or
        // 15 bytes after the first and still maps 11 to 111.
        EXPECT_EQ(r.report.faults, std::vector<K>{K::construction}) << length;
        EXPECT_EQ(r.glyphs, (std::vector<uint32_t>{10, 111})) << length;
    }
}

TEST(MorxDriver, FeaturesChangeEachChainsFlags)
{
    // Default flags 0x1: subtable A (0x1) on; B (0x2) and C (0x4) off.
    // Feature 37:1 turns 0x2 on and keeps the rest; 37:0 turns it off;
    // 5:1 turns 0x1 off and 0x4 on (an exclusive setting).
    const Bytes table =
        morxTable({morxChain(0x1, {{37, 0, 0x0, ~0x2u}, {37, 1, 0x2, ~0x2u}, {5, 1, 0x4, ~0x1u}},
                             {mapping(10, 100, 0x1), mapping(11, 111, 0x2), mapping(12, 122, 0x4)})});
    struct Case {
        std::string name;
        // The order of this list does not decide the result, because the entries are taken in the
        // chain's order. For 37:1 and 37:0 together, the chain lists 37:0 first: the flags 0x1
        // stay 0x1, then 37:1 makes them 0x3, and subtable B is on.
        std::vector<MorxFeature> features;
        std::vector<uint32_t> expected;
        // How many requested features the chain has no entry for. Such a request is reported to
        // the observer but is no error, and the features beside it still take effect.
        size_t missing;
    };
    // An entry keeps the flags its last word masks and then adds its third. For 5:1 that is (0x1 &
    // ~0x1) | 0x4 = 0x4, so C alone applies; for 37:1 it is (0x1 & ~0x2) | 0x2 = 0x3, so A and B
    // do.
    const std::vector<Case> cases = {
        {"defaults", {}, {100, 11, 12}, 0},
        {"one feature on", {{37, 1}}, {100, 111, 12}, 0},
        {"on, then off in the chain's order", {{37, 1}, {37, 0}}, {100, 111, 12}, 0},
        {"exclusive setting", {{5, 1}}, {10, 11, 122}, 0},
        {"a feature the font lacks", {{99, 1}, {37, 1}}, {100, 111, 12}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MorxSettings settings;
        settings.features = c.features.data();
        settings.featureCount = static_cast<uint32_t>(c.features.size());
        // Each glyph of the run belongs to one subtable, so the output reads as the list of
        // subtables that were on.
        const Result r = apply(table, {10, 11, 12}, settings);
        EXPECT_EQ(r.glyphs, c.expected);
        EXPECT_EQ(r.status, LE_NO_ERROR);
        EXPECT_EQ(r.report.missing.size(), c.missing);
    }
}

TEST(MorxDriver, CoverageBitsFollowTheDirection)
{
    // Horizontal-only, vertical-only, and all-directions subtables.
    const Bytes table = morxTable({morxChain(1, {},
                                             {mapping(10, 100, 1, 0x00000004u), mapping(11, 111, 1, 0x80000004u),
                                              mapping(12, 122, 1, 0xA0000004u)})});
    // The last subtable has the vertical bit 0x80000000 and the all-directions bit 0x20000000
    // together. It applies in both kinds of text, so the all-directions bit outweighs the vertical
    // one.
    MorxSettings settings;
    const Result horizontal = apply(table, {10, 11, 12}, settings);
    EXPECT_EQ(horizontal.glyphs, (std::vector<uint32_t>{100, 11, 122}));
    for (const TextDirection direction : {TextDirection::ttb, TextDirection::btt}) {
        SCOPED_TRACE(static_cast<int>(direction));
        settings.direction = direction;
        const Result vertical = apply(table, {10, 11, 12}, settings);
        EXPECT_EQ(vertical.glyphs, (std::vector<uint32_t>{10, 111, 122}));
        // A subtable skipped for its direction is still reported, with an outcome of its own.
        // Index 0 is the horizontal-only one, the first in the chain.
        EXPECT_EQ(vertical.report.outcomes[0], SubtableOutcome::directionOff);
    }
    // Right-to-left text is horizontal as far as coverage goes, and the glyphs come back in the
    // order they went in.
    settings.direction = TextDirection::rtl;
    EXPECT_EQ(apply(table, {10, 11, 12}, settings).glyphs, (std::vector<uint32_t>{100, 11, 122}));
}

// A format-4 subtable mapping 10..12 to 100..102, its glyph array right
// after the records (subtable byte 36), its value counted from `origin`:
// 12 as fonts are written (from the lookup table), 0 from the subtable.
Bytes segmentArray(uint16_t origin)
{
    // The segment's value is 36 - 12 = 24 or 36 - 0 = 36. Read from the matching origin, both lead
    // to subtable byte 36, and glyph 12, the third of the segment, finds 102 at byte 40. The
    // 0xFFFF record closes the segment list.
    const Bytes lookup = Bytes(segmentLookup(4, {{12, 10, static_cast<uint16_t>(36 - origin)}, {0xFFFF, 0xFFFF, 0}}))
                             .u16(100)
                             .u16(101)
                             .u16(102);
    Bytes b;
    return b.append(nonContextualSubtable(lookup));
}

TEST(MorxDriver, ReadsFormat4AsFontsAreWrittenAndSaysWhenAFontLooksWrittenTheOtherWay)
{
    const Bytes aat = morxTable({morxChain(1, {}, {segmentArray(12)})});
    const Bytes fromSubtable = morxTable({morxChain(1, {}, {segmentArray(0)})});
    struct Case {
        std::string name;
        // A reference, so the two tables above must outlive the cases.
        const Bytes &table;
        SegmentOffsetBase offsets;
        std::vector<uint32_t> expected;
        bool suspect;
    };
    // In the third case the value 36 is counted from the lookup table at byte 12, which puts the
    // array at byte 48. The subtable ends at 36 + 3 * 2 = 42, so 10 and 12 find no value and stay
    // as they are.
    const Case cases[] = {
        {"the default reads a font as written", aat, MorxSettings().offsets, {100, 102, 13}, false},
        // Subtable bytes 24 and 28: the segment's own lastGlyph and value.
        {"read the other way, its array overlaps the records", aat, SegmentOffsetBase::subtable, {12, 24, 13},
         true},
        {"a subtable-based table read as fonts are, runs past its end", fromSubtable, SegmentOffsetBase::lookupTable,
         {10, 12, 13}, true},
        {"and read its own way", fromSubtable, SegmentOffsetBase::subtable, {100, 102, 13}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MorxSettings settings;
        settings.offsets = c.offsets;
        // The run holds the segment's first and last glyph and 13, which is just past it and must
        // stay unchanged under either reading.
        const Result r = apply(c.table, {10, 12, 13}, settings);
        EXPECT_EQ(r.glyphs, c.expected);
        // Two glyphs of the run fall in the suspect segment, yet one report is expected. The
        // assertion stops the test here on a wrong count, before suspects[0] is read.
        ASSERT_EQ(r.report.suspects.size(), c.suspect ? 1u : 0u);
        if (c.suspect) {
            const SegmentOffsetSuspect &s = r.report.suspects[0];
            EXPECT_EQ(s.offsets, c.offsets);
            EXPECT_NE(s.looksLike, c.offsets);
            EXPECT_EQ(s.firstGlyph, 10);
            EXPECT_EQ(s.lastGlyph, 12);
            // Positions in the report count from the subtable's start: 12 bytes of header, 12 of
            // format and search header, and two records of 6 give 36. An array start of 24 lies
            // below that and overlaps the records; 48 does not.
            EXPECT_EQ(s.recordsEnd, 36u);
            EXPECT_EQ(s.overlapsRecords, c.offsets == SegmentOffsetBase::subtable);
            EXPECT_EQ(s.arrayStart, c.offsets == SegmentOffsetBase::subtable ? 24 : 48);
        }
    }
}

// A font with one table, whose directory record may lie.
std::vector<uint8_t> fontWith(uint32_t tag, const Bytes &table, uint32_t offset, uint32_t length)
{
    Bytes b;
    // These 12 bytes and the 16-byte record after them put the table at byte 28 whatever offset
    // says. The record's offset and length are written unchecked, which is how a caller makes it
    // lie.
    b.u32(0x00010000u).u16(1).u16(16).u16(0).u16(0);
    b.u32(tag).u32(0).u32(offset).u32(length).append(table.bytes());
    return b.bytes();
}

TEST(FontFile, TableBounds)
{
    const uint32_t morxTag = makeTag('m', 'o', 'r', 'x');
    const Bytes table = morxTable({morxChain(1, {}, {mapping(10, 100)})});
    const uint32_t at = 28;
    const uint32_t size = static_cast<uint32_t>(table.size());
    struct Case {
        std::string name;
        uint32_t offset, length;
        bool found;
    };
    // In the wrapping case the length is 0xFFFFFFE5, and 28 plus that is 1 in 32 bits. A check
    // that added the two in 32 bits would see an end well inside the file.
    const Case cases[] = {
        {"exactly to the file's end", at, size, true},
        {"one byte past it", at, size + 1, false},
        {"offset plus length wraps at 32 bits", at, 0xFFFFFFFFu - at + 2, false},
        {"length 0", at, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlacedBytes bytes(fontWith(morxTag, table, c.offset, c.length));
        const LETableReference file(bytes.data(), bytes.size());
        LEErrorCode success = LE_NO_ERROR;
        FontFileFault fault;
        uint32_t glyph = 10;
        GlyphRun run(&glyph, nullptr, 1, 1);
        const FontMorx found = applyFontMorx(file, 0, MorxSettings(), run, success, nullptr, &fault);
        EXPECT_EQ(found, c.found ? FontMorx::applied : FontMorx::unreadable);
        EXPECT_EQ(glyph, c.found ? 100u : 10u);
        EXPECT_EQ(success, c.found ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR);
        // A record that is present but has length 0 counts as a table outside the file, not as a
        // missing one, so it takes the failing path too.
        EXPECT_EQ(fault.kind, c.found ? FontFileFault::none : FontFileFault::tableOutside);
    }

    // No 'morx' at all is no fault.
    PlacedBytes other(fontWith(makeTag('h', 'e', 'a', 'd'), table, at, size));
    LEErrorCode success = LE_NO_ERROR;
    FontFileFault fault;
    uint32_t glyph = 10;
    GlyphRun run(&glyph, nullptr, 1, 1);
    EXPECT_EQ(applyFontMorx(LETableReference(other.data(), other.size()), 0, MorxSettings(), run, success, nullptr,
                            &fault),
              FontMorx::noMorx);
    EXPECT_EQ(success, LE_NO_ERROR);
    // The missing table is named in the fault while the status stays clean, so fault.kind alone
    // does not tell a caller that the call failed.
    EXPECT_EQ(fault.kind, FontFileFault::tableMissing);

    // A status that holds a failure reads nothing.
    success = LE_OUT_OF_BOUNDS_ERROR;
    // The same file gave noMorx just above. The failure already in the status decides before the
    // file is looked at.
    EXPECT_EQ(applyFontMorx(LETableReference(other.data(), other.size()), 0, MorxSettings(), run, success),
              FontMorx::unreadable);
}

} // namespace
} // namespace zembri_48
