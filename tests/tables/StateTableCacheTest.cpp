// The class pages of a state table's cache, made from the class lookup's
// records, against the class lookup read glyph by glyph: every glyph index
// of lookups of every format, sorted and not, overlapping, cut short or
// pointing outside, each with the pages it should share.
#include "tables/StateTableCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/ExtendedStateTable.h"
#include "tables/LookupTables.h"

#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;
using zembri_test::segmentLookup;
using zembri_test::singleLookup;

// Checks that a state table answers the same class for a glyph whether it reads its class lookup
// or goes through a cache, and that the cache takes the bytes it should. A test builds a body
// around a lookup, opens an ExtendedStateTable on it, makes a StateTableCache from that table, and
// then goes through all 65,536 glyph indexes. The cache may decline a glyph by answering
// kClassNotCached, and the table then has to fall back on the lookup. The first test varies the
// lookup, the second the budget of bytes.
constexpr uint32_t kEntrySize = 4;
// A page holds one 16-bit class for each of its glyphs. With 256 glyphs to a page, the whole
// 16-bit range takes 256 pages.
constexpr uint32_t kPageBytes = ExtendedStateTable::kClassPageSize * sizeof(uint16_t);

// A body whose class lookup, at 16, runs to the body's end; its state
// array and entries lie outside, so that the cache holds one row of cells.
Bytes bodyOf(uint32_t nClasses, const Bytes &lookup)
{
    Bytes b;
    // Four 32-bit words come first, so the lookup starts at byte 16, which is the offset the
    // second word gives. The last two words point far past the body.
    b.u32(nClasses).u32(16).u32(0xFFFFFF00u).u32(0xFFFFFF00u).append(lookup.bytes());
    return b;
}

// Format 4 of `segments`, each with its values; the arrays follow the
// records in order unless a segment gives its own offset (`offset` >= 0).
struct ArraySegment {
    // In the order of the record itself, last glyph before first.
    uint16_t lastGlyph, firstGlyph;
    std::vector<uint16_t> values;
    int32_t offset = -1;
};
// Offsets count from the start of the lookup, so the records must be complete in number before the
// first array can be placed. No terminator is added.
Bytes segmentArrayLookup(const std::vector<ArraySegment> &segments)
{
    Bytes b = zembri_test::binarySearchHead(4, 6, static_cast<uint16_t>(segments.size()));
    // The first array follows the 12-byte head and the 6-byte records: with two segments it starts
    // at 12 + 12 = 24, and if it has three values the next starts at 30.
    uint32_t at = 12 + 6 * static_cast<uint32_t>(segments.size());
    for (const ArraySegment &s : segments) {
        b.u16(s.lastGlyph).u16(s.firstGlyph).u16(s.offset >= 0 ? static_cast<uint32_t>(s.offset) : at);
        // A segment with its own offset must list no values. They would still be appended below
        // without moving `at`, and the arrays after them would no longer lie where their records
        // say.
        at += s.offset >= 0 ? 0 : 2 * static_cast<uint32_t>(s.values.size());
    }
    for (const ArraySegment &s : segments) {
        for (uint16_t v : s.values) {
            b.u16(v);
        }
    }
    return b;
}

// `count` two-glyph segments, three glyphs apart, classes 4 to 7.
Bytes manySegments(uint16_t count)
{
    Bytes b = zembri_test::binarySearchHead(2, 6, count);
    for (uint32_t k = 0; k < count; k += 1) {
        // Record 0 covers glyphs 20 and 21 with class 4, and record 299 covers 917 and 918 with
        // class 7. The glyph between two segments, such as 22, stays uncovered, so neighbouring
        // segments cannot be merged.
        b.u16(3 * k + 21).u16(3 * k + 20).u16(4 + k % 4);
    }
    return b;
}

