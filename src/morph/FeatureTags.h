// Features as a layout engine names them: OpenType feature tags with a
// value, mapped to the AAT feature types and settings of Apple's font
// feature registry, and the text forms in which engines and hb-shape write
// them ("smcp", "+smcp", "-liga", "smcp=0", "aalt=2") beside AAT's
// "TYPE:SETTING".
#ifndef ZEMBRI_MORPH_FEATURETAGS_H
#define ZEMBRI_MORPH_FEATURETAGS_H

#include <cstddef>
#include <cstdint>

#include "common/ZembriExport.h"
#include "sfnt/SfntTables.h"

namespace zembri_48 {

// An OpenType feature as an engine asks for it: 0 turns it off, any other
// value turns it on (an alternate's number, for 'aalt' and the like).
struct OpenTypeFeature {
    uint32_t tag; // four characters, big-endian: 'smcp' is 0x736D6370
    uint32_t value;
};

// No setting: turning the feature off asks for nothing, so that the
// chains' default flags decide.
constexpr uint16_t kNoFeatureSetting = 0xFFFF;

// The registry's mapping of one OpenType tag: the AAT feature type, the
// setting that turns it on and the one that turns it off. Where a font may
// carry the feature only under an older, deprecated setting (small capitals
// as letterCase:smallCaps, 3:3), `fallbackType` and its settings name it;
// the fallback is used only when the font lacks the primary setting.
struct FeatureMapping {
    uint32_t tag;
    uint16_t type;
    uint16_t onSetting;
    uint16_t offSetting;       // kNoFeatureSetting: none
    uint16_t fallbackType;     // kNoFeatureSetting: no fallback
    uint16_t fallbackOnSetting;
    uint16_t fallbackOffSetting;
};

// The mapping of `tag`, or null for a tag the registry does not map (such
// as 'kern' or 'aalt').
ZEMBRI_EXPORT const FeatureMapping *findFeatureMapping(uint32_t tag);

// The registry's mapping number `index`, in order of tag, or null past
// the last: for a caller that lists every tag the registry maps.
ZEMBRI_EXPORT const FeatureMapping *featureMappingAt(size_t index);

// The OpenType tag that maps to AAT feature `type`:`setting`, or 0; `on`
// says whether the setting turns the tag on or off. A setting shared by
// several tags gives the first in the registry's order.
ZEMBRI_EXPORT uint32_t openTypeTagFor(uint16_t type, uint16_t setting, bool &on);

// The setting that `feature` asks for under `mapping`, primary or fallback;
// kNoFeatureSetting when it asks for none.
inline uint16_t requestedSetting(const FeatureMapping &mapping, const OpenTypeFeature &feature, bool fallback)
{
    if (fallback) {
        return feature.value != 0 ? mapping.fallbackOnSetting : mapping.fallbackOffSetting;
    }
    return feature.value != 0 ? mapping.onSetting : mapping.offSetting;
}

// Parses `length` bytes of `text` as a decimal or 0x (or 0X) hexadecimal
// number no greater than `limit`: at least one digit, nothing else, no
// sign or space. False for anything else; `value` is set only on success.
// The TYPE:SETTING and "=N" forms below read their numbers with it.
ZEMBRI_EXPORT bool parseNumber(const char *text, size_t length, uint32_t limit, uint32_t &value);

// One feature as text, parsed.
struct FeatureRequest {
    bool isOpenType;
    uint16_t type;    // AAT "TYPE:SETTING"
    uint16_t setting;
    OpenTypeFeature openType; // "tag", "+tag", "-tag", "tag=N"
};

// Parses `length` bytes of `text`: AAT "TYPE:SETTING" (16-bit decimal or
// 0x hexadecimal numbers), or an OpenType tag of one to four printable
// characters (padded with spaces) with an optional leading '+' or '-' and
// an optional trailing "=N", which gives the value. False for anything else.
ZEMBRI_EXPORT bool parseFeatureRequest(const char *text, size_t length, FeatureRequest &request);

// The tag as four characters and a terminating NUL, trailing spaces cut.
// The tag as printableTag gives it, its trailing spaces dropped.
ZEMBRI_EXPORT TagText tagText(uint32_t tag);

} // namespace zembri_48

#endif
