// Base of the processors of the state-machine subtables (rearrangement,
// contextual, ligature, insertion), and the loop that drives them all.
//
// A processor is made once from its morph subtable, which it checks
// through bounded references, and may then process any number of runs;
// process() changes nothing in the processor, so threads may share one.
// A fault inside the machine stops that subtable: the run stays whole (no
// glyph lost or half-written), the status holds the failure and the
// StateTableFault says where.
#ifndef ZEMBRI_MORPH_STATEMACHINEPROCESSOR2_H
#define ZEMBRI_MORPH_STATEMACHINEPROCESSOR2_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"
#include "common/UMemory.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/MorphTables.h"
#include "tables/ExtendedStateTable.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

// The morph subtable's body: its bytes after the 12-byte header.
constexpr uint32_t kStateMachineBodyOffset = sizeof(MorphSubtableHeader2);

// Each type's entry: newState and flags, then the type's own words.
constexpr uint32_t kRearrangementEntrySize = 4;
constexpr uint32_t kContextualEntrySize = 8;
constexpr uint32_t kLigatureEntrySize = 6;
constexpr uint32_t kInsertionEntrySize = 8;

// The entry size of a state-machine subtable type (0, 1, 2, 5), or 0 for
// a type that is no state machine.
constexpr uint32_t stateMachineEntrySize(uint8_t type)
{
    return type == mstIndicRearrangement              ? kRearrangementEntrySize
           : type == mstContextualGlyphSubstitution   ? kContextualEntrySize
           : type == mstLigatureSubstitution          ? kLigatureEntrySize
           : type == mstContextualGlyphInsertion      ? kInsertionEntrySize
                                                      : 0;
}

// Room for any processor that createInstance makes, for callers that make
// processors without the heap (the morx driver, on every run).
struct StateMachineProcessorSlot {
    alignas(std::max_align_t) unsigned char bytes[320];
};

class ZEMBRI_EXPORT StateMachineProcessor2 : public UMemory {
public:
    virtual ~StateMachineProcessor2();

    // Runs the machine over `run`, in the run's order. Does nothing when
    // `success` holds a failure on entry, or when construction failed.
    virtual void process(GlyphRun &run, LEErrorCode &success, StateTableFault &fault) const = 0;
    virtual UClassID getDynamicClassID() const = 0;

    // The processor for the subtable's type (0, 1, 2 or 5), or null with
    // `success` unchanged for another type. A processor whose subtable is
    // broken comes back with `success` failed and `fault` saying why; its
    // process() does nothing. Delete the result.
    static StateMachineProcessor2 *createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                  uint32_t glyphCount, LEErrorCode &success,
                                                  StateTableFault &fault);

    // As createInstance, with the processor made inside `slot` rather than
    // on the heap. End it with destroyInstanceIn, never with delete.
    static StateMachineProcessor2 *createInstanceIn(StateMachineProcessorSlot &slot,
                                                    const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                    uint32_t glyphCount, LEErrorCode &success,
                                                    StateTableFault &fault);
    static void destroyInstanceIn(StateMachineProcessor2 *processor);

    // What a listing says of the subtable's state table (empty for a type
    // that is no state machine, or a table whose heads do not fit).
    static StateTableShape shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount);

    const ExtendedStateTable &stateTable() const { return table_; }

    // Caches, for a processor that will see many runs (a plan's), the
    // class of every glyph index and the entry of each cell of the states
    // the machine can reach, each checked once: a step then costs a few
    // loads. Class pages are stored only where some glyph's class is not
    // 1, 512 bytes each; cells up to kCachedCells. A glyph or cell that
    // faults is not cached, and is read and reported where a run meets it.
    // False when memory runs out: the processor then reads the tables as
    // it did. Call it before the processor is shared.
    static constexpr uint32_t kCachedCells = 1u << 16;
    bool cacheForRuns();
    // The bytes cacheForRuns holds.
    size_t cacheBytes() const;

protected:
    StateMachineProcessor2() = default;
    // Reads the body of `subtable` as an extended state table whose
    // entries are `entrySize` bytes.
    StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t entrySize,
                           uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault);

    ExtendedStateTable table_;
    uint32_t glyphCount_ = kUnknownGlyphCount;

private:
    void releaseCaches();

    bool cacheClasses();
    bool cacheEntries();

    // The processor's own, made by cacheForRuns.
    StateClassPages *classPages_ = nullptr;
    uint32_t *entryCells_ = nullptr;
    uint32_t entryCellCount_ = 0;

private:
    StateMachineProcessor2(const StateMachineProcessor2 &) = delete;
    StateMachineProcessor2 &operator=(const StateMachineProcessor2 &) = delete;
};

