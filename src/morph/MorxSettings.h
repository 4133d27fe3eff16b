// What a caller asks of a 'morx' pass: the features, the text direction,
// the reading of format 4, the font's glyph count, and whether deleted
// glyphs stay. One value, passed from the caller to every pass.
#ifndef ZEMBRI_MORPH_MORXSETTINGS_H
#define ZEMBRI_MORPH_MORXSETTINGS_H

#include <cstdint>

#include "morph/FeatureTags.h"
#include "morph/SegmentOffsetBase.h"
#include "tables/GlyphCount.h"

namespace zembri_48 {

// An AAT feature the caller asks for: its type and setting.
struct MorxFeature {
    uint16_t type;
    uint16_t setting;
};

// The text's direction, by hb-shape's names. The run is always stored in
// logical order; rtl and btt runs are backward, which decides which state
// machines see the run reversed.
enum class TextDirection : uint8_t {
    ltr,
    rtl,
    ttb,
    btt
};

inline bool isVertical(TextDirection direction)
{
    return direction == TextDirection::ttb || direction == TextDirection::btt;
}

inline bool isBackward(TextDirection direction)
{
    return direction == TextDirection::rtl || direction == TextDirection::btt;
}

struct MorxSettings {
    const MorxFeature *features = nullptr; // AAT features to turn on or off, `featureCount` of them
    uint32_t featureCount = 0;
    // OpenType features, each mapped to its AAT feature (FeatureTags.h),
    // applied with the AAT ones in each chain's order.
    const OpenTypeFeature *openTypeFeatures = nullptr;
    uint32_t openTypeFeatureCount = 0;
    TextDirection direction = TextDirection::ltr;
    SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable; // the reading of lookup format 4, as fonts are written
    uint32_t glyphCount = kUnknownGlyphCount;                // the font's; bounds format-0 lookups
    // Deleted glyphs (0xFFFF) stay in the run through the whole pass, so
    // that later subtables see them (class 2); at its end they are
    // removed, their clusters joining their neighbours', as HarfBuzz and
    // CoreText do. Set this to keep them, for a tool that shows every step.
    bool keepDeleted = false;
};

} // namespace zembri_48

#endif
