#include "morph/ContextualGlyphSubstitutionProcessor2.h"

#include "tables/LookupValue.h"

namespace zembri_48 {

namespace {

// The machine's context for one run: the mark, position 0 until an entry
// sets it, as CoreText has it.
struct Contextual {
    const ContextualGlyphSubstitutionProcessor2 &processor;
    uint32_t mark = 0;
    bool markSet = false;

    // An entry of no lookup that sets no mark: perform does nothing.
    static bool actionFree(const uint8_t *entry)
    {
        return readBigEndianWord(entry + kContextualMarkIndexOffset) == kContextualNoLookup &&
               readBigEndianWord(entry + kContextualCurrentIndexOffset) == kContextualNoLookup &&
               (readBigEndianWord(entry + kEntryFlagsOffset) & kContextualSetMark) == 0;
    }

    ZEMBRI_ALWAYS_INLINE bool perform(StateMachineStep &step, GlyphRun &run, LEErrorCode &success,
                                      StateTableFault &fault)
    {
        // At end of text CoreText substitutes only once a mark was set, and
        // then takes the last glyph for the current one.
        if (step.endOfText && !markSet) {
            return true;
        }
        const uint16_t markIndex = readBigEndianWord(step.entry + kContextualMarkIndexOffset);
        const uint16_t currentIndex = readBigEndianWord(step.entry + kContextualCurrentIndexOffset);
        // The mark's lookup first: when mark and current are one glyph, the
        // current lookup sees the mark's result.
        if (markIndex != kContextualNoLookup && mark < run.size() &&
            !processor.substitute(run, mark, markIndex, success, fault)) {
            return false;
        }
        const uint32_t current = step.endOfText ? run.size() - 1 : step.position;
        if (currentIndex != kContextualNoLookup && current < run.size() &&
            !processor.substitute(run, current, currentIndex, success, fault)) {
            return false;
        }
        // The mark moves after this step's substitutions.
        if ((step.flags & kContextualSetMark) != 0 && !step.endOfText) {
            mark = step.position;
            markSet = true;
        }
        return true;
    }
};

} // namespace

ContextualGlyphSubstitutionProcessor2::ContextualGlyphSubstitutionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount, LEErrorCode &success,
    StateTableFault &fault)
    : StateMachineProcessor2(subtable, kContextualEntrySize, glyphCount, success, fault)
{
    if (U_FAILURE(success)) {
        return;
    }
    uint32_t *const offsets[] = {&substitutionTable_};
    readHeaderOffsets<mstContextualGlyphSubstitution>(offsets, success, fault);
}

ContextualGlyphSubstitutionProcessor2::~ContextualGlyphSubstitutionProcessor2() {}

bool ContextualGlyphSubstitutionProcessor2::substitute(GlyphRun &run, uint32_t position, uint16_t index,
                                                       LEErrorCode &success, StateTableFault &fault) const
{
    const uint64_t available = table_.body().length;
    // Lookup `index`'s offset counts from the first byte of the offset array.
    const uint64_t offsetAt = substitutionTable_ + 4 * uint64_t{index};
    const uint8_t *offsetBytes = table_.bytesAt(offsetAt, 4);
    if (offsetBytes == nullptr) {
        fault.report(StateTableFault::substitutionLookup, index, offsetAt, 4, available, success);
        return false;
    }
    const uint64_t lookupAt = substitutionTable_ + readBigEndianLong(offsetBytes);
    const LETableReference lookup = table_.tailAt(lookupAt);
    if (lookup.isEmpty()) {
        fault.report(StateTableFault::substitutionLookup, index, lookupAt, 2, available, success);
        return false;
    }
    const uint32_t glyph = run.glyph(position);
    uint64_t value = 0;
    LEErrorCode lookupStatus = LE_NO_ERROR;
    const bool covered = lookupGlyphValue(lookup, glyph, glyphCount_, value, lookupStatus);
    if (U_FAILURE(lookupStatus)) {
        fault.report(StateTableFault::substitutionLookup, index, lookupAt, 2, available, success);
        return false;
    }
    if (covered && value > 0xFFFFu) {
        fault.report(StateTableFault::wideSubstitute, index, lookupAt, value, available, success);
        return false;
    }
    if (covered) {
        run.setGlyph(position, withGlyphIndex(glyph, static_cast<uint32_t>(value)));
    }
    return true;
}

StateTableCache::EntryTest ContextualGlyphSubstitutionProcessor2::actionFreeTest() const
{
    return &Contextual::actionFree;
}

void ContextualGlyphSubstitutionProcessor2::process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const
{
    Contextual context{*this};
    driveStateMachine(table_, run, context, success, faults);
}

} // namespace zembri_48
