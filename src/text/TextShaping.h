// Text through a font's 'morx' in one call, as hb-shape shapes it: the
// text prepared through the font's 'cmap' (TextRun.h), the font's plan for
// the settings applied (MorxFont, its plan cached), the hidden characters
// hidden.
#ifndef ZEMBRI_TEXT_TEXTSHAPING_H
#define ZEMBRI_TEXT_TEXTSHAPING_H

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/MorxFont.h"
#include "morph/MorxSettings.h"
#include "text/TextRun.h"

namespace zembri_48 {

// Shapes the item of `source` with `font` into `run`: glyphs and clusters
// (offsets in the caller's code units) as hb-shape gives them, in logical
// order. The direction is the text's (`text` says whether it is guessed
// from the script, as hb_buffer_guess_segment_properties guesses it) and
// replaces `settings.direction`; `properties` says which it was. What the
// font holds is as MorxFont::shape says it; a fault in the text or the
// font goes to `success`. Does nothing when `success` holds a failure on
// entry.
ZEMBRI_EXPORT FontMorx shapeText(const MorxFont &font, const TextSource &source, const TextSettings &text,
                                 const MorxSettings &settings, GlyphRun &run, TextProperties &properties,
                                 LEErrorCode &success);

} // namespace zembri_48

#endif