// Three answers are compared for a glyph: the lookup's own, the one in the cache's page, and the
// table's with the cache in place. The lookup's is the reference, so a row states no classes, just
// whether some glyph faults and how many pages the cache needs.
TEST(StateTableCache, ClassPagesAnswerAsTheClassLookupForEveryGlyph)
{
    struct Case {
        std::string name;
        Bytes lookup;
        uint32_t nClasses;
        uint32_t glyphCount;
        bool faults;  // some glyph's lookup faults
        int ownPages; // pages not shared with other caches; -1: not said
    };
    const uint32_t any = kUnknownGlyphCount;
    // Pages are counted by the glyphs they hold. In the first row 0x00F0..0x0105 touches pages 0
    // and 1, 0x0300 page 3, and 0x1000..0x2000 pages 0x10 to 0x20, which is 2 + 1 + 17 = 20. Pages
    // without a covered glyph, or where every glyph faults, are shared and add nothing, so a
    // lookup with a broken head owns 0.
    const Case cases[] = {
        // Format 2.
        {"segments over three pages and seventeen",
         segmentLookup(2, {{0x0105, 0x00F0, 4}, {0x0300, 0x0300, 5}, {0x2000, 0x1000, 6}, {0xFFFF, 0xFFFF, 0}}), 8,
         any, false, 20},
        {"overlapping segments in the search's order: the first with the last glyph answers",
         segmentLookup(2, {{20, 10, 4}, {30, 5, 5}, {30, 0, 6}}), 8, any, false, 1},
        {"a segment whose first glyph lies past its last, then two ending on one glyph",
         segmentLookup(2, {{10, 20, 4}, {30, 25, 5}, {30, 21, 6}, {40, 40, 7}}), 8, any, false, 1},
        {"segments out of order, searched glyph by glyph",
         segmentLookup(2, {{300, 290, 4}, {20, 10, 5}, {500, 400, 6}, {100, 50, 7}, {0x8000, 0x7000, 4}}), 8, any,
         false, -1},
        {"a value at or past nClasses", segmentLookup(2, {{10, 10, 5}, {11, 11, 4}, {12, 12, 0xFFFF}}), 5, any,
         false, 1},
        {"a class too wide for a page", segmentLookup(2, {{10, 10, 0xFFFF}, {11, 11, 0xFFFE}}), 0x10000, any, false,
         1},
        {"records claimed past the lookup", segmentLookup(2, {{10, 10, 4}}, 6, 3), 8, any, true, 0},
        {"a head cut short", Bytes().u16(2).u16(6).u16(1), 8, any, true, 0},
        {"a unitSize below a record's", segmentLookup(2, {{10, 10, 4}}, 4), 8, any, false, 0},
        {"no records", segmentLookup(2, {}), 8, any, false, 0},
        {"records 8 bytes apart, the last to glyph 0xFFFF",
         segmentLookup(2, {{0x0010, 0x0000, 4}, {0xFFFF, 0xFF00, 5}}, 8), 8, any, false, 2},
        {"one segment over every glyph", segmentLookup(2, {{0xFFFF, 0, 4}}), 8, any, false, 256},
        {"more records than a range is found for", manySegments(300), 8, any, false, -1},
        {"segments cut past the lookup", segmentLookup(2, {{10, 10, 4}, {20, 20, 5}}).cut(12 + 6 + 4), 8, any, true,
         0},
        // Format 4.
        {"segments' arrays inside", segmentArrayLookup({{12, 10, {4, 5, 9}}, {0x0102, 0x00FE, {6, 7, 1, 0, 3}}}), 8,
         any, false, 2},
        {"an array that runs past the lookup", segmentArrayLookup({{20, 10, {4, 5, 6, 7}}}), 8, any, true, 1},
        {"an array far outside: every glyph of its pages faults",
         segmentArrayLookup({{0x2FFF, 0x1000, {}, 0xFFF0}}), 8, any, true, 0},
        {"an array before the lookup's records", segmentArrayLookup({{0x0105, 0x0100, {}, 0}}), 8, any, false, 1},
        {"overlapping segments in order", segmentArrayLookup({{20, 10, {4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6}},
                                                             {25, 0, std::vector<uint16_t>(26, 7)}}),
         8, any, false, 1},
        {"segments out of order", segmentArrayLookup({{300, 298, {4, 5, 6}}, {20, 18, {7, 6, 5}}}), 8, any, false,
         -1},
        // Format 6.
        {"singles and a terminator", singleLookup({{10, 4}, {11, 5}, {0x0200, 6}, {0xFFFF, 0}}), 8, any, false, 2},
        {"a glyph given twice", singleLookup({{10, 4}, {10, 5}, {12, 6}}), 8, any, false, 1},
        {"singles out of order", singleLookup({{12, 4}, {10, 5}, {11, 6}, {0x0400, 7}}), 8, any, false, -1},
        {"singles claimed past the lookup", singleLookup({{10, 4}}, 4, 5), 8, any, true, 0},
        {"a single on glyph 0xFFFE", singleLookup({{0xFFFE, 4}}), 8, any, false, 1},
        // Format 0.
        {"an array bounded by the glyph count", zembri_test::simpleArrayLookup({0, 1, 4, 5, 6, 9}), 8, 6, false, 1},
        {"a glyph count below the array's values", zembri_test::simpleArrayLookup({0, 1, 4, 5, 6, 7}), 8, 4, false,
         1},
        {"an array of no glyph count: the glyphs past the lookup fault",
         zembri_test::simpleArrayLookup({0, 1, 4, 5, 6, 9}), 8, any, true, 1},
        // Format 8.
        {"a trimmed array over two pages", zembri_test::trimmedArrayLookup(0x00FE, 4, {4, 5, 6, 7}), 8, any, false,
         2},
        {"a trimmed array claiming past the lookup", zembri_test::trimmedArrayLookup(10, 1000, {4, 5}), 8, any, true,
         -1},
        {"a trimmed array to the last glyph",
         zembri_test::trimmedArrayLookup(0xFFFC, 10, {4, 5, 6, 7, 4, 4, 4, 4, 4, 4}), 8, any, false, 1},
        {"a trimmed array's head cut short", Bytes().u16(8).u16(10), 8, any, true, 0},
        // Format 10.
        {"values of one byte", zembri_test::extendedTrimmedArrayLookup(1, 10, 3, {4, 5, 200}), 8, any, false, 1},
        {"values of four bytes", zembri_test::extendedTrimmedArrayLookup(4, 300, 2, {4, 0x100000004u}), 8, any, false,
         1},
        {"values of eight bytes", zembri_test::extendedTrimmedArrayLookup(8, 10, 2, {7, 0x0001000000000004u}), 8, any,
         false, 1},
        {"a unitSize of 3: every glyph faults", zembri_test::extendedTrimmedArrayLookup(3, 10, 2, {4, 5}), 8, any,
         true, 0},
        // No format the lookup reads.
        {"format 3", Bytes().u16(3).u16(0).u16(0), 8, any, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlacedBytes bytes(bodyOf(c.nClasses, c.lookup).bytes());
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        ExtendedStateTable table(LETableReference(bytes.data(), bytes.size()), kEntrySize, c.glyphCount, status,
                                 fault);
        // The table counts as valid in every row, even where the lookup's head is cut short. Such
        // faults show up glyph by glyph and not when the table is opened.
        ASSERT_TRUE(table.isValid());
        StateTableCache cache;
        ASSERT_TRUE(cache.make(table, nullptr));
        uint32_t faulting = 0;
        uint32_t mismatches = 0;
        for (uint32_t glyph = 0; glyph <= 0xFFFF; glyph += 1) {
            LEErrorCode looked = LE_NO_ERROR;
            StateTableFault lookedFault;
            // Status and fault are new for each glyph, since a failure left over from the glyph
            // before would hide what this one does.
            const uint32_t want = table.lookUpClass(glyph, looked, lookedFault);
            faulting += U_FAILURE(looked) ? 1 : 0;
            const uint16_t cached = cache.cachedClass(glyph);
            // A page cannot say that a glyph faults, nor hold a class as large as the marker
            // itself. Both are stored as kClassNotCached, which sends the glyph back to the
            // lookup, where the fault or the wide class is found again.
            const uint16_t expected = U_FAILURE(looked) || want >= kClassNotCached ? kClassNotCached
                                                                                  : static_cast<uint16_t>(want);
            // The table through its cache answers and reports as the lookup.
            LEErrorCode through = LE_NO_ERROR;
            StateTableFault throughFault;
            // No cache is passed here: after make the table uses it by itself. The class, the
            // status and the kind of fault must all come out as they did without it.
            const uint32_t got = table.classOf(glyph, through, throughFault);
            if (cached != expected || got != want || through != looked || throughFault.kind != lookedFault.kind) {
                mismatches += 1;
                // One wrong page can spoil hundreds of glyphs, so five are printed and the rest
                // are just counted for the check after the loop.
                if (mismatches <= 5) {
                    ADD_FAILURE() << "glyph " << glyph << ": cached " << cached << ", the lookup " << want
                                  << (U_FAILURE(looked) ? " (a fault)" : "") << ", through the cache " << got;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // The row says whether any glyph faults, not how many; the number is printed to help when
        // the check fails.
        EXPECT_EQ(faulting != 0, c.faults) << faulting << " glyphs fault";
        if (c.ownPages >= 0) {
            // One row of cells, a cell for each class, and none at all when there are more classes
            // than kCachedCells.
            const size_t cells = c.nClasses <= StateTableCache::kCachedCells ? c.nClasses * sizeof(StateEntryCell) : 0;
            // The page index is paid for even when no page is owned: eight classes and a lookup
            // cut short cost the index and eight cells.
            EXPECT_EQ(cache.bytes(), sizeof(StateClassPages) + cells + size_t(c.ownPages) * kPageBytes);
        }
    }
}

// A budget keeps the pages it holds and leaves the rest to the lookup;
// under the page index there is no cache.
TEST(StateTableCache, ABudgetBoundsTheBytesAndTheAnswersStay)
{
    // One segment gives class 4 to every glyph, so no page can be shared and a full cache needs
    // all 256.
    PlacedBytes bytes(bodyOf(8, segmentLookup(2, {{0xFFFF, 0, 4}})).bytes());
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    ExtendedStateTable table(LETableReference(bytes.data(), bytes.size()), kEntrySize, kUnknownGlyphCount, status,
                             fault);
    ASSERT_TRUE(table.isValid());
    const size_t cells = 8 * sizeof(StateEntryCell);
    struct Case {
        size_t budget;
        size_t bytes;
        bool indexed;         // the page index fits: the deleted glyph is cached
        uint32_t cachedPages; // the first pages, whose classes are cached
    };
    // The budget goes to the page index first, then to pages in glyph order, then to the row of
    // cells. Three pages and the cells fit exactly in the fourth row; with one byte less the three
    // pages stay and the cells go. One byte short of the index there are no pages at all, but the
    // cells still fit.
    const Case cases[] = {
        {cells - 1, 0, false, 0},
        {sizeof(StateClassPages) - 1, cells, false, 0},
        {sizeof(StateClassPages) + cells - 1, sizeof(StateClassPages), true, 0},
        {sizeof(StateClassPages) + 3 * kPageBytes + cells, sizeof(StateClassPages) + 3 * kPageBytes + cells, true, 3},
        {sizeof(StateClassPages) + 3 * kPageBytes + cells - 1, sizeof(StateClassPages) + 3 * kPageBytes, true, 3},
        {StateTableCache::kUnbounded, sizeof(StateClassPages) + 256 * kPageBytes + cells, true, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.budget);
        StateTableCache cache;
        // A budget too small for anything is no failure: make succeeds and the cache holds 0
        // bytes.
        ASSERT_TRUE(cache.make(table, nullptr, c.budget));
        EXPECT_EQ(cache.bytes(), c.bytes);
        EXPECT_LE(cache.bytes(), c.budget);
        for (uint32_t glyph = 0; glyph <= 0xFFFF; glyph += 1) {
            const uint16_t cached = cache.cachedClass(glyph);
            // The deleted glyph 0xFFFF has class 2 whatever the segment says, and it is answered
            // as soon as there is an index, even when its page is not held. Otherwise the page
            // number decides: with three pages, glyph 767 is cached and 768 is not.
            const uint16_t expected = glyph == 0xFFFF && c.indexed ? 2
                                      : glyph / 256 < c.cachedPages   ? 4
                                                                      : kClassNotCached;
            if (cached != expected) {
                ADD_FAILURE() << "glyph " << glyph << ": cached " << cached;
                // One wrong glyph is enough for a budget; the loop goes on with the next one.
                break;
            }
            LEErrorCode looked = LE_NO_ERROR;
            // The table's answer must not depend on the budget: a glyph the cache declines still
            // gets its class from the lookup.
            EXPECT_EQ(table.classOf(glyph, looked, fault), glyph == 0xFFFF ? 2u : 4u);
        }
        // The table outlives the cache of this turn and is used again with the next budget, so the
        // cache is released from it before it goes out of scope.
        cache.release(table);
    }
}

} // namespace
} // namespace zembri_48
