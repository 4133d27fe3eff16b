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
    LE_ILLEGAL_ARGUMENT_ERROR = 1,  // a caller's argument is unusable (a negative count, a null array)
    LE_MEMORY_ALLOCATION_ERROR = 7, // the glyph run could not allocate room to grow
    LE_OUT_OF_BOUNDS_ERROR = 8,     // font data that lies or runs past its bounds
    LE_BUFFER_OVERFLOW_ERROR = 15   // a glyph run reached its bound: the lent storage, or its growth limit
};

// Internal linkage on purpose, as ICU's are: every unit that tests a
// status carries its own copy, so no unit depends on another for them.
static inline bool U_SUCCESS(LEErrorCode code) { return code <= 0; }
static inline bool U_FAILURE(LEErrorCode code) { return code > 0; }

#endif
