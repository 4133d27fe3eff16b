// The rearrangement subtable (morph type 0): a state machine that marks a
// range of glyphs and moves its first one or two glyphs and its last one
// or two around the glyphs between them.
#ifndef ZEMBRI_MORPH_INDICREARRANGEMENTPROCESSOR2_H
#define ZEMBRI_MORPH_INDICREARRANGEMENTPROCESSOR2_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/StateMachineProcessor2.h"

namespace zembri_48 {

// Entry flags.
constexpr uint16_t kRearrangementMarkFirst = 0x8000;
constexpr uint16_t kRearrangementMarkLast = 0x2000;
constexpr uint16_t kRearrangementVerbMask = 0x000F;

// A marked range longer than this is left alone, as HarfBuzz does: a verb
// costs the range's length, and no font rearranges more than a syllable.
constexpr uint32_t kMaximumRearrangedRange = 64;

// The glyphs a verb names (A to D): the fewest its range must hold.
ZEMBRI_EXPORT uint32_t rearrangementNamedGlyphs(uint32_t verb);

// Rearranges glyphs `first` to `end` − 1 of `run` by `verb` (0 to 15),
// each glyph keeping its cluster. False, with the run unchanged, when the
// range holds fewer glyphs than the verb names or lies outside the run.
ZEMBRI_EXPORT bool rearrangeGlyphs(GlyphRun &run, uint32_t first, uint32_t end, uint32_t verb);

class ZEMBRI_EXPORT IndicRearrangementProcessor2 : public StateMachineProcessor2 {
public:
    IndicRearrangementProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount,
                                 LEErrorCode &success, StateTableFault &fault, MorphTable table = MorphTable::morx);
    ~IndicRearrangementProcessor2() override;

    using StateMachineProcessor2::process;
    void process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const override;
    StateTableCache::EntryTest actionFreeTest() const override;

};

} // namespace zembri_48

#endif
