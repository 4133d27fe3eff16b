// State machines that several tests share: a ligature (A E D makes AED)
// and a contextual subtable that changes the first letter it meets.
#ifndef ZEMBRI_TESTS_SHAREDMACHINES_H
#define ZEMBRI_TESTS_SHAREDMACHINES_H

#include <cstdint>

#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/StateMachineFixture.h"

namespace zembri_test {

// An action word: the 30-bit offset, and the last and store bits.
inline uint32_t ligatureAction(int32_t offset, bool last = false, bool store = false)
{
    return (static_cast<uint32_t>(offset) & zembri_48::kLigatureActionOffsetMask) |
           (last ? zembri_48::kLigatureActionLast : 0) | (store ? zembri_48::kLigatureActionStore : 0);
}

// Glyphs 10 (A), 11 (E), 12 (D) and 13 (x) are classes 4 to 7. States: 0
// start, 1 after A, 2 after A E. The list pops D (component 0), E
// (component 1) and A (component 2); their values add up to the
// ligature's index, 1, which holds glyph 100 (AED).
inline StateMachineFixture aedLigatureMachine()
{
    StateMachineFixture f;
    f.type = 2;
    f.nClasses = 8;
    f.firstGlyph = 10;
    f.classes = {4, 5, 6, 7};
    f.states = {{0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 2, 0, 3}, {0, 0, 0, 0, 1, 0, 4, 5}};
    f.entries = {{0, 0, 0},
                 {1, zembri_48::kLigatureSetComponent, 0},
                 {2, zembri_48::kLigatureSetComponent, 0},
                 {1, 0, 0},
                 {0, zembri_48::kLigatureSetComponent | zembri_48::kLigaturePerformAction, 0},
                 {2, 0, 0}};
    f.tables = {StateMachineFixture::longs({ligatureAction(-12), ligatureAction(-10), ligatureAction(-8, true)}),
                StateMachineFixture::words({1, 0, 0}), StateMachineFixture::words({99, 100})};
    return f;
}

// A contextual subtable that changes only the first letter (10..12 ->
// 20..22) it meets, in the order its coverage gives; `index` names its
// lookup.
inline Bytes firstLetterMachine(uint32_t coverage = 0x20000000u, uint16_t index = 0)
{
    constexpr uint16_t N = zembri_48::kContextualNoLookup;
    Bytes lookups;
    lookups.u32(4).append(singleLookup({{10, 20}, {11, 21}, {12, 22}}).bytes());
    StateMachineFixture f;
    f.type = 1;
    f.coverage = coverage;
    f.nClasses = 5;
    f.firstGlyph = 10;
    f.classes = {4, 4, 4};
    f.states = {{0, 0, 0, 0, 1}, {2, 2, 2, 2, 2}};
    f.entries = {{0, 0, N, N}, {1, 0, N, index}, {1, 0, N, N}};
    f.tables = {lookups.bytes()};
    Bytes b;
    return b.append(f.build());
}

} // namespace zembri_test

#endif
