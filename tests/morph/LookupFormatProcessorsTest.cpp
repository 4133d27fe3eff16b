// Every lookup format's processor, made through createInstance over a
// subtable at the very end of an exact-size heap block (at an even and an
// odd address), so that a read past it is an AddressSanitizer report.
#include "morph/LookupValueProcessor2.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/SegmentArrayLookupOffsetProcessor2.h"
#include "morph/SegmentArrayProcessor2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

// Typed int32_t rather than left as the enumerator, so that it can stand in a Case's status column
// and be compared with Outcome::success.
constexpr int32_t kFault = LE_OUT_OF_BOUNDS_ERROR;

// What one pass left behind: the run after substitution, the final status and the class of the
// processor that did it. classID is null when createInstance gave no processor.
struct Outcome {
    std::vector<uint32_t> glyphs;
    int32_t success;
    UClassID classID;
};

// Makes a processor over a placed copy of the subtable and runs one pass. The glyphs come in by
// value because the storage points at this vector and the pass rewrites it in place. The default
// base here is the subtable, while createInstance called without a base reads format 4 from the
// lookup table, so format 4 callers must say which one they mean.
Outcome runSubtable(const std::vector<uint8_t> &subtable, std::vector<uint32_t> glyphs, size_t misalign,
                    SegmentOffsetBase offsets = SegmentOffsetBase::subtable, uint32_t glyphCount = kUnknownGlyphCount)
{
    // Has to outlive the processor, which reads the subtable out of this block while the pass
    // runs.
    PlacedBytes bytes(subtable, misalign);
    const LETableReference root(bytes.data(), bytes.size());
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> argument(root, success);
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(argument, success, offsets, glyphCount);
    // A function that returns a value cannot use ASSERT_NE, so the failure is recorded and the
    // untouched run goes back to the caller.
    if (processor == nullptr) {
        ADD_FAILURE() << "no processor";
        return {glyphs, success, nullptr};
    }
    // Checked before the pass so that a fault listed in a case is known to come from process and
    // not from construction. The same status is then handed on to the pass, which would change
    // nothing if it already held a failure.
    EXPECT_EQ(success, LE_NO_ERROR) << "construction";
    LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    processor->process(storage, success);
    // Read while the processor still exists; the caller of createInstance owns it and deletes it
    // on the next line.
    const UClassID id = processor->getDynamicClassID();
    delete processor;
    return {glyphs, success, id};
}

// One row of a format's table: the lookup bytes, the run before and after the pass, and the status
// the pass must end with (0 or kFault). A faulting row still lists the whole run, since glyphs
// around the faulting one are expected to be substituted.
struct Case {
    std::string name;
    Bytes lookup;
    std::vector<uint32_t> input;
    std::vector<uint32_t> expected;
    int32_t status;
    uint32_t glyphCount;
};

// Wraps each lookup in a subtable and runs it twice, at an even and at an odd address. Both runs
// must agree with the same expectation, so a result that depended on alignment would show up. The
// checks are non-fatal, and the trace names the case, so one bad row does not hide the rest.
void runCases(const std::vector<Case> &cases, UClassID expectedClass,
              SegmentOffsetBase offsets = SegmentOffsetBase::subtable)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t misalign : {size_t{0}, size_t{1}}) {
            const Outcome out = runSubtable(nonContextualSubtable(c.lookup), c.input, misalign, offsets, c.glyphCount);
            EXPECT_EQ(out.glyphs, c.expected) << "misalign " << misalign;
            EXPECT_EQ(out.success, c.status) << "misalign " << misalign;
            EXPECT_EQ(out.classID, expectedClass);
        }
    }
}

// Stands for no glyph count given. Format 0 carries no length of its own, so without a count a
// glyph past the array is a fault; with one, a glyph at or above the count is simply not covered.
constexpr uint32_t kAny = kUnknownGlyphCount;

// Format 0 with a value for every glyph index, 0 to 0xFFFF: glyph g gives
// g ^ 1.
Bytes everyGlyphArray()
{
    Bytes b;
    b.u16(0);
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end. The result is 2 + 65,536 * 2 = 131,074 bytes.
    for (uint32_t g = 0; g <= 0xFFFF; g += 1) {
        b.u16(g ^ 1);
    }
    return b;
}

