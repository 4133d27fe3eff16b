#include "morph/FeatureSelection.h"

#include "morph/MorxWalk.h"

namespace zembri_48 {

using namespace morx_walk;

namespace {

// Whether settings `a` and `b` are one on/off pair: a type that is not
// exclusive numbers each setting's "on" even and its "off" the next.
bool samePair(uint16_t a, uint16_t b)
{
    return (a | 1u) == (b | 1u);
}

} // namespace

FeatureSelection::FeatureSelection(const LETableReference &morx, uint32_t nChains, const FeatTable &feat,
                                   const MorxSettings &settings, MorphTable table)
    : morx_(morx), nChains_(nChains), table_(table), feat_(feat), settings_(settings)
{
    for (uint32_t f = 0; f < settings.featureCount && f < kResolvedRequests; f += 1) {
        featureExclusive_[f] = exclusive(settings.features[f].type);
    }
    for (uint32_t f = 0; f < settings.openTypeFeatureCount && f < kResolvedRequests; f += 1) {
        resolved_[f] = openTypeRequest(settings.openTypeFeatures[f]);
    }
}

bool FeatureSelection::exclusive(uint16_t type) const
{
    LEErrorCode status = LE_NO_ERROR;
    FeatFeature feature;
    return feat_.findFeature(type, feature, status) && feature.exclusive();
}

OpenTypeRequest FeatureSelection::openTypeRequest(const OpenTypeFeature &feature) const
{
    OpenTypeRequest request;
    const FeatureMapping *mapping = findFeatureMapping(feature.tag);
    request.mapping = mapping;
    if (mapping != nullptr) {
        request.primary = requestedSetting(*mapping, feature, false);
        request.fallback = requestedSetting(*mapping, feature, true);
        request.primaryExclusive = exclusive(mapping->type);
        request.fallbackExclusive = mapping->fallbackType != kNoFeatureSetting && exclusive(mapping->fallbackType);
    }
    return request;
}

FeaturePresence FeatureSelection::presence(uint16_t type, uint16_t setting) const
{
    ChainCursor chains(morx_, nChains_, table_);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    uint32_t read = 0;
    bool complete = true;
    const uint32_t headerSize = morphChainHeaderSize(table_);
    while (chains.next(chain, info, nullptr)) {
        read += 1;
        const bool fits = featuresFit(info);
        complete = complete && fits;
        for (uint32_t e = 0; fits && e < info.nFeatureEntries; e += 1) {
            const FeatureEntry *entry = featureAt(chain, headerSize, e);
            if (entry != nullptr && entry->featureType.get() == type && entry->featureSetting.get() == setting) {
                return FeaturePresence::found;
            }
        }
    }
    return complete && read == nChains_ ? FeaturePresence::absent : FeaturePresence::unknown;
}

// Whether OpenType feature `request` speaks for the entries of `type`:
// those of its primary type, or of its fallback's where the table lacks
// the primary setting. Then `setting` is the one it asks for there
// (kNoFeatureSetting: none, which still claims an exclusive type, as
// "-onum" keeps a later "onum" off) and `exclusive` what 'feat' says of
// the type.
bool FeatureSelection::openTypeSpeaksFor(const OpenTypeRequest &request, uint16_t type, uint16_t &setting,
                                         bool &exclusive) const
{
    const FeatureMapping *mapping = request.mapping;
    if (mapping == nullptr) {
        return false;
    }
    if (type == mapping->type) {
        setting = request.primary;
        exclusive = request.primaryExclusive;
        return true;
    }
    if (mapping->fallbackType == kNoFeatureSetting || type != mapping->fallbackType) {
        return false;
    }
    if (request.primary != kNoFeatureSetting) {
        if (!request.presenceKnown) {
            request.primaryPresence = presence(mapping->type, request.primary);
            request.presenceKnown = true;
        }
        if (request.primaryPresence == FeaturePresence::found) {
            return false;
        }
    }
    setting = request.fallback;
    exclusive = request.fallbackExclusive;
    return true;
}

// Whether the first request that speaks for `entry` asks for its setting.
// A request speaks for the entries of its type: all of them where the type
// is exclusive, else those of its own on/off pair.
bool FeatureSelection::requested(const FeatureEntry &entry) const
{
    const uint16_t type = entry.featureType.get();
    const uint16_t setting = entry.featureSetting.get();
    for (uint32_t f = 0; f < settings_.featureCount; f += 1) {
        const MorxFeature &asked = settings_.features[f];
        if (asked.type != type) {
            continue;
        }
        const bool excl = f < kResolvedRequests ? featureExclusive_[f] : exclusive(type);
        if (excl || samePair(asked.setting, setting)) {
            return asked.setting == setting;
        }
    }
    for (uint32_t f = 0; f < settings_.openTypeFeatureCount; f += 1) {
        uint16_t asked = kNoFeatureSetting;
        bool excl = false;
        bool speaks;
        if (f < kResolvedRequests) {
            speaks = openTypeSpeaksFor(resolved_[f], type, asked, excl);
        } else {
            // Resolved here only where its types are the entry's.
            const FeatureMapping *mapping = findFeatureMapping(settings_.openTypeFeatures[f].tag);
            speaks = mapping != nullptr && (mapping->type == type || mapping->fallbackType == type) &&
                     openTypeSpeaksFor(openTypeRequest(settings_.openTypeFeatures[f]), type, asked, excl);
        }
        if (speaks && (excl || (asked != kNoFeatureSetting && samePair(asked, setting)))) {
            return asked != kNoFeatureSetting && asked == setting;
        }
    }
    return false;
}

uint32_t FeatureSelection::chainFlags(const LETableReference &chain, const MorxChainInfo &info) const
{
    uint32_t flags = info.defaultFlags;
    const bool asked = any();
    const uint32_t headerSize = morphChainHeaderSize(info.table);
    for (uint32_t e = 0; e < info.nFeatureEntries && asked; e += 1) {
        const FeatureEntry *entry = featureAt(chain, headerSize, e);
        if (entry != nullptr && requested(*entry)) {
            flags = (flags & entry->disableFlags.get()) | entry->enableFlags.get();
        }
    }
    return flags;
}

void FeatureSelection::reportMissing(MorxObserver &observer) const
{
    for (uint32_t f = 0; f < settings_.featureCount; f += 1) {
        const MorxFeature &wanted = settings_.features[f];
        if (presence(wanted.type, wanted.setting) == FeaturePresence::absent) {
            observer.featureNotFound(wanted);
        }
    }
    for (uint32_t f = 0; f < settings_.openTypeFeatureCount; f += 1) {
        const OpenTypeFeature &wanted = settings_.openTypeFeatures[f];
        const FeatureMapping *mapping = findFeatureMapping(wanted.tag);
        if (mapping == nullptr) {
            observer.openTypeFeatureNotFound(wanted, nullptr);
            continue;
        }
        const uint16_t primary = requestedSetting(*mapping, wanted, false);
        const uint16_t fallback = requestedSetting(*mapping, wanted, true);
        if (primary == kNoFeatureSetting) {
            continue; // turned off where nothing turns it off: the defaults hold
        }
        const FeaturePresence primaryPresence = presence(mapping->type, primary);
        const FeaturePresence fallbackPresence = mapping->fallbackType == kNoFeatureSetting ||
                                                         fallback == kNoFeatureSetting
                                                     ? FeaturePresence::absent
                                                     : presence(mapping->fallbackType, fallback);
        if (primaryPresence == FeaturePresence::absent && fallbackPresence == FeaturePresence::absent) {
            observer.openTypeFeatureNotFound(wanted, mapping);
        }
    }
}

} // namespace zembri_48
