#include "morph/IndicRearrangementProcessor2.h"

namespace zembri_48 {

namespace {

// A verb moves the first `left` glyphs of the range (A, or A B) to its
// end and the last `right` glyphs (D, or C D) to its front, the glyphs
// between keeping their order; a moved pair may come out swapped.
struct Verb {
    uint8_t left, right;
    bool leftSwapped, rightSwapped;
};

const Verb kVerbs[16] = {
    {0, 0, false, false}, // no change
    {1, 0, false, false}, // Ax => xA
    {0, 1, false, false}, // xD => Dx
    {1, 1, false, false}, // AxD => DxA
    {2, 0, false, false}, // ABx => xAB
    {2, 0, true, false},  // ABx => xBA
    {0, 2, false, false}, // xCD => CDx
    {0, 2, false, true},  // xCD => DCx
    {1, 2, false, false}, // AxCD => CDxA
    {1, 2, false, true},  // AxCD => DCxA
    {2, 1, false, false}, // ABxD => DxAB
    {2, 1, true, false},  // ABxD => DxBA
    {2, 2, false, false}, // ABxCD => CDxAB
    {2, 2, true, false},  // ABxCD => CDxBA
    {2, 2, false, true},  // ABxCD => DCxAB
    {2, 2, true, true},   // ABxCD => DCxBA
};

// The machine's context for one run: the marked range [first, end).
struct Rearrangement {
    uint32_t first = 0;
    uint32_t end = 0;

    // An entry that marks nothing and has no verb: perform does nothing.
    static bool actionFree(const uint8_t *entry)
    {
        const uint16_t flags = readBigEndianWord(entry + kEntryFlagsOffset);
        return (flags & (kRearrangementMarkFirst | kRearrangementMarkLast | kRearrangementVerbMask)) == 0;
    }

    ZEMBRI_ALWAYS_INLINE bool perform(StateMachineStep &step, GlyphRun &run, LEErrorCode &, StateTableFault &)
    {
        // Both marks move before the verb of the same entry runs.
        if ((step.flags & kRearrangementMarkFirst) != 0) {
            first = step.position;
        }
        if ((step.flags & kRearrangementMarkLast) != 0) {
            end = step.position < run.size() ? step.position + 1 : run.size();
        }
        const uint32_t verb = step.flags & kRearrangementVerbMask;
        if (verb == 0 || first >= end || end - first < rearrangementNamedGlyphs(verb) ||
            end - first > kMaximumRearrangedRange) {
            return true;
        }
        // As HarfBuzz does, before the glyphs move: the range and everything
        // from its first glyph to the current one become one cluster.
        const uint32_t current = step.position < run.size() ? step.position + 1 : run.size();
        run.mergeClusters(first, end > current ? end : current);
        rearrangeGlyphs(run, first, end, verb);
        return true;
    }
};

} // namespace

uint32_t rearrangementNamedGlyphs(uint32_t verb)
{
    return verb > 15 ? 0 : uint32_t{kVerbs[verb].left} + kVerbs[verb].right;
}

bool rearrangeGlyphs(GlyphRun &run, uint32_t first, uint32_t end, uint32_t verb)
{
    if (verb == 0 || verb > 15 || end > run.size() || first >= end || end - first < rearrangementNamedGlyphs(verb)) {
        return false;
    }
    const Verb &v = kVerbs[verb];
    // Reversing the range puts D (C D reversed) at the front, then x
    // reversed, then A (A B reversed) at the end; turning each piece back
    // where the verb keeps its order leaves a swapped pair swapped.
    run.reverse(first, end);
    run.reverse(first + v.right, end - v.left);
    if (!v.rightSwapped) {
        run.reverse(first, first + v.right);
    }
    if (!v.leftSwapped) {
        run.reverse(end - v.left, end);
    }
    return true;
}

IndicRearrangementProcessor2::IndicRearrangementProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                           uint32_t glyphCount, LEErrorCode &success,
                                                           StateTableFault &fault, MorphTable table)
    : StateMachineProcessor2(subtable, kRearrangementEntrySize, glyphCount, success, fault, table)
{
}

IndicRearrangementProcessor2::~IndicRearrangementProcessor2() {}

StateTableCache::EntryTest IndicRearrangementProcessor2::actionFreeTest() const { return &Rearrangement::actionFree; }

void IndicRearrangementProcessor2::process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const
{
    Rearrangement context;
    driveStateMachine(table_, run, context, success, faults);
}

} // namespace zembri_48
