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

// The first of glyphs 0 to `limit` − 1 whose name, as
// `names.getName(glyph, name, success)` gives it, is `wanted`: the one
// search of every name reader.
template <class Names, class Status>
bool findGlyphNamed(const Names &names, uint32_t limit, const GlyphName &wanted, uint32_t &glyph, Status &success)
{
    for (uint32_t g = 0; g < limit; g += 1) {
        GlyphName name;
        if (names.getName(g, name, success) && sameGlyphName(name, wanted)) {
            glyph = g;
            return true;
        }
    }
    return false;
}

} // namespace zembri_48

#endif
