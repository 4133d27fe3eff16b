// --html: one self-contained page that draws a run before 'morx' and
// after each subtable that changed it, from the font's own outlines, with
// each state machine's steps beside its row. The page holds its data, its
// style and its script; it loads nothing.
#ifndef ZEMBRI_TOOLS_INSPECTORPAGE_H
#define ZEMBRI_TOOLS_INSPECTORPAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"

namespace zembri_48 {

// A glyph as the page draws it: its SVG path in font units (y up), its
// advance, and why it is drawn as an empty box, where it is.
struct InspectorGlyph {
    uint32_t id = 0;
    std::string name;
    std::string path;
    uint32_t advance = 0;
    std::string fault;
};

struct InspectorFont {
    std::string source;
    uint32_t unitsPerEm = 1000;
    int32_t ascender = 800;
    int32_t descender = -200;
};

// What the page shows of one run: the --json document of the run (with
// the trace, each subtable's run and the chains' features) and its text;
// with a second side, the same run's document there.
struct InspectorRun {
    std::string document;
    std::string text;
    std::string compareDocument;
};

// One side of the page: its font, what it asked for, and its glyphs.
struct InspectorSide {
    InspectorFont font;
    std::string label;
    std::vector<InspectorGlyph> glyphs;
};

// The outlines and advances of `ids` (each once, 0xFFFF left out), and
// the font's em and vertical extent; a glyph that cannot be drawn keeps
// an empty path and says why in `fault`.
std::vector<InspectorGlyph> drawInspectorGlyphs(const FontFile &font, const GlyphNames &names,
                                                std::vector<uint32_t> ids, InspectorFont &metrics);

// The whole page: `side`'s runs, and with `other` the same runs beside
// them, drawn with `side`'s glyphs where `sameFont`.
std::string inspectorPage(const InspectorSide &side, const InspectorSide *other, bool sameFont,
                          const std::vector<InspectorRun> &runs);

} // namespace zembri_48

#endif
