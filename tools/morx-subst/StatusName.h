// A status as the tool names it in a message: the name of its LEErrorCode,
// or its number for a value the library does not write.
#ifndef ZEMBRI_TOOLS_STATUSNAME_H
#define ZEMBRI_TOOLS_STATUSNAME_H

#include <string>

#include "common/LEErrorCode.h"

namespace zembri_48 {

inline std::string statusName(LEErrorCode status)
{
    switch (status) {
    case LE_NO_ERROR: return "LE_NO_ERROR";
    case LE_ILLEGAL_ARGUMENT_ERROR: return "LE_ILLEGAL_ARGUMENT_ERROR";
    case LE_MEMORY_ALLOCATION_ERROR: return "LE_MEMORY_ALLOCATION_ERROR";
    case LE_OUT_OF_BOUNDS_ERROR: return "LE_OUT_OF_BOUNDS_ERROR";
    case LE_BUFFER_OVERFLOW_ERROR: return "LE_BUFFER_OVERFLOW_ERROR";
    }
    return "status " + std::to_string(static_cast<int32_t>(status));
}

// The fault the tool reports when the driver's status is a failure that
// came with no fault of its own.
inline std::string unreportedStatusFault(LEErrorCode status)
{
    return "the driver reported " + statusName(status);
}

} // namespace zembri_48

#endif
