// The glyph pass over small subtables, through the real segment search.
#include "morph/SegmentArrayProcessor2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/ProcessorInspector.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::exampleSubtable;
using zembri_test::PlacedBytes;
using zembri_test::Subtable;

LEErrorCode status(int32_t value) { return static_cast<LEErrorCode>(value); }

struct RunResult {
    std::vector<uint32_t> glyphs;
    int32_t success;
};

// Makes a processor over the subtable placed at `misalign` bytes into an
// exact-size heap block, and runs the pass `passes` times.
RunResult runPass(const Subtable &subtable, std::vector<uint32_t> glyphs, int32_t entryStatus = 0,
                  size_t misalign = 0, int passes = 1, uint32_t length = 0)
{
    PlacedBytes bytes(subtable.bytes(), misalign);
    const LETableReference root(bytes.data(), length != 0 ? length : bytes.size());
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> argument(root, success);
    NonContextualGlyphSubstitutionProcessor2 *processor = new SegmentArrayProcessor2(argument, success);
    EXPECT_EQ(success, LE_NO_ERROR);
    success = status(entryStatus);
    LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    for (int i = 0; i < passes; i += 1) {
        processor->process(storage, success);
    }
    delete processor;
    return {glyphs, success};
}

// A lookup that claims two segments where one fits (33 bytes in all).
Subtable cutSubtable() { return Subtable(33).header(33).lookupHead(6, 2).segments({{12, 10, 24}}); }

TEST(SegmentArrayProcessor2Pass, SubstitutesFromTheSegmentsGlyphArray)
{
    struct Case {
        const char *name;
        Subtable subtable;
        std::vector<uint32_t> input;
        std::vector<uint32_t> expected;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"example run", exampleSubtable(), {10, 11, 12, 13}, {100, 101, 102, 13}, 0},
        {"upper 16 bits stay", exampleSubtable(), {0x0001000Bu, 0xFFFF000Cu, 0x0001000Du},
         {0x00010065u, 0xFFFF0066u, 0x0001000Du}, 0},
        {"no segment holds", exampleSubtable(), {0, 9, 13, 0xFFFF, 0x12345678u},
         {0, 9, 13, 0xFFFF, 0x12345678u}, 0},
        {"value 0 substitutes nothing",
         Subtable(100).header(100).lookupHead(6, 1).segments({{12, 10, 0}}), {10, 11, 12}, {10, 11, 12}, 0},
        {"entries 0000 and FFFF are ordinary",
         Subtable(100).header(100).lookupHead(6, 1).segments({{11, 10, 40}}).glyphs(40, {0x0000, 0xFFFF}),
         {10, 11}, {0, 0xFFFF}, 0},
        // value counted from the subtable's first byte: the entry for 11 is
        // at bytes 42-43; from the lookup table it would be 54-55.
        {"offset from the subtable's first byte",
         Subtable(100).header(100).lookupHead(6, 1).segments({{12, 10, 40}}).glyphs(40, {1, 2, 3}).glyphs(
             52, {7, 8, 9}),
         {11}, {2}, 0},
        // -8 + 2 * 24 = 40 for glyph 24; -2 for glyph 3 lies before the
        // subtable and is not read.
        {"negative value",
         Subtable(100).header(100).lookupHead(6, 1).segments({{30, 0, -8}}).glyphs(40, {100}), {24, 3},
         {100, 3}, LE_OUT_OF_BOUNDS_ERROR},
        // 40 + 2 * 30 = 100: the entry would start at the subtable's end.
        {"entry past the subtable's end",
         Subtable(100).header(100).lookupHead(6, 1).segments({{40, 10, 40}}).glyphs(40, {50}).glyphs(98, {99}),
         {40, 39, 10}, {40, 99, 50}, LE_OUT_OF_BOUNDS_ERROR},
        // Odd values: the entry for glyph 0 would take byte -1 and byte 0,
        // straddling the subtable's first byte; glyph 1's lies at bytes 1-2.
        {"odd value straddles the first byte",
         Subtable(100).header(100).lookupHead(6, 1).segments({{1, 0, -1}}), {0x00050000u, 1},
         {0x00050000u, 0x0000}, LE_OUT_OF_BOUNDS_ERROR},
        // 97 + 2 * 1 = 99: the entry for 11 would take bytes 99 and 100,
        // straddling the last byte; 10's lies at bytes 97-98.
        {"odd value straddles the last byte",
         Subtable(100).header(100).lookupHead(6, 1).segments({{11, 10, 97}}).word(97, 0x0123).word(98, 0x2345),
         {11, 10}, {11, 0x0123}, LE_OUT_OF_BOUNDS_ERROR},
        // Two records claimed, one whole inside the 33 bytes: glyph 10's
        // entry is the segment's own first word (12), 11's its second (10).
        {"records claimed past the subtable", cutSubtable(), {10, 11, 13}, {12, 10, 13}, LE_OUT_OF_BOUNDS_ERROR},
        {"one lookup per glyph per call",
         Subtable(100).header(100).lookupHead(6, 1).segments({{11, 10, 40}}).glyphs(40, {11, 12}), {10},
         {11}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t misalign : {size_t{0}, size_t{1}}) {
            const RunResult result = runPass(c.subtable, c.input, 0, misalign);
            EXPECT_EQ(result.glyphs, c.expected) << "misalign " << misalign;
            EXPECT_EQ(result.success, c.status) << "misalign " << misalign;
        }
    }
}

