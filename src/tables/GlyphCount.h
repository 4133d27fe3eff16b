// The glyph count a caller gives when it does not know the font's: the
// readers that a glyph count bounds (format-0 lookups) then take the
// table's own length as their bound.
#ifndef ZEMBRI_TABLES_GLYPHCOUNT_H
#define ZEMBRI_TABLES_GLYPHCOUNT_H

#include <cstdint>

namespace zembri_48 {

// A glyph count no font has: the caller does not know the font's count.
constexpr uint32_t kUnknownGlyphCount = 0xFFFFFFFFu;

} // namespace zembri_48

#endif