// dontAdvance steps a subtable may take on a run of n glyphs before the
// machine is taken to loop: max(kStepsPerGlyph × n, kMinimumSteps). Past
// them dontAdvance is ignored, and the loop is reported (stepLimit).
constexpr uint32_t kDontAdvanceStepsPerGlyph = 64;
constexpr uint32_t kDontAdvanceMinimumSteps = 4096;

// One step of a machine as its type's action sees it.
struct StateMachineStep {
    const uint8_t *entry; // the entry's bytes: newState, flags, then the type's payload
    uint16_t flags;
    uint32_t position;    // the current position; the run's size at end of text
    bool endOfText;
    bool dontAdvance;
    uint32_t next;        // where the machine goes next: the action may change it
    uint32_t state;       // the state the entry was read in
    StateTableFault *passed; // the first fault the machine went on past (kind none until one)
};

// Notes a fault that ends only part of a step, after which the machine
// goes on, as the peers do (a ligature list that pops an empty stack, a
// dontAdvance past its budget): the first one is reported when the
// machine ends, unless it stops on another.
inline void passFault(StateMachineStep &step, StateTableFault::Kind kind, int64_t index, uint64_t available)
{
    if (step.passed->kind == StateTableFault::none) {
        step.passed->kind = kind;
        step.passed->position = step.position;
        step.passed->state = step.state;
        step.passed->index = index;
        step.passed->available = available;
    }
}

// Keeps the branch that sets `value` a branch. Without it the compilers
// may compute the next position as arithmetic on the entry's flags (clang
// always did, g++ does for some shapes of the loop), which chains each
// step's glyph load to the previous step's entry load; a predicted branch
// lets the loads of consecutive steps overlap (docs/performance.md has
// the measurement). The empty asm reads and writes nothing else, and no
// compiler executes it speculatively.
inline void keepBranch(uint32_t &value) { __asm__("" : "+r"(value)); }

// Drives `table` over `run` from state 0 and position 0, with one final
// end-of-text step. `action` is the type's context, reset for this run,
// with
//     bool perform(StateMachineStep &step, GlyphRun &run, LEErrorCode &success, StateTableFault &fault);
// which does the entry's work, may move `step.next`, and returns false to
// stop the subtable (with the fault written), or notes a fault it goes on
// past with passFault. The next position defaults
// to the current one under dontAdvance and to the one after it otherwise.
// `Run` is a GlyphRun, or a GlyphRunGap for a type that inserts.
template <class Action, class Run>
void driveStateMachine(const ExtendedStateTable &table, Run &run, Action &action, LEErrorCode &success,
                       StateTableFault &fault)
{
    if (U_FAILURE(success) || !table.isValid()) {
        return;
    }
    const uint64_t perGlyph = uint64_t{run.size()} * kDontAdvanceStepsPerGlyph;
    const uint64_t budget = perGlyph < kDontAdvanceMinimumSteps ? kDontAdvanceMinimumSteps : perGlyph;
    uint64_t stepsLeft = budget;
    const ExtendedStateTable::Steps steps(table);
    uint32_t state = 0;
    uint32_t position = 0;
    StateTableFault passed;
    for (;;) {
        const bool endOfText = position >= run.size();
        const uint32_t glyphClass = endOfText ? kClassEndOfText : steps.classOf(run.glyph(position), success, fault);
        const uint8_t *entry = U_SUCCESS(success) ? steps.entry(state, glyphClass, success, fault) : nullptr;
        if (entry == nullptr) {
            fault.position = position;
            fault.state = state;
            return;
        }
        StateMachineStep step{entry, readBigEndianWord(entry + kEntryFlagsOffset), position, endOfText, false, 0,
                              state, &passed};
        step.dontAdvance = (step.flags & kEntryDontAdvance) != 0;
        if (step.dontAdvance && !endOfText) {
            if (stepsLeft == 0) {
                // The font loops: from here on dontAdvance is ignored, as
                // HarfBuzz and allsorts do, so that the machine ends.
                passFault(step, StateTableFault::stepLimit, static_cast<int64_t>(budget), table.body().length);
                step.dontAdvance = false;
            } else {
                stepsLeft -= 1;
            }
        }
        step.next = position + 1;
        if (step.dontAdvance) {
            step.next = position;
            keepBranch(step.next);
        }
        if (!action.perform(step, run, success, fault)) {
            fault.position = position;
            fault.state = state;
            return;
        }
        if (endOfText) {
            // End of text is processed once, whatever its entry says.
            if (passed.kind != StateTableFault::none && U_SUCCESS(success)) {
                fault = passed;
                reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            }
            return;
        }
        state = readBigEndianWord(entry + kEntryNewStateOffset);
        position = step.next;
    }
}

} // namespace zembri_48

#endif
