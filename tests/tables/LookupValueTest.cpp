// The one reader of lookup tables: the searchable records of the binary-
// search formats, the value of a glyph in every format with the record it
// came from, and the glyphs a lookup covers. Every table lies at the very
// end of its heap block, so a read past it is an AddressSanitizer report.
#include "tables/LookupValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::extendedTrimmedArrayLookup;
using zembri_test::PlacedBytes;
using zembri_test::segmentLookup;
using zembri_test::simpleArrayLookup;
using zembri_test::singleLookup;
using zembri_test::trimmedArrayLookup;

// Holds the readers of lookup tables to hand-built cases: how many records a binary-search table
// yields, what one glyph reads as, and which glyphs a table covers. The bytes of a case go into a
// block of their own, are wrapped in a LETableReference with their exact size, read, and compared
// with the numbers in the case's row. Value and status are checked together, because a glyph that
// is not covered and a glyph whose data lies outside both give no value and differ in the status.
// The values of ResolvedLookup are compared with those of lookupGlyphValue rather than with fixed
// numbers.
constexpr uint32_t kUnknown = kUnknownGlyphCount;

// `whole` counts the records that lie inside the table, `count` is that number less a final
// terminator, and `cut` says that nUnits claims more than the table has. Two segments and a
// terminator give whole 3 and count 2; a terminator alone gives whole 1 and count 0.
TEST(LookupRecords, WholeRecordsInsideTheTableWithTheTerminatorDropped)
{
    struct Case {
        std::string name;
        Bytes table;
        uint32_t count;
        uint32_t whole;
        bool cut;
    };
    // A segment is listed as last glyph, first glyph, value, and takes 6 bytes after a 12-byte
    // head. The cut to 12 + 6 + 6 + 5 = 29 bytes leaves 17 after the head: two whole records and 5
    // bytes of the third. The terminator is the record that was lost, so count and whole are both
    // 2 there.
    const Case cases[] = {
        {"a terminator at the end", segmentLookup(2, {{12, 10, 1}, {22, 20, 1}, {0xFFFF, 0xFFFF, 0}}), 2, 3, false},
        {"no terminator", segmentLookup(2, {{12, 10, 1}, {22, 20, 1}}), 2, 2, false},
        {"a terminator alone", segmentLookup(2, {{0xFFFF, 0xFFFF, 0}}), 0, 1, false},
        // A segment that ends at 0xFFFF is a segment.
        {"a last segment ending at 0xFFFF", segmentLookup(2, {{12, 10, 1}, {0xFFFF, 0xFFF0, 1}}), 2, 2, false},
        // Only the last record can be the terminator.
        {"0xFFFF records before the last", segmentLookup(2, {{0xFFFF, 0xFFFF, 0}, {0xFFFF, 0xFFFF, 0}}), 1, 2, false},
        {"nUnits past the table, cut before the terminator",
         Bytes(segmentLookup(2, {{12, 10, 1}, {22, 20, 1}, {0xFFFF, 0xFFFF, 0}})).cut(12 + 6 + 6 + 5), 2, 2, true},
        {"nUnits 0xFFFF", segmentLookup(2, {{12, 10, 1}, {0xFFFF, 0xFFFF, 0}}, 6, 0xFFFF), 1, 2, true},
        // unitSize 8: the last record's 6 bytes lie inside, its padding
        // does not; the count is whole records, and the lie is reported.
        {"padding of the last record missing", Bytes(segmentLookup(2, {{12, 10, 1}, {22, 20, 1}}, 8)).cut(12 + 8 + 6),
         2, 2, true},
        {"unitSize below the record", segmentLookup(2, {{12, 10, 1}}, 5), 0, 0, false},
        {"nUnits 0", segmentLookup(2, {{12, 10, 1}}, 6, 0), 0, 0, false},
    };
    for (const Case &c : cases) {
        const PlacedBytes bytes(c.table.bytes());
        const LETableReference lookup(bytes.data(), bytes.size());
        LEErrorCode success = LE_NO_ERROR;
        const LookupRecords<LookupSegment> records = resolveLookupRecords<LookupSegment>(lookup, success);
        EXPECT_EQ(records.count, c.count) << c.name;
        // Dividing the bytes by unitSize is not enough. In the padding case 14 bytes follow the
        // head and 14 / 8 is 1, yet the second record starts at byte 20 and its 6 bytes end at 26,
        // the table's end, so whole is 2.
        EXPECT_EQ(records.whole, c.whole) << c.name;
        EXPECT_EQ(records.cut, c.cut) << c.name;
        // The status fails exactly when `cut` is set. A unitSize below the record's size or an
        // nUnits of 0 gives no records and no fault, so an empty result alone does not mean an
        // error.
        EXPECT_EQ(success, c.cut ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.name;
        // The first record's place is byte 12 even in the rows where count is 0, so reads must be
        // bounded by count and not by a test of this pointer.
        EXPECT_EQ(records.first, bytes.data() + 12) << c.name;
    }

    // Format 6: glyph 0xFFFF at the end is the terminator.
    const PlacedBytes singles(singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}}).bytes());
    LEErrorCode success = LE_NO_ERROR;
    const LookupRecords<LookupSingle> records =
        resolveLookupRecords<LookupSingle>(LETableReference(singles.data(), singles.size()), success);
    // An ASSERT, because the next line indexes record 1 and must not run when fewer than two
    // records were found.
    ASSERT_EQ(records.count, 2u);
    EXPECT_EQ(records[1].glyph.get(), 9);
    EXPECT_EQ(success, LE_NO_ERROR);
}

