// ICU's status header and the library's driver in one unit, the library's first.
#include "morph/MorxDriver.h"

#include <unicode/utypes.h>

#include "common/IcuBesideLibrary.h"

using namespace zembri_48;

StatusReadings libraryFirst()
{
    // A 'morx' table whose one chain claims more bytes than the table has.
    static const uint8_t morx[] = {0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t glyphs[] = {10, 11};
    GlyphRun run(glyphs, nullptr, 2, 2);
    LEErrorCode success = LE_NO_ERROR;
    applyMorx(LETableReference(morx, sizeof morx), MorxSettings(), run, success);
    UErrorCode icu = U_ZERO_ERROR;
    const bool icuSucceeded = U_SUCCESS(icu) && !U_FAILURE(icu);
    return {U_FAILURE(success) && !U_SUCCESS(success), icuSucceeded, static_cast<int32_t>(success),
            std::to_string(glyphs[0]) + " " + std::to_string(glyphs[1])};
}
