// Insertion subtables (type 5): where the glyphs go, where the mark and the
// cursor end up (CoreText's results as the MORX tests record them), end of
// text, clusters, and the bounds of the glyph table and of the run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "support/StateMachineFixture.h"
#include "support/StateMachineRun.h"

using namespace zembri_48;
using zembri_test::runStateMachine;
using zembri_test::StateMachineFixture;

namespace {

constexpr uint16_t A = 10, B = 11, M = 12;
// The insertion glyph table: I N S at 0, X at 3, Y at 4, the deleted
// glyph at 5, A at 6.
constexpr uint16_t I = 20, N = 21, S = 22, X = 30, Y = 31, DEL = 0xFFFF;
constexpr uint16_t kNone = kInsertionNoGlyphs;

uint16_t current(uint16_t count, bool before = false)
{
    return static_cast<uint16_t>((count << 5) | (before ? kInsertionCurrentBefore : 0));
}
uint16_t marked(uint16_t count, bool before = false)
{
    return static_cast<uint16_t>(count | (before ? kInsertionMarkedBefore : 0));
}

// Classes: A 4, B 5, M 6. State 0: A takes entry 1 (each test's), M sets
// the mark (entry 2), everything else entry 0, which does nothing.
StateMachineFixture machine(std::vector<uint16_t> entryOfA)
{
    StateMachineFixture f;
    f.type = 5;
    f.nClasses = 7;
    f.firstGlyph = A;
    f.classes = {4, 5, 6};
    f.states = {{0, 0, 0, 0, 1, 0, 2}};
    f.entries = {{0, 0, kNone, kNone}, entryOfA, {0, kInsertionSetMark, kNone, kNone}};
    f.tables = {StateMachineFixture::words({I, N, S, X, Y, DEL, A})};
    return f;
}

struct InsertionCase {
    const char *name;
    std::vector<uint16_t> entryOfA; // newState, flags, currentInsertIndex, markedInsertIndex
    std::vector<uint32_t> input;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

TEST(ContextualGlyphInsertionProcessor2, InsertsAtTheCurrentAndTheMarkedGlyph)
{
    const InsertionCase cases[] = {
        {"current, after", {0, current(3), 0, kNone}, {B, A, B}, {B, A, I, N, S, B}, {0, 1, 1, 1, 1, 2}},
        {"current, before", {0, current(3, true), 0, kNone}, {B, A}, {B, I, N, S, A}, {0, 1, 1, 1, 1}},
        {"marked, before", {0, marked(3, true), kNone, 0}, {M, B, A}, {I, N, S, M, B, A}, {0, 0, 0, 0, 1, 2}},
        {"marked, after", {0, marked(3), kNone, 0}, {M, B, A}, {M, I, N, S, B, A}, {0, 0, 0, 0, 1, 2}},
        {"both, marked first", {0, static_cast<uint16_t>(marked(1) | current(1)), 4, 3}, {M, A},
         {M, X, A, Y}, {0, 0, 1, 1}},
        // MORX-32: before any setMark the mark is the first glyph.
        {"mark never set", {0, marked(3, true), kNone, 0}, {B, B, A}, {I, N, S, B, B, A}, {0, 0, 0, 0, 1, 2}},
        // MORX-30: the mark keeps its number, so it names the first glyph
        // inserted before it and the second X lands in front of the first.
        {"mark not renumbered", {0, marked(1, true), kNone, 3}, {M, A, A}, {X, X, M, A, A}, {0, 0, 0, 1, 2}},
        // MORX-31: setMark with a marked insertion takes the position the
        // current glyph had before it, which now holds the X; the second
        // X goes after that one, not after the first A.
        {"setMark and marked insertion", {0, static_cast<uint16_t>(kInsertionSetMark | marked(1)), kNone, 3},
         {M, A, A}, {M, X, X, A, A}, {0, 0, 0, 1, 2}},
        // MORX-33: glyphs inserted at the current glyph are skipped, so an
        // A that inserts an A does so once.
        {"own output skipped", {0, current(1), 6, kNone}, {A, B}, {A, A, B}, {0, 0, 1}},
        {"deleted glyph inserted", {0, current(1), 5, kNone}, {A}, {A, DEL}, {0, 0}},
        {"count 0", {0, 0, 0, 0}, {A}, {A}, {0}},
        {"kashida-like flags change no order",
         {0, static_cast<uint16_t>(kInsertionCurrentIsKashidaLike | kInsertionMarkedIsKashidaLike | current(1)), 3,
          kNone},
         {A}, {A, X}, {0, 0}},
    };
    for (const InsertionCase &c : cases) {
        SCOPED_TRACE(c.name);
        StateMachineFixture f = machine(c.entryOfA);
        const auto result = runStateMachine(f.build(), c.input);
        ASSERT_TRUE(result.made);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, c.glyphs);
        EXPECT_EQ(result.clusters, c.clusters);
    }
}

TEST(ContextualGlyphInsertionProcessor2, GivesInsertedGlyphsTheClusterTheyGoAt)
{
    StateMachineFixture f = machine({0, static_cast<uint16_t>(marked(1, true) | current(1)), 4, 3});
    const auto result = runStateMachine(f.build(), {M, B, A}, {5, 7, 9});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{X, M, B, A, Y}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{5, 5, 7, 9, 9}));
}

