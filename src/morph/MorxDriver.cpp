#include "morph/MorxDriver.h"

#include "morph/MorxSteps.h"
#include "morph/MorxWalk.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/StateMachineProcessor2.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

MorxObserver::~MorxObserver() {}
void MorxObserver::table(uint16_t, uint32_t, uint32_t) {}
void MorxObserver::chain(const MorxChainInfo &) {}
void MorxObserver::subtableStarting(const MorxSubtableInfo &, const LEReferenceTo<MorphSubtableHeader2> &,
                                    const GlyphRun &)
{
}
void MorxObserver::subtable(const MorxSubtableInfo &) {}
void MorxObserver::fault(const MorxFault &) {}
void MorxObserver::offsetBaseSuspect(const MorxSubtableInfo &, const SegmentOffsetSuspect &) {}
void MorxObserver::featureNotFound(const MorxFeature &) {}
void MorxObserver::openTypeFeatureNotFound(const OpenTypeFeature &, const FeatureMapping *) {}

namespace {

using namespace morx_walk;

constexpr uint32_t kLookupFormatEnd = kNonContextualLookupTableOffset + sizeof(LookupTable);

// Whether the table has feature `type`:`setting`: found, or absent from
// every chain; unknown when a chain's structure stops the search first
// (a broken chain may well hold it).
enum class Presence : uint8_t { found, absent, unknown };

Presence featurePresence(const LETableReference &morx, uint32_t nChains, uint16_t type, uint16_t setting)
{
    ChainCursor chains(morx, nChains);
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
                return Presence::found;
            }
        }
    }
    return complete && read == nChains ? Presence::absent : Presence::unknown;
}

// An OpenType feature as the walk compares it with the feature entries:
// its mapping and settings, and whether the table has its primary setting
// (asked only when an entry matches its fallback, then kept).
struct OpenTypeRequest {
    const FeatureMapping *mapping = nullptr; // null: no AAT feature maps to it
    uint16_t primary = kNoFeatureSetting;
    uint16_t fallback = kNoFeatureSetting;
    mutable bool presenceKnown = false;
    mutable Presence primaryPresence = Presence::unknown;
};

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

// The first requests of a walk, resolved once rather than once a feature
// entry of every chain; past them each is resolved where it is compared.
constexpr uint32_t kResolvedRequests = 16;

// The table and its chain count, for requests that depend on what the
// whole table holds (a tag's fallback setting), and the resolved requests.
struct TableFeatures {
    const LETableReference &morx;
    uint32_t nChains;
    const OpenTypeRequest *resolved = nullptr; // the first min(openTypeFeatureCount, kResolvedRequests)
};

// Whether OpenType feature `request` asks for `entry`: its primary setting,
// or its fallback when the table lacks the primary one.
bool openTypeRequests(const OpenTypeRequest &request, const FeatureEntry &entry, const TableFeatures &table)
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
        request.primaryPresence = featurePresence(table.morx, table.nChains, mapping->type, primary);
        request.presenceKnown = true;
    }
    return request.primaryPresence != Presence::found;
}

bool requested(const MorxSettings &settings, const FeatureEntry &entry, const TableFeatures &table)
{
    for (uint32_t f = 0; f < settings.featureCount; f += 1) {
        if (settings.features[f].type == entry.featureType.get() &&
            settings.features[f].setting == entry.featureSetting.get()) {
            return true;
        }
    }
    for (uint32_t f = 0; f < settings.openTypeFeatureCount; f += 1) {
        const bool matches = f < kResolvedRequests && table.resolved != nullptr
                                 ? openTypeRequests(table.resolved[f], entry, table)
                                 : openTypeRequests(openTypeRequest(settings.openTypeFeatures[f]), entry, table);
        if (matches) {
            return true;
        }
    }
    return false;
}

