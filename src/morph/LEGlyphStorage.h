// A glyph run lent to a processor: a view over glyph values that its maker
// owns. Each value is 32 bits; the low 16 are the glyph index.
#ifndef ZEMBRI_MORPH_LEGLYPHSTORAGE_H
#define ZEMBRI_MORPH_LEGLYPHSTORAGE_H

#include <cstdint>

namespace zembri_48 {

// `glyph` with its glyph index replaced by `index` (16 bits): a
// substitution keeps the caller's high 16 bits.
constexpr uint32_t withGlyphIndex(uint32_t glyph, uint32_t index) { return (glyph & 0xFFFF0000u) | index; }

class LEGlyphStorage {
public:
    LEGlyphStorage(uint32_t *glyphs, int32_t count) : fGlyphs(glyphs), fGlyphCount(count) {}

    // The count as given, 0 or negative included: a pass visits no glyph then.
    int32_t getGlyphCount() const { return fGlyphCount; }

    // Unchecked: the caller keeps index within [0, getGlyphCount()).
    // A constant storage still hands out modifiable glyph values.
    uint32_t &operator[](int32_t index) const { return fGlyphs[index]; }

private:
    uint32_t *fGlyphs;
    int32_t fGlyphCount;
};

} // namespace zembri_48

#endif
