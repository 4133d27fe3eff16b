// Fuzzes the outline reader (GlyphOutlines: 'glyf'/'loca', 'CFF ' and
// 'hmtx') with whole font files, in a heap block of exactly their size.
// Every glyph it draws must come as whole contours (a move first, a close
// last, finite coordinates), the same on a second drawing, and every fault
// must have words.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ExactBytes.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphOutlines.h"

using namespace zembri_48;

namespace {

// Aborts on a command out of place or a coordinate that is not finite,
// and writes what it is told as SVG.
class CheckingSink : public PathSink {
public:
    explicit CheckingSink(std::string &out) : svg(out) {}
    void moveTo(double x, double y) override
    {
        check(!open, x, y);
        open = true;
        svg.moveTo(x, y);
    }
    void lineTo(double x, double y) override
    {
        check(open, x, y);
        svg.lineTo(x, y);
    }
    void quadTo(double x1, double y1, double x, double y) override
    {
        check(open, x1, y1);
        check(open, x, y);
        svg.quadTo(x1, y1, x, y);
    }
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override
    {
        check(open, x1, y1);
        check(open, x2, y2);
        check(open, x, y);
        svg.cubicTo(x1, y1, x2, y2, x, y);
    }
    void close() override
    {
        check(open, 0, 0);
        open = false;
        svg.close();
    }
    bool open = false;

private:
    static void check(bool inPlace, double x, double y)
    {
        if (!inPlace || !std::isfinite(x) || !std::isfinite(y)) {
            std::abort();
        }
    }
    SvgPathSink svg;
};

void hasWords(const OutlineFault &fault)
{
    char text[32];
    const size_t length = describeOutlineFault(fault, text, sizeof text);
    if (length == 0 || std::strlen(text) != (length < sizeof text ? length : sizeof text - 1)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFEu) {
        return 0;
    }
    zembri_fuzz::ExactBytes exact(data, size);
    const LETableReference file(exact.data(), static_cast<uint32_t>(size));
    for (uint32_t index = 0; index < 2; index += 1) {
        LEErrorCode fontStatus = LE_NO_ERROR;
        const FontFile font(file, index, fontStatus);
        LEErrorCode status = LE_NO_ERROR;
        OutlineFault fault;
        const GlyphOutlines outlines(font, status, &fault);
        if (U_FAILURE(status) != (fault.kind != OutlineFault::none)) {
            std::abort();
        }
        if (U_FAILURE(status)) {
            hasWords(fault);
        }
        // The first glyphs, the last ones and one past them: each drawing's
        // work is bounded, not the font's glyph count.
        const uint32_t count = outlines.getGlyphCount();
        for (uint32_t k = 0; k < 40; k += 1) {
            const uint32_t glyph = k < 32 ? k : count - (k - 32) + 1;
            std::string first, second;
            CheckingSink sink(first);
            LEErrorCode drawStatus = LE_NO_ERROR;
            OutlineFault drawFault;
            const bool whole = outlines.drawGlyph(glyph, sink, drawStatus, &drawFault);
            if (whole == (drawFault.kind != OutlineFault::none) || drawFault.glyph != glyph ||
                (whole && sink.open)) {
                std::abort();
            }
            if (!whole) {
                hasWords(drawFault);
            }
            CheckingSink again(second);
            LEErrorCode againStatus = LE_NO_ERROR;
            if (outlines.drawGlyph(glyph, again, againStatus) != whole || againStatus != drawStatus ||
                first != second) {
                std::abort();
            }
            GlyphMetrics metrics;
            LEErrorCode metricsStatus = LE_NO_ERROR;
            OutlineFault metricsFault;
            if (outlines.getMetrics(glyph, metrics, metricsStatus, &metricsFault) == U_FAILURE(metricsStatus)) {
                std::abort();
            }
            if (U_FAILURE(metricsStatus)) {
                hasWords(metricsFault);
            }
        }
    }
    return 0;
}