TEST(SegmentArrayProcessor2Pass, SecondCallLooksUpSubstitutesInTheirTurn)
{
    const Subtable subtable =
        Subtable(100).header(100).lookupHead(6, 1).segments({{11, 10, 40}}).glyphs(40, {11, 12});
    EXPECT_EQ(runPass(subtable, {10}, 0, 0, 2).glyphs, std::vector<uint32_t>{12});
}

TEST(SegmentArrayProcessor2Pass, StatusOnEntry)
{
    for (int32_t failure : {1, 8}) {
        const RunResult result = runPass(exampleSubtable(), {10, 11}, failure);
        EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{10, 11}));
        EXPECT_EQ(result.success, failure);
    }
    const RunResult warned = runPass(exampleSubtable(), {10, 13}, -1);
    EXPECT_EQ(warned.glyphs, (std::vector<uint32_t>{100, 13}));
    EXPECT_EQ(warned.success, -1);
}

TEST(SegmentArrayProcessor2Pass, EmptyAndNegativeCounts)
{
    PlacedBytes bytes(exampleSubtable().bytes());
    LEErrorCode success = LE_NO_ERROR;
    SegmentArrayProcessor2 processor(rootSubtable(bytes.data(), bytes.size()), success);
    uint32_t glyph = 10;
    for (int32_t count : {0, -1, INT32_MIN}) {
        LEGlyphStorage storage(&glyph, count);
        success = status(-3);
        processor.process(storage, success);
        EXPECT_EQ(glyph, 10u);
        EXPECT_EQ(success, -3);
    }
}

// The records are resolved for the run, once: a table that claims more
// than it holds is reported by a run that searches it, whatever it finds,
// and by no empty run.
TEST(SegmentArrayProcessor2Pass, ARunThatSearchesReportsRecordsPastTheTable)
{
    EXPECT_EQ(runPass(cutSubtable(), {}).success, LE_NO_ERROR);
    const RunResult missed = runPass(cutSubtable(), {13, 0xFFFF});
    EXPECT_EQ(missed.glyphs, (std::vector<uint32_t>{13, 0xFFFF}));
    EXPECT_EQ(missed.success, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(runPass(cutSubtable(), {13}, -2).success, LE_OUT_OF_BOUNDS_ERROR); // over a warning
    EXPECT_EQ(runPass(cutSubtable(), {13}, 5).success, 5);                       // an earlier failure stays
}

TEST(SegmentArrayProcessor2Pass, ProcessorWithoutSubtableChangesNothing)
{
    SegmentArrayProcessor2 processor;
    uint32_t glyphs[] = {10, 11};
    LEGlyphStorage storage(glyphs, 2);
    LEErrorCode success = LE_NO_ERROR;
    processor.process(storage, success);
    EXPECT_EQ(glyphs[0], 10u);
    EXPECT_EQ(glyphs[1], 11u);
    EXPECT_EQ(success, LE_NO_ERROR);
}

TEST(SegmentArrayProcessor2Pass, FailedConstructionLeavesTheRunAlone)
{
    PlacedBytes bytes(exampleSubtable().bytes());
    LEErrorCode success = LE_NO_ERROR;
    SegmentArrayProcessor2 processor(rootSubtable(bytes.data(), 20), success);
    ASSERT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    uint32_t glyph = 10;
    LEGlyphStorage storage(&glyph, 1);
    processor.process(storage, success);
    EXPECT_EQ(glyph, 10u);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

TEST(SegmentArrayProcessor2Pass, UnboundedSubtable)
{
    PlacedBytes bytes(exampleSubtable().bytes(), 1);
    const LETableReference root(bytes.data(), LE_UNBOUNDED_LENGTH);
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> argument(root, success);
    SegmentArrayProcessor2 processor(argument, success);
    uint32_t glyphs[] = {12, 11, 13};
    LEGlyphStorage storage(glyphs, 3);
    processor.process(storage, success);
    EXPECT_EQ(glyphs[0], 102u);
    EXPECT_EQ(glyphs[1], 101u);
    EXPECT_EQ(glyphs[2], 13u);
    EXPECT_EQ(success, LE_NO_ERROR);
}

TEST(LESwaps, SwapWordReadsBigEndianOnEitherHost)
{
    const uint8_t fontBytes[] = {0x01, 0x2C};
    uint16_t loaded;
    std::memcpy(&loaded, fontBytes, sizeof loaded);
    EXPECT_EQ(LESwaps::swapWord(loaded), 0x012C);
    EXPECT_EQ(readBigEndianWord(fontBytes), 300);
}

TEST(HostByteOrder, IsTheOneTheCompilerTargets)
{
    const uint16_t word = 0x0102;
    uint8_t bytes[2];
    std::memcpy(bytes, &word, sizeof bytes);
#if defined(ZEMBRI_TARGET_BYTE_ORDER_BIG_ENDIAN)
    EXPECT_EQ(bytes[0], 0x01) << "expected a big-endian host";
    std::printf("host byte order: big-endian\n");
#elif defined(ZEMBRI_TARGET_BYTE_ORDER_LITTLE_ENDIAN)
    EXPECT_EQ(bytes[0], 0x02) << "expected a little-endian host";
    std::printf("host byte order: little-endian\n");
#else
    FAIL() << "the build did not say which byte order it targets";
#endif
    // Either way the font's order comes out.
    uint16_t loaded;
    const uint8_t font[2] = {0xAB, 0x01};
    std::memcpy(&loaded, font, sizeof loaded);
    EXPECT_EQ(LESwaps::swapWord(loaded), 0xAB01);
}

} // namespace
} // namespace zembri_48
