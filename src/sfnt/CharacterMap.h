// The 'cmap' table's Unicode mapping: code points to glyphs, through a
// format-12 subtable (the whole of Unicode) or a format-4 one (the BMP),
// and variation sequences through a format-14 one.
// Every subtable and every array is checked against the table before a
// byte of it is read.
#ifndef ZEMBRI_SFNT_CHARACTERMAP_H
#define ZEMBRI_SFNT_CHARACTERMAP_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

class ZEMBRI_EXPORT CharacterMap {
public:
    // Picks the best Unicode subtable of `cmap`: format 12 for Unicode
    // (platform 0, or 3 with encoding 10), else format 4 (platform 0, or 3
    // with encoding 1). No table maps nothing, and is no fault; a table or
    // subtable that runs past its bounds gives LE_OUT_OF_BOUNDS_ERROR and
    // no mapping.
    CharacterMap(const LETableReference &cmap, LEErrorCode &success);

    // Whether a Unicode subtable was found.
    bool isValid() const { return subtable.isValid(); }
    uint16_t getFormat() const { return format; }

    // The glyph for `codePoint`, or 0 (the missing glyph) when the map has
    // none. A subtable whose arrays lie about their size maps what lies
    // inside it and reports the rest through `success`.
    uint32_t glyphFor(uint32_t codePoint, LEErrorCode &success) const;

    // Whether a format-14 subtable (platform 0, encoding 5) was found.
    bool hasVariations() const { return variations.isValid(); }

    // The glyph for `codePoint` followed by the variation selector
    // `selector`: the sequence's own glyph, or glyphFor(codePoint) where
    // the sequence takes the default glyph, or 0 where the format-14
    // subtable does not list it. Records that lie past the subtable are
    // not read, and are reported through `success`.
    uint32_t glyphForVariation(uint32_t codePoint, uint32_t selector, LEErrorCode &success) const;

private:
    uint32_t glyphFormat4(uint32_t codePoint, LEErrorCode &success) const;
    uint32_t glyphFormat12(uint32_t codePoint, LEErrorCode &success) const;

    // What every lookup would otherwise read again: format 12's groups
    // that lie inside the subtable (`cut` where numGroups says more), and
    // format 4's segment count where all four of its arrays lie inside the
    // subtable with their end codes in order, so that a binary search
    // finds what the scan in order would (0: the scan).
    void prepareSearch();

    LETableReference subtable; // the chosen subtable, bounded to its length
    uint16_t format = 0;
    uint32_t groupCount_ = 0;
    bool groupsCut_ = false;
    uint32_t sortedSegments_ = 0;
    LETableReference variations = LETableReference(nullptr, 0); // format 14, bounded to its length
};

} // namespace zembri_48

#endif
