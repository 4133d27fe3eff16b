// The contextual glyph substitution subtable (morph type 1): a state
// machine whose entries send the marked glyph and the current glyph
// through per-glyph lookup tables.
#ifndef ZEMBRI_MORPH_CONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H
#define ZEMBRI_MORPH_CONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/StateMachineProcessor2.h"
#include "tables/BigEndianWords.h"
#include "tables/ExtendedStateTable.h"

namespace zembri_48 {

// The body's header: the state table's, then the offset (from the body's
// first byte) of the array of per-glyph lookup offsets.
struct ContextualGlyphHeader2 {
    STXHeader stateTable;
    BigEndianUInt32 substitutionTableOffset;
};

static_assert(sizeof(ContextualGlyphHeader2) == 20, "contextual header layout");

// The entry after newState and flags: the lookups for the marked glyph
// and the current glyph, 0xFFFF for none.
constexpr uint32_t kContextualMarkIndexOffset = 4;
constexpr uint32_t kContextualCurrentIndexOffset = 6;
constexpr uint16_t kContextualNoLookup = 0xFFFF;
constexpr uint16_t kContextualSetMark = 0x8000;
// 'mort': the same two words are signed word offsets from the body's first
// byte to the putative substitute of glyph 0, 0 for none.
constexpr uint16_t kMortContextualNoTable = 0;

// The "none" of an entry's two words in a state table of `form`.
constexpr uint16_t contextualNone(StateTableForm form)
{
    return form == StateTableForm::extended ? kContextualNoLookup : kMortContextualNoTable;
}

class ZEMBRI_EXPORT ContextualGlyphSubstitutionProcessor2 : public StateMachineProcessor2 {
public:
    ContextualGlyphSubstitutionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyphCount,
                                          LEErrorCode &success, StateTableFault &fault,
                                          MorphTable table = MorphTable::morx);
    ~ContextualGlyphSubstitutionProcessor2() override;

    using StateMachineProcessor2::process;
    void process(GlyphRun &run, LEErrorCode &success, StateMachineFaults &faults) const override;
    StateTableCache::EntryTest actionFreeTest() const override;

    // Sends the glyph at `position` through per-glyph lookup `index`: its
    // low 16 bits become the lookup's value where it covers the glyph (0
    // included), its upper 16 bits stay. False, with the fault written,
    // when the lookup or its offset lies outside the subtable or gives a
    // value wider than 16 bits. For 'mort', `index` is the entry's signed
    // word offset (substituteFromOffset).
    bool substitute(GlyphRun &run, uint32_t position, uint16_t index, LEErrorCode &success,
                    StateTableFault &fault) const;

    // 'mort': the substitute of glyph g is the word at body byte
    // 2 × (g + offset). One before the substitution table (the header,
    // the classes, the states) is none, and so is a substitute of 0, as
    // hb-shape reads them; a word past the body is a fault.
    bool substituteFromOffset(GlyphRun &run, uint32_t position, int16_t offset, LEErrorCode &success,
                              StateTableFault &fault) const;


private:
    uint32_t substitutionTable_ = 0;
};

} // namespace zembri_48

#endif
