#include "morph/MorxDriver.h"

#include "morph/MorxWalk.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

MorxObserver::~MorxObserver() {}
void MorxObserver::table(uint16_t, uint32_t, uint32_t) {}
void MorxObserver::chain(const MorxChainInfo &) {}
void MorxObserver::subtableStarting(const MorxSubtableInfo &, const LEReferenceTo<MorphSubtableHeader2> &,
                                    const LEGlyphStorage &)
{
}
void MorxObserver::subtable(const MorxSubtableInfo &) {}
void MorxObserver::fault(const MorxFault &) {}
void MorxObserver::offsetBaseSuspect(const MorxSubtableInfo &, const SegmentOffsetSuspect &) {}
void MorxObserver::featureNotFound(const MorxFeature &) {}

namespace {

using namespace morx_walk;

constexpr uint32_t kLookupFormatEnd = kNonContextualLookupTableOffset + 2;

bool requested(const MorxSettings &settings, const FeatureEntry &entry)
{
    for (uint32_t f = 0; f < settings.featureCount; f += 1) {
        if (settings.features[f].type == entry.featureType.get() &&
            settings.features[f].setting == entry.featureSetting.get()) {
            return true;
        }
    }
    return false;
}

// The chain's flags: its default flags, changed by each of its feature
// entries that the caller asks for, in the chain's order.
uint32_t chainFlags(const LETableReference &chain, const MorxChainInfo &info, const MorxSettings &settings)
{
    uint32_t flags = info.defaultFlags;
    for (uint32_t e = 0; e < info.nFeatureEntries && settings.featureCount != 0; e += 1) {
        const FeatureEntry *entry = featureAt(chain, e);
        if (entry != nullptr && requested(settings, *entry)) {
            flags = (flags & entry->disableFlags.get()) | entry->enableFlags.get();
        }
    }
    return flags;
}

bool directionAllows(uint32_t coverage, TextDirection direction)
{
    if ((coverage & kCoverageAllDirections) != 0) {
        return true;
    }
    return ((coverage & kCoverageVertical) != 0) == (direction == TextDirection::vertical);
}

// Runs one subtable that its chain enables; says what became of it.
SubtableOutcome runSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                            const MorxSettings &settings, LEGlyphStorage &glyphs, Reporter &reporter)
{
    LEErrorCode status = LE_NO_ERROR;
    NonContextualProcessorSlot slot;
    NonContextualGlyphSubstitutionProcessor2 *processor = NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
        slot, subtable, status, settings.offsets, settings.glyphCount);
    if (processor == nullptr && U_SUCCESS(status)) {
        return SubtableOutcome::unknownLookupFormat;
    }
    if (U_FAILURE(status)) {
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
        reporter.fault(MorxFault::construction, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
        return SubtableOutcome::fault;
    }
    if (reporter.observer() != nullptr) {
        SegmentOffsetSuspect suspect;
        if (info.lookupFormat == ltfSegmentArray && findSegmentOffsetSuspect(subtable, settings.offsets, suspect)) {
            reporter.observer()->offsetBaseSuspect(info, suspect);
        }
        info.outcome = SubtableOutcome::applied;
        reporter.observer()->subtableStarting(info, subtable, glyphs);
    }
    processor->process(glyphs, status);
    NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
    if (U_FAILURE(status)) {
        reporter.fault(MorxFault::pass, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
    }
    return SubtableOutcome::applied;
}

// Walks the chain's subtables; a fault in their layout ends the chain.
void walkSubtables(const LETableReference &chain, const MorxChainInfo &chainInfo, const MorxSettings &settings,
                   LEGlyphStorage &glyphs, Reporter &reporter)
{
    uint64_t offset = firstSubtableOffset(chainInfo);
    for (uint32_t s = 0; s < chainInfo.nSubtables; s += 1) {
        MorxSubtableInfo info;
        LETableReference bytes(nullptr, 0);
        if (!sliceSubtable(chain, chainInfo, s, offset, info, bytes, reporter)) {
            return;
        }
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);

        if (info.type != mstNonContextualGlyphSubstitution) {
            info.outcome = SubtableOutcome::notNonContextual;
        } else if (info.length < kLookupFormatEnd) {
            reporter.fault(MorxFault::lookupFormat, chainInfo.chain, s, offset, 0, 0, 0, info.length);
            info.outcome = SubtableOutcome::fault;
        } else {
            // The format word alone: a 14- or 15-byte subtable holds it,
            // though not the header record a processor verifies.
            LEErrorCode formatStatus = LE_NO_ERROR;
            const LEReferenceTo<LookupTable> lookup(subtable, formatStatus,
                                                    subtable.getAliasRAW() + kNonContextualLookupTableOffset);
            info.lookupFormat = lookup.isEmpty() ? -1 : lookup->format.get();
            if ((info.subFeatureFlags & chainInfo.flags) == 0) {
                info.outcome = SubtableOutcome::flagsOff;
            } else if (!directionAllows(info.coverage, settings.direction)) {
                info.outcome = SubtableOutcome::directionOff;
            } else {
                info.outcome = runSubtable(subtable, info, settings, glyphs, reporter);
            }
        }
        if (reporter.observer() != nullptr) {
            reporter.observer()->subtable(info);
        }
        offset += info.length;
    }
}

void reportMissingFeatures(const LETableReference &morx, uint32_t nChains, const MorxSettings &settings,
                           MorxObserver &observer)
{
    for (uint32_t f = 0; f < settings.featureCount; f += 1) {
        const MorxFeature &wanted = settings.features[f];
        bool found = false;
        ChainCursor chains(morx, nChains);
        LETableReference chain(nullptr, 0);
        MorxChainInfo info;
        while (!found && chains.next(chain, info, nullptr)) {
            for (uint32_t e = 0; featuresFit(info) && e < info.nFeatureEntries && !found; e += 1) {
                const FeatureEntry *entry = featureAt(chain, e);
                found = entry != nullptr && entry->featureType.get() == wanted.type &&
                        entry->featureSetting.get() == wanted.setting;
            }
        }
        if (!found) {
            observer.featureNotFound(wanted);
        }
    }
}

} // namespace

void applyMorx(const LETableReference &morx, const MorxSettings &settings, LEGlyphStorage &glyphs,
               LEErrorCode &success, MorxObserver *observer)
{
    if (U_FAILURE(success)) {
        return;
    }
    Reporter reporter(success, observer);
    uint16_t version;
    uint32_t nChains;
    if (!readMorxHeader(morx, reporter, version, nChains)) {
        return;
    }
    if (observer != nullptr) {
        observer->table(version, nChains, morx.length);
    }

    ChainCursor chains(morx, nChains);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    while (chains.next(chain, info, &reporter)) {
        const bool fits = featuresFit(info);
        if (fits) {
            info.flags = chainFlags(chain, info, settings);
        }
        if (observer != nullptr) {
            observer->chain(info);
        }
        if (!checkFeatures(info, reporter)) {
            continue;
        }
        walkSubtables(chain, info, settings, glyphs, reporter);
    }
    if (observer != nullptr && settings.featureCount != 0) {
        reportMissingFeatures(morx, nChains, settings, *observer);
    }
}

bool applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                   LEGlyphStorage &glyphs, LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    LETableReference morx(nullptr, 0);
    MorxSettings withCount;
    if (!findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount)) {
        return false;
    }
    applyMorx(morx, withCount, glyphs, success, observer);
    return true;
}

} // namespace zembri_48
