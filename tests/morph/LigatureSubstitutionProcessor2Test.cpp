// Ligature subtables (type 2): components pushed and popped, ligatures
// stored over the first component, deleted placeholders, clusters, the
// stack's depth, and every fault of an action list.
#include <gtest/gtest.h>

#include <vector>

#include "morph/LigatureSubstitutionProcessor2.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/StateMachineRun.h"

using namespace zembri_48;
using zembri_test::runStateMachine;
using zembri_test::aedLigatureMachine;
using zembri_test::ligatureAction;
using zembri_test::StateMachineFixture;

namespace {

constexpr uint32_t A = 10, E = 11, D = 12, x = 13;
constexpr uint32_t AED = 100;
constexpr uint32_t DEL = 0xFFFF;

struct LigatureCase {
    const char *name;
    std::vector<uint32_t> input;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

TEST(LigatureSubstitutionProcessor2, FormsLigaturesOverTheFirstComponent)
{
    const LigatureCase cases[] = {
        {"three components", {A, E, D}, {AED, DEL, DEL}, {0, 0, 0}},
        {"no last component", {A, E}, {A, E}, {0, 1}},
        {"glyph before", {x, A, E, D}, {x, AED, DEL, DEL}, {0, 1, 1, 1}},
        // HarfBuzz's in-house copy of MORX-28: the unpushed glyphs keep
        // their place and join the ligature's cluster up to the last
        // component; the glyphs after it keep theirs.
        {"glyphs between", {A, x, E, x, D, x, x}, {AED, x, DEL, x, DEL, x, x}, {0, 0, 0, 0, 0, 5, 6}},
        // The first A stays on the stack, under the three the list pops.
        {"component left over", {A, A, E, D}, {A, AED, DEL, DEL}, {0, 1, 1, 1}},
        {"twice", {A, E, D, A, E, D}, {AED, DEL, DEL, AED, DEL, DEL}, {0, 0, 0, 3, 3, 3}},
    };
    StateMachineFixture f = aedLigatureMachine();
    const std::vector<uint8_t> subtable = f.build();
    for (const LigatureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runStateMachine(subtable, c.input);
        ASSERT_TRUE(result.made);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, c.glyphs);
        EXPECT_EQ(result.clusters, c.clusters);
    }
}

TEST(LigatureSubstitutionProcessor2, KeepsTheUpperBitsOfEachGlyph)
{
    StateMachineFixture f = aedLigatureMachine();
    const auto result = runStateMachine(f.build(), {0x10000u | A, 0x20000u | E, 0x30000u | D});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{0x10000u | AED, 0x20000u | DEL, 0x30000u | DEL}));
}

TEST(LigatureSubstitutionProcessor2, ReadsActionOffsetsAsThirtyBitSigned)
{
    // Apple's example writes −25 as 0x3FFFFFE7; bit 29 is the sign.
    EXPECT_EQ(ligatureActionOffset(0x3FFFFFE7u), -25);
    EXPECT_EQ(ligatureActionOffset(0xBFFFFFF2u), -14);
    EXPECT_EQ(ligatureActionOffset(0x1FFFFFFFu), 0x1FFFFFFF);
    EXPECT_EQ(ligatureActionOffset(0x20000000u), -0x20000000);
    EXPECT_EQ(ligatureActionOffset(0x40000003u), 3);
}

// f f makes ff, which goes back on the stack, so that f f i makes ffi
// from ff and i.
TEST(LigatureSubstitutionProcessor2, PushesTheLigatureBackForALongerOne)
{
    constexpr uint32_t f1 = 20, i1 = 21, ff = 30, ffi = 31;
    StateMachineFixture f;
    f.nClasses = 6;
    f.firstGlyph = f1;
    f.classes = {4, 5};
    f.states = {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 2, 3}};
    f.entries = {{0, 0, 0},
                 {1, kLigatureSetComponent, 0},
                 {1, kLigatureSetComponent | kLigaturePerformAction, 0},
                 {0, kLigatureSetComponent | kLigaturePerformAction, 2}};
    // f: component 0 (0), f: component 1 (1) → ligature 1, ff;
    // i: component 2 (2), ff: component 3 (3) → ligature 5, ffi.
    f.tables = {StateMachineFixture::longs({ligatureAction(-20), ligatureAction(-19, true), ligatureAction(-19), ligatureAction(-27, true)}),
                StateMachineFixture::words({0, 1, 2, 3}), StateMachineFixture::words({0, ff, 0, 0, 0, ffi})};
    const std::vector<uint8_t> subtable = f.build();

    auto result = runStateMachine(subtable, {f1, f1});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{ff, DEL}));
    result = runStateMachine(subtable, {f1, f1, i1});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{ffi, DEL, DEL}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 0, 0}));
}