TEST(SimpleArrayProcessor2, Format0)
{
    // Ten bytes: the format word, then the value of glyph g at byte 2 + 2 * g. Cutting to 9 bytes
    // leaves half of glyph 3's value at bytes 8-9, while glyph 2's at 6-7 is whole.
    const Bytes four = simpleArrayLookup({5, 6, 7, 8});
    // The lookup goes by the low 16 bits and the upper 16 are carried over: 0x00020002 looks up
    // glyph 2 and becomes 0x00020007. A fault leaves its own glyph alone but does not end the
    // pass: in {4, 1} glyph 4 faults and glyph 1 still becomes 6.
    runCases({
        {"hits, upper bits kept", four, {0, 1, 3, 0x00020002u}, {5, 6, 8, 0x00020007u}, 0, kAny},
        {"the last value ends the table", four, {3}, {8}, 0, 4},
        {"past the table, count unknown: a fault", four, {4, 1}, {4, 6}, kFault, kAny},
        {"past the font's glyph count: not covered", four, {4, 1}, {4, 6}, 0, 4},
        {"glyph count larger than the array", four, {2, 9}, {7, 9}, kFault, 20},
        {"array cut inside its last value", Bytes(four).cut(9), {2, 3}, {7, 3}, kFault, kAny},
        {"0xFFFF is written like any value", simpleArrayLookup({0xFFFF}), {0}, {0xFFFF}, 0, 1},
        {"65,536 values and no glyph count: glyph 0xFFFF has one", everyGlyphArray(), {0xFFFF, 0xFFFE},
         {0xFFFE, 0xFFFF}, 0, kAny},
    }, SimpleArrayProcessor2::getStaticClassID());
}

TEST(SegmentSingleProcessor2, Format2)
{
    // Each record is given as last glyph, first glyph, value, and takes 6 bytes after a 12-byte
    // header. The terminator carries a value of 0x1234 so that a search which matched glyph 0xFFFF
    // against it would visibly change the run.
    const Bytes table = segmentLookup(2, {{12, 10, 50}, {20, 15, 60}, {0xFFFF, 0xFFFF, 0x1234}});
    // With 0x7FFF units claimed, glyph 16 is found in a real record, but glyph 30 lies beyond
    // both, so its search runs out of table and faults. The cut at 12 + 6 + 5 takes the last byte
    // of the second record's value: glyph 11 still gets 50 and glyph 16 faults. A unitSize below
    // the record's 6 bytes is no fault; it just matches nothing.
    runCases({
        {"hits, misses and gaps", table, {9, 10, 12, 13, 14, 15, 20, 21, 0x0001000Bu}, {9, 50, 50, 13, 14, 60, 60, 21,
                                                                                         0x00010032u}, 0, kAny},
        {"the terminator holds no glyph", table, {0xFFFF}, {0xFFFF}, 0, kAny},
        {"value 0 is glyph 0", segmentLookup(2, {{12, 10, 0}}), {11}, {0}, 0, kAny},
        {"unitSize larger than the record", segmentLookup(2, {{12, 10, 50}, {20, 15, 60}}, 10), {11, 16},
         {50, 60}, 0, kAny},
        {"nUnits that lies", segmentLookup(2, {{12, 10, 50}, {20, 15, 60}}, 6, 0x7FFF), {16, 30}, {60, 30}, kFault,
         kAny},
        {"last record cut short", Bytes(segmentLookup(2, {{12, 10, 50}, {20, 15, 60}})).cut(12 + 6 + 5), {11, 16},
         {50, 16}, kFault, kAny},
        {"unitSize 5 finds nothing", segmentLookup(2, {{12, 10, 50}}, 5), {11}, {11}, 0, kAny},
        {"two segments for one glyph: the first", segmentLookup(2, {{5, 5, 10}, {5, 5, 20}, {0xFFFF, 0xFFFF, 0}}),
         {5}, {10}, 0, kAny},
    }, SegmentSingleProcessor2::getStaticClassID());
}

