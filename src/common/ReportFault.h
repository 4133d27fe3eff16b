// Writing a fault into a running status.
#ifndef ZEMBRI_COMMON_REPORTFAULT_H
#define ZEMBRI_COMMON_REPORTFAULT_H

#include "common/LEErrorCode.h"

namespace zembri_48 {

// `fault` goes into `status` only while it holds a success (a warning
// included): the first failure of a run is the one its caller sees, and
// no later fault overwrites it.
inline void reportFault(LEErrorCode &status, LEErrorCode fault)
{
    if (U_SUCCESS(status)) {
        status = fault;
    }
}

} // namespace zembri_48

#endif