// Apple's rule: a store writes the ligature at the sum so far in place of
// the glyph just popped, and the sum goes on. So a list that stores at D
// and ends at A keeps both ligatures. HarfBuzz turns every component above
// the last store into a deleted glyph, the first ligature included, and
// would give AED' DEL DEL: the format gives it no ground to drop a stored
// glyph.
TEST(LigatureSubstitutionProcessor2, KeepsEveryStoreOfOneList)
{
    StateMachineFixture f = aedLigatureMachine();
    f.tables = {StateMachineFixture::longs({ligatureAction(-12, false, true), ligatureAction(-10), ligatureAction(-8, true)}),
                StateMachineFixture::words({1, 0, 1}), StateMachineFixture::words({99, AED, AED + 1})};
    const auto result = runStateMachine(f.build(), {A, E, D});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{AED + 1, DEL, AED}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 0, 0}));
}

// Both ligatures of that list go back on the stack in the order they
// stood, the last stored (the lowest position) at the bottom: the next
// list pops the one over D first. Here x (state 0) performs list 3, which
// pops one component and stores: AED (component 3) makes 200, AED + 1
// (component 4) would make 201.
TEST(LigatureSubstitutionProcessor2, PushesTheStoresOfOneListBackInTheirOrder)
{
    StateMachineFixture f = aedLigatureMachine();
    f.states[0][7] = 6;
    f.entries.push_back({0, kLigaturePerformAction, 3});
    f.tables = {StateMachineFixture::longs({ligatureAction(-12, false, true), ligatureAction(-10),
                                            ligatureAction(-8, true), ligatureAction(3 - int32_t{AED}, true)}),
                StateMachineFixture::words({1, 0, 1, 3, 4}), StateMachineFixture::words({99, AED, AED + 1, 200, 201})};
    const auto result = runStateMachine(f.build(), {A, E, D, x});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{AED + 1, DEL, 200, x}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 0, 0, 3}));
}

TEST(LigatureSubstitutionProcessor2, DoesNothingWithoutAStackOrAGlyph)
{
    StateMachineFixture f = aedLigatureMachine();
    // D in state 0 acts without pushing: the stack is empty. End of text
    // after A E acts on a stack of two: there is no current glyph, as in
    // HarfBuzz, so nothing happens.
    f.states[0][6] = 6;
    f.states[2][0] = 6;
    f.entries.push_back({0, kLigaturePerformAction, 0});
    const std::vector<uint8_t> subtable = f.build();
    for (const std::vector<uint32_t> &input : {std::vector<uint32_t>{D}, std::vector<uint32_t>{A, E}}) {
        const auto result = runStateMachine(subtable, input);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, input);
    }
}

// D is pushed, then seen again after a dontAdvance step and pushed again:
// the stack holds it once, so the list still pops D, E, A.
TEST(LigatureSubstitutionProcessor2, PushesARevisitedGlyphOnce)
{
    StateMachineFixture f = aedLigatureMachine();
    f.states[2][6] = 6;
    f.states.push_back({0, 0, 0, 0, 0, 0, 4, 0});
    f.entries.push_back({3, kLigatureSetComponent | kEntryDontAdvance, 0});
    const auto result = runStateMachine(f.build(), {A, E, D});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{AED, DEL, DEL}));
}

// 65 A, then E and D: the stack keeps the 64 most recent components, so a
// list may pop 64 of them and a 65th pop is an underflow.
TEST(LigatureSubstitutionProcessor2, HoldsSixtyFourComponents)
{
    for (uint32_t pops : {kLigatureStackDepth, kLigatureStackDepth + 1}) {
        SCOPED_TRACE(pops);
        StateMachineFixture f = aedLigatureMachine();
        std::vector<uint8_t> actions = StateMachineFixture::longs({ligatureAction(-12), ligatureAction(-10)});
        for (uint32_t k = 2; k < pops; k += 1) {
            const std::vector<uint8_t> word = StateMachineFixture::longs({ligatureAction(-8, k + 1 == pops)});
            actions.insert(actions.end(), word.begin(), word.end());
        }
        f.tables[0] = actions;
        std::vector<uint32_t> input(65, A);
        input.push_back(E);
        input.push_back(D);
        const auto result = runStateMachine(f.build(), input);
        std::vector<uint32_t> expected = input;
        if (pops == kLigatureStackDepth) {
            EXPECT_EQ(result.status, LE_NO_ERROR);
            const uint32_t first = static_cast<uint32_t>(input.size()) - kLigatureStackDepth;
            expected[first] = AED;
            for (size_t k = first + 1; k < expected.size(); k += 1) {
                expected[k] = DEL;
            }
            EXPECT_EQ(result.clusters[first], first);
            EXPECT_EQ(result.clusters.back(), first);
            EXPECT_EQ(result.clusters[first - 1], first - 1);
        } else {
            EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
            EXPECT_EQ(result.fault.kind, StateTableFault::stackUnderflow);
        }
        EXPECT_EQ(result.glyphs, expected);
    }
}

