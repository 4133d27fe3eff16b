// Rearrangement subtables (type 0): the sixteen verbs, the marked range's
// rules, dontAdvance, end of text, clusters and the range's cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morph/IndicRearrangementProcessor2.h"
#include "support/StateMachineFixture.h"
#include "support/StateMachineRun.h"

using namespace zembri_48;
using zembri_test::runStateMachine;
using zembri_test::StateMachineFixture;

namespace {

// Letters a..f are glyphs 10..15 (class 4); g is glyph 16 (class 5).
constexpr uint32_t a = 10, b = 11, c = 12, d = 13, g = 16;
constexpr uint16_t kFirst = kRearrangementMarkFirst;
constexpr uint16_t kLast = kRearrangementMarkLast;
constexpr uint16_t kStay = kEntryDontAdvance;

StateMachineFixture machine(std::vector<std::vector<uint16_t>> states, std::vector<std::vector<uint16_t>> entries)
{
    StateMachineFixture f;
    f.type = 0;
    f.nClasses = 6;
    f.firstGlyph = a;
    f.classes = {4, 4, 4, 4, 4, 4, 5};
    f.states = std::move(states);
    f.entries = std::move(entries);
    return f;
}

// Marks every letter into one range, then runs `verb` at end of text.
std::vector<uint8_t> verbAtEndOfText(uint16_t verb)
{
    return machine({{0, 0, 0, 0, 1, 0}, {3, 0, 0, 0, 2, 0}},
                   {{0, 0}, {1, kFirst | kLast}, {1, kLast}, {0, verb}})
        .build();
}

std::vector<uint32_t> letters(const std::string &text)
{
    std::vector<uint32_t> glyphs;
    for (const char ch : text) {
        glyphs.push_back(a + static_cast<uint32_t>(ch - 'a'));
    }
    return glyphs;
}

TEST(IndicRearrangementProcessor2, EveryVerbOnFiveGlyphs)
{
    // "abcde" is A B x C D with x = c; Apple's table, verb by verb.
    const char *expected[16] = {"abcde", "bcdea", "eabcd", "ebcda", "cdeab", "cdeba", "deabc", "edabc",
                                "debca", "edbca", "ecdab", "ecdba", "decab", "decba", "edcab", "edcba"};
    for (uint16_t verb = 0; verb < 16; verb += 1) {
        SCOPED_TRACE(verb);
        const auto result = runStateMachine(verbAtEndOfText(verb), letters("abcde"));
        ASSERT_TRUE(result.made);
        EXPECT_EQ(result.status, LE_NO_ERROR);
        EXPECT_EQ(result.glyphs, letters(expected[verb]));
        // HarfBuzz's clusters: a moved range becomes one cluster.
        const std::vector<uint32_t> clusters = verb == 0 ? std::vector<uint32_t>{0, 1, 2, 3, 4}
                                                         : std::vector<uint32_t>(5, 0);
        EXPECT_EQ(result.clusters, clusters);
    }
}

TEST(IndicRearrangementProcessor2, ShortRangesAndEmptyMiddles)
{
    struct Case {
        uint16_t verb;
        const char *input, *expected;
    };
    const Case cases[] = {
        // x may be empty: the fewest glyphs a verb names.
        {1, "a", "a"},       {3, "ab", "ba"},     {5, "ab", "ba"},    {7, "ab", "ba"},
        {8, "abc", "bca"},   {11, "abc", "cba"},  {12, "abcd", "cdab"}, {15, "abcd", "dcba"},
        // One glyph fewer than the verb names: nothing moves.
        {3, "a", "a"},       {4, "a", "a"},       {9, "ab", "ab"},    {10, "ab", "ab"},
        {13, "abc", "abc"},  {14, "abc", "abc"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(std::to_string(t.verb) + " on " + t.input);
        const auto result = runStateMachine(verbAtEndOfText(t.verb), letters(t.input));
        EXPECT_EQ(result.glyphs, letters(t.expected));
        EXPECT_EQ(result.status, LE_NO_ERROR);
    }
}

TEST(IndicRearrangementProcessor2, MarkRules)
{
    struct Case {
        const char *name;
        std::vector<std::vector<uint16_t>> states;
        std::vector<std::vector<uint16_t>> entries;
        std::vector<uint32_t> input, expected;
    };
    const std::vector<Case> cases = {
        // markLast with no markFirst: the range starts at position 0; and
        // the mark moves before the verb of its own entry.
        {"markLast before any markFirst", {{0, 0, 0, 0, 0, 1}}, {{0, 0}, {0, kLast | 2}}, {a, b, c, g, d},
         {g, a, b, c, d}},
        {"markFirst past the range's end empties it", {{0, 0, 0, 0, 1, 2}}, {{0, 0}, {0, kLast}, {0, kFirst | 1}},
         {a, b, g, c}, {a, b, g, c}},
        // markLast at end of text takes the range to the run's end.
        {"markLast at end of text", {{0, 0, 0, 0, 1, 0}, {2, 0, 0, 0, 3, 0}},
         {{0, 0}, {1, kFirst}, {0, kLast | 2}, {1, 0}}, {a, b, c}, {c, a, b}},
        {"markFirst at end of text empties the range", {{0, 0, 0, 0, 1, 0}, {2, 0, 0, 0, 3, 0}},
         {{0, 0}, {1, kFirst | kLast}, {0, kFirst | 2}, {1, kLast}}, {a, b, c}, {a, b, c}},
        // A glyph of no class (1) triggers its entry's verb like any other.
        {"verb on an out-of-bounds glyph", {{0, 1, 0, 0, 0, 0}}, {{0, 0}, {0, kLast | 2}}, {a, b, 50}, {50, a, b}},
        // The marks persist: two verbs in a row act on the same positions.
        {"verbs repeat on a range that stays", {{0, 0, 0, 0, 1, 2}}, {{0, 0}, {0, kLast}, {0, 1}}, {a, b, c, g, g},
         {c, a, b, g, g}},
        // ... and so does the end-of-text step's verb.
        {"a verb at end of text on a range set earlier", {{3, 0, 0, 0, 1, 2}},
         {{0, 0}, {0, kLast}, {0, 2}, {0, 3}}, {a, b, c, g}, {b, a, c, g}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const auto result = runStateMachine(machine(t.states, t.entries).build(), t.input);
        EXPECT_EQ(result.glyphs, t.expected);
        EXPECT_EQ(result.status, LE_NO_ERROR);
    }
}

TEST(IndicRearrangementProcessor2, DontAdvanceReadsTheGlyphNowAtThePosition)
{
    // At g: verb 2 brings g to the front and the machine stays; the
    // position now holds a, a letter, which state 1 leaves alone. Had it
    // advanced, or classed the old glyph, state 1's verb 1 would undo it.
    auto f = machine({{0, 0, 0, 0, 1, 2}, {3, 0, 0, 0, 0, 3}},
                           {{0, 0}, {0, kFirst}, {1, kLast | kStay | 2}, {0, 1}});
    const auto result = runStateMachine(f.build(), {a, g});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{g, a}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(result.status, LE_NO_ERROR);
}

TEST(IndicRearrangementProcessor2, EndOfTextRunsOnceWhateverItsEntrySays)
{
    // dontAdvance on the end-of-text entry: verb 1 rotates the range once.
    auto f = machine({{0, 0, 0, 0, 1, 0}, {2, 0, 0, 0, 1, 0}}, {{0, 0}, {1, kLast}, {0, kStay | 1}});
    const auto result = runStateMachine(f.build(), {a, b, c});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{b, c, a}));
    EXPECT_EQ(result.status, LE_NO_ERROR);

    // An empty run takes the end-of-text step alone, with no range.
    EXPECT_TRUE(runStateMachine(f.build(), {}).glyphs.empty());
}

TEST(IndicRearrangementProcessor2, AMachineThatLoopsEndsWithTheRunWhole)
{
    // dontAdvance for ever, rotating the range each time.
    auto f = machine({{0, 0, 0, 0, 1, 0}}, {{0, 0}, {0, kLast | kStay | 1}});
    const auto result = runStateMachine(f.build(), {a, b, c});
    EXPECT_EQ(result.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(result.fault.kind, StateTableFault::stepLimit);
    EXPECT_EQ(result.fault.position, 0u);
    EXPECT_EQ(result.fault.index, int64_t{kDontAdvanceMinimumSteps});
    std::vector<uint32_t> sorted = result.glyphs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{a, b, c}));
}

