/*
 * Turns one OutlineFault into one English sentence in the caller's buffer. The glyph's name is
 * built first, then a switch on the fault's kind picks the format and the fields that go with it,
 * and the length snprintf gives is passed back. What offset and value mean depends on the kind, so
 * each case must read them as the code that set the fault filled them. Nothing is allocated and no
 * state is kept between calls.
 */
#include "sfnt/GlyphOutlines.h"

#include <cstdio>

#include "sfnt/SfntTables.h"

namespace zembri_48 {

namespace {

// uint64_t is unsigned long on some platforms and unsigned long long on others, while %llu takes
// only the latter. Every 64-bit field goes through here before it reaches a variadic call.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

} // namespace

// The caller owns text, which may be null only when size is 0; that call writes nothing and still
// gives the length needed.
size_t describeOutlineFault(const OutlineFault &f, char *text, size_t size)
{
    // Where the fault lies in a component, the glyph asked for is named
    // too.
    char where[64];
    // Two ten-digit glyph numbers make at most 50 characters and a NUL, so where never cuts its
    // text short.
    if (f.inGlyph != f.glyph) {
        std::snprintf(where, sizeof where, "glyph %u (a component of glyph %u)", f.inGlyph, f.glyph);
    } else {
        std::snprintf(where, sizeof where, "glyph %u", f.glyph);
    }
    // A new Kind needs its own case: without one, n stays 0 and text is left unwritten.
    int n = 0;
    switch (f.kind) {
    case OutlineFault::none:
        n = std::snprintf(text, size, "%s", "");
        break;
    case OutlineFault::noOutlines:
        n = std::snprintf(text, size, "the font has no outlines: neither 'glyf' with 'loca' and 'head' nor 'CFF '");
        break;
    case OutlineFault::tableOutside:
        // The fault belongs to the font, not to a glyph, so where is left out and the tag names
        // the table.
        n = std::snprintf(text, size, "the '%s' table runs past the end of the file or is too short",
                          printableTag(f.tag).text);
        break;
    case OutlineFault::glyphOutside:
        n = std::snprintf(text, size, "%s is past the font's %u glyphs", where, f.value);
        break;
    case OutlineFault::locaOutside:
        n = std::snprintf(text, size, "%s: its 'loca' entries at offset %llu run past the table", where, ull(f.offset));
        break;
    case OutlineFault::glyphDataOutside:
        // Only the start is 64 bits wide and needs ull; the end is kept in the 32-bit value.
        n = std::snprintf(text, size,
                          "%s: its bytes from offset %llu to %u lie outside 'glyf' or end before they begin", where,
                          ull(f.offset), f.value);
        break;
    case OutlineFault::glyphHeader:
        n = std::snprintf(text, size, "%s is shorter than the 10-byte glyph header", where);
        break;
    case OutlineFault::contoursDontFit:
        n = std::snprintf(text, size, "%s: the ends of its %u contours run past its bytes", where, f.value);
        break;
    case OutlineFault::contourOrder:
        n = std::snprintf(text, size, "%s: contour %u ends at or before the contour before it", where, f.value);
        break;
    case OutlineFault::pointsDontFit:
        n = std::snprintf(text, size, "%s: the flags or coordinates of its %u points run past its bytes", where,
                          f.value);
        break;
    case OutlineFault::componentRecord:
        n = std::snprintf(text, size, "%s: the component record at byte %llu runs past its bytes", where,
                          ull(f.offset));
        break;
    case OutlineFault::componentOutside:
        // Here value is the component and offset carries the glyph count, unlike glyphOutside,
        // where value is the count. With value 900 and offset 500 it reads "component glyph 900 is
        // past the font's 500 glyphs".
        n = std::snprintf(text, size, "%s: component glyph %u is past the font's %llu glyphs", where, f.value,
                          ull(f.offset));
        break;
    case OutlineFault::componentDepth:
        n = std::snprintf(text, size, "%s: composites nest deeper than %u", where, GlyphOutlines::kMaxComponentDepth);
        break;
    case OutlineFault::componentCycle:
        n = std::snprintf(text, size, "%s is a component of itself", where);
        break;
    case OutlineFault::pointMatched:
        n = std::snprintf(text, size, "%s: component glyph %u, placed by matching points, is not drawn", where,
                          f.value);
        break;
    case OutlineFault::workLimit:
        n = std::snprintf(text, size, "%s: drawing it took more than %u steps", where, GlyphOutlines::kMaxWork);
        break;
    case OutlineFault::cffStructure:
        n = std::snprintf(text, size,
                          "the 'CFF ' table's header, an INDEX or a DICT (near offset %llu) runs past the table, or "
                          "it is no CFF version 1 with Type 2 charstrings",
                          ull(f.offset));
        break;
    case OutlineFault::charStringOutside:
        n = std::snprintf(text, size, "%s: its charstring lies outside the CharStrings INDEX", where);
        break;
    case OutlineFault::charStringEnd:
        n = std::snprintf(text, size, "%s: an operand or hint mask at offset %llu runs past the end of its charstring",
                          where, ull(f.offset));
        break;
    case OutlineFault::stackOverflow:
        // The 48 is written out here, while the depth and work limits come from GlyphOutlines'
        // constants and follow them when they change.
        n = std::snprintf(text, size, "%s: more than 48 operands on the charstring stack (at offset %llu)", where,
                          ull(f.offset));
        break;
    case OutlineFault::stackUnderflow:
        n = std::snprintf(text, size, "%s: charstring operator %u wants more operands than the stack holds", where,
                          f.value);
        break;
    case OutlineFault::subrDepth:
        n = std::snprintf(text, size, "%s: subroutines nest deeper than %u", where, GlyphOutlines::kMaxSubrDepth);
        break;
    case OutlineFault::subrMissing:
        // The number printed already has the bias added, so it is the index looked up, not the
        // operand in the charstring.
        n = std::snprintf(text, size, "%s: subroutine %u (with its bias) is not in its INDEX", where, f.value);
        break;
    case OutlineFault::unsupportedOperator:
        // Two-byte operators are stored as 1200 plus their second byte: 1235 prints as "operator
        // 12 35", while 2 prints as "operator 2".
        n = f.value >= 1200 ? std::snprintf(text, size, "%s: charstring operator 12 %u is reserved or not drawn", where,
                                            f.value - 1200)
                            : std::snprintf(text, size, "%s: charstring operator %u is reserved or not drawn", where,
                                            f.value);
        break;
    case OutlineFault::fontDictOutside:
        n = std::snprintf(text, size,
                          "%s: its FDSelect entry, Font DICT %u or Private DICT lies outside the 'CFF ' table", where,
                          f.value);
        break;
    case OutlineFault::accentedEndchar:
        n = std::snprintf(text, size, "%s: the accented glyph its endchar builds from two others is not drawn", where);
        break;
    case OutlineFault::metricsMissing:
        n = std::snprintf(text, size, "no '%s' table: no advances", printableTag(f.tag).text);
        break;
    case OutlineFault::metricsOutside:
        n = std::snprintf(text, size, "%s: its metrics (at offset %llu) run past 'hmtx', or 'hhea' is too short", where,
                          ull(f.offset));
        break;
    }
    // A negative n, snprintf's error result, would become a huge size_t, so it gives 0. Otherwise
    // the length is that of the whole sentence without its NUL, even when it was cut: "glyph 7 is
    // a component of itself" gives 32 for a 16-byte buffer that holds its first 15 characters. A
    // result of size or more means truncation.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
