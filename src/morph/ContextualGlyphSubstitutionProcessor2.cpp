/*
 * Runs a subtable's state machine over a glyph run and replaces glyphs in place, one for one, so
 * the run keeps its length. process picks the table's form and hands driveStateMachine a new
 * Contextual, whose perform applies one entry: the marked glyph's lookup, then the current
 * glyph's, then the mark's move. In the extended form an entry names a lookup by index and
 * substitute follows two offsets to it; in the original form the entry holds a signed word offset
 * and substituteFromOffset reads the new glyph directly. Both return false only after reporting a
 * fault, and perform passes that on.
 */
#include "morph/ContextualGlyphSubstitutionProcessor2.h"

#include "tables/LookupValue.h"

namespace zembri_48 {

namespace {

// The machine's context for one run: the mark, position 0 until an entry
// sets it, as CoreText has it. `Form` says what "no lookup" is.
template <StateTableForm Form>
struct Contextual {
    static constexpr uint16_t kNone = contextualNone(Form);
    const ContextualGlyphSubstitutionProcessor2 &processor;
    uint32_t mark = 0;
    // Tells a mark set at position 0 from the initial 0. Only the end-of-text test reads it:
    // before that, an entry with a mark lookup acts on glyph 0 even if no mark was set.
    bool markSet = false;

    // An entry of no lookup that sets no mark: perform does nothing.
    static bool actionFree(const uint8_t *entry)
    {
        // The flag counts too: an entry without lookups that sets the mark still changes which
        // glyph later steps substitute.
        return readBigEndianWord(entry + kContextualMarkIndexOffset) == kNone &&
               readBigEndianWord(entry + kContextualCurrentIndexOffset) == kNone &&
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
        if (markIndex != kNone && mark < run.size() && !substitute(run, mark, markIndex, success, fault)) {
            return false;
        }
        // In a run of 5 glyphs the current glyph at end of text is the one at 4. For an empty run
        // the subtraction wraps to 0xFFFFFFFF, which the bound test below turns away.
        const uint32_t current = step.endOfText ? run.size() - 1 : step.position;
        if (currentIndex != kNone && current < run.size() && !substitute(run, current, currentIndex, success, fault)) {
            // A substitution already made at the mark in this step stays in the run.
            return false;
        }
        // The mark moves after this step's substitutions.
        if ((step.flags & kContextualSetMark) != 0 && !step.endOfText) {
            mark = step.position;
            markSet = true;
        }
        return true;
    }

    bool substitute(GlyphRun &run, uint32_t position, uint16_t word, LEErrorCode &success, StateTableFault &fault)
    {
        if (Form == StateTableForm::extended) {
            return processor.substitute(run, position, word, success, fault);
        }
        // The same 16 bits, now signed: 0xFFFE is an offset of -2 words.
        return processor.substituteFromOffset(run, position, static_cast<int16_t>(word), success, fault);
    }
};

} // namespace

ContextualGlyphSubstitutionProcessor2::ContextualGlyphSubstitutionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount, LEErrorCode &success,
    StateTableFault &fault, MorphTable table)
    : StateMachineProcessor2(subtable, kContextualEntrySize, glyphCount, success, fault, table)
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
    // With the array at byte 64, index 3 has its offset at 64 + 4 × 3 = 76.
    const uint8_t *offsetBytes = table_.bytesAt(offsetAt, 4);
    if (offsetBytes == nullptr) {
        fault.report(StateTableFault::substitutionLookup, index, offsetAt, 4, available, success);
        return false;
    }
    // This second offset also counts from the array's first byte, not from the body's: array at 64
    // and offset 40 put the lookup at 104.
    const uint64_t lookupAt = substitutionTable_ + readBigEndianLong(offsetBytes);
    const LETableReference lookup = table_.tailAt(lookupAt);
    if (lookup.isEmpty()) {
        fault.report(StateTableFault::substitutionLookup, index, lookupAt, 2, available, success);
        return false;
    }
    const uint32_t glyph = run.glyph(position);
    uint64_t value = 0;
    // A status of its own, so that a failed lookup is reported as a fault with its index and
    // place.
    LEErrorCode lookupStatus = LE_NO_ERROR;
    const bool covered = lookupGlyphValue(lookup, glyph, glyphCount_, value, lookupStatus);
    if (U_FAILURE(lookupStatus)) {
        fault.report(StateTableFault::substitutionLookup, index, lookupAt, 2, available, success);
        return false;
    }
    // Only 16 bits can be stored in the run's glyph index, so a wider value is a fault and is not
    // cut down.
    if (covered && value > 0xFFFFu) {
        fault.report(StateTableFault::wideSubstitute, index, lookupAt, value, available, success);
        return false;
    }
    // A glyph the lookup doesn't cover stays as it is, and that is success.
    if (covered) {
        run.setGlyph(position, withGlyphIndex(glyph, static_cast<uint32_t>(value)));
    }
    return true;
}

bool ContextualGlyphSubstitutionProcessor2::substituteFromOffset(GlyphRun &run, uint32_t position, int16_t offset,
                                                                 LEErrorCode &success, StateTableFault &fault) const
{
    const uint32_t glyph = run.glyph(position);
    // Signed and 64 bits wide, so a negative sum shows as such. Glyph 10 with offset 40 gives word
    // 50, byte 100: no substitute if the table starts at 120. Glyph 30 gives word 70, byte 140,
    // which is read.
    const int64_t word = int64_t{glyph & 0xFFFFu} + offset;
    // The sign is tested first, since the cast would turn a negative word into a huge one.
    if (word < 0 || 2 * static_cast<uint64_t>(word) < substitutionTable_) {
        return true; // before the substitution table: nothing to substitute
    }
    const uint64_t at = 2 * static_cast<uint64_t>(word);
    const uint8_t *bytes = table_.bytesAt(at, 2);
    if (bytes == nullptr) {
        fault.report(StateTableFault::substitutionLookup, offset, at, 2, table_.body().length, success);
        return false;
    }
    const uint16_t substitute = readBigEndianWord(bytes);
    if (substitute != 0) {
        run.setGlyph(position, withGlyphIndex(glyph, substitute));
    }
    return true;
}

StateTableCache::EntryTest ContextualGlyphSubstitutionProcessor2::actionFreeTest() const
{
    // The test must match the table's form: 0xFFFF means no lookup in one and 0 in the other.
    return table_.form() == StateTableForm::extended ? &Contextual<StateTableForm::extended>::actionFree
                                                     : &Contextual<StateTableForm::original>::actionFree;
}

namespace {

// The 'mort' machine, apart from the 'morx' one's function.
ZEMBRI_NEVER_INLINE void processOriginal(const ContextualGlyphSubstitutionProcessor2 &processor, GlyphRun &run,
                                         LEErrorCode &success, StateMachineFaults &faults)
{
    Contextual<StateTableForm::original> context{processor};
    driveStateMachine(processor.stateTable(), run, context, success, faults);
}

} // namespace

void ContextualGlyphSubstitutionProcessor2::process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const
{
    if (table_.form() != StateTableForm::extended) {
        return processOriginal(*this, run, success, faults);
    }
    // The mark lives in this local context, so nothing carries over from one run to the next and
    // the processor stays const.
    Contextual<StateTableForm::extended> context{*this};
    driveStateMachine(table_, run, context, success, faults);
}

} // namespace zembri_48
