// Prints every glyph of a font as GlyphOutlines reads it, for the
// comparison with fontTools (test_outlines_fonttools.py):
//
//     outline_dump FONT [FONT_INDEX]
//
// The first line is "glyphs COUNT glyf|cff"; then a line a glyph, fields
// parted by tabs:
//
//     GLYPH  ADVANCE  LSB  WIDTH  PATH       drawn whole (WIDTH: the charstring's, CFF only; else 0)
//     GLYPH  note     TEXT  PATH             a part left out, the rest drawn
//     GLYPH  fault    TEXT                   a fault; or the metrics' fault
//
// Exit status: 0, 1 when the font has no outlines, 2 on a usage error or
// an unreadable file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sfnt/FontFile.h"
#include "sfnt/FontFileFaultText.h"
#include "sfnt/GlyphOutlines.h"

using namespace zembri_48;

namespace {

std::string faultText(const OutlineFault &fault)
{
    char text[256];
    describeOutlineFault(fault, text, sizeof text);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: outline_dump FONT [FONT_INDEX]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
        std::fprintf(stderr, "outline_dump: cannot read %s\n", argv[1]);
        return 2;
    }
    const LETableReference file(reinterpret_cast<const uint8_t *>(data.data()), static_cast<uint32_t>(data.size()));
    LEErrorCode success = LE_NO_ERROR;
    FontFileFault fileFault;
    const FontFile font(file, argc == 3 ? static_cast<uint32_t>(std::stoul(argv[2])) : 0, success, &fileFault);
    if (U_FAILURE(success)) {
        char text[256];
        describeFontFileFault(fileFault, text, sizeof text);
        std::printf("fault\t%s\n", text);
        return 1;
    }
    OutlineFault fault;
    const GlyphOutlines outlines(font, success, &fault);
    if (!outlines.hasOutlines()) {
        std::printf("fault\t%s\n", faultText(fault).c_str());
        return 1;
    }
    std::printf("glyphs %u %s\n", outlines.getGlyphCount(), outlines.isCff() ? "cff" : "glyf");
    std::string path;
    for (uint32_t glyph = 0; glyph < outlines.getGlyphCount(); glyph += 1) {
        path.clear();
        SvgPathSink sink(path);
        LEErrorCode drawStatus = LE_NO_ERROR;
        double width = 0;
        const bool whole = outlines.drawGlyph(glyph, sink, drawStatus, &fault, &width);
        if (U_FAILURE(drawStatus)) {
            std::printf("%u\tfault\t%s\n", glyph, faultText(fault).c_str());
            continue;
        }
        if (!whole) {
            std::printf("%u\tnote\t%s\t%s\n", glyph, faultText(fault).c_str(), path.c_str());
            continue;
        }
        GlyphMetrics metrics;
        LEErrorCode metricsStatus = LE_NO_ERROR;
        if (!outlines.getMetrics(glyph, metrics, metricsStatus, &fault)) {
            std::printf("%u\tfault\t%s\n", glyph, faultText(fault).c_str());
            continue;
        }
        std::printf("%u\t%u\t%d\t%g\t%s\n", glyph, metrics.advance, metrics.leftSideBearing, width, path.c_str());
    }
    return 0;
}
