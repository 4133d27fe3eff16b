// The settings the font fuzz target takes from an input's last four bytes:
// a feature (type and setting, one byte each), the text direction (bit 0
// vertical, bit 2 backward: ltr, ttb, rtl, btt) and the format-4 offset
// base (bit 1), so that every path of the walk is reached from the corpus.
// The tests that replay the corpus read it the same way.
#ifndef ZEMBRI_FUZZ_FONTFUZZSETTINGS_H
#define ZEMBRI_FUZZ_FONTFUZZSETTINGS_H

#include <cstddef>
#include <cstdint>

#include "morph/MorxDriver.h"

namespace zembri_fuzz {

// `feature` holds the feature that the settings point to.
inline zembri_48::MorxSettings fontFuzzSettings(const uint8_t *data, size_t size, zembri_48::MorxFeature &feature)
{
    using namespace zembri_48;
    MorxSettings settings;
    if (size >= 4) {
        feature = {data[size - 4], data[size - 3]};
        settings.features = &feature;
        settings.featureCount = 1;
        const bool vertical = (data[size - 1] & 1) != 0;
        const bool backward = (data[size - 1] & 4) != 0;
        settings.direction = vertical ? (backward ? TextDirection::btt : TextDirection::ttb)
                                      : (backward ? TextDirection::rtl : TextDirection::ltr);
        settings.offsets = (data[size - 1] & 2) != 0 ? SegmentOffsetBase::lookupTable : SegmentOffsetBase::subtable;
    }
    return settings;
}

} // namespace zembri_fuzz

#endif
