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
#include "morph/StateMachineTrace.h"
#include "tables/ExtendedStateTable.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"
#include "tables/StateTableCache.h"

namespace zembri_48 {

// The morph subtable's body: its bytes after the 12-byte header ('mort':
// after the 8-byte one, morphSubtableHeaderSize).
constexpr uint32_t kStateMachineBodyOffset = sizeof(MorphSubtableHeader2);

// The form of state table a morph table's subtables hold.
constexpr StateTableForm stateTableFormOf(MorphTable table)
{
    return table == MorphTable::morx ? StateTableForm::extended : StateTableForm::original;
}

// Each type's entry: newState and flags, then the type's own words.
constexpr uint32_t kRearrangementEntrySize = 4;
constexpr uint32_t kContextualEntrySize = 8;
constexpr uint32_t kLigatureEntrySize = 6;
constexpr uint32_t kMortLigatureEntrySize = 4; // 'mort': the action list's offset is in the flags
constexpr uint32_t kInsertionEntrySize = 8;

// The entry size of a state-machine subtable type (0, 1, 2, 5), or 0 for
// a type that is no state machine.
constexpr uint32_t stateMachineEntrySize(uint8_t type, MorphTable table = MorphTable::morx)
{
    return type == mstIndicRearrangement              ? kRearrangementEntrySize
           : type == mstContextualGlyphSubstitution   ? kContextualEntrySize
           : type == mstLigatureSubstitution          ? (table == MorphTable::morx ? kLigatureEntrySize
                                                                                   : kMortLigatureEntrySize)
           : type == mstContextualGlyphInsertion      ? kInsertionEntrySize
                                                      : 0;
}

// The offsets that a state-machine type's header holds after the
// STXHeader (32-bit) or the STHeader (16-bit): the contextual subtable's
// per-glyph lookups; the ligature subtable's actions, components and
// ligatures; the insertion subtable's glyphs ('morx' only: a 'mort'
// insertion entry names its glyphs by their offset).
constexpr uint32_t stateMachineHeaderOffsets(uint8_t type, MorphTable table = MorphTable::morx)
{
    return type == mstContextualGlyphSubstitution ? 1
           : type == mstLigatureSubstitution      ? 3
           : type == mstContextualGlyphInsertion  ? (table == MorphTable::morx ? 1 : 0)
                                                  : 0;
}

// Room for any processor that createInstance makes, for callers that make
// processors without the heap (the morx driver, on every run).
struct StateMachineProcessorSlot {
    alignas(std::max_align_t) unsigned char bytes[320];
};

// What a machine reports of one run: the fault it stopped on, if it
// stopped, and the first of each kind of fault it went on past, in the
// order it met them, so that a machine that underflows its stack and then
// loops says both.
struct StateMachineFaults {
    static constexpr uint32_t kWentOnKinds = 2; // the kinds machineWentOn names
    bool stopped = false;
    StateTableFault stop;
    StateTableFault wentOn[kWentOnKinds];
    uint32_t wentOnCount = 0;
    // Where, when set, the machine reports each step (the slower loop over
    // the table's bytes, whatever is cached).
    StateMachineTracer *tracer = nullptr;

    // The one fault a single report gives: the stop, else the first gone past.
    const StateTableFault &first() const { return stopped || wentOnCount == 0 ? stop : wentOn[0]; }
};

class ZEMBRI_EXPORT StateMachineProcessor2 : public UMemory {
public:
    virtual ~StateMachineProcessor2();

    // Runs the machine over `run`, in the run's order, drawing on the
    // run's work budget (GlyphRun::work). Does nothing when `success`
    // holds a failure on entry, or when construction failed. A fault sets
    // `success` and is in `faults`.
    virtual void process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const = 0;

    // The same, with one fault said: the one the machine stopped on, else
    // the first it went on past; `fault` is left alone when there is none.
    void process(GlyphRun &run, LEErrorCode &success, StateTableFault &fault) const
    {
        StateMachineFaults faults;
        process(run, success, faults);
        if (faults.stopped || faults.wentOnCount != 0) {
            fault = faults.first();
        }
    }

