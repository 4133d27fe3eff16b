// The extended state table's reader: every bound of its header, class
// lookup, state array and entry table at the value that passes and one
// past it, over bodies at the very end of exact-size heap blocks; the
// classes; and the shape a listing gives.
#include "tables/ExtendedStateTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/LookupTables.h"

#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;

constexpr uint32_t kEntrySize = 4;

// A 56-byte body: 5 classes; its class lookup (format 8, at 16) gives
// glyph 10 class 4 and glyph 11 class 7, past nClasses; two rows at 28
// send class 4 to entry 1 (`nextState`, at 52) and everything else to
// entry 0 (at 48); `cell` replaces row 1's cell for class 3.
Bytes body(uint32_t nClasses = 5, uint32_t classTable = 16, uint16_t nextState = 1, uint16_t cell = 0)
{
    Bytes b;
    b.u32(nClasses).u32(classTable).u32(28).u32(48);
    b.u16(8).u16(10).u16(2).u16(4).u16(7).pad(2);
    b.u16(0).u16(0).u16(0).u16(0).u16(1);
    b.u16(0).u16(0).u16(0).u16(cell).u16(1);
    b.u16(0).u16(0).u16(nextState).u16(0);
    return b;
}

struct Table {
    PlacedBytes bytes;
    LETableReference ref;
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    ExtendedStateTable table;

    explicit Table(const Bytes &b)
        : bytes(b.bytes()), ref(bytes.data(), bytes.size()), table(ref, kEntrySize, kUnknownGlyphCount, status, fault)
    {
    }
};

TEST(ExtendedStateTable, EveryBoundOfTheHeader)
{
    struct Case {
        std::string name;
        Bytes bytes;
        StateTableFault::Kind kind;
    };
    const Case cases[] = {
        {"the whole body", body(), StateTableFault::none},
        {"a body of 16 bytes, its class lookup in the header's last two",
         Bytes().u32(4).u32(14).u32(0).u32(0), StateTableFault::none},
        {"a body of 15 bytes", Bytes().u32(4).u32(14).u32(0).u16(0).u8(0), StateTableFault::header},
        {"4 classes", body(4), StateTableFault::none},
        {"3 classes, fewer than the predefined ones", body(3), StateTableFault::header},
        {"a row of 0xFFFFFFFE bytes", body(0x7FFFFFFFu), StateTableFault::none},
        {"a row wider than 32 bits of bytes", body(0x80000000u), StateTableFault::header},
        {"the class lookup's format in the body's last two bytes", body(5, 54), StateTableFault::none},
        {"the class lookup's format one byte past", body(5, 55), StateTableFault::classLookup},
        {"the class lookup past the body", body(5, 0xFFFFFFFFu), StateTableFault::classLookup},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Table t(c.bytes);
        EXPECT_EQ(t.fault.kind, c.kind);
        EXPECT_EQ(t.status, c.kind == StateTableFault::none ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(t.table.isValid(), c.kind == StateTableFault::none);
        EXPECT_EQ(t.fault.available, c.kind == StateTableFault::none ? 0u : c.bytes.size());
    }

    // A failed status on entry reads nothing.
    PlacedBytes bytes(body().bytes());
    LEErrorCode failed = LE_OUT_OF_BOUNDS_ERROR;
    StateTableFault fault;
    const ExtendedStateTable table(LETableReference(bytes.data(), bytes.size()), kEntrySize, kUnknownGlyphCount,
                                   failed, fault);
    EXPECT_FALSE(table.isValid());
    EXPECT_EQ(fault.kind, StateTableFault::none);
}

TEST(ExtendedStateTable, Classes)
{
    Table t(body());
    ASSERT_TRUE(t.table.isValid());
    EXPECT_EQ(t.table.classCount(), 5u);
    struct Case {
        uint32_t glyph, glyphClass;
    };
    const Case cases[] = {
        {10, 4},         // from the lookup
        {0x1000A, 4},    // the glyph index is the low 16 bits
        {11, 1},         // a value at or past nClasses is out of bounds
        {12, 1},         // not covered
        {0xFFFF, 2},     // the deleted glyph, before any lookup
        {0x2FFFF, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.glyph);
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        EXPECT_EQ(t.table.classOf(c.glyph, status, fault), c.glyphClass);
        EXPECT_EQ(status, LE_NO_ERROR);
    }

    // Glyph 11's value, 7, is the last class of 8 and no class of 7.
    for (const uint32_t nClasses : {7u, 8u}) {
        SCOPED_TRACE(nClasses);
        Table bound(body(nClasses));
        ASSERT_TRUE(bound.table.isValid());
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        EXPECT_EQ(bound.table.classOf(11, status, fault), nClasses == 8 ? 7u : 1u);
        EXPECT_EQ(bound.table.classOf(10, status, fault), 4u);
        EXPECT_EQ(status, LE_NO_ERROR);
    }

    // A class lookup whose values run past the body is a fault where a
    // glyph's value would lie outside it; the glyph is then out of bounds.
    Bytes cut;
    cut.u32(5).u32(16).u32(0).u32(0).u16(8).u16(10).u16(100).u16(4);
    Table broken(cut);
    ASSERT_TRUE(broken.table.isValid());
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    EXPECT_EQ(broken.table.classOf(10, status, fault), 4u);
    EXPECT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(broken.table.classOf(11, status, fault), 1u);
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(fault.kind, StateTableFault::classLookup);
    EXPECT_EQ(fault.offset, 16u);
    EXPECT_EQ(fault.index, 11);
}

// Any lookup format may hold the classes, format 10 too (read-fonts and
// ttf-parser read it). hb-shape 6.0.0 does not: it gives every glyph of a
// format-10 class table class 1, so that a rearrangement of A B whose
// classes lie in one leaves A B where a format-8 table gives B A.
TEST(ExtendedStateTable, ClassesFromAFormat10Lookup)
{
    Bytes b;
    b.u32(5).u32(16).u32(28).u32(48);
    b.append(zembri_test::extendedTrimmedArrayLookup(2, 10, 2, {4, 7}).bytes());
    b.u16(0).u16(0).u16(0).u16(0).u16(1);
    b.u16(0).u16(0).u16(0).u16(0).u16(1);
    b.u16(0).u16(0).u16(1).u16(0);
    Table t(b);
    ASSERT_TRUE(t.table.isValid());
    for (const uint32_t glyph : {10u, 11u, 12u}) {
        SCOPED_TRACE(glyph);
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        EXPECT_EQ(t.table.classOf(glyph, status, fault), glyph == 10 ? 4u : 1u);
        EXPECT_EQ(status, LE_NO_ERROR);
    }
}

TEST(ExtendedStateTable, EveryBoundOfTheStateArrayAndEntries)
{
    struct Case {
        std::string name;
        Bytes bytes;
        uint32_t state, glyphClass;
        StateTableFault::Kind kind;
        uint64_t at; // the entry's offset, or where the fault lies
    };
    const Case cases[] = {
        {"an entry", body(), 0, 4, StateTableFault::none, 52},
        {"rows are not counted: state 2 reads on into the entries", body(), 2, 0, StateTableFault::none, 48},
        {"the cell in the body's last two bytes", body(), 2, 3, StateTableFault::none, 48},
        {"the cell one past", body(), 2, 4, StateTableFault::stateArray, 56},
        {"a far state does not wrap", body(), 0xFFFF, 4, StateTableFault::stateArray, 28 + 2 * (0xFFFFull * 5 + 4)},
        {"the entry that ends the body", body(5, 16, 1, 1), 1, 3, StateTableFault::none, 52},
        {"the entry one past", body(5, 16, 1, 2), 1, 3, StateTableFault::entryTable, 56},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Table t(c.bytes);
        ASSERT_TRUE(t.table.isValid());
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        const uint8_t *entry = t.table.entry(c.state, c.glyphClass, status, fault);
        EXPECT_EQ(fault.kind, c.kind);
        if (c.kind == StateTableFault::none) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(static_cast<uint64_t>(entry - t.bytes.data()), c.at);
            EXPECT_EQ(status, LE_NO_ERROR);
        } else {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
            EXPECT_EQ(fault.offset, c.at);
            EXPECT_EQ(fault.state, c.state);
            EXPECT_EQ(fault.available, 56u);
        }
    }
}

