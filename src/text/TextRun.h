// Unicode text to a glyph run ready for 'morx', prepared as hb-shape
// prepares it at its default cluster level, on ICU's Unicode data:
// 1. The item is decoded (UTF-8, UTF-16, UTF-32 or code points) as
//    hb_buffer_add_utf8 and its siblings decode it: an ill-formed sequence
//    is U+FFFD, and each code point's cluster is the offset of its first
//    code unit in the whole text. Up to five code points before and after
//    the item are its context.
// 2. Script and direction, where the caller gives none, are guessed from
//    the item: the script of its first character with a script of its own,
//    and that script's horizontal direction (left to right where it has
//    none).
// 3. A grapheme continuation (a combining mark, ZWJ, an emoji modifier, a
//    tag, the second of a pair of regional indicators) joins the cluster
//    of the character before it.
// 4. Backward text has its mirrored characters mirrored where the font
//    has the mirror.
// 5. A character the font lacks is decomposed, canonically, into
//    characters it has; a space it lacks becomes U+0020. A base with
//    marks after it, and those marks, are decomposed as far as the font
//    has the parts, so that step 7 composes them anew. A base and a
//    variation selector the font's format-14 subtable maps become one
//    glyph.
// 6. Each run of marks is put in order of HarfBuzz's combining classes
//    (Unicode's, with Hebrew's points in the order fonts expect them and
//    the Arabic shadda first); a mark that moves takes its range into one
//    cluster.
// 7. A mark composes with the base before it where the font has the
//    composite and nothing between them blocks.
// Default-ignorable characters (ZWNJ, ZWJ, the soft hyphen, U+2060,
// U+FEFF, the bidi controls, variation selectors) go through 'morx' as the
// glyphs the font gives them, marked by kHiddenGlyphBit; finishText
// hides them afterwards, as the space glyph where the font has one, else
// by removing them.
#ifndef ZEMBRI_TEXT_TEXTRUN_H
#define ZEMBRI_TEXT_TEXTRUN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/MorxSettings.h"
#include "sfnt/CharacterGlyphCache.h"
#include "sfnt/CharacterMap.h"