// A fault inside a list stops the subtable at that step (an underflow ends
// only the list, below), with the run as it was before the list:
// components popped but not yet stored keep their glyphs.
TEST(LigatureSubstitutionProcessor2, ReportsEveryFaultOfAnActionList)
{
    struct FaultCase {
        const char *name;
        std::vector<uint8_t> actions;
        std::vector<uint8_t> components;
        uint16_t actionIndex;
        StateTableFault::Kind kind;
        int64_t index;
    };
    using F = StateMachineFixture;
    const FaultCase cases[] = {
        {"pop from an empty stack", F::longs({ligatureAction(-12), ligatureAction(-10), ligatureAction(-8), ligatureAction(-8, true)}),
         F::words({1, 0, 0}), 0, StateTableFault::stackUnderflow, 3},
        {"action words past the subtable", F::longs({ligatureAction(-12)}), F::words({1, 0, 0}), 0,
         StateTableFault::ligatureAction, 1},
        {"first action past the subtable", F::longs({ligatureAction(-12), ligatureAction(-10), ligatureAction(-8, true)}),
         F::words({1, 0, 0}), 4000, StateTableFault::ligatureAction, 4000},
        {"negative component index", F::longs({ligatureAction(-13), ligatureAction(-10), ligatureAction(-8, true)}), F::words({1, 0, 0}),
         0, StateTableFault::componentIndex, -1},
        {"component index past the subtable", F::longs({ligatureAction(5000), ligatureAction(-10), ligatureAction(-8, true)}),
         F::words({1, 0, 0}), 0, StateTableFault::componentIndex, 5012},
        {"ligature index past the subtable", F::longs({ligatureAction(-12), ligatureAction(-10), ligatureAction(-8, true)}),
         F::words({1, 0, 7000}), 0, StateTableFault::ligatureIndex, 7001},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        StateMachineFixture f = aedLigatureMachine();
        f.entries[4][2] = c.actionIndex;
        // The ligature table first and the actions last, so that action
        // words run off the subtable's end.
        f.tables = {c.components, F::words({99, AED}), c.actions};
        std::vector<uint8_t> subtable = f.build();
        // Header offsets in the order action, component, ligature.
        const uint32_t offsets[3] = {f.tableOffsets[2], f.tableOffsets[0], f.tableOffsets[1]};
        for (size_t t = 0; t < 3; t += 1) {
            for (size_t b = 0; b < 4; b += 1) {
                subtable[12 + 16 + 4 * t + b] = static_cast<uint8_t>(offsets[t] >> (24 - 8 * b));
            }
        }
        const std::vector<uint32_t> input = {x, A, E, D, x};
        const auto result = runStateMachine(subtable, input);
        EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(result.fault.kind, c.kind);
        EXPECT_EQ(result.fault.index, c.index);
        EXPECT_EQ(result.fault.position, 3u);
        EXPECT_EQ(result.fault.state, 2u);
        EXPECT_EQ(result.glyphs, input);
        EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    }
}

// A pop from an empty stack ends that list alone, as HarfBuzz and allsorts
// have it: D alone pushes itself and its list wants two more components;
// the machine goes on and A E D after it still forms AED. The fault is
// reported when the machine ends.
TEST(LigatureSubstitutionProcessor2, AnUnderflowEndsItsListAndTheMachineGoesOn)
{
    StateMachineFixture f = aedLigatureMachine();
    f.states[0][6] = 4;
    const auto result = runStateMachine(f.build(), {D, A, E, D});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{D, AED, DEL, DEL}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 1, 1, 1}));
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::stackUnderflow);
    EXPECT_EQ(result.fault.index, 1);
    EXPECT_EQ(result.fault.position, 0u);
    EXPECT_EQ(result.fault.state, 0u);
}

TEST(LigatureSubstitutionProcessor2, NeedsItsThreeOffsets)
{
    using F = StateMachineFixture;
    // A 24-byte body: the STXHeader, whose class lookup (format 8, no
    // glyphs) lies at byte 16 where the ligature offsets begin, and room
    // for two of the three offsets.
    std::vector<uint8_t> subtable = F::longs({12 + 24, 0x20000002u, 1, 4, 16, 0, 0});
    const std::vector<uint8_t> lookup = F::words({8, 0, 0, 0});
    subtable.insert(subtable.end(), lookup.begin(), lookup.end());
    const auto result = runStateMachine(subtable, {A});
    EXPECT_TRUE(result.made);
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::header);
    EXPECT_EQ(result.fault.size, kLigatureHeaderSize);
    EXPECT_EQ(result.fault.available, 24u);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{A}));
}

} // namespace
