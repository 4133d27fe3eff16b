// The names Apple's font feature registry gives AAT feature types and
// their settings, for listings and messages.
#ifndef ZEMBRI_MORPH_FEATURENAMES_H
#define ZEMBRI_MORPH_FEATURENAMES_H

#include <cstdint>

#include "common/ZembriExport.h"

namespace zembri_48 {

// The feature type's registry name ("ligatures", "lowerCase"), or null for
// a type the registry does not define.
ZEMBRI_EXPORT const char *featureTypeName(uint16_t type);

// The setting's registry name ("commonLigaturesOn", "lowerCaseSmallCaps"),
// or null where the registry defines none (a font's own alternates).
ZEMBRI_EXPORT const char *featureSettingName(uint16_t type, uint16_t setting);

} // namespace zembri_48

#endif
