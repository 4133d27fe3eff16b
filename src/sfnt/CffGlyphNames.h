// Glyph names from a 'CFF ' table's charset, for fonts with CFF outlines,
// whose 'post' (format 3) names no glyph: each glyph's string ID, read
// through charset formats 0, 1 and 2 (or the predefined ISOAdobe charset),
// names one of the 391 standard strings or a string of the font's String
// INDEX. Every read is checked against the table; a CID-keyed font, whose
// charset holds CIDs, names none.
#ifndef ZEMBRI_SFNT_CFFGLYPHNAMES_H
#define ZEMBRI_SFNT_CFFGLYPHNAMES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "sfnt/GlyphName.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

class ZEMBRI_EXPORT CffGlyphNames {
public:
    // A table that is no CFF version 1, or none, gives no names and no
    // fault; one whose header, INDEXes or charset run past its bounds gives
    // LE_OUT_OF_BOUNDS_ERROR and no names.
    CffGlyphNames(const LETableReference &cff, LEErrorCode &success);
    CffGlyphNames() = default;

    bool isValid() const { return glyphCount != 0; }

    // The name of `glyph`; false when the charset names none (or a record
    // runs past the table, which `success` reports).
    bool getName(uint32_t glyph, GlyphName &name, LEErrorCode &success) const;

    // The first glyph named `name`; false when none is.
    bool findGlyph(const GlyphName &name, uint32_t &glyph, LEErrorCode &success) const;

    // The first glyph whose charset entry is string `sid`, found in one
    // walk of the charset; false when none is.
    bool findString(uint32_t sid, uint32_t &glyph, LEErrorCode &success) const;

    // The standard strings, by string ID.
    static const char *const kStandardStrings[391];

    // The Standard Encoding: the string ID of each character code, 0 for
    // the codes it leaves out.
    static const uint8_t kStandardEncoding[256];

private:
    // The string ID of the charset's entry for `glyph` (from 1); false
    // past the charset, or where a record lies outside the table.
    bool stringIdOf(uint32_t glyph, uint32_t &sid, LEErrorCode &success) const;
    // The range record (formats 1 and 2) at `at`: its first string ID and
    // how many glyphs it covers.
    bool rangeAt(uint64_t at, uint32_t &first, uint32_t &inRange, LEErrorCode &success) const;
    bool stringFor(uint32_t sid, GlyphName &name, LEErrorCode &success) const;

    LETableReference cff{nullptr, 0};
    uint32_t glyphCount = 0;   // the CharStrings INDEX's count; 0: no names
    uint32_t charset = 0;      // offset of the charset; 0: the ISOAdobe charset
    uint8_t charsetFormat = 0; // 0, 1 or 2
    uint32_t stringCount = 0;  // the String INDEX
    uint64_t stringOffsets = 0;
    uint64_t stringData = 0;   // the byte before the first string, as INDEX offsets count
    uint8_t stringOffSize = 0;
};

} // namespace zembri_48

#endif
