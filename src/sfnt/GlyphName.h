// A glyph's name as the name readers give it.
#ifndef ZEMBRI_SFNT_GLYPHNAME_H
#define ZEMBRI_SFNT_GLYPHNAME_H

#include <cstdint>
#include <cstring>

namespace zembri_48 {

// A name as bytes inside the font or a standard list; not NUL-terminated.
struct GlyphName {
    const char *text = nullptr;
    uint32_t length = 0;
};

inline bool sameGlyphName(const GlyphName &a, const GlyphName &b)
{
    return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, a.length) == 0);
}

} // namespace zembri_48

#endif
