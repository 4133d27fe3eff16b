// The processor of insertion subtables (morph subtable type 5).
//
// An entry inserts up to 31 glyphs from the insertion glyph table at the
// marked glyph and up to 31 at the current glyph, before or after each;
// setMark makes the current position the mark. One step, in this order
// (CoreText's results, which HarfBuzz follows):
// 1. The marked insertion, at the mark (position 0 before any setMark).
//    The mark is a position: it is not renumbered when glyphs go in.
// 2. setMark: the mark becomes the position the current glyph had at the
//    start of the step, before the marked insertion moved it.
// 3. The current insertion, at the current glyph's new position q. At end
//    of text the glyphs go after the last glyph, whatever currentInsertBefore
//    says.
// Then the machine goes on at q under dontAdvance (after an insertion after
// the current glyph, the same glyph again), else past the glyphs just
// inserted at the current glyph, so that it never reads its own output.
//
// Inserted glyphs take the cluster of the glyph they are inserted at (at
// end of text, the last glyph's). The kashida-like flags change only how
// a caller would group glyphs for selection and justification; they are
// not used. Glyphs named past the subtable, a run that would pass its
// bound, and insertions that move glyphs past their budget are faults that
// stop the subtable with the run whole.
#ifndef ZEMBRI_MORPH_CONTEXTUALGLYPHINSERTIONPROCESSOR2_H
#define ZEMBRI_MORPH_CONTEXTUALGLYPHINSERTIONPROCESSOR2_H

#include <cstdint>

#include "morph/StateMachineProcessor2.h"

namespace zembri_48 {

// The insertion body after its STXHeader: the offset of the insertion
// glyph table, from the body's first byte.
constexpr uint32_t kInsertionGlyphsOffsetField = 16;
constexpr uint32_t kInsertionHeaderSize = 20;

// An insertion entry: newState, flags, currentInsertIndex, markedInsertIndex
// (indices into the glyph table; 0xFFFF: none).
// Its size, kInsertionEntrySize, is in StateMachineProcessor2.h with every type's.
constexpr uint32_t kInsertionEntryCurrentIndexOffset = 4;
constexpr uint32_t kInsertionEntryMarkedIndexOffset = 6;
constexpr uint16_t kInsertionNoGlyphs = 0xFFFF;
// 'mort': the same two words are byte offsets of the glyphs from the
// body's first byte, 0 for none; no glyph table's offset follows the
// STHeader.
constexpr uint16_t kMortInsertionNoGlyphs = 0;

constexpr uint16_t kInsertionSetMark = 0x8000;
constexpr uint16_t kInsertionCurrentIsKashidaLike = 0x2000;
constexpr uint16_t kInsertionMarkedIsKashidaLike = 0x1000;
constexpr uint16_t kInsertionCurrentBefore = 0x0800;
constexpr uint16_t kInsertionMarkedBefore = 0x0400;

inline uint32_t insertionCurrentCount(uint16_t flags) { return (flags >> 5) & 0x1Fu; }
inline uint32_t insertionMarkedCount(uint16_t flags) { return flags & 0x1Fu; }

class ZEMBRI_EXPORT ContextualGlyphInsertionProcessor2 : public StateMachineProcessor2 {
public:
    ContextualGlyphInsertionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount,
                                       LEErrorCode &success, StateTableFault &fault,
                                       MorphTable table = MorphTable::morx);
    ~ContextualGlyphInsertionProcessor2() override;

    using StateMachineProcessor2::process;
    void process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const override;
    StateTableCache::EntryTest actionFreeTest() const override;


    // The glyph table's offset from the body's first byte ('mort': 0, the
    // entries' offsets counting from that byte).
    uint32_t glyphsOffset() const { return glyphsOffset_; }

private:
    uint32_t glyphsOffset_ = 0;
};

} // namespace zembri_48

#endif
