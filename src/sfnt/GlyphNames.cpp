/*
 * Maps glyphs to names and back from the 'post' table, or from the CFF names where 'post' gives
 * none. The constructors do the checking and set `format`, which then steers every lookup: 1 takes
 * the glyph number as the index into the standard names, 2 reads the index from the table, and 0
 * passes the question to `cffNames`. getName holds the rules, and for formats 1 and 2 findGlyph is
 * a search that calls it glyph by glyph.
 */
#include "sfnt/GlyphNames.h"

#include <cstring>

#include "common/ReportFault.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kHeaderSize = 32;        // version to maxMemType1
// Comes to 34, where the first glyph's 2-byte index lies.
constexpr uint32_t kIndexStart = kHeaderSize + 2; // format 2: after numGlyphs
// Also the first index that means one of the font's own strings: 258 is string 0, 259 is string 1.
constexpr uint32_t kStandardCount = 258;

} // namespace

// The position is the meaning: entry 3 is "space" both for glyph 3 in format 1 and for index 3 in
// format 2. Moving or inserting an entry would rename every glyph after it.
const char *const GlyphNames::kStandardNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave",
    "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase",
    "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat",
};

// `format` stays 0 until the checks for its version have passed, so every early return leaves an
// object that takes no names from 'post'.
GlyphNames::GlyphNames(const LETableReference &postRef, uint32_t fontGlyphCount, LEErrorCode &success)
    : post(postRef), glyphCount(fontGlyphCount)
{
    if (U_FAILURE(success) || post.isEmpty()) {
        return;
    }
    uint32_t version = 0;
    if (post.length < kHeaderSize || !longAt(post, 0, version)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    if (version == 0x00010000u) {
        format = 1;
    } else if (version == 0x00020000u) {
        uint16_t named;
        if (!wordAt(post, kHeaderSize, named, success)) {
            return;
        }
        namedGlyphs = named;
        // For 3 glyphs the index ends at 34 + 6 = 40, which must not exceed the table's length.
        // getName leans on this test and ignores the result of its own read.
        if (kIndexStart + 2 * uint64_t{namedGlyphs} > post.length) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return;
        }
        format = 2;
    }
}

// The delegated constructor has read 'post' by the time this body runs, so `format` is settled. A
// fault in 'post' leaves `success` failed, and the CFF names are then not tried.
GlyphNames::GlyphNames(const LETableReference &postRef, const LETableReference &cff, uint32_t fontGlyphCount,
                       LEErrorCode &success)
    : GlyphNames(postRef, fontGlyphCount, success)
{
    if (format == 0 && U_SUCCESS(success)) {
        cffNames = CffGlyphNames(cff, success);
    }
}

// A glyph without a name gives false and leaves `success` alone; for formats 1 and 2 only a string
// that runs past the table sets it.
bool GlyphNames::getName(uint32_t glyph, GlyphName &name, LEErrorCode &success) const
{
    if (format == 0) {
        // A `glyphCount` of 0xFFFFFFFF sets no limit of its own.
        return (glyphCount == 0xFFFFFFFFu || glyph < glyphCount) && cffNames.getName(glyph, name, success);
    }
    if (glyphCount != 0xFFFFFFFFu && glyph >= glyphCount) {
        return false;
    }
    uint32_t index = glyph;
    if (format == 2) {
        // The table may name fewer glyphs than the font has; the rest simply have no name.
        if (glyph >= namedGlyphs) {
            return false;
        }
        // The constructor proved the index array lies inside.
        uint16_t named = 0;
        wordAt(post, kIndexStart + 2 * uint64_t{glyph}, named);
        index = named;
    } else if (format != 1) {
        return false;
    }
    if (index < kStandardCount) {
        name.text = kStandardNames[index];
        name.length = static_cast<uint32_t>(std::strlen(name.text));
        return true;
    }
    // Format 1 has no strings of its own, so glyph 258 and those after it are unnamed.
    if (format != 2) {
        return false;
    }
    // The font's own names follow the index, as Pascal strings: walk to
    // the one wanted, each length checked against the table.
    uint64_t at = kIndexStart + 2 * uint64_t{namedGlyphs};
    // `n` is the index that the string at `at` answers to. For index 260 the walk steps over
    // strings 258 and 259, each 1 + length bytes: a two-letter string at 40 puts the next one at
    // 43. The strings have no directory, so each lookup starts from the first.
    for (uint32_t n = kStandardCount; at < post.length; n += 1) {
        const uint32_t length = post.start[at];
        if (at + 1 + length > post.length) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return false;
        }
        if (n == index) {
            name.text = reinterpret_cast<const char *>(post.start + at + 1);
            name.length = length;
            return true;
        }
        at += 1 + length;
    }
    // The index points past the last string, which counts as no name and not as a fault.
    return false;
}

bool GlyphNames::findGlyph(const GlyphName &wanted, uint32_t &glyph, LEErrorCode &success) const
{
    if (format == 0) {
        // A CFF match at or past `glyphCount` counts as not found.
        return cffNames.findGlyph(wanted, glyph, success) && (glyphCount == 0xFFFFFFFFu || glyph < glyphCount);
    }
    // Glyphs from `last` on cannot have a name, so the search stops at the smaller bound: in
    // format 1 a font of 300 glyphs is searched up to 258, one of 100 up to 100.
    const uint32_t last = format == 2 ? namedGlyphs : kStandardCount;
    const uint32_t limit = glyphCount != 0xFFFFFFFFu && glyphCount < last ? glyphCount : last;
    return findGlyphNamed(*this, limit, wanted, glyph, success);
}

} // namespace zembri_48
