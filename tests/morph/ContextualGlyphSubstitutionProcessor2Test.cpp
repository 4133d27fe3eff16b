// Contextual subtables (type 1): the mark and the current glyph through
// per-glyph lookups, the mark before it is set and at end of text, the
// order of the two lookups, dontAdvance, and every fault of a lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/StateMachineFixture.h"
#include "support/StateMachineRun.h"

using namespace zembri_48;
using zembri_test::Bytes;
using zembri_test::runStateMachine;
using zembri_test::StateMachineFixture;

namespace {

// Glyphs 10..15 are letters (class 4) but 13, d, is class 6; g, 16, is
// class 5.
constexpr uint32_t a = 10, b = 11, c = 12, d = 13, e = 14, g = 16;
constexpr uint16_t N = kContextualNoLookup;
constexpr uint16_t kMark = kContextualSetMark;
constexpr uint16_t kStay = kEntryDontAdvance;

// The per-glyph lookups, each offset counted from the offset array.
std::vector<uint8_t> substitutionTable(const std::vector<Bytes> &lookups)
{
    Bytes table;
    uint32_t at = static_cast<uint32_t>(4 * lookups.size());
    for (const Bytes &lookup : lookups) {
        table.u32(at);
        at += static_cast<uint32_t>(lookup.size());
    }
    for (const Bytes &lookup : lookups) {
        table.append(lookup.bytes());
    }
    return table.bytes();
}

// 0: a..g -> 20..26; 1: 20 -> 30; 2: a -> 0; 3: g -> 0x10000 (format 10,
// 4-byte values); 4: a -> b -> c -> d; 5: a -> b -> a.
std::vector<uint8_t> lookups()
{
    using zembri_test::singleLookup;
    return substitutionTable({singleLookup({{a, 20}, {b, 21}, {c, 22}, {d, 23}, {e, 24}, {15, 25}, {g, 26}}),
                              singleLookup({{20, 30}}), singleLookup({{a, 0}}),
                              zembri_test::extendedTrimmedArrayLookup(4, g, 1, {0x10000}),
                              singleLookup({{a, b}, {b, c}, {c, d}}), singleLookup({{a, b}, {b, a}})});
}

StateMachineFixture machine(std::vector<std::vector<uint16_t>> states, std::vector<std::vector<uint16_t>> entries,
                            std::vector<uint8_t> table = lookups())
{
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 7;
    f.firstGlyph = a;
    f.classes = {4, 4, 4, 6, 4, 4, 5};
    f.states = std::move(states);
    f.entries = std::move(entries);
    f.tables = {std::move(table)};
    return f;
}

struct Case {
    const char *name;
    std::vector<std::vector<uint16_t>> states;
    std::vector<std::vector<uint16_t>> entries; // newState, flags, markIndex, currentIndex
    std::vector<uint32_t> input, expected;
};

TEST(ContextualGlyphSubstitutionProcessor2, MarkAndCurrentGlyph)
{
    const std::vector<Case> cases = {
        {"the current glyph", {{0, 0, 0, 0, 1, 0, 1}}, {{0, 0, N, N}, {0, 0, N, 0}}, {a, b, d, 50}, {20, 21, 23, 50}},
        {"the marked glyph", {{0, 0, 0, 0, 1, 2, 0}}, {{0, 0, N, N}, {0, kMark, N, N}, {0, 0, 0, N}}, {a, b, g},
         {a, 21, g}},
        // CoreText's mark is the first glyph until an entry sets it.
        {"the mark before any setMark", {{0, 0, 0, 0, 0, 1, 0}}, {{0, 0, N, N}, {0, 0, 0, N}}, {a, b, g},
         {20, b, g}},
        // The mark moves after the substitutions of its own step.
        {"setMark after the substitutions", {{0, 0, 0, 0, 0, 1, 0}}, {{0, 0, N, N}, {0, kMark, 0, N}}, {a, g, g},
         {20, 26, g}},
        // The mark's lookup first, then the current one on its result.
        {"mark and current on one glyph", {{0, 0, 0, 0, 1, 0, 0}}, {{0, 0, N, N}, {0, 0, 0, 1}}, {a, b}, {30, b}},
        // End of text: nothing until a mark was set; then the marked
        // glyph, and the last glyph as the current one.
        {"end of text with no mark", {{1, 0, 0, 0, 0, 2, 0}}, {{0, 0, N, N}, {0, 0, 0, 0}, {0, kMark, N, N}},
         {a, b, c}, {a, b, c}},
        {"end of text after a mark", {{1, 0, 0, 0, 0, 2, 0}}, {{0, 0, N, N}, {0, 0, 0, 0}, {0, kMark, N, N}},
         {a, g, b, c}, {a, 26, b, 22}},
        {"end of text of an empty run", {{1, 0, 0, 0, 0, 2, 0}}, {{0, 0, N, N}, {0, 0, 0, 0}, {0, kMark, N, N}}, {},
         {}},
        // Substitution only from state 0.
        {"a second state", {{0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 2, 0, 0}}, {{0, 0, N, N}, {1, 0, N, N}, {0, 0, N, 0}},
         {a, b, c}, {a, 21, c}},
        // HarfBuzz substitutes glyph 0 where a lookup gives 0.
        {"a value of 0", {{0, 0, 0, 0, 1, 0, 0}}, {{0, 0, N, N}, {0, 0, N, 2}}, {a, b}, {0, b}},
        // dontAdvance: the glyph goes through again, classed anew, until
        // it leaves the class that stays.
        {"dontAdvance until the class changes", {{0, 0, 0, 0, 1, 0, 0}}, {{0, 0, N, N}, {0, kStay, N, 4}}, {a, c},
         {d, d}},
        {"upper 16 bits kept", {{0, 0, 0, 0, 1, 0, 1}}, {{0, 0, N, N}, {0, 0, N, 0}}, {0x10000u | a, 0x30000u | d},
         {0x10000u | 20, 0x30000u | 23}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const auto result = runStateMachine(machine(t.states, t.entries).build(), t.input, {});
        ASSERT_TRUE(result.made);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, t.expected);
        // A substitution keeps each glyph's cluster.
        std::vector<uint32_t> clusters;
        for (uint32_t i = 0; i < t.input.size(); i += 1) {
            clusters.push_back(i);
        }
        EXPECT_EQ(result.clusters, clusters);
    }
}

// A cycle a -> b -> a under dontAdvance: past the budget of dontAdvance
// steps the machine ignores dontAdvance, as HarfBuzz and allsorts do, and
// goes on. The first glyph takes one substitution more than the budget's
// steps (ending as b), the second one alone (b -> a); the loop is reported.
TEST(ContextualGlyphSubstitutionProcessor2, ACycleEndsAndTheMachineGoesOn)
{
    const auto result =
        runStateMachine(machine({{0, 0, 0, 0, 1, 0, 0}}, {{0, 0, N, N}, {0, kStay, N, 5}}).build(), {a, b});
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::stepLimit);
    EXPECT_EQ(result.fault.position, 0u);
    EXPECT_EQ(result.fault.index, int64_t{kDontAdvanceMinimumSteps});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{b, a}));
}

