/*
 * Holds both include orders to one outcome: a failed library status, a successful ICU status and
 * glyphs 10 and 11 unchanged.
 */
#include <gtest/gtest.h>

#include "common/IcuBesideLibrary.h"

namespace {

TEST(IcuBesideLibrary, EitherIncludeOrderCompilesAndTestsEachStatusWithItsOwnFunctions)
{
    for (const StatusReadings &readings : {icuFirst(), libraryFirst()}) {
        EXPECT_TRUE(readings.libraryFailed);
        EXPECT_TRUE(readings.icuSucceeded);
        EXPECT_EQ(readings.status, 8);
        EXPECT_EQ(readings.run, "10 11");
    }
}

} // namespace
