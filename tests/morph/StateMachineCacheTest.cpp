// A state machine whose classes and cells are cached, as a plan's
// processors are, steps as one that reads its bytes where only the cache
// could make them differ: past the states the cells hold, into a cell or
// an entry outside the body after cached steps, and on an action-free
// entry that stays on its glyph until the run's budget ends. (Every
// processor test runs both ways through runStateMachine.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;
using zembri_test::singleLookup;
using zembri_test::StateMachineFixture;

constexpr uint16_t N = kContextualNoLookup;
constexpr uint32_t a = 10, x = 13; // a letter (class 4) and glyph x (class 5)

struct Outcome {
    std::vector<uint32_t> glyphs;
    LEErrorCode status = LE_NO_ERROR;
    StateMachineFaults faults;
    uint64_t stepsLeft = 0;
};

Outcome run(const std::vector<uint8_t> &subtable, const std::vector<uint32_t> &glyphs, bool cached)
{
    Outcome outcome;
    PlacedBytes bytes(subtable);
    LETableReference root(bytes.data(), bytes.size());
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    const LEReferenceTo<MorphSubtableHeader2> header(root, status);
    std::unique_ptr<StateMachineProcessor2> processor(
        StateMachineProcessor2::createInstance(header, kUnknownGlyphCount, status, fault));
    EXPECT_NE(processor, nullptr);
    EXPECT_EQ(status, LE_NO_ERROR);
    if (processor == nullptr) {
        return outcome;
    }
    if (cached) {
        EXPECT_TRUE(processor->cacheForRuns());
        EXPECT_NE(processor->cacheBytes(), 0u);
    }
    GlyphRun glyphRun;
    glyphRun.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), status);
    processor->process(glyphRun, status, outcome.faults);
    outcome.status = status;
    outcome.glyphs.assign(glyphRun.glyphs(), glyphRun.glyphs() + glyphRun.size());
    outcome.stepsLeft = glyphRun.work().stepsLeft;
    return outcome;
}

void expectSameFault(const StateTableFault &cached, const StateTableFault &read)
{
    EXPECT_EQ(cached.kind, read.kind);
    EXPECT_EQ(cached.position, read.position);
    EXPECT_EQ(cached.state, read.state);
    EXPECT_EQ(cached.index, read.index);
    EXPECT_EQ(cached.offset, read.offset);
    EXPECT_EQ(cached.size, read.size);
    EXPECT_EQ(cached.available, read.available);
}

// A contextual machine of `states` states over `nClasses` classes: each
// letter moves it on to the next state, the last one substituting it
// (a to 20) and staying there. Every other cell goes back to state 0.
std::vector<uint8_t> chainMachine(uint32_t nClasses, uint32_t states)
{
    Bytes lookups;
    lookups.u32(4).append(singleLookup({{a, 20}}).bytes());
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = nClasses;
    f.firstGlyph = a;
    f.classes = {4, 4, 4, 5};
    f.entries.push_back({0, 0, N, N});
    for (uint32_t s = 0; s < states; s += 1) {
        std::vector<uint16_t> row(nClasses, 0);
        row[4] = static_cast<uint16_t>(s + 1); // entry s + 1: to state s + 1, or the substitution
        f.states.push_back(row);
        f.entries.push_back({static_cast<uint16_t>(s + 1 < states ? s + 1 : s), 0, N,
                             static_cast<uint16_t>(s + 1 < states ? N : 0)});
    }
    f.tables = {lookups.bytes()};
    return f.build();
}

// A contextual machine that reads three letters through cached cells
// (state 0, then state 1), then meets x in state 1, whose entry is
// `onX`: {newState, flags, mark, current}, entry 2.
std::vector<uint8_t> letterThenX(uint16_t xCell, std::vector<uint16_t> onX)
{
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 6;
    f.firstGlyph = a;
    f.classes = {4, 4, 4, 5};
    f.states = {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, xCell}};
    f.entries = {{0, 0, N, N}, {1, 0, N, N}, onX};
    Bytes lookups;
    lookups.u32(4).append(singleLookup({{a, 20}}).bytes());
    f.tables = {lookups.bytes()};
    return f.build();
}