    // The processor for the subtable's type (0, 1, 2 or 5), or null with
    // `success` unchanged for another type (morph/ProcessorFactory.cpp). A processor whose subtable is
    // broken comes back with `success` failed and `fault` saying why; its
    // process() does nothing. Delete the result.
    // A 'mort' subtable (`table`) is read through the same reference, its
    // first 12 bytes the 8-byte header and the start of its body.
    static StateMachineProcessor2 *createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                  uint32_t glyphCount, LEErrorCode &success,
                                                  StateTableFault &fault, MorphTable table = MorphTable::morx);

    // As createInstance, with the processor made inside `slot` rather than
    // on the heap. End it with destroyInstanceIn, never with delete.
    static StateMachineProcessor2 *createInstanceIn(StateMachineProcessorSlot &slot,
                                                    const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                    uint32_t glyphCount, LEErrorCode &success,
                                                    StateTableFault &fault, MorphTable table = MorphTable::morx);
    static void destroyInstanceIn(StateMachineProcessor2 *processor);

    // What a listing says of the subtable's state table (empty for a type
    // that is no state machine, or a table whose heads do not fit).
    static StateTableShape shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount,
                                   MorphTable table = MorphTable::morx);

    const ExtendedStateTable &stateTable() const { return table_; }

    // The type's test of an entry on which its action does nothing, kept
    // beside the action's perform.
    virtual StateTableCache::EntryTest actionFreeTest() const = 0;

    // Caches the table's classes and cells for a processor that will see
    // many runs (a plan's), in at most `budget` bytes: StateTableCache,
    // the entries on which the type's action does nothing marked. False
    // when memory runs out: the processor then reads the tables as it
    // did. Call it before the processor is shared.
    bool cacheForRuns(size_t budget = StateTableCache::kUnbounded)
    {
        return cache_.make(table_, actionFreeTest(), budget);
    }
    // The bytes cacheForRuns holds.
    size_t cacheBytes() const { return cache_.bytes(); }

protected:
    StateMachineProcessor2() = default;
    // Reads the body of `subtable` as a state table of `table`'s form
    // whose entries are `entrySize` bytes.
    StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t entrySize,
                           uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault,
                           MorphTable table = MorphTable::morx);

    // The offsets that type `Type`'s header holds after the state table's
    // header (32 bits each for 'morx', 16 for 'mort'), into `offsets` in
    // order; false, with a header fault reported and the table emptied,
    // when the body does not hold them.
    template <uint8_t Type, uint32_t Count>
    bool readHeaderOffsets(uint32_t *const (&offsets)[Count], LEErrorCode &success, StateTableFault &fault)
    {
        static_assert(stateMachineHeaderOffsets(Type) == Count, "one offset for each that the type's header holds");
        return readHeaderOffsets(offsets, Count, success, fault);
    }

    ExtendedStateTable table_;
    uint32_t glyphCount_ = kUnknownGlyphCount;

private:
    bool readHeaderOffsets(uint32_t *const *offsets, uint32_t count, LEErrorCode &success, StateTableFault &fault);

    StateTableCache cache_; // made by cacheForRuns

    StateMachineProcessor2(const StateMachineProcessor2 &) = delete;
    StateMachineProcessor2 &operator=(const StateMachineProcessor2 &) = delete;
};

// One step of a machine as its type's action sees it.
struct StateMachineStep {
    const uint8_t *entry; // the entry's bytes: newState, flags, then the type's payload
    uint16_t flags;
    uint32_t position;    // the current position; the run's size at end of text
    bool endOfText;
    bool dontAdvance;
    uint32_t next;        // where the machine goes next: the action may change it
    uint32_t state;       // the state the entry was read in
    StateMachineFaults *faults; // where the faults the machine goes on past are kept, and its tracer
};

// Notes a fault that ends only part of a step, after which the machine
// goes on, as the peers do (a ligature list that pops an empty stack, a
// dontAdvance past its budget): the first of each kind is reported when
// the machine ends.
inline void passFault(StateMachineStep &step, StateTableFault::Kind kind, int64_t index, uint64_t available)
{
    StateMachineFaults &faults = *step.faults;
    for (uint32_t k = 0; k < faults.wentOnCount; k += 1) {
        if (faults.wentOn[k].kind == kind) {
            return;
        }
    }
    if (faults.wentOnCount == StateMachineFaults::kWentOnKinds) {
        return;
    }
    StateTableFault &fault = faults.wentOn[faults.wentOnCount];
    faults.wentOnCount += 1;
    fault.kind = kind;
    fault.position = step.position;
    fault.state = step.state;
    fault.index = index;
    fault.available = available;
}

