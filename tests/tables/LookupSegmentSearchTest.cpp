// The segment search on ordinary and hostile lookup tables. Each table is
// placed at the very end of its heap block, so a read past it is an
// AddressSanitizer report.
#include "tables/LookupTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::PlacedBytes;
using zembri_test::Segment;
using zembri_test::Subtable;

// A lookup table alone (the subtable fixture less its 12-byte header).
class LookupFixture {
public:
    // UINT32_MAX stands for the whole block. A smaller `length` makes the view end early while the
    // bytes behind it stay in place, so a cut table is tested by its answer and status.
    LookupFixture(const Subtable &subtable, uint32_t length = UINT32_MAX, size_t misalign = 0)
        : bytes_(std::vector<uint8_t>(subtable.bytes().begin() + 12, subtable.bytes().end()), misalign),
          base_(bytes_.data(), length == UINT32_MAX ? bytes_.size() : length)
    {
    }

    // Offset of the answer's first byte from the lookup table, or -1 for null.
    long find(uint32_t glyph, LEErrorCode &success) const
    {
        const auto *table = reinterpret_cast<const BinarySearchLookupTable *>(bytes_.data());
        const auto *segments = reinterpret_cast<const LookupSegment *>(bytes_.data() + 12);
        const LookupSegment *found = table->lookupSegment(base_, segments, glyph, success);
        return found == nullptr ? -1 : reinterpret_cast<const uint8_t *>(found) - bytes_.data();
    }
    // Drops the status, for tests that compare the answer alone.
    long find(uint32_t glyph) const
    {
        LEErrorCode success = LE_NO_ERROR;
        return find(glyph, success);
    }

private:
    // Must stay declared before base_: members are initialised in the order of declaration, and
    // base_ takes its pointer and size from bytes_.
    PlacedBytes bytes_;
    LETableReference base_;
};

// nUnits is written as given and need not match the number of segments, so a head can claim more
// than the table holds. The size is 24 plus the records: 12 bytes of header, which LookupFixture
// drops, and 12 of lookup head.
Subtable lookupWith(std::initializer_list<Segment> segments, uint16_t nUnits, uint16_t unitSize = 6,
                    size_t size = 0)
{
    // A record fills 6 bytes, so a smaller unitSize is put in the head while the records
    // themselves stay 6 apart.
    const size_t stride = unitSize < 6 ? 6 : unitSize;
    Subtable s(size != 0 ? size : 24 + stride * segments.size());
    s.header(static_cast<uint32_t>(s.size())).lookupHead(unitSize, nUnits).segments(segments, stride);
    return s;
}

// Segment offsets from the lookup table's first byte: 12, 18, 24, ...
constexpr long at(int index, int stride = 6) { return 12 + index * stride; }