TEST(LookupRecords, AHeadOutsideTheTableHoldsNoRecord)
{
    // The head takes 12 bytes, so 11 leave its last field half there. The outcome is no records
    // with a fault, unlike an nUnits of 0 in a whole head, which is no records without one.
    const PlacedBytes bytes(Bytes(segmentLookup(2, {{12, 10, 1}})).cut(11).bytes());
    LEErrorCode success = LE_NO_ERROR;
    const LookupRecords<LookupSegment> records =
        resolveLookupRecords<LookupSegment>(LETableReference(bytes.data(), bytes.size()), success);
    EXPECT_EQ(records.count, 0u);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

// What the reader says of one glyph.
struct Read {
    // The reader's return value: true when a value was read from inside the table.
    bool holds;
    uint64_t value;
    // Where the value came from. It is filled in for some glyphs without a value too, such as one
    // whose format 4 entry lies past the table.
    LookupValueRecord record;
    LEErrorCode status;
};

// Each call has its own block and its own status, so no case inherits a fault from the one before.
// The block is gone on return: callers may use the numbers and offsets of the result, but nothing
// that points into the table.
Read readGlyph(const Bytes &table, uint32_t glyph, uint32_t glyphCount = kUnknown)
{
    const PlacedBytes bytes(table.bytes());
    // The value starts at 0, which is what the rows that hold no value expect to find afterwards.
    Read read{false, 0, LookupValueRecord(), LE_NO_ERROR};
    read.holds = lookupGlyphValue(LETableReference(bytes.data(), bytes.size()), glyph, glyphCount, read.value,
                                  read.record, read.status);
    return read;
}

// `found` says that the table claims the glyph, `holds` that its value was read. A format 8 array
// from glyph 10 that claims three values and has two finds glyph 12 but holds nothing, and faults.
// Glyph 13 beside the segment 10..12 is not found, and that is no fault.
TEST(LookupGlyphValue, EveryFormatWithItsRecord)
{
    using K = LookupValueRecord;
    struct Case {
        std::string name;
        Bytes table;
        uint32_t glyph;
        // Glyphs from this number on lie outside the font. With a count of 2, glyph 2 of a
        // three-value format 0 array is not found and does not fault, although its value is in the
        // table.
        uint32_t glyphCount;
        bool holds;
        uint64_t value;
        K::Kind kind;
        bool found;
        // Equal for the array and single formats, where the record is the glyph itself; a segment
        // gives its whole range, 10 and 12 for glyph 11.
        uint16_t firstGlyph, lastGlyph;
        // Both count bytes from the start of the lookup. For the segment formats the record and
        // the value lie apart; for the arrays the two are the same place.
        int64_t recordOffset, valueOffset;
        bool fault;
    };
    // Format 4, the AAT way: segment 10..12's array at lookup byte 24.
    const Bytes format4 = Bytes(segmentLookup(4, {{12, 10, 24}, {0xFFFF, 0xFFFF, 0}})).u16(100).u16(101).u16(102);
    // The offsets follow from the layouts. Glyph 1 of format 0 is at 2 + 2 = 4. A format 2 value
    // is at 12 + 4 = 16. The second pair of format 6 starts at 12 + 4 = 16 with its value at 18.
    // Glyph 11 of an array from glyph 10 is at 6 + 2 = 8 in format 8 and at 8 + 1 = 9 in format 10
    // with one-byte values. Format 4's entry for glyph 12 is at 24 + 2 * 2 = 28, so a cut to 28
    // bytes removes just that entry.
    const Case cases[] = {
        {"0: a value", simpleArrayLookup({5, 6, 7}), 1, kUnknown, true, 6, K::arrayValue, true, 1, 1, 4, 4, false},
        {"0: past the font's glyphs", simpleArrayLookup({5, 6, 7}), 2, 2, false, 0, K::arrayValue, false, 0, 0, 0, 0,
         false},
        {"0: past the table, glyph count unknown", simpleArrayLookup({5, 6, 7}), 3, kUnknown, false, 0, K::arrayValue,
         true, 3, 3, 0, 0, true},
        {"2: the segment's value", segmentLookup(2, {{12, 10, 40}}), 11, kUnknown, true, 40, K::segmentValue, true, 10,
         12, 12, 16, false},
        {"2: no segment", segmentLookup(2, {{12, 10, 40}}), 13, kUnknown, false, 0, K::segmentValue, false, 0, 0, 0, 0,
         false},
        {"4: the glyph's entry", format4, 12, kUnknown, true, 102, K::segmentEntry, true, 10, 12, 12, 28, false},
        {"4: an entry past the table", Bytes(format4).cut(28), 12, kUnknown, false, 0, K::segmentEntry, true, 10, 12,
         12, 28, true},
        {"6: a pair", singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}}), 9, kUnknown, true, 90, K::singleValue, true, 9, 9,
         16, 18, false},
        {"6: glyph 0xFFFF is the terminator", singleLookup({{5, 50}, {0xFFFF, 7}}), 0xFFFF, kUnknown, false, 0,
         K::singleValue, false, 0, 0, 0, 0, false},
        {"8: a value", trimmedArrayLookup(10, 2, {1, 2}), 11, kUnknown, true, 2, K::arrayValue, true, 11, 11, 8, 8,
         false},
        {"8: claimed past the table", trimmedArrayLookup(10, 3, {1, 2}), 12, kUnknown, false, 0, K::arrayValue, true,
         12, 12, 0, 0, true},
        {"10: a byte", extendedTrimmedArrayLookup(1, 10, 2, {7, 8}), 11, kUnknown, true, 8, K::arrayValue, true, 11, 11,
         9, 9, false},
        {"10: eight bytes", extendedTrimmedArrayLookup(8, 10, 1, {0x0102030405060708u}), 10, kUnknown, true,
         0x0102030405060708u, K::arrayValue, true, 10, 10, 8, 8, false},
        {"10: unitSize 3 holds no value", extendedTrimmedArrayLookup(2, 10, 1, {7}).cut(2).u16(3).u16(10).u16(1).u16(7),
         10, kUnknown, false, 0, K::arrayValue, true, 10, 10, 0, 0, true},
        {"an unknown format", Bytes().u16(5).u16(0), 1, kUnknown, false, 0, K::none, false, 0, 0, 0, 0, false},
        {"no format word", Bytes().u8(0), 1, kUnknown, false, 0, K::none, false, 0, 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        const Read read = readGlyph(c.table, c.glyph, c.glyphCount);
        EXPECT_EQ(read.holds, c.holds) << c.name;
        EXPECT_EQ(read.value, c.value) << c.name;
        EXPECT_EQ(read.record.kind, c.kind) << c.name;
        EXPECT_EQ(read.record.found, c.found) << c.name;
        // The record repeats the return value, so code that is handed the record alone can tell a
        // value that was read from one that was merely claimed.
        EXPECT_EQ(read.record.valueInside, c.holds) << c.name;
        EXPECT_EQ(read.status, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.name;
        // A glyph that is not found has no record, so the range in its row is a filler and is not
        // compared.
        if (c.found) {
            EXPECT_EQ(read.record.firstGlyph, c.firstGlyph) << c.name;
            EXPECT_EQ(read.record.lastGlyph, c.lastGlyph) << c.name;
        }
        // Format 4 reports its places even when the entry is outside: the cut table still gives
        // record 12 and value 28. For the other kinds the offsets are compared just when a value
        // was read.
        if (c.holds || c.kind == K::segmentEntry) {
            EXPECT_EQ(read.record.recordOffset, c.recordOffset) << c.name;
            EXPECT_EQ(read.record.valueOffset, c.valueOffset) << c.name;
        }
    }
}