TEST(SingleTableProcessor2, Format6)
{
    // Records are a glyph and its value, 4 bytes each. The terminator's value is 0, so treating it
    // as a mapping would turn glyph 0xFFFF into glyph 0.
    const Bytes table = singleLookup({{3, 30}, {7, 70}, {9, 90}, {0xFFFF, 0}});
    // As in format 2, a false nUnits harms just the glyphs whose search leaves the table: 7 is
    // found, 8 faults. Where a glyph has two records the first must win, whether or not a
    // terminator follows them.
    runCases({
        {"hits and misses", table, {2, 3, 7, 8, 9, 10, 0x00030009u}, {2, 30, 70, 8, 90, 10, 0x0003005Au}, 0, kAny},
        {"the terminator maps nothing", table, {0xFFFF}, {0xFFFF}, 0, kAny},
        {"unitSize larger than the record", singleLookup({{3, 30}, {7, 70}}, 6), {3, 7, 5}, {30, 70, 5}, 0, kAny},
        {"nUnits that lies", singleLookup({{3, 30}, {7, 70}}, 4, 1000), {7, 8}, {70, 8}, kFault, kAny},
        {"value in the table's last bytes", singleLookup({{3, 30}, {7, 0xFFFF}}), {7}, {0xFFFF}, 0, kAny},
        {"unitSize 3 finds nothing", singleLookup({{3, 30}}, 3), {3}, {3}, 0, kAny},
        {"two records for one glyph: the first", singleLookup({{5, 10}, {5, 20}, {0xFFFF, 0}}), {5}, {10}, 0, kAny},
        {"two records for one glyph, no terminator", singleLookup({{5, 10}, {5, 20}}), {5}, {10}, 0, kAny},
    }, SingleTableProcessor2::getStaticClassID());
}

TEST(TrimmedArrayProcessor2, Format8)
{
    // The header takes 6 bytes and glyph g's value lies at 6 + 2 * (g - 10). Cut to 11 bytes,
    // glyph 12's value at bytes 10-11 has lost its second byte, while glyph 11's at 8-9 is whole.
    const Bytes table = trimmedArrayLookup(10, 3, {100, 101, 102});
    // With a claimed count of 5, glyph 13 is covered on paper but its value would start at byte
    // 12, the table's end, so it faults; glyph 14 does the same. In the last case first glyph plus
    // count is 0x10000, which would be 0 in 16 bits and cover nothing.
    runCases({
        {"hits and misses at both ends", table, {9, 10, 11, 12, 13, 0x0001000Cu}, {9, 100, 101, 102, 13, 0x00010066u},
         0, kAny},
        {"glyphCount that lies", trimmedArrayLookup(10, 5, {100, 101, 102}), {12, 13, 14}, {102, 13, 14}, kFault,
         kAny},
        {"array cut inside its last value", Bytes(table).cut(6 + 5), {11, 12}, {101, 12}, kFault, kAny},
        {"glyphCount 0 covers nothing", trimmedArrayLookup(10, 0, {}), {10}, {10}, 0, kAny},
        {"covers up to glyph 0xFFFF", trimmedArrayLookup(0xFFFE, 2, {1, 2}), {0xFFFF, 0xFFFE}, {2, 1}, 0, kAny},
    }, TrimmedArrayProcessor2::getStaticClassID());
}

TEST(ExtendedTrimmedArrayProcessor2, Format10)
{
    // Values start at byte 8 and are unitSize bytes wide, but a glyph index has 16 bits. A wider
    // value faults and leaves the glyph alone instead of being truncated: 0x10000 and 0x100000000
    // would both become glyph 0. An unsupported unitSize is a fault here, unlike in formats 2 and
    // 6, where one too small for the record finds nothing and the status stays a success.
    runCases({
        {"unitSize 1", extendedTrimmedArrayLookup(1, 5, 2, {0x7F, 0xFF}), {5, 6, 7}, {0x7F, 0xFF, 7}, 0, kAny},
        {"unitSize 2", extendedTrimmedArrayLookup(2, 5, 2, {0x1234, 0xFFFF}), {5, 6}, {0x1234, 0xFFFF}, 0, kAny},
        {"unitSize 4", extendedTrimmedArrayLookup(4, 5, 2, {0xFFFF, 0x10000}), {0x00070005u, 6, 5},
         {0x0007FFFFu, 6, 0xFFFF}, kFault, kAny},
        {"unitSize 8", extendedTrimmedArrayLookup(8, 5, 2, {42, 0x100000000ull}), {5, 6}, {42, 6}, kFault, kAny},
        {"unitSize 3 is no format", extendedTrimmedArrayLookup(3, 5, 1, {1}), {5}, {5}, kFault, kAny},
        {"glyphCount that lies", extendedTrimmedArrayLookup(4, 5, 3, {1, 2}), {6, 7}, {2, 7}, kFault, kAny},
        {"array cut inside its last value", Bytes(extendedTrimmedArrayLookup(4, 5, 2, {1, 2})).cut(8 + 7), {5, 6},
         {1, 6}, kFault, kAny},
    }, ExtendedTrimmedArrayProcessor2::getStaticClassID());
}