// MORX-35: after an insertion after the current glyph, dontAdvance reads
// the same glyph again (here in state 1, which inserts Y after it); after
// an insertion before it, the first inserted glyph comes next.
TEST(ContextualGlyphInsertionProcessor2, RevisitsThePositionUnderDontAdvance)
{
    StateMachineFixture after = machine({1, static_cast<uint16_t>(current(3) | kEntryDontAdvance), 0, kNone});
    after.states.push_back({0, 0, 0, 0, 3, 0, 0});
    after.entries.push_back({0, current(1), 4, kNone});
    auto result = runStateMachine(after.build(), {A});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{A, Y, I, N, S}));

    // X is out of every class (1): in state 1 it takes entry 3, which puts
    // Y after it and goes to state 2, where A does nothing.
    StateMachineFixture before = machine({1, static_cast<uint16_t>(current(1, true) | kEntryDontAdvance), 3, kNone});
    before.states.push_back({0, 3, 0, 0, 0, 0, 0});
    before.states.push_back({0, 0, 0, 0, 0, 0, 0});
    before.entries.push_back({2, current(1), 4, kNone});
    result = runStateMachine(before.build(), {A});
    EXPECT_EQ(result.status, LE_NO_ERROR);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{X, Y, A}));

    // A marked insertion before the current glyph moves it on: dontAdvance
    // reads A again where it now is, not the X put after M (which would
    // take entry 0 back to state 0 and insert a second X).
    StateMachineFixture afterMark = machine({1, static_cast<uint16_t>(marked(1) | kEntryDontAdvance), kNone, 3});
    afterMark.states.push_back({0, 0, 0, 0, 3, 0, 0});
    afterMark.entries.push_back({0, current(1), 4, kNone});
    for (const std::vector<uint32_t> &input : {std::vector<uint32_t>{M, A}, std::vector<uint32_t>{M, B, A}}) {
        result = runStateMachine(afterMark.build(), input);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        std::vector<uint32_t> expected = input;
        expected.insert(expected.begin() + 1, X);
        expected.push_back(Y);
        EXPECT_EQ(result.glyphs, expected);
    }
}

// At end of text a current insertion goes after the last glyph, whatever
// currentInsertBefore says (HarfBuzz), with its cluster; a marked one goes
// at the mark as on any step. An empty run stays empty.
TEST(ContextualGlyphInsertionProcessor2, InsertsAtEndOfText)
{
    struct EndCase {
        const char *name;
        std::vector<uint16_t> endEntry;
        std::vector<uint32_t> input;
        std::vector<uint32_t> glyphs;
        std::vector<uint32_t> clusters;
    };
    const EndCase cases[] = {
        {"current, before", {0, current(1, true), 3, kNone}, {B, B}, {B, B, X}, {0, 1, 1}},
        {"current, after", {0, current(2), 3, kNone}, {B, B}, {B, B, X, Y}, {0, 1, 1, 1}},
        {"marked, no mark", {0, marked(1, true), kNone, 3}, {B, B}, {X, B, B}, {0, 0, 1}},
        {"marked at M", {0, marked(1), kNone, 3}, {B, M, B}, {B, M, X, B}, {0, 1, 1, 2}},
        {"empty run", {0, static_cast<uint16_t>(current(1) | marked(1)), 3, 3}, {}, {}, {}},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        StateMachineFixture f = machine({0, 0, kNone, kNone});
        f.states[0][0] = 3;
        f.entries.push_back(c.endEntry);
        const auto result = runStateMachine(f.build(), c.input);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, c.glyphs);
        EXPECT_EQ(result.clusters, c.clusters);
    }
}

TEST(ContextualGlyphInsertionProcessor2, ReportsGlyphsOutsideTheSubtable)
{
    // Glyphs 6 to 8 of a table of 7, the table ending the subtable.
    StateMachineFixture f = machine({0, static_cast<uint16_t>(current(1) | marked(3)), 3, 6});
    const auto result = runStateMachine(f.build(), {B, A});
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::insertionGlyphs);
    EXPECT_EQ(result.fault.index, 6);
    EXPECT_EQ(result.fault.size, 3u);
    EXPECT_EQ(result.fault.offset, f.tableOffsets[0] + 12u);
    EXPECT_EQ(result.fault.position, 1u);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{B, A}));
}

