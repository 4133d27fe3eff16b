// The feature rules of one walk over a 'morx' table: which feature
// entries the requested features (AAT, and OpenType by tag with their
// fallbacks) ask for, the chain flags that follow, and the requests the
// table lacks. Included only by the library's sources.
#ifndef ZEMBRI_MORPH_FEATURESELECTION_H
#define ZEMBRI_MORPH_FEATURESELECTION_H

#include <cstdint>

#include "morph/FeatureTags.h"
#include "morph/MorphTables.h"
#include "morph/MorxReports.h"
#include "morph/MorxSettings.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// Whether the table has feature `type`:`setting`: found, or absent from
// every chain; unknown when a chain's structure stops the search first
// (a broken chain may well hold it).
enum class FeaturePresence : uint8_t { found, absent, unknown };

// An OpenType feature as the walk compares it with the feature entries:
// its mapping and settings, and whether the table has its primary setting
// (asked only when an entry matches its fallback, then kept).
struct OpenTypeRequest {
    const FeatureMapping *mapping = nullptr; // null: no AAT feature maps to it
    uint16_t primary = kNoFeatureSetting;
    uint16_t fallback = kNoFeatureSetting;
    mutable bool presenceKnown = false;
    mutable FeaturePresence primaryPresence = FeaturePresence::unknown;
};

class FeatureSelection {
public:
    // The first requests of a walk are resolved once rather than once a
    // feature entry of every chain; past them each is resolved where it
    // is compared.
    static constexpr uint32_t kResolvedRequests = 16;

    // `morx` (with `nChains` chains) and `settings` must outlive the
    // selection.
    FeatureSelection(const LETableReference &morx, uint32_t nChains, const MorxSettings &settings);

    // The chain's flags: its default flags, changed by each of its feature
    // entries that the settings ask for, in the chain's order. The chain's
    // feature entries must fit it.
    uint32_t chainFlags(const LETableReference &chain, const MorxChainInfo &info) const;

    // Tells `observer` of each requested feature the table does not have,
    // where the table could be read through; a chain broken before its
    // features are read leaves the question open, and nothing is said.
    void reportMissing(MorxObserver &observer) const;

    bool any() const { return settings_.featureCount != 0 || settings_.openTypeFeatureCount != 0; }

private:
    bool requested(const FeatureEntry &entry) const;
    bool openTypeRequests(const OpenTypeRequest &request, const FeatureEntry &entry) const;
    FeaturePresence presence(uint16_t type, uint16_t setting) const;

    const LETableReference &morx_;
    uint32_t nChains_;
    const MorxSettings &settings_;
    OpenTypeRequest resolved_[kResolvedRequests];
};

} // namespace zembri_48

#endif