// The chain's flags: its default flags, changed by each of its feature
// entries that the caller asks for, in the chain's order.
uint32_t chainFlags(const LETableReference &chain, const MorxChainInfo &info, const MorxSettings &settings,
                    const TableFeatures &table)
{
    uint32_t flags = info.defaultFlags;
    const bool any = settings.featureCount != 0 || settings.openTypeFeatureCount != 0;
    for (uint32_t e = 0; e < info.nFeatureEntries && any; e += 1) {
        const FeatureEntry *entry = featureAt(chain, e);
        if (entry != nullptr && requested(settings, *entry, table)) {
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
    return ((coverage & kCoverageVertical) != 0) == isVertical(direction);
}

bool isStateMachine(uint8_t type) { return stateMachineEntrySize(type) != 0; }

// What the walk reads of a subtable before deciding whether it runs: a
// non-contextual subtable's lookup format, and for a listing, a state
// machine's shape. A subtable too short for its lookup format is a fault.
void describeSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                      const MorxSettings &settings, Reporter &reporter)
{
    if (info.type == mstNonContextualGlyphSubstitution) {
        if (info.length < kLookupFormatEnd) {
            reporter.fault(MorxFault::lookupFormat, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
            info.outcome = SubtableOutcome::fault;
            return;
        }
        // The format word alone: a 14- or 15-byte subtable holds it,
        // though not the header record a processor verifies.
        LEErrorCode formatStatus = LE_NO_ERROR;
        const LEReferenceTo<LookupTable> lookup(subtable, formatStatus,
                                                subtable.getAliasRAW() + kNonContextualLookupTableOffset);
        info.lookupFormat = lookup.isEmpty() ? -1 : lookup->format.get();
    } else if (!isStateMachine(info.type)) {
        info.outcome = SubtableOutcome::unsupportedType;
    } else if (reporter.observer() != nullptr) {
        info.stateTable = StateMachineProcessor2::shapeOf(subtable, settings.glyphCount);
    }
}

MorxFault faultOf(MorxFault::Kind kind, const MorxSubtableInfo &info, const StateTableFault &machine,
                  LEErrorCode status)
{
    return {kind, info.chain, info.subtable, info.offset, 0, 0, 0, info.length, machine, status};
}

// Makes the processor of a selected non-contextual subtable and hands it
// to the steps.
SubtableOutcome selectNonContextual(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                    const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    LEErrorCode status = LE_NO_ERROR;
    NonContextualGlyphSubstitutionProcessor2 *processor = NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
        steps.nonContextualSlot(), subtable, status, settings.offsets, settings.glyphCount);
    if (processor == nullptr && U_SUCCESS(status)) {
        return SubtableOutcome::unknownLookupFormat;
    }
    if (U_FAILURE(status)) {
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
        reporter.fault(MorxFault::construction, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
        return SubtableOutcome::fault;
    }
    info.outcome = SubtableOutcome::applied;
    steps.nonContextual(processor, info, subtable, reporter);
    return SubtableOutcome::applied;
}

SubtableOutcome selectStateMachine(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                   const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    StateMachineProcessor2 *processor = StateMachineProcessor2::createInstanceIn(
        steps.stateMachineSlot(), subtable, settings.glyphCount, status, fault);
    if (processor == nullptr && U_SUCCESS(status)) {
        return SubtableOutcome::unsupportedType;
    }
    if (U_FAILURE(status)) {
        StateMachineProcessor2::destroyInstanceIn(processor);
        reporter.fault(faultOf(MorxFault::construction, info, fault, status));
        return SubtableOutcome::fault;
    }
    info.backward = processesBackward(info.coverage, settings.direction);
    info.outcome = SubtableOutcome::applied;
    steps.stateMachine(processor, info, subtable, reporter);
    return SubtableOutcome::applied;
}

// Selects one subtable whose flags are on: the direction decides, then its
// type's processor.
void selectSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                    const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    if (!directionAllows(info.coverage, settings.direction)) {
        info.outcome = SubtableOutcome::directionOff;
    } else if (info.type == mstNonContextualGlyphSubstitution) {
        info.outcome = selectNonContextual(subtable, info, settings, steps, reporter);
    } else {
        info.outcome = selectStateMachine(subtable, info, settings, steps, reporter);
    }
}

// The step of every subtable, in a chain or on its own.
void stepSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    info.outcome = SubtableOutcome::applied;
    describeSubtable(subtable, info, settings, reporter);
    if (info.outcome != SubtableOutcome::applied) {
        // a fault or a type no processor reads, decided above
    } else if ((info.subFeatureFlags & info.chainFlags) == 0) {
        info.outcome = SubtableOutcome::flagsOff;
    } else {
        selectSubtable(subtable, info, settings, steps, reporter);
    }
    if (reporter.observer() != nullptr) {
        reporter.observer()->subtable(info);
    }
}

// Walks the chain's subtables; a fault in their layout ends the chain.
void walkSubtables(const LETableReference &chain, const MorxChainInfo &chainInfo, const MorxSettings &settings,
                   SubtableSteps &steps, Reporter &reporter)
{
    forEachSubtable(chain, chainInfo, reporter, [&](const LETableReference &bytes, MorxSubtableInfo &info) {
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);
        stepSubtable(subtable, info, settings, steps, reporter);
    });
}

// The steps of the one-call functions: each subtable runs as soon as the
// walk selects it, its processor made in a slot here and ended after its
// pass, so that a call allocates nothing.
class RunNow final : public SubtableSteps {
public:
    RunNow(const MorxSettings &settings, GlyphRun &run) : settings_(settings), run_(run) {}