// A Segment lists its last glyph first: {5, 2, 1} covers 2 to 5. The cases take both ends of
// segments, the gaps, and neighbours that touch, 12 and 13. A glyph counts by its low 16 bits:
// 0x0001000A is glyph 10 and found at 18, 0x00010000 is glyph 0 and a miss.
TEST(LookupSegmentSearch, FindsTheSegmentHoldingTheGlyph)
{
    const LookupFixture table(lookupWith({{5, 2, 1}, {12, 10, 1}, {13, 13, 1}, {400, 20, 1}, {0xFFFF, 0xFFFF, 0}}, 5));
    struct Case {
        uint32_t glyph;
        long expected;
    };
    const Case cases[] = {
        {0, -1},        {1, -1},         {2, at(0)},       {5, at(0)},      {6, -1},
        {9, -1},        {10, at(1)},     {12, at(1)},      {13, at(2)},     {14, -1},
        {20, at(3)},    {400, at(3)},    {401, -1},        {0xFFFF, -1},    {0x0001000Au, at(1)},
        {0xFFFF0014u, at(3)}, {0x00010000u, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(table.find(c.glyph), c.expected) << c.glyph;
    }
}

TEST(LookupSegmentSearch, AgreesWithALinearScanOnRandomTables)
{
    // A fixed seed makes each run build the same tables, so the round and glyph in a failure
    // message can be reproduced.
    std::mt19937 engine(48);
    auto random = [&engine]() { return static_cast<uint32_t>(engine()); };
    for (int round = 0; round < 40; round += 1) {
        // Sorted, disjoint segments over a random part of the glyph space.
        const int count = 1 + static_cast<int>(random() % 70);
        std::vector<Segment> segments;
        uint32_t next = random() % 50;
        // Stopping below 0xFF00 keeps the last glyph, at most 19 higher, within 16 bits and clear
        // of 0xFFFF.
        for (int i = 0; i < count && next < 0xFF00; i += 1) {
            const uint32_t first = next;
            const uint32_t last = first + random() % 20;
            segments.push_back({static_cast<uint16_t>(last), static_cast<uint16_t>(first), 1});
            // A random part of 0 makes the next segment touch this one; more leaves a gap whose
            // glyphs must miss.
            next = last + 1 + random() % 30;
        }
        // Strides of 6, 8 and 10 in turn, so the search has to step by unitSize and not by the
        // size of a record.
        const uint16_t stride = static_cast<uint16_t>(6 + 2 * (round % 3));
        Subtable s(24 + stride * segments.size());
        s.header(static_cast<uint32_t>(s.size())).lookupHead(stride, static_cast<uint16_t>(segments.size()));
        for (size_t i = 0; i < segments.size(); i += 1) {
            // Writes just the two glyph words, last before first; the value has no part in the
            // comparison.
            s.word(24 + stride * i, segments[i].lastGlyph).word(26 + stride * i, segments[i].firstGlyph);
        }
        const LookupFixture table(s, UINT32_MAX, static_cast<size_t>(round % 2));
        // Runs from glyph 0 to beyond the final segment, which covers the misses before, between
        // and after the segments.
        for (uint32_t glyph = 0; glyph <= next + 2; glyph += 1) {
            long expected = -1;
            for (size_t i = 0; i < segments.size(); i += 1) {
                if (segments[i].firstGlyph <= glyph && glyph <= segments[i].lastGlyph) {
                    expected = 12 + static_cast<long>(stride * i);
                }
            }
            ASSERT_EQ(table.find(glyph), expected) << "round " << round << " glyph " << glyph;
        }
    }
}

// The bytes do hold a segment for glyph 11, 10 to 12, so the miss comes from the head: no records,
// or a unitSize with no room for one. That is an empty lookup and not a fault.
TEST(LookupSegmentSearch, UnsearchableHeaders)
{
    struct Case {
        const char *name;
        uint16_t unitSize;
        uint16_t nUnits;
    };
    const Case cases[] = {{"unitSize 0", 0, 1}, {"unitSize 5", 5, 1}, {"nUnits 0", 6, 0}};
    for (const Case &c : cases) {
        const LookupFixture table(lookupWith({{12, 10, 40}}, c.nUnits, c.unitSize));
        LEErrorCode success = LE_NO_ERROR;
        EXPECT_EQ(table.find(11, success), -1) << c.name;
        EXPECT_EQ(success, LE_NO_ERROR) << c.name;
    }
}

// The count is cut to the records that fit after the 12-byte head. A view of 30 holds (30 - 12) /
// 6 = 3; one of 29 holds 2 and 5 stray bytes, so glyph 31 is lost while 21 is still found in the
// second. The cut itself raises the fault, whether or not the glyph is found. A view of 8, shorter
// than the head, must count as no records and not wrap below zero.
TEST(LookupSegmentSearch, CountsThatRunPastTheTableAreClamped)
{
    struct Case {
        const char *name;
        uint16_t nUnits;
        uint32_t length; // bytes of the lookup table the reference views
        uint32_t glyph;
        long expected;
        bool fault;
    };
    // Three segments, 10..12, 20..22, 30..32; the table holds 12 + 18 bytes.
    const Case cases[] = {
        {"exact", 3, 30, 31, at(2), false},
        {"huge nUnits", 0xFFFF, 30, 31, at(2), true},
        {"huge nUnits, glyph past the records", 0xFFFF, 30, 40, -1, true},
        {"ends inside the third record", 3, 29, 31, -1, true},
        {"ends inside the third record, earlier glyph", 3, 29, 21, at(1), true},
        {"room for no record", 3, 12, 11, -1, true},
        {"shorter than the head", 3, 8, 11, -1, true},
    };
    for (const Case &c : cases) {
        const LookupFixture table(lookupWith({{12, 10, 1}, {22, 20, 1}, {32, 30, 1}}, c.nUnits), c.length);
        LEErrorCode success = LE_NO_ERROR;
        EXPECT_EQ(table.find(c.glyph, success), c.expected) << c.name;
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.name;
    }
}

TEST(LookupSegmentSearch, WiderUnitSizeClampsOnWholeRecords)
{
    // unitSize 8: the last record's 6 bytes fit, its padding does not.
    const LookupFixture table(lookupWith({{12, 10, 1}, {22, 20, 1}}, 2, 8), 12 + 8 + 6);
    // Two units claim 12 + 2 * 8 = 28 bytes of a 26-byte view, hence the fault. The second
    // record's own bytes, 20 to 25, lie inside, so it is still searched and answers with offset
    // 20.
    LEErrorCode success = LE_NO_ERROR;
    EXPECT_EQ(table.find(21, success), at(1, 8));
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

// A binary search over unsorted records may overlook a segment, so misses are not judged. What
// must hold is that an answer really contains the glyph, which is tried for each 16-bit value.
TEST(LookupSegmentSearch, UnsortedAndOverlappingSegmentsNeverAnswerAMiss)
{
    const Segment segments[] = {{50, 40, 1}, {12, 10, 1}, {90, 80, 1}, {30, 5, 1}, {20, 0, 1}};
    const LookupFixture unsorted(
        lookupWith({segments[0], segments[1], segments[2], segments[3], segments[4]}, 5));
    for (uint32_t glyph = 0; glyph <= 0xFFFF; glyph += 1) {
        const long found = unsorted.find(glyph);
        if (found < 0) {
            continue;
        }
        // Undoes at(): offset 24 is (24 - 12) / 6 = 2, the third segment.
        const int index = static_cast<int>((found - 12) / 6);
        EXPECT_LE(segments[index].firstGlyph, glyph);
        EXPECT_GE(segments[index].lastGlyph, glyph);
    }
}

// The terminator is counted in nUnits here and still never answers, whatever its value. A last
// glyph of 0xFFFF alone doesn't make one: the segment from 0xFFF0 is found at both of its ends.
TEST(LookupSegmentSearch, TerminatorIsNoSegment)
{
    // A terminator with a junk value, and a real segment ending at 0xFFFF.
    const LookupFixture terminated(lookupWith({{12, 10, 1}, {0xFFFF, 0xFFFF, 0x1234}}, 2));
    EXPECT_EQ(terminated.find(0xFFFF), -1);
    const LookupFixture lastGlyph(lookupWith({{12, 10, 1}, {0xFFFF, 0xFFF0, 1}}, 2));
    EXPECT_EQ(lastGlyph.find(0xFFFF), at(1));
    EXPECT_EQ(lastGlyph.find(0xFFF0), at(1));
}

// The view of 18 bytes holds one record of the 0xFFFF claimed, so each search cuts the count and
// has a fault to report. Unlike the making of a child, the search goes ahead under a failed
// status: 8 and 1 are kept, -1 and 0 are replaced, and the answer is the same.
TEST(LookupSegmentSearch, AnswerDoesNotDependOnStatus)
{
    const LookupFixture table(lookupWith({{12, 10, 1}}, 0xFFFF), 18);
    for (int32_t value : {8, 1, -1, 0}) {
        LEErrorCode success = static_cast<LEErrorCode>(value);
        EXPECT_EQ(table.find(11, success), at(0)) << value;
        EXPECT_EQ(success, value > 0 ? value : LE_OUT_OF_BOUNDS_ERROR) << value;
    }
}

TEST(LookupSegmentSearch, UnboundedTable)
{
    const LookupFixture table(lookupWith({{12, 10, 1}, {22, 20, 1}}, 2), LE_UNBOUNDED_LENGTH, 1);
    LEErrorCode success = LE_NO_ERROR;
    EXPECT_EQ(table.find(20, success), at(1));
    EXPECT_EQ(success, LE_NO_ERROR);
}

} // namespace
} // namespace zembri_48
