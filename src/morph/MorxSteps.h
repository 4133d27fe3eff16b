// The selection of a 'morx' table's subtables and their passes, shared by
// the one-call functions, which run each subtable as the walk reaches it,
// and MorxPlan, which keeps the processors the walk makes and runs them
// later. Included only by the library's sources.
#ifndef ZEMBRI_MORPH_MORXSTEPS_H
#define ZEMBRI_MORPH_MORXSTEPS_H

#include "morph/GlyphRun.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorxDriver.h"
#include "morph/MorxWalk.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/StateMachineProcessor2.h"

namespace zembri_48 {
namespace morx_walk {

// What becomes of each subtable the walk selects: its flags are on, its
// coverage allows the direction, and its processor was made and checked
// in the slot the steps gave. The steps take the processor over.
class SubtableSteps {
public:
    virtual NonContextualProcessorSlot &nonContextualSlot() = 0;
    virtual StateMachineProcessorSlot &stateMachineSlot() = 0;
    virtual void nonContextual(NonContextualGlyphSubstitutionProcessor2 *processor, MorxSubtableInfo &info,
                               const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) = 0;
    virtual void stateMachine(StateMachineProcessor2 *processor, MorxSubtableInfo &info,
                              const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) = 0;

protected:
    ~SubtableSteps() = default;
};

// The walk of applyMorx over the whole table: its header, each chain with
// its flags from the requested features, each subtable selected and
// handed to `steps`, and, for an observer, the requested features the
// table lacks.
void walkMorx(const LETableReference &morx, const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter);

// One subtable's step on its own (applyMorphSubtable).
void walkSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SubtableSteps &steps, Reporter &reporter);

// The passes of selected subtables. `subtable` is read only to tell an
// observer (offsetBaseSuspect, subtableStarting); without one it may be
// null.
void passNonContextual(NonContextualGlyphSubstitutionProcessor2 &processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> *subtable, const MorxSettings &settings,
                       GlyphRun &run, Reporter &reporter);
void passStateMachine(const StateMachineProcessor2 &processor, MorxSubtableInfo &info,
                      const LEReferenceTo<MorphSubtableHeader2> *subtable, GlyphRun &run, Reporter &reporter);

// A caller's fixed array as a run that cannot grow.
GlyphRun fixedRun(LEGlyphStorage &glyphs);

} // namespace morx_walk
} // namespace zembri_48

#endif