TEST(LookupGlyphValue, Format4IsUnsignedFromTheLookupTable)
{
    // Value 0x8000 lies 32,768 bytes on, not before the table.
    Bytes table = segmentLookup(4, {{10, 10, 0x8000}, {0xFFFF, 0xFFFF, 0}});
    // The table is 24 bytes long before the padding, which fills it up to 0x8000 so that 77 lies
    // at the very byte the segment names. Glyph 10 is the segment's first, so nothing is added to
    // that offset.
    table.pad(0x8000 - table.size()).u16(77);
    const Read read = readGlyph(table, 10);
    EXPECT_TRUE(read.holds);
    EXPECT_EQ(read.value, 77u);
    // `stored` is the word in the segment's record, here the offset, and not the value it leads
    // to.
    EXPECT_EQ(read.record.stored, 0x8000);
    // Value 0 names the table's own first word, its format.
    const Read zero = readGlyph(segmentLookup(4, {{10, 10, 0}, {0xFFFF, 0xFFFF, 0}}), 10);
    // The entry is at 0 + 2 * (10 - 10) = 0, which is inside the table, so an offset of 0 must not
    // be taken as a sign for no value.
    EXPECT_TRUE(zero.holds);
    EXPECT_EQ(zero.value, 4u);
}

// The forms with and without a record must agree. Glyphs 9 to 13 pass through the cases of one
// array: 9 lies before it, 10 and 11 have values, 12 is claimed but outside the table, and 13 is
// past the claim.
TEST(LookupGlyphValue, TheShortFormAgreesAndKeepsAnEarlierFailure)
{
    const PlacedBytes bytes(trimmedArrayLookup(10, 3, {1, 2}).bytes());
    const LETableReference lookup(bytes.data(), bytes.size());
    for (uint32_t glyph = 9; glyph <= 13; glyph += 1) {
        LEErrorCode shortStatus = LE_NO_ERROR;
        LEErrorCode longStatus = LE_NO_ERROR;
        uint64_t shortValue = 0;
        uint64_t longValue = 0;
        LookupValueRecord record;
        EXPECT_EQ(lookupGlyphValue(lookup, glyph, kUnknown, shortValue, shortStatus),
                  lookupGlyphValue(lookup, glyph, kUnknown, longValue, record, longStatus))
            << glyph;
        EXPECT_EQ(shortValue, longValue) << glyph;
        EXPECT_EQ(shortStatus, longStatus) << glyph;
    }
    // Glyph 12 faults by itself, as the loop has shown. A status that has already failed must keep
    // its own code, 1, so that the first failure is the one the caller sees.
    LEErrorCode failed = static_cast<LEErrorCode>(1);
    uint64_t value = 0;
    EXPECT_FALSE(lookupGlyphValue(lookup, 12, kUnknown, value, failed));
    EXPECT_EQ(failed, 1);
}