// A format-4 table written as fonts for the AAT format write it: the
// glyph array of the one segment lies 24 bytes from the lookup table's
// first byte (subtable byte 36).
Bytes lookupOffsetTable(uint16_t value, uint16_t lastGlyph = 12)
{
    // The 12-byte header and two 6-byte records make the 24 bytes in front of the glyph array.
    // Raising lastGlyph to 13 widens the segment without adding a fourth value, which is how the
    // case past the end is made.
    Bytes b = segmentLookup(4, {{lastGlyph, 10, value}, {0xFFFF, 0xFFFF, 0}});
    return b.u16(100).u16(101).u16(102);
}

TEST(SegmentArrayLookupOffsetProcessor2, Format4FromTheLookupTable)
{
    // Glyph g reads the word at lookup byte value + 2 * (g - 10). With value 24, glyph 11 reads
    // byte 26 and gets 101. With value 0, glyph 10 reads the format word and becomes glyph 4.
    runCases({
        {"array at lookup byte 24", lookupOffsetTable(24), {9, 10, 11, 12, 13}, {9, 100, 101, 102, 13}, 0, kAny},
        {"value 0 is the lookup table's own first word", lookupOffsetTable(0), {10}, {4}, 0, kAny},
        {"unsigned: 0xFFF0 lies far past the subtable", lookupOffsetTable(0xFFF0), {10}, {10}, kFault, kAny},
        // 24 + 2 * 3 = 30 from the lookup table: subtable bytes 42-43, one
        // past the end of its 42 bytes.
        {"entry past the end", lookupOffsetTable(24, 13), {13, 12}, {13, 102}, kFault, kAny},
        // Lookup byte 29 = subtable byte 41: the entry would straddle the end.
        {"odd value straddles the last byte", lookupOffsetTable(29), {10}, {10}, kFault, kAny},
        // Unsigned: 0x8000 is 32,768 bytes past the lookup table's first
        // byte, not 32,768 before it.
        {"value 0x8000 lies 32,768 bytes on", [] {
             // Padding brings the lookup to exactly 0x8000 bytes, so the 77 appended next is the
             // word the offset names. The segment holds glyph 10 alone and needs no further entry.
             Bytes b = segmentLookup(4, {{10, 10, 0x8000}, {0xFFFF, 0xFFFF, 0}});
             return b.pad(0x8000 - b.size()).u16(77);
         }(), {10}, {77}, 0, kAny},
    }, SegmentArrayLookupOffsetProcessor2::getStaticClassID(), SegmentOffsetBase::lookupTable);

    // Read this library's way the same bytes give other glyphs: the
    // array's offset counts from the subtable's first byte there.
    const Outcome subtableWay = runSubtable(nonContextualSubtable(lookupOffsetTable(24)), {10}, 0);
    // Subtable byte 24 holds the first segment's lastGlyph, 12.
    EXPECT_EQ(subtableWay.glyphs, std::vector<uint32_t>{12});
    // The bytes are those of the first case above and just the base differs, so the base given to
    // createInstance is what selects the class.
    EXPECT_EQ(subtableWay.classID, SegmentArrayProcessor2::getStaticClassID());
}

