// The value searches of formats 0, 8 and 10 called directly, as the header
// allows, on tables at the very end of exact-size heap blocks.
#include "tables/LookupTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/LookupFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;

// Offset of the value found from the table's first byte, or -1 for null.
template <class Table>
long findAt(const PlacedBytes &bytes, uint32_t glyph, LEErrorCode &success)
{
    const LETableReference base(bytes.data(), bytes.size());
    const uint8_t *value =
        reinterpret_cast<const Table *>(bytes.data())->findValue(base, glyph, kUnknownGlyphCount, success);
    return value == nullptr ? -1 : static_cast<long>(value - bytes.data());
}

TEST(LookupValueSearch, ArrayFormatsCalledDirectly)
{
    struct Case {
        std::string name;
        Bytes table;
        int format;
        uint32_t glyph;
        long expected;
        int32_t status;
    };
    const Case cases[] = {
        // The head is tested before a field of it is read: a 4-byte head
        // of format 8 holds no glyphCount.
        {"format 8, a 4-byte head", Bytes(zembri_test::trimmedArrayLookup(10, 1, {})).cut(4), 8, 10, -1,
         LE_OUT_OF_BOUNDS_ERROR},
        {"format 10, a 6-byte head", Bytes(zembri_test::extendedTrimmedArrayLookup(2, 10, 1, {})).cut(6), 10, 10, -1,
         LE_OUT_OF_BOUNDS_ERROR},
        {"format 0, a 1-byte head", Bytes().u8(0), 0, 0, -1, LE_OUT_OF_BOUNDS_ERROR},
        // The glyph just past the array is not covered, and no fault.
        {"format 10, the glyph after the last", zembri_test::extendedTrimmedArrayLookup(4, 10, 1, {0x10000}), 10, 11,
         -1, LE_NO_ERROR},
        {"format 10, the last glyph", zembri_test::extendedTrimmedArrayLookup(4, 10, 1, {0x10000}), 10, 10, 8,
         LE_NO_ERROR},
        {"format 8, the glyph after the last", zembri_test::trimmedArrayLookup(10, 2, {1, 2}), 8, 12, -1,
         LE_NO_ERROR},
        // Claimed by the head, outside the table: null and a fault, not a
        // pointer past the table's end.
        {"format 8, a value the table does not hold", zembri_test::trimmedArrayLookup(10, 3, {1, 2}), 8, 12, -1,
         LE_OUT_OF_BOUNDS_ERROR},
        {"format 0, past its end with no glyph count", zembri_test::simpleArrayLookup({1, 2}), 0, 2, -1,
         LE_OUT_OF_BOUNDS_ERROR},
    };
    for (const Case &c : cases) {
        PlacedBytes bytes(c.table.bytes());
        LEErrorCode success = LE_NO_ERROR;
        long found = -2;
        switch (c.format) {
        case 0: found = findAt<SimpleArrayLookupTable>(bytes, c.glyph, success); break;
        case 8: found = findAt<TrimmedArrayLookupTable>(bytes, c.glyph, success); break;
        default: found = findAt<ExtendedTrimmedArrayLookupTable>(bytes, c.glyph, success); break;
        }
        EXPECT_EQ(found, c.expected) << c.name;
        EXPECT_EQ(success, c.status) << c.name;
    }
}

} // namespace
} // namespace zembri_48