TEST(ExtendedStateTable, BytesAndTailsInsideTheBody)
{
    Table t(body());
    EXPECT_NE(t.table.bytesAt(54, 2), nullptr);
    EXPECT_EQ(t.table.bytesAt(55, 2), nullptr);
    EXPECT_EQ(t.table.bytesAt(0xFFFFFFFFFFFFFFF0ull, 32), nullptr);
    EXPECT_EQ(t.table.tailAt(55).length, 1u);
    EXPECT_TRUE(t.table.tailAt(56).isEmpty());
    EXPECT_EQ(ExtendedStateTable().bytesAt(0, 0), nullptr);
}

TEST(ExtendedStateTable, ShapeFollowsTheMachineFromStateZero)
{
    const StateTableShape whole = Table(body()).table.shape();
    EXPECT_EQ(whole.classes, 5u);
    EXPECT_EQ(whole.classLookupFormat, 8);
    EXPECT_EQ(whole.states, 2u);
    EXPECT_EQ(whole.entries, 2u);
    EXPECT_EQ(whole.fault.kind, StateTableFault::none);

    // Entry 1 leads to state 5: the rows up to it run past the body.
    const StateTableShape far = Table(body(5, 16, 5)).table.shape();
    EXPECT_EQ(far.states, 6u);
    EXPECT_EQ(far.fault.kind, StateTableFault::stateArray);
    EXPECT_EQ(far.fault.state, 2u);
    EXPECT_EQ(far.fault.index, 4);

    // A cell naming an entry past the body.
    const StateTableShape cell = Table(body(5, 16, 1, 2)).table.shape();
    EXPECT_EQ(cell.entries, 3u);
    EXPECT_EQ(cell.fault.kind, StateTableFault::entryTable);
    EXPECT_EQ(cell.fault.index, 2);

    EXPECT_EQ(ExtendedStateTable().shape().classes, 0u);
}

} // namespace
} // namespace zembri_48
