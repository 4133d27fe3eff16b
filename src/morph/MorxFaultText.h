// A MorxFault in words: the structure that was wrong, where it lies and
// the byte counts, as morx-subst prints it, for any caller that reports
// faults to a person.
#ifndef ZEMBRI_MORPH_MORXFAULTTEXT_H
#define ZEMBRI_MORPH_MORXFAULTTEXT_H

#include <cstddef>

#include "common/ZembriExport.h"
#include "morph/MorxReports.h"

namespace zembri_48 {

// Writes the sentence into `text` (at most `size` bytes, NUL-terminated;
// `text` may be null when `size` is 0) and gives its length, as snprintf
// does, so that a caller may ask again with room for all of it. A fault
// of a subtable outside any chain (chain 0xFFFFFFFF) is placed at
// "subtable".
ZEMBRI_EXPORT size_t describeMorxFault(const MorxFault &fault, char *text, size_t size);

// Why a state machine could not be made or where it stopped, the same
// way; offsets count from the body, the subtable's byte 12.
ZEMBRI_EXPORT size_t describeStateTableFault(const StateTableFault &fault, char *text, size_t size);

} // namespace zembri_48

#endif