TEST(StateMachineCache, CachedCellsStepAsTheStateArrayDoes)
{
    using K = StateTableFault::Kind;
    struct Case {
        const char *name;
        std::vector<uint8_t> subtable;
        std::vector<uint32_t> input, output;
        LEErrorCode status;
        K stop;            // the fault the machine stops on, or none
        uint32_t position; // its position and state
        uint32_t state;
        K wentOn; // the first fault gone past, or none
    };
    const uint32_t manyStates = kCachedStates + 8; // the cells hold kCachedStates of them
    const uint32_t wideStates = kCachedStates / 4; // 40 classes: the cells hold 65536 / 40 = 1638 rows
    std::vector<uint32_t> manyLetters(manyStates + 1, a);
    std::vector<uint32_t> manyOut(manyLetters);
    manyOut[manyStates - 1] = manyOut[manyStates] = 20;
    std::vector<uint32_t> wideLetters(wideStates + 1, a);
    std::vector<uint32_t> wideOut(wideLetters);
    wideOut[wideStates - 1] = wideOut[wideStates] = 20;
    const Case cases[] = {
        {"more states than the cells hold", chainMachine(6, manyStates), manyLetters, manyOut, LE_NO_ERROR, K::none, 0,
         0, K::none},
        {"more cells than the cache holds", chainMachine(40, wideStates), wideLetters, wideOut, LE_NO_ERROR, K::none,
         0, 0, K::none},
        {"an entry past the body after cached steps", letterThenX(0x7FFF, {0, 0, N, N}), {a, a, a, x, a},
         {a, a, a, x, a}, LE_OUT_OF_BOUNDS_ERROR, K::entryTable, 3, 1, K::none},
        {"a state past the body after cached steps", letterThenX(2, {0x7000, 0, N, N}), {a, a, a, x, a},
         {a, a, a, x, a}, LE_OUT_OF_BOUNDS_ERROR, K::stateArray, 4, 0x7000, K::none},
        // The mark, position 0 until an entry sets it, is substituted
        // before the machine stops.
        {"a substitution, then a state past the body", letterThenX(2, {0x7000, 0, 0, N}), {a, a, x, a},
         {20, a, x, a}, LE_OUT_OF_BOUNDS_ERROR, K::stateArray, 3, 0x7000, K::none},
        // Action-free, it stays on the letter until the run's budget is
        // spent; then it moves on, and says so at the end.
        {"an action-free entry that stays", letterThenX(2, {1, kEntryDontAdvance, N, N}), {a, x, a, x},
         {a, x, a, x}, LE_OUT_OF_BOUNDS_ERROR, K::none, 0, 0, K::stepLimit},
        {"a lookup that stays", letterThenX(2, {1, kEntryDontAdvance, N, 0}), {a, a, x, a}, {a, a, x, a},
         LE_OUT_OF_BOUNDS_ERROR, K::none, 0, 0, K::stepLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome read = run(c.subtable, c.input, false);
        const Outcome cached = run(c.subtable, c.input, true);
        EXPECT_EQ(read.glyphs, c.output);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.faults.stopped, c.stop != K::none);
        if (c.stop != K::none) {
            EXPECT_EQ(read.faults.stop.kind, c.stop);
            EXPECT_EQ(read.faults.stop.position, c.position);
            EXPECT_EQ(read.faults.stop.state, c.state);
        }
        EXPECT_EQ(read.faults.wentOnCount, c.wentOn != K::none ? 1u : 0u);
        EXPECT_EQ(read.faults.wentOn[0].kind, c.wentOn);
        EXPECT_EQ(cached.glyphs, read.glyphs);
        EXPECT_EQ(cached.status, read.status);
        EXPECT_EQ(cached.stepsLeft, read.stepsLeft);
        EXPECT_EQ(cached.faults.stopped, read.faults.stopped);
        expectSameFault(cached.faults.stop, read.faults.stop);
        ASSERT_EQ(cached.faults.wentOnCount, read.faults.wentOnCount);
        for (uint32_t k = 0; k < read.faults.wentOnCount; k += 1) {
            expectSameFault(cached.faults.wentOn[k], read.faults.wentOn[k]);
        }
    }
}

} // namespace
} // namespace zembri_48