TEST(ContextualGlyphSubstitutionProcessor2, FaultsOfTheLookups)
{
    struct FaultCase {
        const char *name;
        std::vector<std::vector<uint16_t>> entries;
        std::vector<uint8_t> table;
        StateTableFault::Kind kind;
        std::vector<uint32_t> expected;
        uint32_t position;
    };
    // State 0: letters take entry 1, g entry 2.
    const std::vector<FaultCase> cases = {
        {"an index past the offsets", {{0, 0, N, N}, {0, 0, N, 0}, {0, 0, N, 0xFFFE}}, lookups(),
         StateTableFault::substitutionLookup, {20, g, b}, 1},
        {"a marked index past the offsets", {{0, 0, N, N}, {0, 0, N, 0}, {0, 0, 0xFFFE, N}}, lookups(),
         StateTableFault::substitutionLookup, {20, g, b}, 1},
        {"an offset outside the subtable", {{0, 0, N, N}, {0, 0, N, 0}, {0, 0, N, 0}},
         StateMachineFixture::longs({0x7FFFFFF0u}), StateTableFault::substitutionLookup, {a, g, b}, 0},
        {"a value wider than a glyph", {{0, 0, N, N}, {0, 0, N, 0}, {0, 0, N, 3}}, lookups(),
         StateTableFault::wideSubstitute, {20, g, b}, 1},
    };
    for (const FaultCase &t : cases) {
        SCOPED_TRACE(t.name);
        // Glyphs changed before the fault stay changed; the machine stops.
        const auto result =
            runStateMachine(machine({{0, 0, 0, 0, 1, 2, 0}}, t.entries, t.table).build(), {a, g, b});
        EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(result.fault.kind, t.kind);
        EXPECT_EQ(result.fault.position, t.position);
        EXPECT_EQ(result.glyphs, t.expected);
    }
}

TEST(ContextualGlyphSubstitutionProcessor2, NeedsItsSubstitutionTableOffset)
{
    // The body must hold the 16-byte state header and the 4-byte offset.
    StateMachineFixture f = machine({{0, 0, 0, 0, 0, 0, 0}}, {{0, 0, N, N}}, {});
    f.tables.clear();
    const std::vector<uint8_t> whole = f.build();
    for (const uint32_t body : {19u, 20u}) {
        SCOPED_TRACE(body);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + 12 + body);
        cut[3] = static_cast<uint8_t>(12 + body);
        const auto result = runStateMachine(cut, {a});
        EXPECT_EQ(result.made, true);
        if (body == 19) {
            EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
            EXPECT_EQ(result.fault.kind, StateTableFault::header);
            EXPECT_EQ(result.fault.size, sizeof(ContextualGlyphHeader2));
            EXPECT_EQ(result.fault.available, 19u);
        } else {
            EXPECT_NE(result.fault.kind, StateTableFault::header);
        }
        EXPECT_EQ(result.glyphs, std::vector<uint32_t>{a});
    }
}

} // namespace
