// The feature rules of one walk over a 'morx' table: which feature
// entries the requested features (AAT, and OpenType by tag with their
// fallbacks) ask for, the chain flags that follow, and the requests the
// table lacks. Where requests conflict the first wins, as hb-shape has it:
// the AAT requests in their order, then the OpenType ones in theirs; of an
// exclusive type (the font's 'feat' says which) the first request of the
// type, on or off, and of any other type the first of the same on/off
// pair of settings (setting & ~1). Included only by the library's sources.
#ifndef ZEMBRI_MORPH_FEATURESELECTION_H
#define ZEMBRI_MORPH_FEATURESELECTION_H

#include <cstdint>

#include "morph/FeatureTags.h"
#include "morph/MorphTables.h"
#include "morph/MorxReports.h"
#include "morph/MorxSettings.h"
#include "sfnt/FeatTable.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// Whether the table has feature `type`:`setting`: found, or absent from
// every chain; unknown when a chain's structure stops the search first
// (a broken chain may well hold it).
enum class FeaturePresence : uint8_t { found, absent, unknown };

// An OpenType feature as the walk compares it with the feature entries:
// its mapping and settings, whether 'feat' calls their types exclusive,
// and whether the table has its primary setting (asked only when an entry
// of the fallback type is compared, then kept).
struct OpenTypeRequest {
    const FeatureMapping *mapping = nullptr; // null: no AAT feature maps to it
    uint16_t primary = kNoFeatureSetting;
    uint16_t fallback = kNoFeatureSetting;
    bool primaryExclusive = false;
    bool fallbackExclusive = false;
    mutable bool presenceKnown = false;
    mutable FeaturePresence primaryPresence = FeaturePresence::unknown;
};

class FeatureSelection {
public:
    // The first requests of a walk are resolved once rather than once a
    // feature entry of every chain; past them each is resolved where it
    // is compared.
    static constexpr uint32_t kResolvedRequests = 16;

    // `morx` (with `nChains` chains), `feat` (the font's, or one of no
    // features) and `settings` must outlive the selection.
    FeatureSelection(const LETableReference &morx, uint32_t nChains, const FeatTable &feat,
                     const MorxSettings &settings, MorphTable table = MorphTable::morx);

    // The chain's flags: its default flags, changed by each of its feature
    // entries that the settings ask for (the first request that speaks for
    // the entry asks for its very setting), in the chain's order. The
    // chain's feature entries must fit it.
    uint32_t chainFlags(const LETableReference &chain, const MorxChainInfo &info) const;

    // Tells `observer` of each requested feature the table does not have,
    // where the table could be read through; a chain broken before its
    // features are read leaves the question open, and nothing is said.
    void reportMissing(MorxObserver &observer) const;

    bool any() const { return settings_.featureCount != 0 || settings_.openTypeFeatureCount != 0; }

private:
    bool requested(const FeatureEntry &entry) const;
    bool openTypeSpeaksFor(const OpenTypeRequest &request, uint16_t type, uint16_t &setting, bool &exclusive) const;
    OpenTypeRequest openTypeRequest(const OpenTypeFeature &feature) const;
    bool exclusive(uint16_t type) const;
    FeaturePresence presence(uint16_t type, uint16_t setting) const;

    const LETableReference &morx_;
    uint32_t nChains_;
    MorphTable table_;
    const FeatTable &feat_;
    const MorxSettings &settings_;
    OpenTypeRequest resolved_[kResolvedRequests];
    bool featureExclusive_[kResolvedRequests] = {}; // of the first AAT requests' types
};

} // namespace zembri_48

#endif
