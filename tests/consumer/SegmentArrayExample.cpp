// A processor on its own: the example subtable applied to 10 11 12 13,
// the run printed. The library's headers come from its one folder;
// shadow/ on the include path before them holds another library's
// common/, tables/, sfnt/ and morph/, which they must never reach.
#include <zembri_morx/common/ZembriVersion.h>
#include <zembri_morx/morph/SegmentArrayProcessor2.h>

#include <cstdint>
#include <cstdio>

using namespace zembri_48;

int segmentArrayExample()
{
    static const uint8_t subtable[] = {
        0, 0, 0, 52, 0, 0, 0, 4, 0, 0, 0, 1,    // morph subtable header: length 52, type 4
        0, 4, 0, 6, 0, 1, 0, 6, 0, 0, 0, 0,     // lookup format 4, unitSize 6, nUnits 1
        0, 12, 0, 10, 0, 40,                    // segment 10..12, glyph array at byte 40
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // padding
        0, 100, 0, 101, 0, 102, 0, 0, 0, 0, 0, 0 // glyph array
    };
    const LETableReference root(subtable, sizeof subtable);
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> header(root, success);
    // This library's own reading of format 4: from the subtable's first byte.
    NonContextualGlyphSubstitutionProcessor2 *processor = new SegmentArrayProcessor2(header, success);
    uint32_t glyphs[] = {10, 11, 12, 13};
    LEGlyphStorage storage(glyphs, 4);
    processor->process(storage, success);
    delete processor;
    std::printf("processor: %u %u %u %u status %d\n", glyphs[0], glyphs[1], glyphs[2], glyphs[3],
                static_cast<int>(success));
    static_assert(ZEMBRI_MORX_VERSION >= 200, "the version macro");
    return U_SUCCESS(success) ? 0 : 1;
}
