// The deep check of a 'morx' table's state machines: each kind of fault a
// run can meet is found behind the input that reaches it (glyph A, then
// B), and that input, run through the driver, meets the same fault where
// B alone does not; dontAdvance loops; the notes of what no input reaches
// and of a bound that cut the search; a clean machine gives nothing.
#include "morph/MorxDeepCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/GlyphRun.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorphTables.h"
#include "morph/MorxDriver.h"
#include "sfnt/FontFile.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

constexpr uint16_t A = 10; // class 4: state 0 goes to state 1
constexpr uint16_t B = 11; // class 5: in state 1 takes entry 2, the one under test
constexpr uint16_t N = 0xFFFF;
constexpr uint32_t kGlyphCount = 14;

class Findings : public MorxObserver {
public:
    void checkFinding(const MorxFinding &f) override
    {
        found.push_back(f);
        values.emplace_back(f.values, f.values + f.valueCount);
    }
    void fault(const MorxFault &f) override
    {
        if (f.kind == MorxFault::stateMachine) {
            runFaults.push_back(f.machine.kind);
        }
    }
    std::vector<MorxFinding> found;
    std::vector<std::vector<uint32_t>> values; // each finding's, copied while they were valid
    std::vector<StateTableFault::Kind> runFaults;
};

// A machine of glyphs A, B and C (classes 4 to 6) whose state 1, after A,
// takes entry 2 on B; every other cell takes entry 0 back to state 0, or
// entry 1 to state 1 on A. `entries` are entries 0, 1, 2, ... with their
// payloads; `rows` past the first two may be added.
StateMachineFixture abMachine(uint8_t type, std::vector<std::vector<uint16_t>> entries,
                              std::vector<std::vector<uint8_t>> tables, uint16_t cellOfB = 2,
                              std::vector<std::vector<uint16_t>> rows = {})
{
    StateMachineFixture f;
    f.type = type;
    f.nClasses = 7;
    f.firstGlyph = A;
    f.classes = {4, 5, 6};
    f.states = {{0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, cellOfB, 0}};
    for (const std::vector<uint16_t> &row : rows) {
        f.states.push_back(row);
    }
    f.entries = std::move(entries);
    f.tables = std::move(tables);
    return f;
}

std::vector<uint8_t> morxOf(StateMachineFixture machine)
{
    Bytes subtable;
    subtable.append(machine.build());
    return morxOfOneChain({subtable}).bytes();
}

LETableReference tableOf(const std::vector<uint8_t> &morx)
{
    return LETableReference(morx.data(), static_cast<uint32_t>(morx.size()));
}

MorxSettings withGlyphs(uint32_t glyphCount = kGlyphCount)
{
    MorxSettings settings;
    settings.glyphCount = glyphCount;
    return settings;
}

// The faults the driver's run of `glyphs` reports.
std::vector<StateTableFault::Kind> runFaultsOf(const std::vector<uint8_t> &morx, const std::vector<uint32_t> &glyphs)
{
    GlyphRun run;
    LEErrorCode success = LE_NO_ERROR;
    run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
    Findings observer;
    applyMorx(tableOf(morx), withGlyphs(), run, success, &observer);
    return observer.runFaults;
}

