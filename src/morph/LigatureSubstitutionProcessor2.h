// The processor of ligature subtables (morph subtable type 2).
//
// setComponent pushes the current position onto the component stack;
// performAction pops components one action word at a time, sums their
// component values, and at a store (or the last word) writes
// ligature[sum] over the component just popped. The components popped
// before it become deleted glyphs (0xFFFF), and the ligature goes back on
// the stack so that a longer ligature can take it in. The glyphs from the
// ligature to the last component form one cluster, those between the
// components included; they keep their glyphs.
//
// Where the format leaves a choice (docs/behaviour.md says why each):
// - the stack holds the 64 most recent positions, a push onto a full
//   stack drops the oldest, and a position equal to the top is not pushed
//   twice;
// - every store of an action list keeps its ligature;
// - an action list changes nothing until a store, so a fault inside it
//   leaves the components popped since the last store as they were;
// - performAction with an empty stack or at end of text does nothing, and
//   setComponent at end of text pushes nothing;
// - a pop from an empty stack ends that list with what it stored and the
//   machine goes on; the fault is reported when the machine ends;
// - an action word, component or ligature outside the subtable is a fault
//   that stops the subtable.
#ifndef ZEMBRI_MORPH_LIGATURESUBSTITUTIONPROCESSOR2_H
#define ZEMBRI_MORPH_LIGATURESUBSTITUTIONPROCESSOR2_H

#include <cstdint>

#include "morph/StateMachineProcessor2.h"

namespace zembri_48 {

// The ligature body after its STXHeader: three offsets from the body's
// first byte.
constexpr uint32_t kLigatureActionOffsetField = 16;
constexpr uint32_t kLigatureComponentOffsetField = 20;
constexpr uint32_t kLigatureLigatureOffsetField = 24;
constexpr uint32_t kLigatureHeaderSize = 28;

// A ligature entry: newState, flags, ligActionIndex.
// Its size, kLigatureEntrySize, is in StateMachineProcessor2.h with every type's.
constexpr uint32_t kLigatureEntryActionIndexOffset = 4;
constexpr uint16_t kLigatureSetComponent = 0x8000;
constexpr uint16_t kLigaturePerformAction = 0x2000;
// 'mort': a 4-byte entry whose flags hold the action list's byte offset
// from the body's first byte, 0 for none (no performAction bit); the
// component values are byte offsets, their sum the ligature's byte
// offset from the body's first byte.
constexpr uint16_t kMortLigatureActionMask = 0x3FFF;

// An action word: last, store, and a 30-bit signed offset added to the
// popped glyph to index the component table.
constexpr uint32_t kLigatureActionLast = 0x80000000u;
constexpr uint32_t kLigatureActionStore = 0x40000000u;
constexpr uint32_t kLigatureActionOffsetMask = 0x3FFFFFFFu;

// The component stack's depth.
constexpr uint32_t kLigatureStackDepth = 64;

// The offset of an action word, sign-extended from its 30 bits.
inline int32_t ligatureActionOffset(uint32_t action)
{
    const uint32_t offset = action & kLigatureActionOffsetMask;
    return (offset & 0x20000000u) != 0 ? static_cast<int32_t>(offset) - 0x40000000 : static_cast<int32_t>(offset);
}

class ZEMBRI_EXPORT LigatureSubstitutionProcessor2 : public StateMachineProcessor2 {
public:
    LigatureSubstitutionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount,
                                   LEErrorCode &success, StateTableFault &fault, MorphTable table = MorphTable::morx);
    ~LigatureSubstitutionProcessor2() override;

    using StateMachineProcessor2::process;
    void process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const override;
    StateTableCache::EntryTest actionFreeTest() const override;


    // Offsets from the body's first byte.
    uint32_t actionOffset() const { return actionOffset_; }
    uint32_t componentOffset() const { return componentOffset_; }
    uint32_t ligatureOffset() const { return ligatureOffset_; }

private:
    uint32_t actionOffset_ = 0;
    uint32_t componentOffset_ = 0;
    uint32_t ligatureOffset_ = 0;
};

} // namespace zembri_48

#endif