// Keeps the branch that sets `value` a branch. Without it the compilers
// may compute the next position as arithmetic on the entry's flags, which
// chains each step's glyph load to the previous step's entry load; a
// predicted branch lets the loads of consecutive steps overlap
// (docs/performance.md). The empty asm reads and writes nothing else, and
// no compiler executes it speculatively.
inline void keepAsBranch(uint32_t &value) { __asm__("" : "+r"(value)); }

// driveStateMachine's loop, made twice: `Cached` for a table with cached
// cells (a plan's), which takes the action-free steps in a loop of their
// own, and without for one that reads its bytes, whose steps are then
// what they were before there was a cache.
template <bool Cached, bool Traced, class Action, class Run>
void driveSteps(const ExtendedStateTable &table, Run &run, Action &action, LEErrorCode &success,
                StateMachineFaults &faults)
{
    static_assert(!(Cached && Traced), "a traced machine reads the table's bytes");
    // The budget is a plain local while the machine runs, given back at
    // each way out: a local the compilers keep in a register, where one
    // a destructor writes back is kept in memory across every call.
    RunWork &work = run.work();
    uint64_t stepsLeft = work.stepsLeft;
    const ExtendedStateTable::Steps steps(table);
    StateTableFault &fault = faults.stop;
    uint32_t state = 0;
    uint32_t row = steps.rowOf(0); // the state's row in the cached cells, or kUncachedRow
    uint32_t position = 0;
    // The fault is the step's, where it stopped.
    const auto stop = [&](uint32_t at, uint32_t in) {
        fault.position = at;
        fault.state = in;
        faults.stopped = true;
        work.stepsLeft = stepsLeft;
    };
    for (;;) {
        if (Cached && steps.cachesRow(row)) {
            // The common steps, action-free and advancing, in a loop of
            // their own that keeps its few values in registers: a class
            // load, a cell load and a branch a glyph. A plain cell's next
            // row is cached, and `next` keeps its marks until the loop ends.
            uint32_t next = state;
            for (; position < run.size(); position += 1) {
                const uint32_t glyphClass = steps.cachedClassOf(run.glyph(position));
                if (!steps.cachesClass(glyphClass)) {
                    break;
                }
                const StateEntryCell &cell = steps.cellIn(row, glyphClass);
                if ((cell.next & kCellPlain) == 0) {
                    break;
                }
                next = cell.next;
                // Most such steps stay in their state. Kept a branch, the
                // next cell's address then waits on no load; keepAsBranch
                // stops the compilers from taking the loaded row for the
                // one it equals, which would make it wait again.
                if (cell.nextRow == row) {
                    keepAsBranch(row);
                } else {
                    row = cell.nextRow;
                }
            }
            state = next & kCellStateMask;
        }
        const bool endOfText = position >= run.size();
        uint32_t glyphClass = kClassEndOfText;
        // What a tracer is told of this step, filled as the step goes
        // (written only where Traced: an untraced loop never reads it).
        StateMachineStepTrace traced{};
        if (Traced) {
            traced.position = position;
            traced.endOfText = endOfText;
            traced.glyph = endOfText ? 0 : run.glyph(position);
            traced.state = state;
            traced.entry = kNoTracedEntry;
        }
        const auto traceStop = [&]() {
            if (Traced) {
                traced.stopped = true;
                traced.next = position;
                faults.tracer->step(traced, TracedRunOf<Run>(run));
            }
        };
        if (!endOfText) {
            glyphClass = steps.classOf(run.glyph(position), success, fault);
            if (U_FAILURE(success)) {
                traceStop();
                return stop(position, state);
            }
        }
        const StateEntryCell *cell = Cached ? steps.cell(row, glyphClass) : nullptr;
        const uint8_t *entry =
            cell != nullptr ? steps.entryOf(*cell) : steps.lookUpEntry(state, glyphClass, success, fault);
        if (Traced) {
            // The entry's index where the state array holds the cell, its
            // entry inside the table or not.
            traced.glyphClass = glyphClass;
            table.entryIndex(state, glyphClass, traced.entry);
            if (entry != nullptr) {
                traced.entryRead = true;
                traced.nextState = steps.nextState(entry);
                traced.payloadWords = table.entrySize() >= 8 ? 2 : table.entrySize() >= 6 ? 1 : 0;
                for (uint32_t w = 0; w < traced.payloadWords; w += 1) {
                    traced.payload[w] = readBigEndianWord(entry + 4 + 2 * w);
                }
            }
        }
        if (entry == nullptr) {
            traceStop();
            return stop(position, state);
        }
        const uint16_t flags = cell != nullptr ? cell->flags : readBigEndianWord(entry + kEntryFlagsOffset);
        StateMachineStep step{entry, flags, position, endOfText, (flags & kEntryDontAdvance) != 0, 0, state, &faults};
        if (step.dontAdvance && !endOfText) {
            if (stepsLeft == 0) {
                // The font loops: from here on dontAdvance is ignored, as
                // HarfBuzz and allsorts do, so that the machine ends.
                passFault(step, StateTableFault::stepLimit, static_cast<int64_t>(work.steps), table.body().length);
                step.dontAdvance = false;
                if (Traced) {
                    traced.loopGuard = true;
                }
            } else {
                stepsLeft -= 1;
            }
        }
        step.next = position + 1;
        if (step.dontAdvance) {
            step.next = position;
            keepAsBranch(step.next);
        }
        const bool actionFree = cell != nullptr && (cell->next & kCellActionFree) != 0;
        if (!actionFree && !action.perform(step, run, success, fault)) {
            if (Traced) {
                traced.flags = flags;
                traced.dontAdvance = step.dontAdvance;
            }
            traceStop();
            return stop(position, state);
        }
        if (Traced) {
            traced.flags = flags;
            traced.dontAdvance = step.dontAdvance;
            traced.next = endOfText ? position : step.next;
            faults.tracer->step(traced, TracedRunOf<Run>(run));
        }
        if (endOfText) {
            // End of text is processed once, whatever its entry says.
            if (faults.wentOnCount != 0) {
                reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            }
            work.stepsLeft = stepsLeft;
            return;
        }
        if (cell != nullptr) {
            state = cell->next & kCellStateMask;
            row = cell->nextRow;
        } else {
            state = steps.nextState(entry);
            row = Cached ? steps.rowOf(state) : kUncachedRow;
        }
        position = step.next;
    }
}

