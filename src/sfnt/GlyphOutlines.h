// Glyph outlines and horizontal metrics: contours from 'glyf' and 'loca'
// (quadratic, with the on-curve points they imply, and composites with
// their transforms) or from 'CFF ' (Type 2 charstrings, CID-keyed fonts
// included), handed to a PathSink in font units with y up, as the font has
// them; and each glyph's advance and left side bearing from 'hmtx' and
// 'hhea'. Every byte is proven inside its table before it is read, and the
// work for one glyph is bounded: a malformed glyph gives a fault naming
// it, never a crash. The reader allocates nothing; a sink may.
#ifndef ZEMBRI_SFNT_GLYPHOUTLINES_H
#define ZEMBRI_SFNT_GLYPHOUTLINES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "sfnt/FontFile.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// Where an outline goes: contours of lines and quadratic and cubic
// curves, each begun by moveTo and ended by close. Coordinates are in
// font units. A contour's closing line back to its first point is never
// drawn: close implies it.
class ZEMBRI_EXPORT PathSink {
public:
    virtual ~PathSink();
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void quadTo(double x1, double y1, double x, double y) = 0;
    virtual void cubicTo(double x1, double y1, double x2, double y2, double x, double y) = 0;
    virtual void close() = 0;
};

// Appends SVG path data to a string it is lent: "M x y", "L x y",
// "Q x1 y1 x y", "C x1 y1 x2 y2 x y" and "Z", absolute, numbers rounded to
// thousandths with no trailing zeros. The y axis is the font's (up); a
// page that draws it flips it.
class ZEMBRI_EXPORT SvgPathSink : public PathSink {
public:
    explicit SvgPathSink(std::string &target) : out(target) {}
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void quadTo(double x1, double y1, double x, double y) override;
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override;
    void close() override;

private:
    void command(char letter, const double *values, int count);
    std::string &out;
};

// What was wrong with a glyph, or with the tables its outline comes from.
struct OutlineFault {
    enum Kind : uint8_t {
        none,
        noOutlines,        // the font has neither 'glyf' with 'loca' and 'head' nor 'CFF '
        tableOutside,      // table `tag` runs past the file
        glyphOutside,      // `inGlyph` is not below the font's `value` glyphs
        locaOutside,       // the 'loca' entries of `inGlyph` (at `offset`) run past 'loca'
        glyphDataOutside,  // `inGlyph`'s bytes, `offset` to `value`, lie outside 'glyf' or end before they begin
        glyphHeader,       // `inGlyph` is shorter than the 10-byte glyph header
        contoursDontFit,   // `value` contour ends (and the instruction length) run past `inGlyph`'s bytes
        contourOrder,      // contour `value` of `inGlyph` ends at or before the contour before it
        pointsDontFit,     // the flags or coordinates of `inGlyph`'s `value` points run past its bytes
        componentRecord,   // a component record of `inGlyph` (at `offset` in the glyph) runs past its bytes
        componentOutside,  // component `value` of `inGlyph` is not below the font's `offset` glyphs
        componentDepth,    // composites nest deeper than kMaxComponentDepth at `inGlyph`
        componentCycle,    // `inGlyph` is a component of itself
        pointMatched,      // a note: a component of `inGlyph` placed by matching points was left out
        workLimit,         // drawing the glyph went past kMaxWork steps
        cffStructure,      // the 'CFF ' header, an INDEX or a DICT (at `offset`) runs past the table or is no CFF 1
        charStringOutside, // `inGlyph`'s charstring lies outside the CharStrings INDEX
        charStringEnd,     // an operand or hint mask runs past the end of a charstring (at `offset`)
        stackOverflow,     // more than 48 operands on the charstring stack
        stackUnderflow,    // operator `value` wants more operands than the stack holds
        subrDepth,         // subroutines nested past kMaxSubrDepth
        subrMissing,       // subroutine `value` (biased) is not in its INDEX
        unsupportedOperator, // charstring operator `value` (12 x as 1200 + x) is reserved or not drawn
        fontDictOutside,   // a CID-keyed glyph's FDSelect, Font DICT or Private DICT (at `offset`) lies outside
        accentedEndchar,   // a note: an endchar's accented glyph names a base or accent the font lacks,
                           // or one that is accented itself
        metricsMissing,    // no table `tag` for the metrics
        metricsOutside     // `inGlyph`'s metrics (at `offset`) run past 'hmtx', or 'hhea' is too short
    };
    Kind kind = none;
    uint32_t glyph = 0;   // the glyph asked for
    uint32_t inGlyph = 0; // the glyph where the fault lies: a component of `glyph`, or `glyph`
    uint32_t tag = 0;
    uint64_t offset = 0;
    uint32_t value = 0;
};

