// A check of a 'morx' table's state machines that runs them: for each
// state-machine subtable, a breadth-first search of what a run can reach
// from state 0, over the classes the font's glyphs take (one glyph of each
// class stands for the class), the deleted glyph and end of text. A
// ligature machine's node also holds its component stack's depth. Each
// fault a run meets is reported with the shortest glyph sequence that
// meets it, found again by running the subtable's own processor over that
// sequence; a dontAdvance loop with its input; the states and entries no
// input reaches as notes. The search is bounded, so a hostile table costs
// no more than its bound (a note says where the bound cut it).
#ifndef ZEMBRI_MORPH_MORXDEEPCHECK_H
#define ZEMBRI_MORPH_MORXDEEPCHECK_H

#include <cstdint>

#include "common/ZembriExport.h"
#include "morph/MorxCheck.h"

namespace zembri_48 {

// The bounds of the search. Its work counts each glyph whose class is
// looked up, each step the search tries (a node and a class) and each
// step a confirming run takes.
struct MorxDeepCheckLimits {
    uint32_t nodes = 1u << 18;           // search nodes a subtable may hold
    uint64_t work = uint64_t{1} << 23;   // a subtable's work
    uint64_t tableWork = uint64_t{1} << 26; // the whole table's: the subtables past it are not searched
    uint32_t faultsPerSubtable = 32;     // reported faults a subtable, the shortest first
};

struct MorxDeepCheckResult {
    uint32_t faults = 0;
    uint32_t notes = 0;
    uint32_t chains = 0;
    uint32_t subtables = 0;
    uint32_t stateMachines = 0;
    uint64_t states = 0;  // reached, all machines together
    uint64_t entries = 0; // taken, all machines together
    bool cut = false;     // a search stopped at its bound
};

// Runs the state machines of `morx` as above. `settings.glyphCount` gives
// the glyphs whose classes are searched (all 65535 when unknown);
// `settings.direction` says which subtables run backward, whose input is
// then given in logical order. Features play no part: every subtable is
// searched, as if its feature were on. The table's structure is walked as
// the driver walks it, its faults reported through `observer->fault`.
ZEMBRI_EXPORT MorxDeepCheckResult checkMorxDeep(const LETableReference &morx, const MorxSettings &settings,
                                                MorxObserver *observer = nullptr,
                                                const MorxDeepCheckLimits &limits = MorxDeepCheckLimits(),
                                                MorphTable table = MorphTable::morx);

// checkMorxDeep on font `fontIndex` of a font file, as checkFontMorx.
ZEMBRI_EXPORT FontMorx checkFontMorxDeep(const LETableReference &file, uint32_t fontIndex,
                                         const MorxSettings &settings, MorxDeepCheckResult &result,
                                         LEErrorCode &success, MorxObserver *observer = nullptr,
                                         FontFileFault *fontFault = nullptr,
                                         const MorxDeepCheckLimits &limits = MorxDeepCheckLimits());

} // namespace zembri_48

#endif
