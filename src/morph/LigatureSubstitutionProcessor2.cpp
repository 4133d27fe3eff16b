#include "morph/LigatureSubstitutionProcessor2.h"

#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

// The positions setComponent pushed: a ring of the most recent
// kLigatureStackDepth, newest on top.
class ComponentStack {
public:
    bool isEmpty() const { return count_ == 0; }

    // False where the position is the top already.
    bool push(uint32_t position)
    {
        if (count_ != 0 && slots_[(top_ + kLigatureStackDepth - 1) % kLigatureStackDepth] == position) {
            return false; // the same glyph again, after a dontAdvance step
        }
        slots_[top_] = position;
        top_ = (top_ + 1) % kLigatureStackDepth;
        count_ += count_ < kLigatureStackDepth ? 1 : 0;
        return true;
    }

    bool pop(uint32_t &position)
    {
        if (count_ == 0) {
            return false;
        }
        top_ = (top_ + kLigatureStackDepth - 1) % kLigatureStackDepth;
        count_ -= 1;
        position = slots_[top_];
        return true;
    }

private:
    uint32_t slots_[kLigatureStackDepth];
    uint32_t top_ = 0;
    uint32_t count_ = 0;
};

// Where the two forms part: whether an entry acts, where its list is, and
// where a component's value and a sum's ligature are, as byte offsets
// from the body's first byte. 'morx' counts the list, the components and
// the ligatures in words from its header's three offsets; 'mort' names the
// list in the entry's flags and folds the tables' offsets into the entry's
// word offset and the component values.
template <StateTableForm Form>
struct LigatureForm;

template <>
struct LigatureForm<StateTableForm::extended> {
    static constexpr uint16_t kActs = kLigaturePerformAction;
    // The list is word listIndex of the action words at listBase.
    static uint64_t listBase(const LigatureSubstitutionProcessor2 &processor, const StateMachineStep &)
    {
        return processor.actionOffset();
    }
    static uint64_t listIndex(const StateMachineStep &step)
    {
        return readBigEndianWord(step.entry + kLigatureEntryActionIndexOffset);
    }
    static uint64_t componentTable(const LigatureSubstitutionProcessor2 &processor) { return processor.componentOffset(); }
    static uint64_t ligatureAt(const LigatureSubstitutionProcessor2 &processor, uint64_t sum)
    {
        return uint64_t{processor.ligatureOffset()} + 2 * sum;
    }
};

template <>
struct LigatureForm<StateTableForm::original> {
    static constexpr uint16_t kActs = kMortLigatureActionMask;
    static uint64_t listBase(const LigatureSubstitutionProcessor2 &, const StateMachineStep &step)
    {
        return step.flags & kMortLigatureActionMask;
    }
    static uint64_t listIndex(const StateMachineStep &) { return 0; }
    static uint64_t componentTable(const LigatureSubstitutionProcessor2 &) { return 0; }
    static uint64_t ligatureAt(const LigatureSubstitutionProcessor2 &, uint64_t sum) { return sum; }
};

// `Traced`: the machine tells its tracer each push and pop; the untraced
// action, the one a run without a tracer takes, holds no test of it.
template <StateTableForm Form, bool Traced = false>
class LigatureAction {
public:
    explicit LigatureAction(const LigatureSubstitutionProcessor2 &processor) : processor_(processor) {}

    // An entry that neither pushes nor acts: perform does nothing.
    static bool actionFree(const uint8_t *entry)
    {
        return (readBigEndianWord(entry + kEntryFlagsOffset) & (kLigatureSetComponent | LigatureForm<Form>::kActs)) == 0;
    }

    ZEMBRI_ALWAYS_INLINE bool perform(StateMachineStep &step, GlyphRun &run, LEErrorCode &success,
                                      StateTableFault &fault)
    {
        if (step.endOfText) {
            return true; // no current glyph: nothing to push or act on
        }
        if ((step.flags & kLigatureSetComponent) != 0) {
            push(step, step.position);
        }
        if ((step.flags & LigatureForm<Form>::kActs) == 0 || stack_.isEmpty()) {
            return true;
        }
        return performList(step, LigatureForm<Form>::listBase(processor_, step), LigatureForm<Form>::listIndex(step),
                           run, success, fault);
    }

private:
    void push(const StateMachineStep &step, uint32_t position)
    {
        if (stack_.push(position) && Traced) {
            step.faults->tracer->componentPushed(position);
        }
    }

    bool failWith(StateTableFault::Kind kind, int64_t index, uint64_t offset, uint64_t size, LEErrorCode &success,
                  StateTableFault &fault) const
    {
        fault.report(kind, index, offset, size, processor_.stateTable().body().length, success);
        return false;
    }

