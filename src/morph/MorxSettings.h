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

// The longest run a pass may leave by default: a server that shapes any
// font's runs sets MorxSettings::maxRunLength lower or higher.
constexpr uint32_t kDefaultMaxRunLength = uint32_t{1} << 24;

struct MorxSettings {
    const MorxFeature *features = nullptr; // AAT features to turn on or off, `featureCount` of them
    uint32_t featureCount = 0;
    // OpenType features, each mapped to its AAT feature (FeatureTags.h).
    // Where requests conflict (one setting pair, or one exclusive type),
    // the first wins, the AAT features counted before the OpenType ones.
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
    // The most glyphs a run may hold during a pass, whatever its own bound
    // (GlyphRun::bound, 64 times its length): an insertion that would pass
    // it stops its subtable with LE_BUFFER_OVERFLOW_ERROR, the run whole,
    // so that a font cannot make one call allocate without limit. It lowers
    // the run's bound for the pass only, never raises it.
    uint32_t maxRunLength = kDefaultMaxRunLength;
};

// Whether the settings can be read: each feature array is given wherever
// its count is not 0. A pass given settings that fail this does nothing
// but report LE_ILLEGAL_ARGUMENT_ERROR.
inline bool settingsReadable(const MorxSettings &settings)
{
    return (settings.featureCount == 0 || settings.features != nullptr) &&
           (settings.openTypeFeatureCount == 0 || settings.openTypeFeatures != nullptr);
}

} // namespace zembri_48

#endif
