#include "text/TextShaping.h"

#include "common/ReportFault.h"

namespace zembri_48 {

FontMorx shapeText(const MorxFont &font, const TextSource &source, const TextSettings &text,
                   const MorxSettings &settings, GlyphRun &run, TextProperties &properties, LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return FontMorx::unreadable;
    }
    // A 'cmap' that runs past its bounds still maps what lies inside it:
    // the text is shaped, and the fault reported with the run's.
    LEErrorCode prepared = LE_NO_ERROR;
    prepareText(source, font.characterMap(), font.glyphCache(), text, run, properties, prepared);
    if (prepared == LE_ILLEGAL_ARGUMENT_ERROR) {
        reportFault(success, prepared);
        return FontMorx::unreadable;
    }
    MorxSettings shaped = settings;
    shaped.direction = properties.direction;
    LEErrorCode status = LE_NO_ERROR;
    const FontMorx found = font.shape(run, shaped, status);
    finishText(run, font.characterMap(), status);
    reportFault(success, prepared);
    reportFault(success, status);
    return found;
}

} // namespace zembri_48