// A lookup resolved once answers every glyph as the search that reads the
// head for each glyph does: the same value and the same fault, for sound
// tables and for every way a head or its records can lie, bounded or not,
// each glyph with and without upper bits, after a successful status and
// after a warning.
TEST(ResolvedLookup, AnswersAsTheSearchThatReadsTheHeadEachTime)
{
    const Bytes format4 = Bytes(segmentLookup(4, {{12, 10, 24}, {0xFFFF, 0xFFFF, 0}})).u16(100).u16(101).u16(102);
    struct Case {
        std::string name;
        Bytes table;
        uint32_t glyphCount;
        bool alsoUnbounded = false; // its searches stay inside it without bounds
    };
    // A row needs no expected value, since two readers are compared. Glyph 10 lies in both
    // overlapping segments, 5..12 and 8..14, so the readers must choose alike, and in the unsorted
    // rows they must also miss alike. The cuts leave part of a record: 12 + 6 + 3 bytes hold one
    // whole segment, 12 + 4 + 2 one whole pair.
    const Case cases[] = {
        {"0", simpleArrayLookup({5, 6, 7}), kUnknown},
        {"0 with a glyph count", simpleArrayLookup({5, 6, 7}), 2},
        {"0 with a glyph count past the table", simpleArrayLookup({5, 6, 7}), 9},
        {"0, the format word alone", Bytes().u16(0), kUnknown},
        {"0, an odd byte after the format", Bytes().u16(0).u8(1), kUnknown},
        {"2", segmentLookup(2, {{12, 10, 40}, {20, 15, 41}, {0xFFFF, 0xFFFF, 0}}), kUnknown, true},
        {"2 unsorted", segmentLookup(2, {{20, 15, 41}, {12, 10, 40}}), kUnknown, true},
        {"2 overlapping", segmentLookup(2, {{12, 5, 40}, {14, 8, 41}}), kUnknown, true},
        {"2 with padding", segmentLookup(2, {{12, 10, 40}, {20, 15, 41}}, 10), kUnknown, true},
        {"2 cut", Bytes(segmentLookup(2, {{12, 10, 40}, {20, 15, 41}})).cut(12 + 6 + 3), kUnknown},
        {"2 claiming 0xFFFF", segmentLookup(2, {{12, 10, 40}}, 6, 0xFFFF), kUnknown},
        {"2 unitSize below the record", segmentLookup(2, {{12, 10, 40}}, 5), kUnknown},
        {"2 nUnits 0", segmentLookup(2, {{12, 10, 40}}, 6, 0), kUnknown},
        {"2 head cut", Bytes(segmentLookup(2, {{12, 10, 40}})).cut(11), kUnknown},
        {"4", format4, kUnknown, true},
        {"4, an entry past the table", Bytes(format4).cut(28), kUnknown},
        {"4, arrays before and far past", segmentLookup(4, {{3, 1, 0}, {12, 10, 0xFFF0}}), kUnknown},
        {"4 head cut", Bytes(format4).cut(6), kUnknown},
        {"6", singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}}), kUnknown, true},
        {"6 unsorted", singleLookup({{9, 90}, {5, 50}}), kUnknown, true},
        {"6 cut", Bytes(singleLookup({{5, 50}, {9, 90}})).cut(12 + 4 + 2), kUnknown},
        {"6 head cut", Bytes(singleLookup({{5, 50}})).cut(2), kUnknown},
        {"8", trimmedArrayLookup(10, 2, {1, 2}), kUnknown, true},
        {"8 claimed past the table", trimmedArrayLookup(10, 3, {1, 2}), kUnknown},
        {"8 past glyph 0xFFFF", trimmedArrayLookup(0xFFFE, 3, {1, 2, 3}), kUnknown},
        {"8 head cut", Bytes(trimmedArrayLookup(10, 2, {1, 2})).cut(5), kUnknown},
        {"10 bytes", extendedTrimmedArrayLookup(1, 10, 3, {7, 8, 9}), kUnknown},
        {"10 words", extendedTrimmedArrayLookup(4, 10, 2, {0x10002u, 0x30004u}), kUnknown},
        {"10 eight bytes", extendedTrimmedArrayLookup(8, 10, 1, {0x0102030405060708u}), kUnknown},
        {"10 unitSize 3", extendedTrimmedArrayLookup(2, 10, 1, {7}).cut(2).u16(3).u16(10).u16(1).u16(7), kUnknown},
        {"10 head cut", Bytes(extendedTrimmedArrayLookup(2, 10, 1, {7})).cut(7), kUnknown},
        {"an unknown format", Bytes().u16(5).u16(0), kUnknown},
        {"no format word", Bytes().u8(0), kUnknown},
        {"nothing", Bytes(), kUnknown},
    };
    // Glyphs 0 to 24 take in both edges of the low ranges used above, such as 10..12 and 15..20,
    // and the glyphs around them.
    std::vector<uint32_t> glyphs;
    for (uint32_t g = 0; g <= 24; g += 1) {
        glyphs.push_back(g);
        // 0x50000 | 10 has 10 in its low 16 bits, so a reader that drops the upper bits and one
        // that keeps them would part here.
        glyphs.push_back(0x50000u | g);
    }
    // The top of the 16-bit range: 0xFFFF is also the terminator's glyph, 0xFFFE starts one of the
    // format 8 arrays, and 0x1FFFF has 0xFFFF in its low 16 bits.
    for (const uint32_t g : {0xFFF0u, 0xFFFDu, 0xFFFEu, 0xFFFFu, 0x1FFFFu}) {
        glyphs.push_back(g);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlacedBytes bytes(c.table.bytes());
        // The row without bytes is passed as a null start, so that both readers also meet a
        // reference to no table at all.
        const uint8_t *start = c.table.size() == 0 ? nullptr : bytes.data();
        for (const bool bounded : {true, false}) {
            SCOPED_TRACE(bounded ? "bounded" : "unbounded");
            if (!bounded && !c.alsoUnbounded) {
                continue; // unbounded, its searches would read past its block
            }
            // Without a length nothing but the table's own head limits a read, which is why a row
            // must opt in through alsoUnbounded.
            const LETableReference lookup(start, bounded ? bytes.size() : LE_UNBOUNDED_LENGTH);
            // Built once for a table and then asked about all the glyphs and statuses below, so an
            // answer that depended on the question before it would show as a difference.
            const ResolvedLookup resolved(lookup, c.glyphCount);
            for (const uint32_t glyph : glyphs) {
                // Negative codes are warnings and let a search go on. The third start is a
                // failure, so the readers must also agree on what they do when called after one.
                for (const LEErrorCode before :
                     {LE_NO_ERROR, static_cast<LEErrorCode>(-1), LE_ILLEGAL_ARGUMENT_ERROR}) {
                    SCOPED_TRACE(testing::Message() << "glyph " << glyph << " status " << before);
                    LEErrorCode once = before, each = before;
                    // Both start at 0, so a reader that leaves its value alone and one that writes
                    // something on a miss do not compare equal unless it writes 0.
                    uint64_t onceValue = 0, eachValue = 0;
                    LookupValueRecord record;
                    const bool onceHolds = resolved.value(glyph, onceValue, once);
                    const bool eachHolds = lookupGlyphValue(lookup, glyph, c.glyphCount, eachValue, record, each);
                    EXPECT_EQ(onceHolds, eachHolds);
                    EXPECT_EQ(onceValue, eachValue);
                    EXPECT_EQ(once, each);
                }
            }
        }
    }
}

