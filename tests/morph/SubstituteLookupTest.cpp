// The reader that explains a non-contextual pass: what it finds for each
// glyph under either reading of format 4, with offsets from the
// subtable's first byte, and that it agrees with the pass itself.
#include "morph/SubstituteLookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::nonContextualSubtable;
using zembri_test::PlacedBytes;
using zembri_test::segmentLookup;

struct Read {
    bool holds;
    uint64_t value;
    LookupValueRecord record;
    LEErrorCode status;
};

Read readGlyph(const PlacedBytes &subtable, uint32_t glyph, SegmentOffsetBase offsets)
{
    Read read{false, 0, LookupValueRecord(), LE_NO_ERROR};
    read.holds = lookUpSubstitute(LETableReference(subtable.data(), subtable.size()), glyph, offsets,
                                    kUnknownGlyphCount, read.value, read.record, read.status);
    return read;
}

TEST(SubstituteLookup, Format4UnderEachReading)
{
    // Segment 10..12 of value 36 and segment 20..20 of value 0, then an
    // array at lookup byte 30 (subtable byte 42). Subtable byte 36 holds
    // the terminator's words, 0xFFFF.
    Bytes lookup = segmentLookup(4, {{12, 10, 36}, {20, 20, 0}, {0xFFFF, 0xFFFF, 0}});
    lookup.u16(100).u16(101).u16(102);
    const PlacedBytes subtable(nonContextualSubtable(lookup));
    struct Case {
        std::string name;
        SegmentOffsetBase offsets;
        uint32_t glyph;
        bool holds;
        uint64_t value;
        int64_t valueOffset;
        bool namesNoValue;
        bool fault;
    };
    const Case cases[] = {
        // From the subtable: 36 + 2 * 1 is subtable byte 38, inside the terminator.
        {"subtable reading", SegmentOffsetBase::subtable, 11, true, 0xFFFF, 38, false, false},
        {"subtable reading, value 0 names none", SegmentOffsetBase::subtable, 20, false, 0, 0, true, false},
        // From the lookup table: 36 + 2 * 2 is lookup byte 40, subtable byte
        // 52: past the subtable's 48 bytes.
        {"lookup reading, past the end", SegmentOffsetBase::lookupTable, 12, false, 0, 52, false, true},
        // Value 0 is lookup byte 0 + 2 * 0: the format word itself.
        {"lookup reading, value 0 is the format word", SegmentOffsetBase::lookupTable, 20, true, 4, 12, false, false},
    };
    for (const Case &c : cases) {
        const Read read = readGlyph(subtable, c.glyph, c.offsets);
        EXPECT_EQ(read.holds, c.holds) << c.name;
        EXPECT_EQ(read.value, c.value) << c.name;
        EXPECT_TRUE(read.record.found) << c.name;
        EXPECT_EQ(read.record.kind, LookupValueRecord::segmentEntry) << c.name;
        EXPECT_EQ(read.record.recordOffset, c.glyph == 20 ? 30 : 24) << c.name;
        EXPECT_EQ(read.record.namesNoValue, c.namesNoValue) << c.name;
        if (!c.namesNoValue) {
            EXPECT_EQ(read.record.valueOffset, c.valueOffset) << c.name;
        }
        EXPECT_EQ(read.status, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.name;
    }
}

TEST(SubstituteLookup, SignedUnderTheSubtableReading)
{
    // Value -2 places the array 2 bytes before the subtable: a fault.
    const PlacedBytes subtable(nonContextualSubtable(segmentLookup(4, {{10, 10, 0xFFFE}, {0xFFFF, 0xFFFF, 0}})));
    const Read read = readGlyph(subtable, 10, SegmentOffsetBase::subtable);
    EXPECT_FALSE(read.holds);
    EXPECT_EQ(read.record.stored, -2);
    EXPECT_EQ(read.record.valueOffset, -2);
    EXPECT_EQ(read.status, LE_OUT_OF_BOUNDS_ERROR);
    const Read unsignedRead = readGlyph(subtable, 10, SegmentOffsetBase::lookupTable);
    EXPECT_EQ(unsignedRead.record.stored, 0xFFFE);
}

TEST(SubstituteLookup, OtherFormatsCountFromTheSubtable)
{
    const PlacedBytes subtable(nonContextualSubtable(zembri_test::singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}})));
    for (const SegmentOffsetBase offsets : {SegmentOffsetBase::subtable, SegmentOffsetBase::lookupTable}) {
        const Read read = readGlyph(subtable, 9, offsets);
        EXPECT_TRUE(read.holds);
        EXPECT_EQ(read.value, 90u);
        EXPECT_EQ(read.record.recordOffset, 12 + 16);
        EXPECT_EQ(read.record.valueOffset, 12 + 18);
    }
}

// One pass against the reader, glyph by glyph, over lookups of every
// format, sound and broken, under both readings: the reader must say
// what the pass writes.
TEST(SubstituteLookup, AgreesWithThePassOnEveryGlyph)
{
    using namespace zembri_test;
    const Bytes lookups[] = {
        simpleArrayLookup({5, 6, 7, 8}),
        segmentLookup(2, {{12, 10, 40}, {30, 20, 41}, {0xFFFF, 0xFFFF, 0}}),
        Bytes(segmentLookup(4, {{12, 10, 24}, {14, 13, 0xFFF0}, {0xFFFF, 0xFFFF, 0}}, 6)).u16(100).u16(101).u16(102),
        Bytes(segmentLookup(4, {{12, 10, 36}, {20, 20, 0}, {0xFFFF, 0xFFFF, 0}}, 6, 9)).u16(100).u16(101),
        singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}}),
        trimmedArrayLookup(10, 4, {1, 2, 3}),
        extendedTrimmedArrayLookup(4, 10, 3, {1, 0x10000, 3}),
    };
    for (const Bytes &lookup : lookups) {
        const PlacedBytes subtable(nonContextualSubtable(lookup));
        LEErrorCode referenceStatus = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> reference(LETableReference(subtable.data(), subtable.size()),
                                                            referenceStatus);
        for (const SegmentOffsetBase offsets : {SegmentOffsetBase::subtable, SegmentOffsetBase::lookupTable}) {
            std::vector<uint32_t> glyphs;
            for (uint32_t glyph = 0; glyph < 40; glyph += 1) {
                glyphs.push_back(0x00030000u | glyph);
            }
            LEErrorCode success = LE_NO_ERROR;
            std::unique_ptr<NonContextualGlyphSubstitutionProcessor2> processor(
                NonContextualGlyphSubstitutionProcessor2::createInstance(reference, success, offsets));
            ASSERT_NE(processor, nullptr);
            LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
            processor->process(storage, success);
            for (uint32_t glyph = 0; glyph < 40; glyph += 1) {
                const Read read = readGlyph(subtable, 0x00030000u | glyph, offsets);
                const uint32_t expected = read.holds && isSubstituteGlyph(read.value)
                                              ? 0x00030000u | static_cast<uint32_t>(read.value)
                                              : 0x00030000u | glyph;
                EXPECT_EQ(glyphs[glyph], expected) << "format " << readBigEndianWord(lookup.bytes().data()) << " glyph "
                                                   << glyph;
            }
        }
    }
}

} // namespace
} // namespace zembri_48