namespace zembri_48 {

enum class TextEncoding : uint8_t {
    utf8,      // bytes; clusters are byte offsets
    utf16,     // 16-bit units; clusters are unit offsets
    utf32,     // 32-bit units, checked: a surrogate or a value past U+10FFFF is U+FFFD
    codePoints // 32-bit code points taken as they are
};

// A length that runs to the text's first zero unit, or an item that runs to
// the text's end (hb_buffer_add_utf8's −1).
constexpr size_t kTextToEnd = ~size_t{0};

// Longest text the layer takes, in code units: clusters are 32-bit.
constexpr size_t kMostTextUnits = 0x7FFFFFFFu;

// Code points of context kept on each side of the item.
constexpr uint32_t kTextContextLength = 5;

// The text, as hb_buffer_add_utf8(buffer, text, length, itemOffset,
// itemLength) takes it; `text` points at units of the encoding's size.
struct TextSource {
    const void *text = nullptr;
    size_t length = 0; // in code units, or kTextToEnd
    size_t itemOffset = 0;
    size_t itemLength = kTextToEnd;
    TextEncoding encoding = TextEncoding::utf8;
};

inline TextSource utf8Text(const char *text, size_t length, size_t itemOffset = 0, size_t itemLength = kTextToEnd)
{
    return TextSource{text, length, itemOffset, itemLength, TextEncoding::utf8};
}
inline TextSource utf16Text(const uint16_t *text, size_t length, size_t itemOffset = 0,
                            size_t itemLength = kTextToEnd)
{
    return TextSource{text, length, itemOffset, itemLength, TextEncoding::utf16};
}
inline TextSource utf32Text(const uint32_t *text, size_t length, size_t itemOffset = 0,
                            size_t itemLength = kTextToEnd)
{
    return TextSource{text, length, itemOffset, itemLength, TextEncoding::utf32};
}
inline TextSource codePointText(const uint32_t *text, size_t length, size_t itemOffset = 0,
                                size_t itemLength = kTextToEnd)
{
    return TextSource{text, length, itemOffset, itemLength, TextEncoding::codePoints};
}

// An ISO 15924 script tag ('Arab', 'Hebr', 'Latn'), as HarfBuzz's.
constexpr uint32_t scriptTag(char a, char b, char c, char d)
{
    return uint32_t{static_cast<uint8_t>(a)} << 24 | uint32_t{static_cast<uint8_t>(b)} << 16 |
           uint32_t{static_cast<uint8_t>(c)} << 8 | uint32_t{static_cast<uint8_t>(d)};
}
constexpr uint32_t kUnknownScript = scriptTag('Z', 'z', 'z', 'z');

struct TextSettings {
    bool guessDirection = true;                  // from the script, as hb_buffer_guess_segment_properties
    TextDirection direction = TextDirection::ltr; // used when guessDirection is false
    uint32_t script = 0;                         // a script tag; 0 guesses it from the item
};

// What the preparation found: the direction and script to shape with, and
// the context around the item.
struct TextProperties {
    TextDirection direction = TextDirection::ltr;
    uint32_t script = kUnknownScript;
    uint32_t before[kTextContextLength] = {}; // nearest first
    uint32_t beforeCount = 0;
    uint32_t after[kTextContextLength] = {};
    uint32_t afterCount = 0;
    uint32_t missingGlyphs = 0; // glyph 0 in the run for characters the font lacks, hidden ones aside
};

// Marks, in a prepared run's glyph values, a glyph that finishText hides:
// the substitutions of 'morx' keep a glyph's upper bits, so the mark
// follows it through the pass.
constexpr uint32_t kHiddenGlyphBit = 0x80000000u;

// Replaces `run` with the prepared glyphs and clusters of the item of
// `source` through the font's `cmap`; `properties` gets the direction and
// script to shape with. With `codePoints`, also the code point each glyph
// stands for (the variation selector dropped where the font mapped the
// pair). A null text with a length, an item outside the text or a text past
// kMostTextUnits is LE_ILLEGAL_ARGUMENT_ERROR and leaves the run empty; a
// 'cmap' that runs past its bounds is LE_OUT_OF_BOUNDS_ERROR, its
// unmapped code points glyph 0.
ZEMBRI_EXPORT void prepareText(const TextSource &source, const CharacterMap &cmap, const TextSettings &settings,
                               GlyphRun &run, TextProperties &properties, LEErrorCode &success,
                               std::vector<uint32_t> *codePoints = nullptr);

// The same, the font's glyphs for code points kept in `glyphs` from one
// text to the next (a font object's: MorxFont::glyphCache), which must
// serve `cmap` alone.
ZEMBRI_EXPORT void prepareText(const TextSource &source, const CharacterMap &cmap, const CharacterGlyphCache &glyphs,
                               const TextSettings &settings, GlyphRun &run, TextProperties &properties,
                               LEErrorCode &success, std::vector<uint32_t> *codePoints = nullptr);

// After 'morx': each glyph marked kHiddenGlyphBit becomes the font's space
// glyph, or is removed (its cluster joining a neighbour's) where the font
// has none, as hb-shape hides default-ignorable characters.
ZEMBRI_EXPORT void finishText(GlyphRun &run, const CharacterMap &cmap, LEErrorCode &success);

// The Unicode properties the preparation rests on, for callers and tests.
// HarfBuzz's combining class of a mark (0 for anything else).
ZEMBRI_EXPORT uint32_t markOrderClass(uint32_t codePoint);
// Whether hb-shape hides the character once shaped.
ZEMBRI_EXPORT bool isHiddenCharacter(uint32_t codePoint);
// The script tag of a code point ('Zyyy' common, 'Zinh' inherited).
ZEMBRI_EXPORT uint32_t scriptOf(uint32_t codePoint);
// The horizontal direction of a script: rtl for the right-to-left ones.
ZEMBRI_EXPORT TextDirection scriptDirection(uint32_t script);

} // namespace zembri_48

#endif
