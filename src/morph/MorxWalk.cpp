#include "morph/MorxWalk.h"

#include "morph/FeatureSelection.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/ProcessorFactory.h"
#include "morph/SegmentOffsetCheck.h"
#include "tables/LookupTables.h"

namespace zembri_48 {
namespace morx_walk {

namespace {

// Where a non-contextual subtable's lookup format ends.
constexpr uint32_t lookupFormatEnd(MorphTable table) { return morphSubtableHeaderSize(table) + sizeof(LookupTable); }

// `coverage` in 'morx' bits (morphCoverageFlags).
bool directionAllows(uint32_t coverage, TextDirection direction)
{
    if ((coverage & kCoverageAllDirections) != 0) {
        return true;
    }
    return ((coverage & kCoverageVertical) != 0) == isVertical(direction);
}

// What the walk reads of a subtable before deciding whether it runs: a
// non-contextual subtable's lookup format, and for a listing, a state
// machine's shape. A subtable too short for its lookup format is a fault.
// `Table` is the table the subtable is in (info.table), a template
// argument so that a 'morx' subtable's step costs what it did before
// there was a 'mort' one.
template <MorphTable Table>
void describeSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                      const MorxSettings &settings, Reporter &reporter)
{
    if (processorFamilyOf(info.type) == ProcessorFamily::nonContextual) {
        if (info.length < lookupFormatEnd(Table)) {
            reporter.fault(MorxFault::lookupFormat, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
            info.outcome = SubtableOutcome::fault;
            return;
        }
        // The format word alone: a 14- or 15-byte subtable holds it,
        // though not the header record a processor verifies.
        LEErrorCode formatStatus = LE_NO_ERROR;
        const LEReferenceTo<LookupTable> lookup(subtable, formatStatus,
                                                subtable.getAliasRAW() + morphSubtableHeaderSize(Table));
        info.lookupFormat = lookup.isEmpty() ? -1 : lookup->format.get();
    } else if (processorFamilyOf(info.type) != ProcessorFamily::stateMachine) {
        info.outcome = SubtableOutcome::unsupportedType;
    } else if (reporter.observer() != nullptr && reporter.observer()->wantsStateTableShapes()) {
        info.stateTable = StateMachineProcessor2::shapeOf(subtable, settings.glyphCount, Table);
    }
}

MorxFault faultOf(MorxFault::Kind kind, const MorxSubtableInfo &info, const StateTableFault &machine,
                  LEErrorCode status)
{
    return {kind, info.chain, info.subtable, info.offset, 0, 0, 0, info.length, machine, status};
}

// Makes the processor of a selected non-contextual subtable and hands it
// to the passes.
template <MorphTable Table>
SubtableOutcome selectNonContextual(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                    const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    LEErrorCode status = LE_NO_ERROR;
    NonContextualGlyphSubstitutionProcessor2 *processor = NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
        passes.nonContextualSlot(), subtable, status, settings.offsets, settings.glyphCount, Table);
    if (processor == nullptr && U_SUCCESS(status)) {
        return SubtableOutcome::unknownLookupFormat;
    }
    if (U_FAILURE(status)) {
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
        reporter.fault(MorxFault::construction, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
        return SubtableOutcome::fault;
    }
    info.outcome = SubtableOutcome::applied;
    passes.nonContextual(processor, info, subtable, reporter);
    return SubtableOutcome::applied;
}

template <MorphTable Table>
SubtableOutcome selectStateMachine(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                   const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    StateMachineProcessor2 *processor = StateMachineProcessor2::createInstanceIn(
        passes.stateMachineSlot(), subtable, settings.glyphCount, status, fault, Table);
    if (processor == nullptr && U_SUCCESS(status)) {
        return SubtableOutcome::unsupportedType;
    }
    if (U_FAILURE(status)) {
        StateMachineProcessor2::destroyInstanceIn(processor);
        reporter.fault(faultOf(MorxFault::construction, info, fault, status));
        return SubtableOutcome::fault;
    }
    info.backward = processesBackward(morphCoverageFlags(Table, info.coverage), settings.direction);
    info.outcome = SubtableOutcome::applied;
    passes.stateMachine(processor, info, subtable, reporter);
    return SubtableOutcome::applied;
}

// Selects one subtable whose flags are on: the direction decides, then its
// type's processor.
template <MorphTable Table>
void selectSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                    const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    if (!directionAllows(morphCoverageFlags(Table, info.coverage), settings.direction)) {
        info.outcome = SubtableOutcome::directionOff;
    } else if (processorFamilyOf(info.type) == ProcessorFamily::nonContextual) {
        info.outcome = selectNonContextual<Table>(subtable, info, settings, passes, reporter);
    } else {
        info.outcome = selectStateMachine<Table>(subtable, info, settings, passes, reporter);
    }
}

// The step of every subtable, in a chain or on its own.
template <MorphTable Table>
void stepSubtableIn(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                    const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    info.outcome = SubtableOutcome::applied;
    describeSubtable<Table>(subtable, info, settings, reporter);
    if (info.outcome != SubtableOutcome::applied) {
        // a fault or a type no processor reads, decided above
    } else if ((info.subFeatureFlags & info.chainFlags) == 0) {
        info.outcome = SubtableOutcome::flagsOff;
    } else {
        selectSubtable<Table>(subtable, info, settings, passes, reporter);
    }
    if (reporter.observer() != nullptr) {
        reporter.observer()->subtable(info);
    }
}

void stepSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    if (info.table == MorphTable::mort) {
        stepSubtableIn<MorphTable::mort>(subtable, info, settings, passes, reporter);
    } else {
        stepSubtableIn<MorphTable::morx>(subtable, info, settings, passes, reporter);
    }
}

// Walks the chain's subtables; a fault in their layout ends the chain.
void walkSubtables(const LETableReference &chain, const MorxChainInfo &chainInfo, const MorxSettings &settings,
                   SelectedPasses &passes, Reporter &reporter)
{
    forEachSubtable(chain, chainInfo, reporter, [&](const LETableReference &bytes, MorxSubtableInfo &info) {
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);
        stepSubtable(subtable, info, settings, passes, reporter);
    });
}

} // namespace

