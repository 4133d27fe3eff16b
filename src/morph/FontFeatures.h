// The features a font offers a user interface, as a font menu lists them:
// each feature type and setting of its 'morx' chains and its 'feat' table,
// with the names the font's 'name' table gives them, whether the type's
// settings exclude each other, which is on by default, and the OpenType
// tags that reach it both ways: the tag an AAT setting answers to, and the
// tags whose switch turns it on or off in this font.
#ifndef ZEMBRI_MORPH_FONTFEATURES_H
#define ZEMBRI_MORPH_FONTFEATURES_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/MorphTables.h"
#include "sfnt/FeatTable.h"
#include "sfnt/FontFile.h"
#include "sfnt/NameTable.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// An OpenType switch that asks for a setting: `tag` on (`on`), or off.
struct FeatureSwitch {
    uint32_t tag;
    bool on;
};

constexpr uint32_t kMaxSwitchesPerSetting = 4;

// One feature setting of the font.
struct FontFeatureSetting {
    uint16_t type;
    uint16_t setting;
    bool inMorx;      // some chain has a feature entry for it
    bool inFeat;      // the 'feat' table lists it
    bool exclusive;   // 'feat' says its type's settings exclude each other
    bool featDefault; // 'feat' names it the default setting of its exclusive type
    bool onByDefault; // every chain entry of it leaves its chain's default flags as they are
    uint16_t typeNameId;    // 'feat''s name IDs; 0 without 'feat'
    uint16_t settingNameId;
    NameString typeName;    // the font's names, in the language asked for; empty where it gives none
    NameString settingName;
    const char *registryTypeName;    // FeatureNames.h's, or null
    const char *registrySettingName;
    uint32_t openTypeTag; // the tag the setting answers to (openTypeTagFor), or 0
    bool openTypeOn;      // whether the setting is that tag on or off
    // The switches that ask for this setting in this font (findFeatureMapping,
    // the fallback taken where the font lacks the primary setting): the first
    // kMaxSwitchesPerSetting of them, of `switchCount`.
    FeatureSwitch switches[kMaxSwitchesPerSetting];
    uint32_t switchCount;
    uint32_t order; // the listing's own use
};

// Where the listing's tables were broken.
struct FontFeaturesFault {
    FeatFault feat;
    NameFault name;
};

// The font's feature settings: those of 'feat', in its order, then those
// only 'morx' has, in chain order; each once. Writes the first `capacity`
// to `settings` and gives how many there are, so that a caller may ask
// again with room for all; with less room than all, the count given may
// also count repeats of a setting (never fewer than there are), and the
// array holds the first settings found, undecorated: ask again with room
// for the count. Names are looked up in `language` (see
// NameTable::findName). A broken 'morx' chain, 'feat' or 'name' table
// gives LE_OUT_OF_BOUNDS_ERROR (and `fault`, for the last two) with the
// rest still listed: the settings before the chain, none from a broken
// 'feat', no names from a broken 'name'. Allocates nothing.
ZEMBRI_EXPORT uint32_t listFontFeatures(const LETableReference &morx, const LETableReference &feat,
                                        const LETableReference &name, const char *language,
                                        FontFeatureSetting *settings, uint32_t capacity, LEErrorCode &success,
                                        FontFeaturesFault *fault = nullptr, MorphTable table = MorphTable::morx);

// As above, with the tables of `font`; a table that runs past the file
// gives LE_OUT_OF_BOUNDS_ERROR and is left out.
ZEMBRI_EXPORT uint32_t listFontFeatures(const FontFile &font, const char *language, FontFeatureSetting *settings,
                                        uint32_t capacity, LEErrorCode &success, FontFeaturesFault *fault = nullptr);

} // namespace zembri_48

#endif
