// A composed sequence of non-contextual subtables against the same
// subtables' passes one after the other, over every glyph index.
#include "morph/ComposedSubstitution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/LookupFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

// Builds one subtable per lookup and a processor over each, in the given order. The processors are
// made over the bytes held in `subtables`, so both live here together: the destructor body deletes
// the processors before the members, and the bytes with them, go.
struct Sequence {
    std::vector<std::vector<uint8_t>> subtables;
    std::vector<NonContextualGlyphSubstitutionProcessor2 *> processors;

    explicit Sequence(const std::vector<Bytes> &lookups)
    {
        for (const Bytes &lookup : lookups) {
            subtables.push_back(nonContextualSubtable(lookup));
        }
        for (const std::vector<uint8_t> &bytes : subtables) {
            const LETableReference root(bytes.data(), static_cast<uint32_t>(bytes.size()));
            LEErrorCode success = LE_NO_ERROR;
            const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
            // With the lookup table as the base, a format 4 segment's offset counts from the
            // lookup's first byte: the 24 in the format 4 case below is 12 bytes of header and two
            // 6-byte segments.
            processors.push_back(NonContextualGlyphSubstitutionProcessor2::createInstance(
                subtable, success, SegmentOffsetBase::lookupTable, kUnknownGlyphCount));
            EXPECT_EQ(success, LE_NO_ERROR);
        }
    }
    ~Sequence()
    {
        for (NonContextualGlyphSubstitutionProcessor2 *p : processors) {
            delete p;
        }
    }
};

struct Case {
    std::string name;
    std::vector<Bytes> lookups;
    // A page covers 256 glyph indices and is stored when some glyph on it changes or faults: in
    // the chain, 10 and 20 lie on page 0, 300 and 301 on page 1, hence 2.
    uint32_t pagesStored;
    uint32_t faultingGlyphs;
};

TEST(ComposedSubstitution, EqualsThePassesOneAfterAnotherOnEveryGlyph)
{
    // In the undone mapping 5 -> 6 -> 5 ends where it began, but 6 -> 5 is still a change, which
    // keeps page 0 stored.
    const std::vector<Case> cases = {
        {"nothing composed", {}, 0, 0},
        {"one format-6 table", {singleLookup({{10, 20}, {11, 21}})}, 1, 0},
        {"a chain: 10 -> 20 -> 300, across pages",
         {singleLookup({{10, 20}}), segmentLookup(2, {{20, 20, 300}}), trimmedArrayLookup(300, 2, {301, 302})},
         2,
         0},
        {"a mapping undone by the next is no stored page", {singleLookup({{5, 6}}), singleLookup({{6, 5}})}, 1, 0},
        {"format 4 read from the lookup table, and the deleted-glyph marker",
         {segmentLookup(4, {{0x1201, 0x1200, 24}, {0xFFFF, 0xFFFF, 0}}).u16(0x1300).u16(0xFFFF)},
         1,
         0},
        {"a value too wide for 16 bits faults on its glyph only",
         {extendedTrimmedArrayLookup(4, 40, 2, {0x10000, 41}), singleLookup({{40, 7}})},
         1,
         1},
        {"records that run past the subtable fault on every glyph, held or not",
         {singleLookup({{10, 20}}), segmentLookup(2, {{30, 30, 31}}, 6, 4)},
         256,
         65536},
        {"a value array that runs past the subtable faults on the glyphs past it",
         {trimmedArrayLookup(700, 3, {1, 2}), singleLookup({{702, 9}})},
         1,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sequence sequence(c.lookups);
        ComposedSubstitution composed;
        LEErrorCode success = LE_NO_ERROR;
        ASSERT_TRUE(composed.compose(sequence.processors.data(), static_cast<uint32_t>(sequence.processors.size()),
                                     success));
        // Composing succeeds even over subtables that fault; a fault stays with the glyphs it
        // concerns and shows when they are applied or mapped.
        EXPECT_EQ(success, LE_NO_ERROR);
        EXPECT_EQ(composed.pagesStored(), c.pagesStored);
        uint32_t faulting = 0;
        for (uint32_t glyph = 0; glyph < 0x10000; glyph += 1) {
            // The upper 16 bits ride along untouched.
            uint32_t expected = glyph | 0xABCD0000u;
            LEErrorCode passes = LE_NO_ERROR;
            for (NonContextualGlyphSubstitutionProcessor2 *p : sequence.processors) {
                LEGlyphStorage one(&expected, 1);
                // A fresh status for each pass keeps a fault in one subtable from holding back the
                // next: glyph 40 faults on 0x10000 and the second lookup still takes it to 7, so
                // the composed form must give both the 7 and the fault.
                LEErrorCode status = LE_NO_ERROR;
                p->process(one, status);
                if (U_FAILURE(status)) {
                    passes = status;
                }
            }
            uint32_t actual = glyph | 0xABCD0000u;
            LEGlyphStorage run(&actual, 1);
            LEErrorCode applied = LE_NO_ERROR;
            composed.apply(run, applied);
            ASSERT_EQ(actual, expected) << "glyph " << glyph;
            ASSERT_EQ(applied, passes) << "glyph " << glyph;
            bool faults = false;
            composed.map(static_cast<uint16_t>(glyph), faults);
            faulting += faults ? 1 : 0;
        }
        EXPECT_EQ(faulting, c.faultingGlyphs);
    }
}

TEST(ComposedSubstitution, AppliesToARunAndKeepsAFailureThatCameIn)
{
    // 10 goes through 20 to 30, and 20 straight to 30, while 11 is in neither lookup. In
    // 0x0001000A the low half, 10, becomes 0x1E under the kept upper bits.
    Sequence sequence({singleLookup({{10, 20}}), trimmedArrayLookup(20, 1, {30})});
    ComposedSubstitution composed;
    LEErrorCode success = LE_NO_ERROR;
    ASSERT_TRUE(composed.compose(sequence.processors.data(), 2, success));

    std::vector<uint32_t> glyphs = {10, 11, 20, 0x0001000A};
    LEGlyphStorage run(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    composed.apply(run, success);
    EXPECT_EQ(glyphs, (std::vector<uint32_t>{30, 11, 30, 0x0001001E}));
    EXPECT_EQ(success, LE_NO_ERROR);

    // With a failure on entry, apply must leave both the run and the status as they were, so 10
    // does not become 30.
    LEErrorCode failed = LE_OUT_OF_BOUNDS_ERROR;
    glyphs = {10};
    LEGlyphStorage again(glyphs.data(), 1);
    composed.apply(again, failed);
    EXPECT_EQ(glyphs[0], 10u);
    EXPECT_EQ(failed, LE_OUT_OF_BOUNDS_ERROR);
}

} // namespace
} // namespace zembri_48
