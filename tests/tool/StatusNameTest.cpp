// morx-subst names the status it holds when the driver fails with no
// fault of its own, whichever status that is.
#include "tools/morx-subst/StatusName.h"

#include <gtest/gtest.h>

namespace zembri_48 {
namespace {

TEST(MorxSubstStatusName, TheUnreportedFaultNamesTheStatusItHolds)
{
    const struct {
        LEErrorCode status;
        const char *message;
    } cases[] = {
        {LE_ILLEGAL_ARGUMENT_ERROR, "the driver reported LE_ILLEGAL_ARGUMENT_ERROR"},
        {LE_MEMORY_ALLOCATION_ERROR, "the driver reported LE_MEMORY_ALLOCATION_ERROR"},
        {LE_OUT_OF_BOUNDS_ERROR, "the driver reported LE_OUT_OF_BOUNDS_ERROR"},
        {LE_BUFFER_OVERFLOW_ERROR, "the driver reported LE_BUFFER_OVERFLOW_ERROR"},
        {static_cast<LEErrorCode>(99), "the driver reported status 99"}, // a value the library never writes
    };
    for (const auto &c : cases) {
        EXPECT_EQ(unreportedStatusFault(c.status), c.message);
    }
    EXPECT_EQ(statusName(LE_NO_ERROR), "LE_NO_ERROR");
}

} // namespace
} // namespace zembri_48