// Formats 0, 2, 6, 8 and 10 (format 4 has its own pass tests): a pass
// entered with a failure, and the pass of a processor made with no
// subtable, change no glyph and keep the status.
TEST(LookupValueProcessor2, NoPassAfterAFailureOrWithoutASubtable)
{
    // Every lookup maps at least one of glyphs 0, 1 and 2 to something else. Without that, the
    // closing check that a successful pass changes the run would fail, and the unchanged runs
    // before it would prove nothing.
    const Bytes lookups[] = {simpleArrayLookup({5, 6, 7}), segmentLookup(2, {{2, 0, 9}}), singleLookup({{1, 9}}),
                             trimmedArrayLookup(0, 3, {5, 6, 7}), extendedTrimmedArrayLookup(2, 0, 3, {5, 6, 7})};
    for (const Bytes &lookup : lookups) {
        // The second byte of the lookup is the low byte of its big-endian format word, so the
        // trace shows the format number.
        SCOPED_TRACE(static_cast<int>(lookup.bytes()[1]));
        PlacedBytes bytes(nonContextualSubtable(lookup));
        const LETableReference root(bytes.data(), bytes.size());
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
        NonContextualGlyphSubstitutionProcessor2 *processor =
            NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success);
        ASSERT_NE(processor, nullptr);
        // One processor serves both failing passes and then the successful one, so a refused pass
        // must not leave it unable to work. The failures go into their own status variable, which
        // keeps success clean for the last pass.
        for (int32_t failure : {1, 8}) {
            std::vector<uint32_t> glyphs = {0, 1, 2};
            LEGlyphStorage storage(glyphs.data(), 3);
            LEErrorCode status = static_cast<LEErrorCode>(failure);
            processor->process(storage, status);
            EXPECT_EQ(glyphs, (std::vector<uint32_t>{0, 1, 2})) << failure;
            EXPECT_EQ(status, failure);
        }
        // The same run, entered with a success, does change.
        std::vector<uint32_t> glyphs = {0, 1, 2};
        LEGlyphStorage storage(glyphs.data(), 3);
        processor->process(storage, success);
        EXPECT_NE(glyphs, (std::vector<uint32_t>{0, 1, 2}));
        delete processor;
    }

    // With no subtable nothing may be read: the table's reference is null.
    SimpleArrayProcessor2 simple;
    SegmentSingleProcessor2 segmentSingle;
    SingleTableProcessor2 single;
    TrimmedArrayProcessor2 trimmed;
    ExtendedTrimmedArrayProcessor2 extended;
    // The element type is spelled out because the pointers have five different types, from which a
    // braced list could not deduce a common one.
    for (NonContextualGlyphSubstitutionProcessor2 *processor :
         std::initializer_list<NonContextualGlyphSubstitutionProcessor2 *>{&simple, &segmentSingle, &single, &trimmed,
                                                                          &extended}) {
        std::vector<uint32_t> glyphs = {0, 1, 0xFFFF};
        LEGlyphStorage storage(glyphs.data(), 3);
        LEErrorCode success = LE_NO_ERROR;
        processor->process(storage, success);
        EXPECT_EQ(glyphs, (std::vector<uint32_t>{0, 1, 0xFFFF}));
        // A processor without a subtable covers no glyph and reports no fault. That differs from
        // createInstance, which answers a null reference with an out-of-bounds error.
        EXPECT_EQ(success, LE_NO_ERROR);
    }
}

TEST(NonContextualGlyphSubstitutionProcessor2, CreateInstanceByLookupFormat)
{
    struct FormatCase {
        Bytes lookup;
        SegmentOffsetBase offsets;
        UClassID expected; // null: no processor for the format
    };
    const SegmentOffsetBase sub = SegmentOffsetBase::subtable;
    // The two format 4 rows hold the same bytes and differ in the base alone. The last four rows
    // carry format words for which no processor exists.
    const FormatCase cases[] = {
        {simpleArrayLookup({1, 2}), sub, SimpleArrayProcessor2::getStaticClassID()},
        {segmentLookup(2, {{1, 1, 1}}), sub, SegmentSingleProcessor2::getStaticClassID()},
        {segmentLookup(4, {{1, 1, 1}}), sub, SegmentArrayProcessor2::getStaticClassID()},
        {segmentLookup(4, {{1, 1, 1}}), SegmentOffsetBase::lookupTable,
         SegmentArrayLookupOffsetProcessor2::getStaticClassID()},
        {singleLookup({{1, 1}}), sub, SingleTableProcessor2::getStaticClassID()},
        {trimmedArrayLookup(1, 1, {1}), sub, TrimmedArrayProcessor2::getStaticClassID()},
        {extendedTrimmedArrayLookup(2, 1, 1, {1}), sub, ExtendedTrimmedArrayProcessor2::getStaticClassID()},
        {segmentLookup(1, {{1, 1, 1}}), sub, nullptr},
        {segmentLookup(3, {{1, 1, 1}}), sub, nullptr},
        {segmentLookup(12, {{1, 1, 1}}), sub, nullptr},
        {segmentLookup(0xFFFF, {{1, 1, 1}}), sub, nullptr},
    };
    for (const FormatCase &c : cases) {
        PlacedBytes bytes(nonContextualSubtable(c.lookup));
        const LETableReference root(bytes.data(), bytes.size());
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
        NonContextualGlyphSubstitutionProcessor2 *processor =
            NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success, c.offsets);
        // An unknown format is not an error: the result is null and the status stays a success.
        // Callers therefore have to test the pointer as well as the status.
        EXPECT_EQ(success, LE_NO_ERROR);
        EXPECT_EQ(processor == nullptr ? nullptr : processor->getDynamicClassID(), c.expected);
        delete processor;
    }
}