    // The list that begins at action word `actionIndex` of the words at
    // byte `listBase` of the body.
    bool performList(StateMachineStep &step, uint64_t listBase, uint64_t actionIndex, GlyphRun &run,
                     LEErrorCode &success, StateTableFault &fault)
    {
        const LETableReference &body = processor_.stateTable().body();
        // Positions popped since the last store, and the stored ligatures,
        // both in popping order (positions going down). A list pops at most
        // what the stack holds.
        uint32_t popped[kLigatureStackDepth];
        uint32_t poppedCount = 0;
        uint32_t stored[kLigatureStackDepth];
        uint32_t storedCount = 0;
        uint32_t firstPopped = 0;
        uint64_t accumulator = 0;
        for (uint64_t k = actionIndex;; k += 1) {
            uint32_t position = 0;
            if (!stack_.pop(position)) {
                // The list ends here with what it stored, the stack empty
                // (HarfBuzz; allsorts also stops the list alone), and the
                // machine goes on.
                passFault(step, StateTableFault::stackUnderflow, static_cast<int64_t>(k), body.length);
                return true;
            }
            if (Traced) {
                step.faults->tracer->componentPopped(position);
            }
            if (poppedCount + storedCount == 0) {
                firstPopped = position;
            }
            const uint64_t actionAt = listBase + 4 * k;
            uint32_t action = 0;
            if (!longAt(body, actionAt, action)) {
                return failWith(StateTableFault::ligatureAction, static_cast<int64_t>(k), actionAt, 4, success,
                                fault);
            }
            const int64_t component = int64_t{run.glyph(position) & 0xFFFFu} + ligatureActionOffset(action);
            const uint64_t componentAt =
                LigatureForm<Form>::componentTable(processor_) + 2 * static_cast<uint64_t>(component);
            uint16_t componentValue = 0;
            if (component < 0 || !wordAt(body, componentAt, componentValue)) {
                return failWith(StateTableFault::componentIndex, component, component < 0 ? 0 : componentAt, 2,
                                success, fault);
            }
            accumulator += componentValue;
            if ((action & (kLigatureActionStore | kLigatureActionLast)) == 0) {
                popped[poppedCount++] = position;
                continue;
            }
            const uint64_t ligatureAt = LigatureForm<Form>::ligatureAt(processor_, accumulator);
            uint16_t ligature = 0;
            if (!wordAt(body, ligatureAt, ligature)) {
                return failWith(StateTableFault::ligatureIndex, static_cast<int64_t>(accumulator), ligatureAt, 2,
                                success, fault);
            }
            // The store is whole from here on: the ligature over the popped
            // glyph, the components before it deleted, one cluster from the
            // ligature to the last component.
            run.setGlyph(position, withGlyphIndex(run.glyph(position), ligature));
            for (uint32_t c = 0; c < poppedCount; c += 1) {
                run.setGlyph(popped[c], withGlyphIndex(run.glyph(popped[c]), GlyphRun::kDeletedGlyph));
            }
            // One cluster from the ligature to the list's first component:
            // what an earlier store of the list merged is one cluster
            // already, so the merge reaches only to that store's glyph,
            // whose cluster brings the rest along, and a list costs the
            // glyphs it pops.
            run.mergeClusters(position, (storedCount == 0 ? firstPopped : stored[storedCount - 1]) + 1);
            poppedCount = 0;
            stored[storedCount++] = position;
            if ((action & kLigatureActionLast) != 0) {
                break;
            }
        }
        // Each ligature goes back on the stack, lowest position first, so
        // that it may become a component of a longer one.
        while (storedCount != 0) {
            push(step, stored[--storedCount]);
        }
        return true;
    }

    const LigatureSubstitutionProcessor2 &processor_;
    ComponentStack stack_;
};

} // namespace

LigatureSubstitutionProcessor2::LigatureSubstitutionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault, MorphTable table)
    : StateMachineProcessor2(subtable, stateMachineEntrySize(mstLigatureSubstitution, table), glyphCount, success,
                             fault, table)
{
    if (U_FAILURE(success)) {
        return;
    }
    uint32_t *const offsets[] = {&actionOffset_, &componentOffset_, &ligatureOffset_};
    readHeaderOffsets<mstLigatureSubstitution>(offsets, success, fault);
}

LigatureSubstitutionProcessor2::~LigatureSubstitutionProcessor2() {}

StateTableCache::EntryTest LigatureSubstitutionProcessor2::actionFreeTest() const
{
    return table_.form() == StateTableForm::extended ? &LigatureAction<StateTableForm::extended>::actionFree
                                                     : &LigatureAction<StateTableForm::original>::actionFree;
}

namespace {

// The 'mort' machine, apart from the 'morx' one's function.
ZEMBRI_NEVER_INLINE void processOriginal(const LigatureSubstitutionProcessor2 &processor, GlyphRun &run,
                                         LEErrorCode &success, StateMachineFaults &faults)
{
    LigatureAction<StateTableForm::original> action(processor);
    driveStateMachine(processor.stateTable(), run, action, success, faults);
}

// A machine with a tracer, of either form, apart from the untraced ones.
template <StateTableForm Form>
ZEMBRI_NEVER_INLINE void processTraced(const LigatureSubstitutionProcessor2 &processor, GlyphRun &run,
                                       LEErrorCode &success, StateMachineFaults &faults)
{
    LigatureAction<Form, true> action(processor);
    driveStateMachine(processor.stateTable(), run, action, success, faults);
}

} // namespace

void LigatureSubstitutionProcessor2::process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const
{
    if (faults.tracer != nullptr) {
        return table_.form() == StateTableForm::extended
                   ? processTraced<StateTableForm::extended>(*this, run, success, faults)
                   : processTraced<StateTableForm::original>(*this, run, success, faults);
    }
    if (table_.form() != StateTableForm::extended) {
        return processOriginal(*this, run, success, faults);
    }
    LigatureAction<StateTableForm::extended> action(*this);
    driveStateMachine(table_, run, action, success, faults);
}

} // namespace zembri_48
