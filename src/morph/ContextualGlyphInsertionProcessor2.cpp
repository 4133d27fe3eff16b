#include "morph/ContextualGlyphInsertionProcessor2.h"

#include "morph/GlyphRunGap.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

// Where the two forms part: a list's "none", and the bytes its word names.
template <StateTableForm Form>
struct InsertionForm {
    static constexpr uint16_t kNone = Form == StateTableForm::extended ? kInsertionNoGlyphs : kMortInsertionNoGlyphs;
    // 'morx': an index into the glyph table; 'mort': the glyphs' offset.
    static uint64_t glyphsAt(const ContextualGlyphInsertionProcessor2 &processor, uint16_t word)
    {
        return Form == StateTableForm::extended ? uint64_t{processor.glyphsOffset()} + 2 * uint64_t{word}
                                                : uint64_t{word};
    }
};

template <StateTableForm Form>
class InsertionAction {
public:
    InsertionAction(const ContextualGlyphInsertionProcessor2 &processor, uint64_t movesLeft, uint64_t moveBudget)
        : processor_(processor), movesLeft_(movesLeft), moveBudget_(moveBudget)
    {
    }

    // An entry that inserts nothing and sets no mark: perform leaves the
    // next position where the driver puts it, and does nothing else.
    static bool actionFree(const uint8_t *entry)
    {
        const uint16_t flags = readBigEndianWord(entry + kEntryFlagsOffset);
        const bool marked = readBigEndianWord(entry + kInsertionEntryMarkedIndexOffset) != InsertionForm<Form>::kNone &&
                            insertionMarkedCount(flags) != 0;
        const bool current = readBigEndianWord(entry + kInsertionEntryCurrentIndexOffset) != InsertionForm<Form>::kNone &&
                             insertionCurrentCount(flags) != 0;
        return !marked && !current && (flags & kInsertionSetMark) == 0;
    }

    ZEMBRI_ALWAYS_INLINE bool perform(StateMachineStep &step, GlyphRunGap &run, LEErrorCode &success,
                                      StateTableFault &fault)
    {
        const uint16_t flags = step.flags;
        const uint32_t start = step.position;
        uint32_t markedCount = 0;
        const uint16_t markedIndex = readBigEndianWord(step.entry + kInsertionEntryMarkedIndexOffset);
        if (markedIndex != InsertionForm<Form>::kNone && insertionMarkedCount(flags) != 0) {
            markedCount = insertionMarkedCount(flags);
            // The mark names a glyph of the run: the run is not empty, and
            // setMark takes a position before the end of text.
            const uint32_t at = (flags & kInsertionMarkedBefore) == 0 ? mark_ + 1 : mark_;
            if (!insertGlyphs(markedIndex, markedCount, at, run.cluster(mark_), run, success, fault)) {
                return false;
            }
        }
        if ((flags & kInsertionSetMark) != 0) {
            mark_ = start; // CoreText's: the position before the marked insertion
        }
        const uint32_t current = start + markedCount;
        uint32_t currentCount = 0;
        const uint16_t currentIndex = readBigEndianWord(step.entry + kInsertionEntryCurrentIndexOffset);
        if (currentIndex != InsertionForm<Form>::kNone && insertionCurrentCount(flags) != 0) {
            currentCount = insertionCurrentCount(flags);
            uint32_t at = current;
            if (step.endOfText) {
                at = run.size(); // after the last glyph, before or after alike
            } else if ((flags & kInsertionCurrentBefore) == 0) {
                at = current + 1;
            }
            if (!insertGlyphs(currentIndex, currentCount, at, clusterAt(run, current), run, success, fault)) {
                return false;
            }
        }
        step.next = step.dontAdvance ? current : current + currentCount + 1;
        return true;
    }

private:
    // The cluster of the glyph at `position`, or at end of text the last
    // glyph's.
    static uint32_t clusterAt(const GlyphRunGap &run, uint32_t position)
    {
        return run.cluster(position < run.size() ? position : run.size() - 1);
    }

    bool insertGlyphs(uint16_t index, uint32_t count, uint32_t at, uint32_t cluster, GlyphRunGap &run,
                      LEErrorCode &success, StateTableFault &fault) const
    {
        const LETableReference &body = processor_.stateTable().body();
        const uint64_t offset = InsertionForm<Form>::glyphsAt(processor_, index);
        const uint8_t *glyphs = processor_.stateTable().bytesAt(offset, 2 * uint64_t{count});
        if (glyphs == nullptr) {
            fault.report(StateTableFault::insertionGlyphs, index, offset, count, body.length, success);
            return false;
        }
        if (run.moved() > movesLeft_) {
            fault.report(StateTableFault::moveLimit, static_cast<int64_t>(moveBudget_), offset, count, body.length,
                         success);
            return false;
        }
        if (!run.insert(at, count, cluster, success)) {
            // The run's own status (overflow, or no memory) stands.
            fault.report(StateTableFault::runLimit, run.bound(), at, uint64_t{run.size()} + count, body.length,
                         success);
            return false;
        }
        for (uint32_t g = 0; g < count; g += 1) {
            run.setGlyph(at + g, readBigEndianWord(glyphs + 2 * g));
        }
        return true;
    }

    const ContextualGlyphInsertionProcessor2 &processor_;
    uint64_t movesLeft_;  // the run's, as the subtable starts
    uint64_t moveBudget_; // the run's, all told
    uint32_t mark_ = 0; // before any setMark, the first glyph
};

// The 'mort' machine, apart from the 'morx' one's function.
ZEMBRI_NEVER_INLINE void processOriginal(const ContextualGlyphInsertionProcessor2 &processor, GlyphRunGap &gap,
                                         const RunWork &work, LEErrorCode &success, StateMachineFaults &faults)
{
    InsertionAction<StateTableForm::original> action(processor, work.movesLeft, work.moves);
    driveStateMachine(processor.stateTable(), gap, action, success, faults);
}

} // namespace

ContextualGlyphInsertionProcessor2::ContextualGlyphInsertionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount, LEErrorCode &success,
    StateTableFault &fault, MorphTable table)
    : StateMachineProcessor2(subtable, kInsertionEntrySize, glyphCount, success, fault, table)
{
    if (U_FAILURE(success) || table == MorphTable::mort) {
        return;
    }
    uint32_t *const offsets[] = {&glyphsOffset_};
    readHeaderOffsets<mstContextualGlyphInsertion>(offsets, success, fault);
}

ContextualGlyphInsertionProcessor2::~ContextualGlyphInsertionProcessor2() {}

StateTableCache::EntryTest ContextualGlyphInsertionProcessor2::actionFreeTest() const
{
    return table_.form() == StateTableForm::extended ? &InsertionAction<StateTableForm::extended>::actionFree
                                                     : &InsertionAction<StateTableForm::original>::actionFree;
}

void ContextualGlyphInsertionProcessor2::process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const
{
    if (run.isEmpty()) {
        return; // no text, nothing to insert at
    }
    // The moves left to the run's subtables; this one's are drawn from them.
    RunWork &work = run.work();
    GlyphRunGap gap(run);
    if (table_.form() == StateTableForm::extended) {
        InsertionAction<StateTableForm::extended> action(*this, work.movesLeft, work.moves);
        driveStateMachine(table_, gap, action, success, faults);
    } else {
        processOriginal(*this, gap, work, success, faults);
    }
    work.movesLeft -= gap.moved() < work.movesLeft ? gap.moved() : work.movesLeft;
}

} // namespace zembri_48