void passNonContextual(NonContextualGlyphSubstitutionProcessor2 &processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> *subtable, const MorxSettings &settings,
                       GlyphRun &run, Reporter &reporter)
{
    if (reporter.observer() != nullptr) {
        SegmentOffsetSuspect suspect;
        // 'mort' has one reading of format 4: no suspect.
        if (info.lookupFormat == ltfSegmentArray && info.table == MorphTable::morx &&
            findSegmentOffsetSuspect(*subtable, settings.offsets, suspect)) {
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
    StateMachineFaults faults;
    if (reporter.observer() != nullptr) {
        faults.tracer = reporter.observer()->stateMachineTracer();
    }
    processor.process(run, status, faults);
    if (info.backward) {
        run.reverse();
    }
    if (U_FAILURE(status) && (faults.stopped || faults.wentOnCount == 0)) {
        // The fault the machine stopped on first: its status is the
        // subtable's.
        reporter.fault(faultOf(MorxFault::stateMachine, info, faults.stop, status));
    }
    for (uint32_t k = 0; k < faults.wentOnCount; k += 1) {
        reporter.fault(faultOf(MorxFault::stateMachine, info, faults.wentOn[k], LE_OUT_OF_BOUNDS_ERROR));
    }
}

void walkMorx(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
              SelectedPasses &passes, Reporter &reporter, MorphTable table)
{
    MorxObserver *observer = reporter.observer();
    uint16_t version;
    uint32_t nChains;
    if (!readMorxHeader(morx, reporter, version, nChains, table)) {
        return;
    }
    if (observer != nullptr) {
        observer->table(table, version, nChains, morx.length);
    }

    LEErrorCode featStatus = LE_NO_ERROR;
    const FeatTable featTable(feat, featStatus);
    const FeatureSelection features(morx, nChains, featTable, settings, table);
    ChainCursor chains(morx, nChains, table);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    while (chains.next(chain, info, &reporter)) {
        const bool fits = featuresFit(info);
        if (fits) {
            info.flags = features.chainFlags(chain, info);
        }
        if (observer != nullptr) {
            observer->chain(info);
        }
        if (!checkFeatures(info, reporter)) {
            continue;
        }
        walkSubtables(chain, info, settings, passes, reporter);
    }
    if (observer != nullptr && features.any()) {
        features.reportMissing(*observer);
    }
}

void walkSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter)
{
    stepSubtable(subtable, info, settings, passes, reporter);
}

} // namespace morx_walk
} // namespace zembri_48