bool holds(const std::vector<StateTableFault::Kind> &kinds, StateTableFault::Kind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(MorxDeepCheck, EachFaultFoundBehindItsInputAndMetAgainWhenTheInputRuns)
{
    const uint16_t dontAdvance = kEntryDontAdvance;
    const uint16_t push = kLigatureSetComponent;
    const uint16_t pushAndAct = kLigatureSetComponent | kLigaturePerformAction;
    const std::vector<uint8_t> noLigatures = StateMachineFixture::words({99});
    struct Case {
        std::string name;
        StateMachineFixture machine;
        MorxFinding::Kind kind;
        StateTableFault::Kind fault;
        std::vector<uint32_t> input; // in logical order
        uint32_t count;              // the finding's: glyph values play a part (1), a loop's length
    };
    const Case cases[] = {
        {"a new state whose row lies outside the body, met at end of text",
         abMachine(0, {{0, 0}, {1, 0}, {0x7FFF, 0}}, {}), MorxFinding::reachedFault, StateTableFault::stateArray,
         {A, B}, 0},
        {"a cell naming an entry outside the body", abMachine(0, {{0, 0}, {1, 0}}, {}, 0x7FFF),
         MorxFinding::reachedFault, StateTableFault::entryTable, {A, B}, 0},
        {"the same, the subtable run backward: the input in logical order",
         [] {
             StateMachineFixture m = abMachine(0, {{0, 0}, {1, 0}}, {}, 0x7FFF);
             m.coverage = 0x40000000u;
             return m;
         }(),
         MorxFinding::reachedFault, StateTableFault::entryTable, {B, A}, 0},
        {"dontAdvance steps between states 1 and 2 on B",
         abMachine(0, {{0, 0}, {1, 0}, {2, dontAdvance}, {1, dontAdvance}}, {}, 2, {{0, 0, 0, 0, 1, 3, 0}}),
         MorxFinding::dontAdvanceLoop, StateTableFault::stepLimit, {A, B}, 2},
        {"a per-glyph lookup whose offset lies outside the body",
         abMachine(1, {{0, 0, N, N}, {1, 0, N, N}, {0, 0, N, 0x3FFF}},
                   {[] {
                       Bytes lookups;
                       return lookups.u32(4).append(singleLookup({{A, 20}}).bytes()).bytes();
                   }()}),
         MorxFinding::reachedFault, StateTableFault::substitutionLookup, {A, B}, 0},
        {"an action list outside the body",
         abMachine(2, {{0, 0, 0}, {1, push, 0}, {0, pushAndAct, 0x3FFF}},
                   {StateMachineFixture::longs({ligatureAction(0, true)}), StateMachineFixture::words({0}),
                    noLigatures}),
         MorxFinding::reachedFault, StateTableFault::ligatureAction, {A, B}, 0},
        {"an action list popping two components from a stack of one (A is not pushed)",
         abMachine(2, {{0, 0, 0}, {1, 0, 0}, {0, pushAndAct, 0}},
                   {StateMachineFixture::longs({ligatureAction(-B), ligatureAction(-B, true)}),
                    StateMachineFixture::words({0}), noLigatures}),
         MorxFinding::reachedFault, StateTableFault::stackUnderflow, {A, B}, 0},
        {"a component index outside the body, from A's glyph value: B pushes nothing, the list pops A",
         abMachine(2, {{0, 0, 0}, {1, push, 0}, {0, kLigaturePerformAction, 0}},
                   {StateMachineFixture::longs({ligatureAction(1000, true)}), StateMachineFixture::words({0}),
                    noLigatures}),
         MorxFinding::reachedFault, StateTableFault::componentIndex, {A, B}, 1},
        {"a ligature index outside the body, from B's component value",
         abMachine(2, {{0, 0, 0}, {1, push, 0}, {0, pushAndAct, 0}},
                   {StateMachineFixture::longs({ligatureAction(-B, true)}), StateMachineFixture::words({500}),
                    noLigatures}),
         MorxFinding::reachedFault, StateTableFault::ligatureIndex, {A, B}, 1},
        {"insertion glyphs outside the body",
         abMachine(5, {{0, 0, N, N}, {1, 0, N, N}, {0, 2 << 5, 0x7FF0, N}}, {StateMachineFixture::words({7, 8})}),
         MorxFinding::reachedFault, StateTableFault::insertionGlyphs, {A, B}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> morx = morxOf(c.machine);
        Findings observer;
        const MorxDeepCheckResult result =
            checkMorxDeep(tableOf(morx), withGlyphs(), &observer);
        ASSERT_EQ(result.faults, 1u);
        ASSERT_EQ(observer.found.size(), 1u + result.notes);
        MorxFinding f = observer.found[0];
        f.values = observer.values[0].data(); // the finding's own were valid only during the call
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.state.kind, c.fault);
        EXPECT_EQ(f.chain, 0u);
        EXPECT_EQ(f.subtable, 0u);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(observer.values[0], c.input);
        // The input meets the fault when the table runs; B alone, which
        // never reaches state 1, does not.
        EXPECT_TRUE(holds(runFaultsOf(morx, c.input), c.fault));
        EXPECT_FALSE(holds(runFaultsOf(morx, {B}), c.fault));
        // The words say what the run meets and give the glyphs.
        char text[512];
        describeMorxFinding(f, text, sizeof text);
        EXPECT_NE(std::string(text).find("glyphs " + std::to_string(c.input[0]) + " " + std::to_string(c.input[1])),
                  std::string::npos)
            << text;
    }
}

TEST(MorxDeepCheck, ACleanMachineGivesNothingButItsCounts)
{
    const std::vector<uint8_t> morx = morxOf(aedLigatureMachine());
    Findings observer;
    const MorxDeepCheckResult result =
        checkMorxDeep(tableOf(morx), withGlyphs(), &observer);
    EXPECT_TRUE(observer.found.empty());
    EXPECT_EQ(result.faults + result.notes, 0u);
    EXPECT_EQ(result.chains, 1u);
    EXPECT_EQ(result.subtables, 1u);
    EXPECT_EQ(result.stateMachines, 1u);
    EXPECT_EQ(result.states, 3u);
    EXPECT_EQ(result.entries, 6u);
    EXPECT_FALSE(result.cut);
}

TEST(MorxDeepCheck, NotesWhatNoGlyphOfTheFontReaches)
{
    // A font of 12 glyphs has no D (12) and no x (13): entries 3, 4 and 5,
    // which states 1 and 2 take on them, are never taken.
    const std::vector<uint8_t> morx = morxOf(aedLigatureMachine());
    Findings observer;
    const MorxDeepCheckResult result =
        checkMorxDeep(tableOf(morx), withGlyphs(12), &observer);
    EXPECT_EQ(result.faults, 0u);
    ASSERT_EQ(observer.found.size(), 1u);
    EXPECT_EQ(observer.found[0].kind, MorxFinding::unreachedEntries);
    EXPECT_TRUE(observer.found[0].isNote());
    EXPECT_EQ(observer.found[0].count, 3u);
    EXPECT_EQ(observer.found[0].size, 6u);
    EXPECT_EQ(observer.values[0], (std::vector<uint32_t>{3, 4, 5}));
}

TEST(MorxDeepCheck, StateOneIsAStartOfLineNoRunTakes)
{
    // A font of 11 glyphs has A (10) but no E, D or x. State 1, which A
    // reaches, and state 2, which only E reaches, both count; with no A,
    // state 1 is still the format's start of a line (reached, never run),
    // and state 2 is the one no input reaches.
    const std::vector<uint8_t> morx = morxOf(aedLigatureMachine());
    const struct {
        uint32_t glyphCount;
        uint64_t states;
    } cases[] = {{11, 2}, {10, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.glyphCount);
        Findings observer;
        const MorxDeepCheckResult result = checkMorxDeep(tableOf(morx), withGlyphs(c.glyphCount), &observer);
        EXPECT_EQ(result.faults, 0u);
        EXPECT_EQ(result.states, c.states);
        ASSERT_EQ(observer.found.size(), 2u);
        EXPECT_EQ(observer.found[0].kind, MorxFinding::unreachedStates);
        EXPECT_EQ(observer.values[0], std::vector<uint32_t>{2});
        EXPECT_EQ(observer.found[1].kind, MorxFinding::unreachedEntries);
    }
}

TEST(MorxDeepCheck, EachBoundCutsTheSearchWithANote)
{
    // The fault lies two glyphs deep, in each of two subtables.
    Bytes subtable;
    subtable.append(abMachine(0, {{0, 0}, {1, 0}}, {}, 0x7FFF).build());
    const std::vector<uint8_t> morx = morxOfOneChain({subtable, subtable}).bytes();
    struct Case {
        const char *name;
        MorxDeepCheckLimits limits;
        uint32_t faults; // of the two
    };
    const auto limited = [](uint32_t nodes, uint64_t work, uint64_t tableWork) {
        MorxDeepCheckLimits limits;
        limits.nodes = nodes;
        limits.work = work;
        limits.tableWork = tableWork;
        return limits;
    };
    const Case cases[] = {
        {"one node a subtable", limited(1, 1u << 23, 1u << 26), 0},
        {"the 14 class lookups alone a subtable", limited(1u << 18, 14, 1u << 26), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Findings observer;
        const MorxDeepCheckResult result = checkMorxDeep(tableOf(morx), withGlyphs(), &observer, c.limits);
        EXPECT_TRUE(result.cut);
        EXPECT_EQ(result.faults, c.faults);
        ASSERT_EQ(observer.found.size(), 2u);
        EXPECT_EQ(observer.found[0].kind, MorxFinding::searchCut);
        EXPECT_EQ(observer.found[1].kind, MorxFinding::searchCut);
        EXPECT_EQ(observer.found[1].subtable, 1u);
    }
    // The table's budget: the least that finds the first subtable's fault
    // leaves the second unsearched, and says so.
    uint64_t least = 1;
    MorxDeepCheckResult result;
    Findings observer;
    for (; least < 10000 && result.faults == 0; least += 1) {
        observer = Findings();
        result = checkMorxDeep(tableOf(morx), withGlyphs(), &observer, limited(1u << 18, 1u << 23, least));
    }
    EXPECT_TRUE(result.cut);
    EXPECT_EQ(result.faults, 1u);
    ASSERT_FALSE(observer.found.empty());
    EXPECT_EQ(observer.found.back().kind, MorxFinding::searchCut);
    EXPECT_EQ(observer.found.back().subtable, 1u);
    // Unbounded, both are found and nothing is cut.
    observer = Findings();
    result = checkMorxDeep(tableOf(morx), withGlyphs(), &observer);
    EXPECT_FALSE(result.cut);
    EXPECT_EQ(result.faults, 2u);
}

uint32_t longAt(const LETableReference &table, uint64_t at)
{
    const uint8_t *b = table.start + at;
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Subtable `s` of chain `c`, which the check's own walk has found whole
// inside the table; empty where the walk here finds it is not.
LETableReference subtableOf(const LETableReference &morx, uint32_t c, uint32_t s)
{
    uint64_t chain = 8;
    for (uint32_t k = 0;; k += 1) {
        if (chain + 16 > morx.length) {
            return LETableReference(nullptr, 0);
        }
        if (k == c) {
            break;
        }
        chain += longAt(morx, chain + 4);
    }
    uint64_t at = chain + 16 + 12 * uint64_t{longAt(morx, chain + 8)};
    for (uint32_t k = 0;; k += 1) {
        if (at + 12 > morx.length || at + longAt(morx, at) > morx.length) {
            return LETableReference(nullptr, 0);
        }
        if (k == s) {
            return LETableReference(morx.start + at, longAt(morx, at));
        }
        at += longAt(morx, at);
    }
}

// Every fault the deep check finds with an input, in the fuzz corpus and
// the state-machine fixtures, is met again when that input runs through
// its subtable, as the driver takes a subtable.
TEST(MorxDeepCheck, EveryInputItGivesMeetsItsFaultWhenItRuns)
{
    size_t found = 0;
    for (const char *folder : {ZEMBRI_FUZZ_DIR "/corpus/font", ZEMBRI_FUZZ_DIR "/regressions/font",
                               ZEMBRI_STATE_FIXTURES_DIR}) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".ttx") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            PlacedBytes bytes(data);
            const LETableReference file(bytes.data(), bytes.size());
            Findings observer;
            MorxDeepCheckResult result;
            LEErrorCode status = LE_NO_ERROR;
            if (checkFontMorxDeep(file, 0, MorxSettings(), result, status, &observer) != FontMorx::applied) {
                continue;
            }
            LEErrorCode fontStatus = LE_NO_ERROR;
            const FontFile font(file, 0, fontStatus);
            const LETableReference morx = font.getTable(makeTag('m', 'o', 'r', 'x'), fontStatus);
            const uint32_t glyphCount = font.getGlyphCount();
            for (size_t k = 0; k < observer.found.size(); k += 1) {
                const MorxFinding &f = observer.found[k];
                if (f.kind != MorxFinding::reachedFault && f.kind != MorxFinding::dontAdvanceLoop) {
                    continue;
                }
                found += 1;
                const LETableReference bytesOfSubtable = subtableOf(morx, f.chain, f.subtable);
                ASSERT_FALSE(bytesOfSubtable.isEmpty());
                LEErrorCode made = LE_NO_ERROR;
                const LEReferenceTo<MorphSubtableHeader2> subtable(bytesOfSubtable, made);
                MorxSubtableInfo info{f.chain, f.subtable, 0, bytesOfSubtable.length, longAt(bytesOfSubtable, 4),
                                      longAt(bytesOfSubtable, 8), 0xFFFFFFFFu, bytesOfSubtable.start[7], -1,
                                      SubtableOutcome::applied, false, StateTableShape()};
                MorxSettings settings;
                settings.glyphCount = glyphCount;
                const std::vector<uint32_t> &input = observer.values[k];
                GlyphRun run;
                run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), made);
                Findings ran;
                applyMorphSubtable(subtable, info, settings, run, made, &ran);
                EXPECT_TRUE(holds(ran.runFaults, f.state.kind)) << "finding " << k << " of chain " << f.chain
                                                                 << ", subtable " << f.subtable;
            }
            if (::testing::Test::HasFailure()) {
                return; // one file's report is enough to go on
            }
        }
    }
    EXPECT_GT(found, 100u);
}

} // namespace
} // namespace zembri_48
