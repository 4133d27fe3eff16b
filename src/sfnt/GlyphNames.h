// Glyph names from the 'post' table: format 1 (the standard Macintosh
// order) and format 2 (an index per glyph into the standard names and the
// font's own Pascal strings); where 'post' names none (format 3, the rule
// for fonts with CFF outlines), from the 'CFF ' charset, as shapers do.
// Every read is checked against its table.
#ifndef ZEMBRI_SFNT_GLYPHNAMES_H
#define ZEMBRI_SFNT_GLYPHNAMES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "sfnt/CffGlyphNames.h"
#include "sfnt/GlyphName.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

class ZEMBRI_EXPORT GlyphNames {
public:
    // `glyphCount` is the font's ('maxp'). A table of another format, or
    // none, gives no names and no fault; one that runs past its bounds
    // gives LE_OUT_OF_BOUNDS_ERROR and no names.
    GlyphNames(const LETableReference &post, uint32_t glyphCount, LEErrorCode &success);
    // As above, with the names of the 'CFF ' table `cff` where 'post'
    // names none.
    GlyphNames(const LETableReference &post, const LETableReference &cff, uint32_t glyphCount, LEErrorCode &success);

    bool isValid() const { return format != 0 || cffNames.isValid(); }

    // The name of `glyph`; false when the table names none (or a string
    // runs past the table, which `success` reports).
    bool getName(uint32_t glyph, GlyphName &name, LEErrorCode &success) const;

    // The first glyph named `name`; false when none is.
    bool findGlyph(const GlyphName &name, uint32_t &glyph, LEErrorCode &success) const;

    // The 258 names of the standard Macintosh order.
    static const char *const kStandardNames[258];

private:
    LETableReference post;
    uint32_t format = 0; // 1 or 2; 0: no names
    uint32_t glyphCount;
    uint32_t namedGlyphs = 0; // format 2: glyphs with an index
    CffGlyphNames cffNames;   // used where format is 0
};

} // namespace zembri_48

#endif