// The traced loop, kept out of line: a caller's untraced loops are
// inlined as they would be without it.
template <class Action, class Run>
__attribute__((noinline)) void driveTracedSteps(const ExtendedStateTable &table, Run &run, Action &action,
                                                LEErrorCode &success, StateMachineFaults &faults)
{
    driveSteps<false, true>(table, run, action, success, faults);
}

// Drives `table` over `run` from state 0 and position 0, with one final
// end-of-text step. `action` is the type's context, reset for this run,
// with
//     bool perform(StateMachineStep &step, GlyphRun &run, LEErrorCode &success, StateTableFault &fault);
// which does the entry's work, may move `step.next`, and returns false to
// stop the subtable (with the fault written), or notes a fault it goes on
// past with passFault. The next position defaults
// to the current one under dontAdvance and to the one after it otherwise.
// dontAdvance steps draw on the run's budget, shared with the run's other
// subtables. `Run` is a GlyphRun, or a GlyphRunGap for a type that inserts.
// perform is not called for an entry that the cache marks action-free.
// With `faults.tracer` set, every step is told to it.
template <class Action, class Run>
void driveStateMachine(const ExtendedStateTable &table, Run &run, Action &action, LEErrorCode &success,
                       StateMachineFaults &faults)
{
    if (U_FAILURE(success) || !table.isValid()) {
        return;
    }
    if (faults.tracer != nullptr) {
        driveTracedSteps(table, run, action, success, faults);
    } else if (table.cachesCells()) {
        driveSteps<true, false>(table, run, action, success, faults);
    } else {
        driveSteps<false, false>(table, run, action, success, faults);
    }
}

} // namespace zembri_48

#endif
