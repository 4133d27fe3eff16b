// Child views and single words at 64-bit offsets: every bound at its
// passing value and one past it. The bytes lie at the very end of their
// heap block, so a read past them is an AddressSanitizer report.
#include "tables/TableSlice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::PlacedBytes;

TEST(TableSlice, WordAndLongAtEachBound)
{
    const PlacedBytes bytes(std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    const LETableReference table(bytes.data(), bytes.size());
    struct Case {
        uint64_t offset;
        bool word;        // a word lies there
        uint16_t wordValue;
        bool longWord;    // a long lies there
        uint32_t longValue;
    };
    const Case cases[] = {
        {0, true, 0x1234, true, 0x12345678u},
        {2, true, 0x5678, true, 0x56789ABCu}, // the long ends on the last byte
        {3, true, 0x789A, false, 0},          // one past
        {4, true, 0x9ABC, false, 0},          // the word ends on the last byte
        {5, false, 0, false, 0},              // one past
        {6, false, 0, false, 0},
        {0xFFFFFFFFFFFFFFFEu, false, 0, false, 0}, // wraps in 64 bits
    };
    for (const Case &c : cases) {
        uint16_t word = 0xEEEE;
        uint32_t value = 0xEEEEEEEEu;
        EXPECT_EQ(wordAt(table, c.offset, word), c.word) << c.offset;
        EXPECT_EQ(word, c.word ? c.wordValue : 0xEEEE) << c.offset;
        EXPECT_EQ(longAt(table, c.offset, value), c.longWord) << c.offset;
        EXPECT_EQ(value, c.longWord ? c.longValue : 0xEEEEEEEEu) << c.offset;

        LEErrorCode success = LE_NO_ERROR;
        wordAt(table, c.offset, word, success);
        longAt(table, c.offset, value, success);
        EXPECT_EQ(success, c.word && c.longWord ? LE_NO_ERROR : LE_OUT_OF_BOUNDS_ERROR) << c.offset;
    }
}

TEST(TableSlice, AWordOutsideKeepsAnEarlierFailureAndAnEmptyTableHoldsNone)
{
    const PlacedBytes bytes(std::vector<uint8_t>{1, 2});
    LEErrorCode failed = static_cast<LEErrorCode>(1);
    uint16_t word = 0;
    EXPECT_FALSE(wordAt(LETableReference(bytes.data(), bytes.size()), 1, word, failed));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(wordAt(LETableReference(nullptr, 0), 0, word));
}

TEST(ReportFault, WritesIntoASuccessOnly)
{
    for (const int32_t before : {0, -1, 1, 8}) {
        LEErrorCode status = static_cast<LEErrorCode>(before);
        reportFault(status, LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(status, before > 0 ? before : LE_OUT_OF_BOUNDS_ERROR) << before;
    }
}

} // namespace
} // namespace zembri_48
