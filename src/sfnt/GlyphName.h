// A glyph's name as the name readers give it.
#ifndef ZEMBRI_SFNT_GLYPHNAME_H
#define ZEMBRI_SFNT_GLYPHNAME_H

#include <cstdint>

namespace zembri_48 {

// A name as bytes inside the font or a standard list; not NUL-terminated.
struct GlyphName {
    const char *text = nullptr;
    uint32_t length = 0;
};

} // namespace zembri_48

#endif