TEST(IndicRearrangementProcessor2, RangesLongerThanSixtyFourStayAsTheyAre)
{
    for (const uint32_t length : {64u, 65u}) {
        SCOPED_TRACE(length);
        std::vector<uint32_t> input(length, b);
        input[0] = a;
        const auto result = runStateMachine(verbAtEndOfText(1), input);
        std::vector<uint32_t> rotated(input.begin() + 1, input.end());
        rotated.push_back(a);
        EXPECT_EQ(result.glyphs, length <= kMaximumRearrangedRange ? rotated : input);
    }
}

TEST(IndicRearrangementProcessor2, GlyphsMoveWithTheirUpperBitsAndClusters)
{
    const auto result = runStateMachine(verbAtEndOfText(3), {0x10000u | a, b, 0x20000u | c}, {7, 8, 9});
    EXPECT_EQ(result.glyphs, (std::vector<uint32_t>{0x20000u | c, b, 0x10000u | a}));
    EXPECT_EQ(result.clusters, (std::vector<uint32_t>{7, 7, 7}));
}

TEST(IndicRearrangementProcessor2, RearrangeGlyphsChecksItsRange)
{
    GlyphRun run;
    LEErrorCode status = LE_NO_ERROR;
    const std::vector<uint32_t> glyphs = letters("abcd");
    run.assign(glyphs.data(), nullptr, 4, status);
    EXPECT_FALSE(rearrangeGlyphs(run, 0, 5, 1)); // past the run
    EXPECT_FALSE(rearrangeGlyphs(run, 2, 2, 1)); // empty
    EXPECT_FALSE(rearrangeGlyphs(run, 0, 4, 0)); // no verb
    EXPECT_FALSE(rearrangeGlyphs(run, 0, 4, 16));
    EXPECT_EQ(std::vector<uint32_t>(run.glyphs(), run.glyphs() + 4), glyphs);
    EXPECT_TRUE(rearrangeGlyphs(run, 1, 4, 2));
    EXPECT_EQ(std::vector<uint32_t>(run.glyphs(), run.glyphs() + 4), letters("adbc"));
    EXPECT_EQ(rearrangementNamedGlyphs(0), 0u);
    EXPECT_EQ(rearrangementNamedGlyphs(15), 4u);
}

} // namespace
