// The running status shared by every checked operation.
//
// Zero and negative values are successes (a negative value is a success
// with a warning); positive values are failures. The type is global and
// holds any 32-bit value, so a caller may store -1 or 1 with static_cast.
//
// The two tests take LEErrorCode itself and nothing else, so that they sit
// beside ICU's in one unit: unicode/utypes.h declares U_SUCCESS and
// U_FAILURE for its own enum UErrorCode, and overloads on distinct enums
// never clash, whichever header comes first. This header therefore names
// no UErrorCode of its own.
#ifndef ZEMBRI_COMMON_LEERRORCODE_H
#define ZEMBRI_COMMON_LEERRORCODE_H

#include <cstdint>

enum LEErrorCode : int32_t {
    LE_NO_ERROR = 0,
    LE_OUT_OF_BOUNDS_ERROR = 8
};

// Internal linkage on purpose, as ICU's are: every unit that tests a
// status carries its own copy, so no unit depends on another for them.
static inline bool U_SUCCESS(LEErrorCode code) { return code <= 0; }
static inline bool U_FAILURE(LEErrorCode code) { return code > 0; }

#endif