    NonContextualProcessorSlot &nonContextualSlot() override { return nonContextualSlot_; }
    StateMachineProcessorSlot &stateMachineSlot() override { return stateMachineSlot_; }
    void nonContextual(NonContextualGlyphSubstitutionProcessor2 *processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) override
    {
        passNonContextual(*processor, info, &subtable, settings_, run_, reporter);
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
    }
    void stateMachine(StateMachineProcessor2 *processor, MorxSubtableInfo &info,
                      const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) override
    {
        passStateMachine(*processor, info, &subtable, run_, reporter);
        StateMachineProcessor2::destroyInstanceIn(processor);
    }

private:
    const MorxSettings &settings_;
    GlyphRun &run_;
    NonContextualProcessorSlot nonContextualSlot_;
    StateMachineProcessorSlot stateMachineSlot_;
};

// Each requested feature that the table does not have, where the table
// could be read through; a chain broken before its features are read
// leaves the question open, and nothing is said.
void reportMissingFeatures(const TableFeatures &table, const MorxSettings &settings, MorxObserver &observer)
{
    for (uint32_t f = 0; f < settings.featureCount; f += 1) {
        const MorxFeature &wanted = settings.features[f];
        if (featurePresence(table.morx, table.nChains, wanted.type, wanted.setting) == Presence::absent) {
            observer.featureNotFound(wanted);
        }
    }
    for (uint32_t f = 0; f < settings.openTypeFeatureCount; f += 1) {
        const OpenTypeFeature &wanted = settings.openTypeFeatures[f];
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
        const Presence presence = featurePresence(table.morx, table.nChains, mapping->type, primary);
        const Presence fallbackPresence =
            mapping->fallbackType == kNoFeatureSetting || fallback == kNoFeatureSetting
                ? Presence::absent
                : featurePresence(table.morx, table.nChains, mapping->fallbackType, fallback);
        if (presence == Presence::absent && fallbackPresence == Presence::absent) {
            observer.openTypeFeatureNotFound(wanted, mapping);
        }
    }
}

} // namespace

void removeDeletedGlyphs(GlyphRun &run, TextDirection direction)
{
    if (isBackward(direction)) {
        run.reverse();
        run.removeDeleted();
        run.reverse();
        return;
    }
    run.removeDeleted();
}

bool processesBackward(uint32_t coverage, TextDirection direction)
{
    const bool descending = (coverage & kCoverageDescending) != 0;
    if ((coverage & kCoverageLogicalOrder) != 0) {
        return descending;
    }
    return descending != isBackward(direction);
}

namespace morx_walk {

void passNonContextual(NonContextualGlyphSubstitutionProcessor2 &processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> *subtable, const MorxSettings &settings,
                       GlyphRun &run, Reporter &reporter)
{
    if (reporter.observer() != nullptr) {
        SegmentOffsetSuspect suspect;
        if (info.lookupFormat == ltfSegmentArray && findSegmentOffsetSuspect(*subtable, settings.offsets, suspect)) {
            reporter.observer()->offsetBaseSuspect(info, suspect);
        }
        reporter.observer()->subtableStarting(info, *subtable, run);
    }
    // The pass keeps the run's length and sees each glyph alone: it runs
    // in the stored order whatever the coverage says.
    LEErrorCode status = LE_NO_ERROR;
    LEGlyphStorage glyphs = run.storage();
    processor.process(glyphs, status);
    if (U_FAILURE(status)) {
        reporter.fault(MorxFault::pass, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
    }
}

void passStateMachine(const StateMachineProcessor2 &processor, MorxSubtableInfo &info,
                      const LEReferenceTo<MorphSubtableHeader2> *subtable, GlyphRun &run, Reporter &reporter)
{
    // The run is stored in logical order; a subtable that processes it
    // from the end sees it reversed, and the next one sees it restored,
    // whatever this one did.
    if (info.backward) {
        run.reverse();
    }
    if (reporter.observer() != nullptr) {
        reporter.observer()->subtableStarting(info, *subtable, run);
    }
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    processor.process(run, status, fault);
    if (info.backward) {
        run.reverse();
    }
    if (U_FAILURE(status)) {
        reporter.fault(faultOf(MorxFault::stateMachine, info, fault, status));
    }
}

void walkMorx(const LETableReference &morx, const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    MorxObserver *observer = reporter.observer();
    uint16_t version;
    uint32_t nChains;
    if (!readMorxHeader(morx, reporter, version, nChains)) {
        return;
    }
    if (observer != nullptr) {
        observer->table(version, nChains, morx.length);
    }

    OpenTypeRequest resolved[kResolvedRequests];
    for (uint32_t f = 0; f < settings.openTypeFeatureCount && f < kResolvedRequests; f += 1) {
        resolved[f] = openTypeRequest(settings.openTypeFeatures[f]);
    }
    const TableFeatures table{morx, nChains, resolved};
    ChainCursor chains(morx, nChains);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    while (chains.next(chain, info, &reporter)) {
        const bool fits = featuresFit(info);
        if (fits) {
            info.flags = chainFlags(chain, info, settings, table);
        }
        if (observer != nullptr) {
            observer->chain(info);
        }
        if (!checkFeatures(info, reporter)) {
            continue;
        }
        walkSubtables(chain, info, settings, steps, reporter);
    }
    if (observer != nullptr && (settings.featureCount != 0 || settings.openTypeFeatureCount != 0)) {
        reportMissingFeatures(table, settings, *observer);
    }
}

void walkSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter)
{
    stepSubtable(subtable, info, settings, steps, reporter);
}

GlyphRun fixedRun(LEGlyphStorage &glyphs)
{
    const int32_t count = glyphs.getGlyphCount();
    const uint32_t size = count > 0 ? static_cast<uint32_t>(count) : 0;
    return GlyphRun(size != 0 ? &glyphs[0] : nullptr, nullptr, size, size);
}

} // namespace morx_walk

