// The feature entries of a 'morx' table's chains, listed for a caller
// that shows a font's features.
#ifndef ZEMBRI_MORPH_MORXFEATURES_H
#define ZEMBRI_MORPH_MORXFEATURES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/MorphTables.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// One feature entry of a chain, as listMorxFeatures gives it.
struct MorxFeatureEntry {
    uint32_t chain;
    uint16_t type;
    uint16_t setting;
    uint32_t enableFlags;
    uint32_t disableFlags;
    bool onByDefault; // the entry leaves its chain's default flags as they are
    uint32_t openTypeTag; // the OpenType tag that maps to this setting (openTypeTagFor), or 0
    bool openTypeOn;      // whether the setting turns that tag on or off
};

// The feature entries of every chain of the 'morx' table `morx`, in chain
// order: writes the first `capacity` of them to `entries` and gives how
// many there are, so that a caller may ask again with room for all. A
// chain whose structure is broken ends the list with
// LE_OUT_OF_BOUNDS_ERROR; the entries before it are given. Allocates
// nothing. OpenType tags and registry names are in FeatureTags.h and
// FeatureNames.h.
// A 'mort' table (`table`) is listed alike.
ZEMBRI_EXPORT uint32_t listMorxFeatures(const LETableReference &morx, MorxFeatureEntry *entries, uint32_t capacity,
                                        LEErrorCode &success, MorphTable table = MorphTable::morx);

} // namespace zembri_48

#endif
