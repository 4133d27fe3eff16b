/*
 * Runs a table's subtables over a glyph run on the spot, keeping no plan between calls. applyMorx,
 * applyMort and applyFontMorx end in applyMorxWithFeat, which checks status and settings, starts
 * the run's work budget, walks the chains and then drops deleted glyphs. The walk calls back into
 * ImmediatePasses for the subtables it selects, so one settings object, run and Reporter serve the
 * whole call. applyMorphSubtable takes a single subtable through the same passes, with neither the
 * budget start nor the removal.
 */
#include "morph/MorxDriver.h"

#include "morph/MorxWalk.h"

namespace zembri_48 {

namespace {

using namespace morx_walk;

// The passes of the one-call functions: each subtable runs as soon as the
// walk selects it, its processor made in a slot here and ended after its
// pass, so that a call allocates nothing.
class ImmediatePasses final : public SelectedPasses {
public:
    ImmediatePasses(const MorxSettings &settings, GlyphRun &run) : settings_(settings), run_(run) {}

    // One slot of each kind serves the whole walk, so a processor has to be ended after its pass,
    // before the next one is made in the same memory.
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
    // Held by reference: both must outlive the walk.
    const MorxSettings &settings_;
    GlyphRun &run_;
    NonContextualProcessorSlot nonContextualSlot_;
    StateMachineProcessorSlot stateMachineSlot_;
};

} // namespace

void removeDeletedGlyphs(GlyphRun &run, TextDirection direction)
{
    // Most passes delete nothing: the run knows, and is not scanned.
    if (run.mayHoldDeleted()) {
        run.removeDeleted(isBackward(direction));
    }
}

bool processesBackward(uint32_t coverage, TextDirection direction)
{
    const bool descending = (coverage & kCoverageDescending) != 0;
    if ((coverage & kCoverageLogicalOrder) != 0) {
        return descending;
    }
    // Coverage 0 on a right-to-left run gives false != true, so the subtable starts from the end
    // of the stored run; 0x40000000 there gives true != true, so it starts from the front.
    return descending != isBackward(direction);
}

namespace morx_walk {

void applyMorxWithFeat(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
                       GlyphRun &run, LEErrorCode &success, MorxObserver *observer, MorphTable table)
{
    if (U_FAILURE(success) || !checkSettings(settings, success)) {
        return;
    }
    Reporter reporter(success, observer);
    ImmediatePasses passes(settings, run);
    run.startWork(); // one budget for all the table's subtables
    // A named local, so that it lasts through the walk and the removal below and ends on return.
    const RunCeiling ceiling(run, settings);
    walkMorx(morx, feat, settings, passes, reporter, table);
    // Reached whatever faults the walk reported, since the status is not looked at again: a run
    // that met a broken chain still loses its deleted glyphs.
    if (!settings.keepDeleted) {
        removeDeletedGlyphs(run, settings.direction);
    }
}

} // namespace morx_walk

void applyMorx(const LETableReference &morx, const MorxSettings &settings, GlyphRun &run, LEErrorCode &success,
               MorxObserver *observer)
{
    // The table alone says no feature type is exclusive.
    applyMorxWithFeat(morx, LETableReference(nullptr, 0), settings, run, success, observer);
}

void applyMort(const LETableReference &mort, const MorxSettings &settings, GlyphRun &run, LEErrorCode &success,
               MorxObserver *observer)
{
    applyMorxWithFeat(mort, LETableReference(nullptr, 0), settings, run, success, observer, MorphTable::mort);
}

void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                        const MorxSettings &settings, GlyphRun &run, LEErrorCode &success, MorxObserver *observer)
{
    if (U_FAILURE(success) || !checkSettings(settings, success)) {
        return;
    }
    Reporter reporter(success, observer);
    ImmediatePasses passes(settings, run);
    const RunCeiling ceiling(run, settings);
    walkSubtable(subtable, info, settings, passes, reporter);
}

FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings, GlyphRun &run,
                       LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    LETableReference morx(nullptr, 0);
    LETableReference feat(nullptr, 0);
    MorxSettings withCount;
    MorphTable table = MorphTable::morx;
    const FontMorx found = findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount, &feat, &table);
    // With nothing to apply, the run has not been touched yet.
    if (found != FontMorx::applied) {
        return found;
    }
    // Takes withCount, the settings findFontMorx filled in, since the caller's own may lack the
    // glyph count.
    applyMorxWithFeat(morx, feat, withCount, run, success, observer, table);
    return FontMorx::applied;
}

} // namespace zembri_48