// The range of covered glyphs, which lets a class search skip the glyphs
// outside it: only for records all inside the table and few enough.
TEST(ResolvedLookup, TheRangeOfItsRecords)
{
    struct Case {
        std::string name;
        Bytes table;
        // The most records the caller will have scanned. Two segments with a limit of 1 give no
        // range, though both lie inside the table.
        uint32_t maxRecords;
        bool known;
        uint32_t low, high;
    };
    // The terminator must stay out of the range: with it, the unsorted row would reach up to
    // 0xFFFF instead of 30. A table with no records is still known, with low 0xFFFFFFFF above high
    // 0, so that no glyph falls between them. Arrays and unknown formats report that no range is
    // known.
    const Case cases[] = {
        {"2, unsorted", segmentLookup(2, {{30, 25, 1}, {12, 10, 1}, {0xFFFF, 0xFFFF, 0}}), 256, true, 10, 30},
        {"4", segmentLookup(4, {{12, 10, 0}, {14, 13, 0}}), 256, true, 10, 14},
        {"6", singleLookup({{9, 1}, {5, 1}, {0xFFFF, 0}}), 256, true, 5, 9},
        {"none", segmentLookup(2, {{0xFFFF, 0xFFFF, 0}}), 256, true, 0xFFFFFFFFu, 0},
        {"more records than asked", segmentLookup(2, {{12, 10, 1}, {22, 20, 1}}), 1, false, 0, 0},
        {"cut", Bytes(segmentLookup(2, {{12, 10, 1}, {22, 20, 1}})).cut(12 + 6 + 3), 256, false, 0, 0},
        {"head cut", Bytes(singleLookup({{5, 50}})).cut(8), 256, false, 0, 0},
        {"an array", trimmedArrayLookup(10, 2, {1, 2}), 256, false, 0, 0},
        {"an unknown format", Bytes().u16(5).u16(0), 256, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlacedBytes bytes(c.table.bytes());
        const ResolvedLookup resolved(LETableReference(bytes.data(), bytes.size()), kUnknown);
        // No known row expects 7, so a range that is reported as known but never written fails the
        // checks below.
        uint32_t low = 7, high = 7;
        EXPECT_EQ(resolved.recordRange(c.maxRecords, low, high), c.known);
        // When no range is known the two numbers mean nothing and are not looked at.
        if (c.known) {
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
}

// The listing's lines: first..last of each record, in table order.
std::vector<std::string> covered(const Bytes &table, uint32_t glyphCount, LookupCoverage &coverage,
                                 LEErrorCode &status)
{
    // The lines are made while this block is still there. After the return the test reads just the
    // two cut flags of `coverage`.
    const PlacedBytes bytes(table.bytes());
    coverage = lookupCoverage(LETableReference(bytes.data(), bytes.size()), glyphCount, status);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < coverage.count; i += 1) {
        uint16_t first = 0;
        uint16_t last = 0;
        // A record that holds no glyph gives "-" instead of being skipped, so the list keeps one
        // line for each index.
        out.push_back(coverage.glyphs(i, first, last) ? std::to_string(first) + ".." + std::to_string(last) : "-");
    }
    return out;
}

// Records are listed by what the head and the records claim, without reading a glyph's value.
TEST(LookupCoverage, TheGlyphsOfEachRecord)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string name;
        Bytes table;
        uint32_t glyphCount;
        V expected;
        // Records missing from the table set this flag and fail the status; an array shorter than
        // its claim sets the next one and leaves the status alone.
        bool recordsCut;
        bool arrayCut;
    };
    // The segment from 30 back to 20 is counted but holds no glyph. Format 8 lists glyph 12
    // although its value is outside. The format 10 array claims four glyphs from 0xFFFE, of which
    // two exist, and that is not a cut since all its values are there.
    const Case cases[] = {
        {"2: segments, the terminator dropped, a backward one holds none",
         segmentLookup(2, {{12, 10, 1}, {20, 30, 1}, {0xFFFF, 0xFFFF, 0}}), kUnknown, V{"10..12", "-"}, false, false},
        {"4: records claimed past the table", Bytes(segmentLookup(4, {{12, 10, 1}, {22, 20, 1}}, 6, 3)), kUnknown,
         V{"10..12", "20..22"}, true, false},
        {"6: pairs", singleLookup({{5, 50}, {9, 90}, {0xFFFF, 0}}), kUnknown, V{"5..5", "9..9"}, false, false},
        {"0: what lies inside", simpleArrayLookup({5, 6, 7}), kUnknown, V{"0..0", "1..1", "2..2"}, false, false},
        {"0: bounded by the font", simpleArrayLookup({5, 6, 7}), 2, V{"0..0", "1..1"}, false, false},
        {"8: what the head claims", trimmedArrayLookup(10, 3, {1, 2}), kUnknown, V{"10..10", "11..11", "12..12"},
         false, true},
        {"10: no glyph past 0xFFFF", extendedTrimmedArrayLookup(2, 0xFFFE, 4, {1, 2, 3, 4}), kUnknown,
         V{"65534..65534", "65535..65535"}, false, false},
    };
    for (const Case &c : cases) {
        LookupCoverage coverage;
        LEErrorCode status = LE_NO_ERROR;
        EXPECT_EQ(covered(c.table, c.glyphCount, coverage, status), c.expected) << c.name;
        EXPECT_EQ(coverage.recordsCut, c.recordsCut) << c.name;
        EXPECT_EQ(coverage.arrayCut, c.arrayCut) << c.name;
        EXPECT_EQ(status, c.recordsCut ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.name;
    }
}

} // namespace
} // namespace zembri_48
