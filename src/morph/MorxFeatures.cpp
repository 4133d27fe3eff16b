/*
 * Lists the feature entries of a table by walking its chains with the same ChainCursor and
 * Reporter helpers the morx_walk code offers. Entries are counted even when there is no room to
 * write them, and a chain whose entries do not fit ends the walk.
 */
#include "morph/MorxFeatures.h"

#include "morph/FeatureTags.h"
#include "morph/MorxWalk.h"

namespace zembri_48 {

using namespace morx_walk;

uint32_t listMorxFeatures(const LETableReference &morx, MorxFeatureEntry *entries, uint32_t capacity,
                          LEErrorCode &success, MorphTable table)
{
    if (U_FAILURE(success)) {
        return 0;
    }
    LEErrorCode headerStatus = LE_NO_ERROR;
    const LEReferenceTo<MorphHeader2> header(morx, headerStatus);
    // isEmpty is tested before getAlias is dereferenced.
    if (U_FAILURE(headerStatus) || header.isEmpty() || !morphVersionKnown(table, *header.getAlias())) {
        success = LE_OUT_OF_BOUNDS_ERROR;
        return 0;
    }
    Reporter reporter(success, nullptr);
    ChainCursor chains(morx, header->nChains.get(), table);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    uint32_t count = 0;
    while (chains.next(chain, info, &reporter)) {
        // Must come before featureAt reads any entry of this chain.
        if (!featuresFit(info)) {
            reporter.fault(MorxFault::featureEntries, info.chain, 0, 0, 0, 0, 0, 0);
            break;
        }
        for (uint32_t e = 0; e < info.nFeatureEntries; e += 1) {
            const FeatureEntry *entry = featureAt(chain, info, e);
            if (entry == nullptr) {
                continue;
            }
            if (count < capacity) {
                const uint32_t enable = entry->enableFlags.get();
                const uint32_t disable = entry->disableFlags.get();
                MorxFeatureEntry &out = entries[count];
                // disableFlags is a mask of the bits to keep: with defaults 0x5, disable
                // 0xFFFFFFFB and enable 0x4, (0x5 & 0xFFFFFFFB) | 0x4 is 0x5 again, so the entry
                // is on by default.
                out = {info.chain, entry->featureType.get(), entry->featureSetting.get(), enable, disable,
                       ((info.defaultFlags & disable) | enable) == info.defaultFlags, 0, false};
                out.openTypeTag = openTypeTagFor(out.type, out.setting, out.openTypeOn);
            }
            // Counts past capacity: three entries with room for two write two and return 3.
            count += 1;
        }
    }
    return count;
}

} // namespace zembri_48
