// --html's glyphs: each outline drawn once into SVG path data, with its
// advance, and the font's em and vertical extent from 'head' and 'hhea'.
#include <algorithm>
#include <string>

#include "sfnt/GlyphOutlines.h"
#include "tables/TableSlice.h"
#include "tools/morx-subst/InspectorPage.h"

namespace zembri_48 {

// `ids` is taken by value, so it can be sorted and thinned here without touching the caller's
// list. The glyphs come back in ascending id order, and each failure stays with its own glyph as a
// fallback value or a fault text.
std::vector<InspectorGlyph> drawInspectorGlyphs(const FontFile &font, const GlyphNames &names,
                                                std::vector<uint32_t> ids, InspectorFont &metrics)
{
    LEErrorCode status = LE_NO_ERROR;
    uint16_t word = 0;
    const LETableReference head = font.getTable(makeTag('h', 'e', 'a', 'd'), status);
    // A missing 'head' or a value below 16 leaves the em that the caller put into `metrics`.
    if (wordAt(head, 18, word) && word >= 16) {
        metrics.unitsPerEm = word;
    }
    status = LE_NO_ERROR;
    const LETableReference hhea = font.getTable(makeTag('h', 'h', 'e', 'a'), status);
    uint16_t ascender = 0, descender = 0;
    // Both words are signed: 0xFF38 is -200, which as an unsigned number would look larger than an
    // ascender of 800 and fail the test.
    if (wordAt(hhea, 4, ascender) && wordAt(hhea, 6, descender) &&
        static_cast<int16_t>(ascender) > static_cast<int16_t>(descender)) {
        metrics.ascender = static_cast<int16_t>(ascender);
        metrics.descender = static_cast<int16_t>(descender);
    } else {
        // An em of 1000 gives 800 and -200, so the extent stays positive. The cast stands before
        // the minus so that the negation is signed.
        metrics.ascender = static_cast<int32_t>(metrics.unitsPerEm * 4 / 5);
        metrics.descender = -static_cast<int32_t>(metrics.unitsPerEm / 5);
    }

    std::sort(ids.begin(), ids.end());
    // unique() drops only neighbours that are equal, so the sort has to come first.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    LEErrorCode outlineStatus = LE_NO_ERROR;
    OutlineFault tablesFault;
    const GlyphOutlines outlines(font, outlineStatus, &tablesFault);
    std::vector<InspectorGlyph> glyphs;
    char text[256];
    for (uint32_t id : ids) {
        if (id == 0xFFFF) {
            continue; // the deleted-glyph marker: drawn as a crossed box
        }
        InspectorGlyph glyph;
        glyph.id = id;
        LEErrorCode nameStatus = LE_NO_ERROR;
        GlyphName name;
        glyph.name = names.getName(id, name, nameStatus) ? std::string(name.text, name.length)
                                                          : "gid" + std::to_string(id);
        LEErrorCode glyphStatus = LE_NO_ERROR;
        GlyphMetrics glyphMetrics;
        OutlineFault fault;
        if (outlines.getMetrics(id, glyphMetrics, glyphStatus, &fault)) {
            glyph.advance = glyphMetrics.advance;
        } else {
            glyph.advance = metrics.unitsPerEm / 2;
        }
        // The fault lies in the tables as a whole, so every glyph gets the same text and an empty
        // path.
        if (!outlines.hasOutlines()) {
            describeOutlineFault(tablesFault, text, sizeof text);
            glyph.fault = text;
        } else {
            SvgPathSink sink(glyph.path);
            // The metrics call was handed the same `fault`, so it is cleared before drawing.
            fault = OutlineFault();
            glyphStatus = LE_NO_ERROR;
            if (!outlines.drawGlyph(id, sink, glyphStatus, &fault)) {
                describeOutlineFault(fault, text, sizeof text);
                glyph.fault = text;
                if (U_FAILURE(glyphStatus)) {
                    glyph.path.clear(); // a broken glyph: an empty box, not half a drawing
                }
            }
        }
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

} // namespace zembri_48