void applyMorx(const LETableReference &morx, const MorxSettings &settings, GlyphRun &run, LEErrorCode &success,
               MorxObserver *observer)
{
    if (U_FAILURE(success)) {
        return;
    }
    Reporter reporter(success, observer);
    RunNow steps(settings, run);
    walkMorx(morx, settings, steps, reporter);
    if (!settings.keepDeleted) {
        removeDeletedGlyphs(run, settings.direction);
    }
}

void applyMorx(const LETableReference &morx, const MorxSettings &settings, LEGlyphStorage &glyphs,
               LEErrorCode &success, MorxObserver *observer)
{
    // The caller's array keeps its length: its deleted glyphs stay.
    MorxSettings keeping = settings;
    keeping.keepDeleted = true;
    GlyphRun run = fixedRun(glyphs);
    applyMorx(morx, keeping, run, success, observer);
}

void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                        const MorxSettings &settings, GlyphRun &run, LEErrorCode &success, MorxObserver *observer)
{
    if (U_FAILURE(success)) {
        return;
    }
    Reporter reporter(success, observer);
    RunNow steps(settings, run);
    walkSubtable(subtable, info, settings, steps, reporter);
}

void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                        const MorxSettings &settings, LEGlyphStorage &glyphs, LEErrorCode &success,
                        MorxObserver *observer)
{
    GlyphRun run = fixedRun(glyphs);
    applyMorphSubtable(subtable, info, settings, run, success, observer);
}

namespace {

template <class Run>
FontMorx applyFontTable(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings, Run &run,
                    LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    LETableReference morx(nullptr, 0);
    MorxSettings withCount;
    const FontMorx found = findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount);
    if (found != FontMorx::applied) {
        return found;
    }
    applyMorx(morx, withCount, run, success, observer);
    return FontMorx::applied;
}

} // namespace

FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings, GlyphRun &run,
                       LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    return applyFontTable(file, fontIndex, settings, run, success, observer, fontFault);
}

FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                       LEGlyphStorage &glyphs, LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    return applyFontTable(file, fontIndex, settings, glyphs, success, observer, fontFault);
}

uint32_t listMorxFeatures(const LETableReference &morx, MorxFeatureEntry *entries, uint32_t capacity,
                          LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return 0;
    }
    LEErrorCode headerStatus = LE_NO_ERROR;
    const LEReferenceTo<MorphHeader2> header(morx, headerStatus);
    if (U_FAILURE(headerStatus) || header.isEmpty() ||
        (header->version.get() != 2 && header->version.get() != 3)) {
        success = LE_OUT_OF_BOUNDS_ERROR;
        return 0;
    }
    Reporter reporter(success, nullptr);
    ChainCursor chains(morx, header->nChains.get());
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    uint32_t count = 0;
    while (chains.next(chain, info, &reporter)) {
        if (!featuresFit(info)) {
            reporter.fault(MorxFault::featureEntries, info.chain, 0, 0, 0, 0, 0, 0);
            break;
        }
        for (uint32_t e = 0; e < info.nFeatureEntries; e += 1) {
            const FeatureEntry *entry = featureAt(chain, e);
            if (entry == nullptr) {
                continue;
            }
            if (count < capacity) {
                const uint32_t enable = entry->enableFlags.get();
                const uint32_t disable = entry->disableFlags.get();
                MorxFeatureEntry &out = entries[count];
                out = {info.chain, entry->featureType.get(), entry->featureSetting.get(), enable, disable,
                       ((info.defaultFlags & disable) | enable) == info.defaultFlags, 0, false};
                out.openTypeTag = openTypeTagFor(out.type, out.setting, out.openTypeOn);
            }
            count += 1;
        }
    }
    return count;
}

} // namespace zembri_48
