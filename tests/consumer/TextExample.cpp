// The text half of the job, where the text layer is installed: UTF-8 text,
// an item inside a longer text, shaped through the font object.
#include <zembri_morx/text/TextShaping.h>

#include <cstdio>
#include <cstring>

using namespace zembri_48;

bool textExample(const MorxFont &font)
{
    // "AxEyDyy" after two bytes of context: clusters are byte offsets in
    // the whole text.
    const char *text = "--AxEyDyy--";
    const OpenTypeFeature liga{0x6C696761u, 1}; // 'liga'
    MorxSettings settings;
    settings.openTypeFeatures = &liga;
    settings.openTypeFeatureCount = 1;
    GlyphRun run;
    TextProperties properties;
    LEErrorCode status = LE_NO_ERROR;
    shapeText(font, utf8Text(text, std::strlen(text), 2, 7), TextSettings(), settings, run, properties, status);
    std::printf("text AxEyDyy liga:");
    for (uint32_t i = 0; i < run.size(); i += 1) {
        std::printf(" %u=%u", run.glyph(i), run.cluster(i));
    }
    std::printf(" status %d\n", static_cast<int>(status));
    return U_SUCCESS(status);
}