TEST(NonContextualGlyphSubstitutionProcessor2, CreateInstanceReadsFormat4AsFontsAreWrittenByDefault)
{
    // Chosen because the two readings of these bytes disagree: glyph 10 becomes 100 when the
    // offset counts from the lookup table and 12 when it counts from the subtable.
    PlacedBytes bytes(nonContextualSubtable(lookupOffsetTable(24)));
    const LETableReference root(bytes.data(), bytes.size());
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getDynamicClassID(), SegmentArrayLookupOffsetProcessor2::getStaticClassID());
    // The first and last glyphs of the segment, whose values lie at lookup bytes 24 and 28, so
    // both ends of the array are reached.
    uint32_t glyphs[] = {10, 12};
    LEGlyphStorage run(glyphs, 2);
    processor->process(run, success);
    delete processor;
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(glyphs[0], 100u);
    EXPECT_EQ(glyphs[1], 102u);

    // createInstanceIn must apply the same default base as createInstance. The slot is declared
    // before the processor made in it and is still in scope when that processor is destroyed.
    NonContextualProcessorSlot slot;
    NonContextualGlyphSubstitutionProcessor2 *inSlot =
        NonContextualGlyphSubstitutionProcessor2::createInstanceIn(slot, subtable, success);
    ASSERT_NE(inSlot, nullptr);
    EXPECT_EQ(inSlot->getDynamicClassID(), SegmentArrayLookupOffsetProcessor2::getStaticClassID());
    // The counterpart of createInstanceIn; an instance made in a slot is ended this way and not
    // with delete.
    NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(inSlot);
}

TEST(NonContextualGlyphSubstitutionProcessor2, CreateInstanceReadsNoFormatItCannotProve)
{
    // The format word lies at bytes 12-13: a reference of 13 bytes or
    // fewer, over a block that ends there, must not have it read.
    const std::vector<uint8_t> whole = nonContextualSubtable(segmentLookup(4, {{1, 1, 1}}));
    // At 15 bytes the format word is readable and says 4, but the word after it is cut in half.
    // That must fail in the same way as a format word that cannot be read.
    for (uint32_t length : {0u, 1u, 12u, 13u, 15u}) {
        PlacedBytes bytes(std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        // Start and length are set by hand to skip the constructor that takes a status and could
        // report the short table first. The refusal checked below is then createInstance's own.
        const LEReferenceTo<MorphSubtableHeader2> subtable = [&] {
            LEReferenceTo<MorphSubtableHeader2> r;
            r.start = bytes.data();
            r.length = length;
            return r;
        }();
        // Fresh for each length, because a failure left from the previous one would be kept and
        // would make the next call return null for the wrong reason.
        LEErrorCode success = LE_NO_ERROR;
        EXPECT_EQ(NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success), nullptr) << length;
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR) << length;
    }

    LEReferenceTo<MorphSubtableHeader2> cleared;
    cleared.clear();
    LEReferenceTo<MorphSubtableHeader2> unboundedNull; // null start, no bound
    for (LEReferenceTo<MorphSubtableHeader2> *subtable : {&cleared, &unboundedNull}) {
        LEErrorCode success = LE_NO_ERROR;
        EXPECT_EQ(NonContextualGlyphSubstitutionProcessor2::createInstance(*subtable, success), nullptr);
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    }

    // A failure on entry is kept, and nothing is made.
    PlacedBytes bytes(whole);
    const LETableReference root(bytes.data(), bytes.size());
    LEErrorCode ok = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, ok);
    // The subtable is whole and its reference was built with a separate status, so the null result
    // can come just from the failure passed in. That value must come back as 5, not replaced by
    // another error.
    LEErrorCode failed = static_cast<LEErrorCode>(5);
    EXPECT_EQ(NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, failed), nullptr);
    EXPECT_EQ(failed, 5);
}

} // namespace
} // namespace zembri_48
