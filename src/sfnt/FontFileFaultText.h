// A FontFileFault in words: what was wrong with the file and where, as
// morx-subst prints it, for any caller that reports faults to a person.
#ifndef ZEMBRI_SFNT_FONTFILEFAULTTEXT_H
#define ZEMBRI_SFNT_FONTFILEFAULTTEXT_H

#include <cstddef>

#include "common/ZembriExport.h"
#include "sfnt/FontFile.h"

namespace zembri_48 {

// Writes the sentence into `text` (at most `size` bytes, NUL-terminated;
// `text` may be null when `size` is 0) and gives its length, as snprintf
// does, so that a caller may ask again with room for all of it.
// FontFileFault::none gives the empty sentence.
ZEMBRI_EXPORT size_t describeFontFileFault(const FontFileFault &fault, char *text, size_t size);

} // namespace zembri_48

#endif