// The sentence for a fault, written as describeFontFileFault writes its
// own: into `text` (at most `size` bytes, NUL-terminated), giving its
// length as snprintf does.
ZEMBRI_EXPORT size_t describeOutlineFault(const OutlineFault &fault, char *text, size_t size);

struct GlyphMetrics {
    uint16_t advance = 0;
    int16_t leftSideBearing = 0;
};

class ZEMBRI_EXPORT GlyphOutlines {
public:
    static constexpr uint32_t kMaxComponentDepth = 16;
    static constexpr uint32_t kMaxSubrDepth = 10;
    // Steps for one glyph: points read, components entered, charstring
    // tokens run. No real glyph comes near it; a composite tree or a
    // subroutine web built to explode stops here.
    static constexpr uint32_t kMaxWork = 1u << 20;

    // Finds the outline tables of `font`: 'glyf' (with 'loca' and 'head')
    // where the font has it, else 'CFF '. A font with neither, or whose
    // tables run past the file or past their own bounds, gives
    // LE_OUT_OF_BOUNDS_ERROR, with `fault` (if given) saying what; its
    // metrics may still be read.
    GlyphOutlines(const FontFile &font, LEErrorCode &success, OutlineFault *fault = nullptr);

    bool hasOutlines() const { return format != Format::none; }
    bool isCff() const { return format == Format::cff; }
    uint32_t getGlyphCount() const { return glyphCount; }

    // Draws `glyph` into `sink`. True when it was drawn whole (an empty
    // glyph too). False with `success` failed (LE_OUT_OF_BOUNDS_ERROR)
    // for a fault; what was drawn before it stays in the sink. False with
    // `success` untouched when a part this reader does not draw was left
    // out (`fault` says which). `fault` names the glyph either way.
    // For a CFF glyph, `width` (if given) receives the advance its
    // charstring gives: the Private DICT's nominal width plus the
    // charstring's own, or its default width.
    bool drawGlyph(uint32_t glyph, PathSink &sink, LEErrorCode &success, OutlineFault *fault = nullptr,
                   double *width = nullptr) const;

    // The glyph's advance and left side bearing from 'hmtx'; false, with
    // `success` failed and `fault` saying why, where 'hmtx' or 'hhea' is
    // missing or too short.
    bool getMetrics(uint32_t glyph, GlyphMetrics &metrics, LEErrorCode &success, OutlineFault *fault = nullptr) const;

private:
    enum class Format : uint8_t { none, glyf, cff };

    bool drawGlyf(uint32_t glyph, PathSink &sink, OutlineFault &fault) const;
    bool drawCff(uint32_t glyph, PathSink &sink, OutlineFault &fault, double &width) const; // CffOutlines.cpp
    bool findCff(OutlineFault &fault);

    Format format = Format::none;
    uint32_t glyphCount = 0;
    LETableReference glyf{nullptr, 0};
    LETableReference loca{nullptr, 0};
    bool longOffsets = false;
    LETableReference cff{nullptr, 0};
    LETableReference hmtx{nullptr, 0};
    uint32_t metricsCount = 0; // hhea's numberOfHMetrics
    OutlineFault metricsFault; // why there are no metrics, if there are none

    // The CFF table's parts, found once.
    struct CffParts {
        uint64_t charStringsAt = 0;
        uint64_t globalSubrsAt = 0;
        uint64_t localSubrsAt = 0; // 0: none (Private sets it where it has Subrs)
        uint64_t fdArrayAt = 0;    // CID-keyed fonts: 0 when the font is not
        uint64_t fdSelectAt = 0;
        double defaultWidth = 0;
        double nominalWidth = 0;
    } cffParts;
};

} // namespace zembri_48

#endif