// Lent storage too small for the insertion: a status, and the run as it
// was before that insertion.
TEST(ContextualGlyphInsertionProcessor2, StopsAtLentStorage)
{
    StateMachineFixture f = machine({0, current(3), 0, kNone});
    const auto result = runStateMachine(f.build(), {A, B}, {}, 4);
    EXPECT_EQ(result.status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::runLimit);
    EXPECT_EQ(result.fault.index, 4);
    EXPECT_EQ(result.fault.size, 5u);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{A, B}));
}

// An A that inserts 31 glyphs after itself and reads itself again for
// ever: the run grows to its bound and stops there, reported, with every
// glyph whole.
TEST(ContextualGlyphInsertionProcessor2, StopsARunThatGrowsWithoutEnd)
{
    StateMachineFixture f = machine({0, static_cast<uint16_t>(current(31) | kEntryDontAdvance), 0, kNone});
    std::vector<uint8_t> glyphs;
    for (int g = 0; g < 31; g += 1) {
        const std::vector<uint8_t> word = StateMachineFixture::words({static_cast<uint16_t>(I + g)});
        glyphs.insert(glyphs.end(), word.begin(), word.end());
    }
    f.tables = {glyphs};
    const auto result = runStateMachine(f.build(), {A, B});
    EXPECT_EQ(result.status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::runLimit);
    EXPECT_EQ(result.fault.index, GlyphRun::kMinimumBound);
    EXPECT_LE(result.glyphs.size(), GlyphRun::kMinimumBound);
    EXPECT_GT(result.glyphs.size() + 31, GlyphRun::kMinimumBound);
    EXPECT_EQ(result.glyphs.front(), A);
    EXPECT_EQ(result.glyphs[1], I);
    EXPECT_EQ(result.glyphs.back(), B);
    EXPECT_EQ(result.glyphs.size() % 31, 2u);
}

TEST(ContextualGlyphInsertionProcessor2, NeedsItsGlyphTableOffset)
{
    using F = StateMachineFixture;
    // A 16-byte body whose class lookup overlaps the header.
    std::vector<uint8_t> subtable = F::longs({12 + 16, 0x20000005u, 1, 4, 14, 0, 0});
    const auto result = runStateMachine(subtable, {A});
    EXPECT_TRUE(result.made);
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::header);
    EXPECT_EQ(result.fault.size, kInsertionHeaderSize);
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{A}));
}

} // namespace

namespace {

// Insertions at or near the current glyph cost next to nothing however
// long the run, and so do insertions that stay at one place; a step that
// inserts both at the first glyph and at the current one, ever further
// apart, moves the run between them each time: a budget of moves stops it.
TEST(ContextualGlyphInsertionProcessor2, BoundsTheGlyphsInsertionsMove)
{
    const std::vector<uint32_t> input(3000, A);
    for (const std::vector<uint16_t> &entry :
         {std::vector<uint16_t>{0, current(3), 0, kNone}, std::vector<uint16_t>{0, marked(3, true), kNone, 0}}) {
        StateMachineFixture cheap = machine(entry);
        const auto result = runStateMachine(cheap.build(), input);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs.size(), 4 * input.size());
    }

    StateMachineFixture far = machine({0, static_cast<uint16_t>(marked(3, true) | current(1)), 3, 0});
    const auto result = runStateMachine(far.build(), input);
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::moveLimit);
    EXPECT_EQ(result.fault.index, 3000 * int64_t{kInsertionMovesPerGlyph});
    EXPECT_GT(result.fault.position, 1000u);
    // Every glyph whole: the groups at the front, each A followed by its X
    // up to the step that stopped, the As after it alone.
    const size_t steps = (result.glyphs.size() - input.size()) / 4;
    ASSERT_EQ(result.glyphs.size(), input.size() + 4 * steps);
    for (size_t g = 0; g < steps; g += 1) {
        EXPECT_EQ(result.glyphs[3 * g], I);
        EXPECT_EQ(result.glyphs[3 * steps + 2 * g + 1], X);
    }
    EXPECT_EQ(result.glyphs[3 * steps + 2 * steps], A);
    EXPECT_EQ(result.glyphs.back(), A);
    // Every glyph moved counts, back towards the front as well as on: step
    // k takes the 5k glyphs before its A to the gap's far side and the
    // same number back, some 10k in all, so that the budget B lasts about
    // sqrt(B / 5) steps (half the moves would last sqrt(2) times longer).
    const double expectedSteps = std::sqrt(3000.0 * kInsertionMovesPerGlyph / 5);
    EXPECT_NEAR(static_cast<double>(steps), expectedSteps, 0.05 * expectedSteps);
}

} // namespace
