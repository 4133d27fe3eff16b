#include "morph/FeatureSelection.h"

#include "morph/MorxWalk.h"

namespace zembri_48 {

using namespace morx_walk;

namespace {

OpenTypeRequest openTypeRequest(const OpenTypeFeature &feature)
{
    OpenTypeRequest request;
    request.mapping = findFeatureMapping(feature.tag);
    if (request.mapping != nullptr) {
        request.primary = requestedSetting(*request.mapping, feature, false);
        request.fallback = requestedSetting(*request.mapping, feature, true);
    }
    return request;
}

} // namespace

FeatureSelection::FeatureSelection(const LETableReference &morx, uint32_t nChains, const MorxSettings &settings)
    : morx_(morx), nChains_(nChains), settings_(settings)
{
    for (uint32_t f = 0; f < settings.openTypeFeatureCount && f < kResolvedRequests; f += 1) {
        resolved_[f] = openTypeRequest(settings.openTypeFeatures[f]);
    }
}

FeaturePresence FeatureSelection::presence(uint16_t type, uint16_t setting) const
{
    ChainCursor chains(morx_, nChains_);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    uint32_t read = 0;
    bool complete = true;
    while (chains.next(chain, info, nullptr)) {
        read += 1;
        complete = complete && featuresFit(info);
        for (uint32_t e = 0; featuresFit(info) && e < info.nFeatureEntries; e += 1) {
            const FeatureEntry *entry = featureAt(chain, e);
            if (entry != nullptr && entry->featureType.get() == type && entry->featureSetting.get() == setting) {
                return FeaturePresence::found;
            }
        }
    }
    return complete && read == nChains_ ? FeaturePresence::absent : FeaturePresence::unknown;
}

// Whether OpenType feature `request` asks for `entry`: its primary setting,
// or its fallback when the table lacks the primary one.
bool FeatureSelection::openTypeRequests(const OpenTypeRequest &request, const FeatureEntry &entry) const
{
    const FeatureMapping *mapping = request.mapping;
    if (mapping == nullptr) {
        return false;
    }
    const uint16_t type = entry.featureType.get();
    const uint16_t setting = entry.featureSetting.get();
    const uint16_t primary = request.primary;
    if (primary != kNoFeatureSetting && type == mapping->type && setting == primary) {
        return true;
    }
    const uint16_t fallback = request.fallback;
    if (mapping->fallbackType == kNoFeatureSetting || fallback == kNoFeatureSetting ||
        type != mapping->fallbackType || setting != fallback) {
        return false;
    }
    if (primary == kNoFeatureSetting) {
        return true;
    }
    if (!request.presenceKnown) {
        request.primaryPresence = presence(mapping->type, primary);
        request.presenceKnown = true;
    }
    return request.primaryPresence != FeaturePresence::found;
}

bool FeatureSelection::requested(const FeatureEntry &entry) const
{
    for (uint32_t f = 0; f < settings_.featureCount; f += 1) {
        if (settings_.features[f].type == entry.featureType.get() &&
            settings_.features[f].setting == entry.featureSetting.get()) {
            return true;
        }
    }
    for (uint32_t f = 0; f < settings_.openTypeFeatureCount; f += 1) {
        const bool matches = f < kResolvedRequests
                                 ? openTypeRequests(resolved_[f], entry)
                                 : openTypeRequests(openTypeRequest(settings_.openTypeFeatures[f]), entry);
        if (matches) {
            return true;
        }
    }
    return false;
}

uint32_t FeatureSelection::chainFlags(const LETableReference &chain, const MorxChainInfo &info) const
{
    uint32_t flags = info.defaultFlags;
    const bool asked = any();
    for (uint32_t e = 0; e < info.nFeatureEntries && asked; e += 1) {
        const FeatureEntry *entry = featureAt(chain, e);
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
