// The driver over state-machine subtables: which run backward for each
// coverage and direction, the run restored after them, a machine's fault
// reported with where it stopped while later subtables still run, and a
// caller's fixed array, lent to the run, that cannot be lengthened.
#include "morph/MorxDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/PlanAgreement.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
using zembri_test::firstLetterMachine;

namespace {

using zembri_test::Bytes;
using zembri_test::mappingSubtable;
using zembri_test::morxOfOneChain;
using zembri_test::PlacedBytes;
using zembri_test::StateMachineFixture;

constexpr uint16_t N = kContextualNoLookup;


// An insertion subtable that puts glyph 99 after every letter.
Bytes insertAfterLetters()
{
    StateMachineFixture f;
    f.type = 5;
    f.nClasses = 5;
    f.firstGlyph = 10;
    f.classes = {4, 4, 4};
    f.states = {{0, 0, 0, 0, 1}};
    f.entries = {{0, 0, N, N}, {0, 1 << 5, 0, N}};
    f.tables = {StateMachineFixture::words({99})};
    Bytes b;
    return b.append(f.build());
}

class Recorder : public MorxObserver {
public:
    void subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &,
                          const GlyphRun &run) override
    {
        seen.push_back(std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size()));
        backward.push_back(info.backward);
    }
    void subtable(const MorxSubtableInfo &info) override { infos.push_back(info); }
    void fault(const MorxFault &fault) override { faults.push_back(fault); }
    std::vector<std::vector<uint32_t>> seen;
    std::vector<bool> backward;
    std::vector<MorxSubtableInfo> infos;
    std::vector<MorxFault> faults;
};

struct Applied {
    std::vector<uint32_t> glyphs, clusters;
    LEErrorCode status = LE_NO_ERROR;
    Recorder report;
};

Applied apply(const Bytes &table, const std::vector<uint32_t> &glyphs, TextDirection direction)
{
    Applied result;
    PlacedBytes bytes(table.bytes());
    MorxSettings settings;
    settings.direction = direction;
    GlyphRun run;
    run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), result.status);
    applyMorx(LETableReference(bytes.data(), bytes.size()), settings, run, result.status, &result.report);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        result.glyphs.push_back(run.glyph(i));
        result.clusters.push_back(run.cluster(i));
    }
    zembri_test::expectTablePlanAgrees(LETableReference(bytes.data(), bytes.size()), settings, glyphs);
    return result;
}

TEST(MorxDriver, CoverageAndDirectionChooseTheOrder)
{
    // reverse = bit 30 when bit 28 is set, else bit 30 against the run's
    // own direction; the run is stored in logical order.
    struct Case {
        uint32_t coverage;
        bool ltr, rtl;
    };
    const Case cases[] = {
        {0x20000001u, false, true},  // layout order
        {0x30000001u, false, false}, // logical order
        {0x60000001u, true, false},  // reverse layout order
        {0x70000001u, true, true},   // reverse logical order
    };
    for (const Case &c : cases) {
        for (const TextDirection direction :
             {TextDirection::ltr, TextDirection::rtl, TextDirection::ttb, TextDirection::btt}) {
            const bool backward = isBackward(direction) ? c.rtl : c.ltr;
            SCOPED_TRACE(std::to_string(c.coverage) + " direction " + std::to_string(static_cast<int>(direction)));
            EXPECT_EQ(processesBackward(c.coverage, direction), backward);
            const Applied r = apply(morxOfOneChain({firstLetterMachine(c.coverage)}), {10, 11, 12}, direction);
            EXPECT_EQ(r.status, LE_NO_ERROR);
            // Backward, the first letter met is the last one stored; the
            // run comes back in its stored order with its clusters.
            EXPECT_EQ(r.glyphs, backward ? (std::vector<uint32_t>{10, 11, 22}) : (std::vector<uint32_t>{20, 11, 12}));
            EXPECT_EQ(r.clusters, (std::vector<uint32_t>{0, 1, 2}));
            ASSERT_EQ(r.report.seen.size(), 1u);
            EXPECT_EQ(r.report.seen[0],
                      backward ? (std::vector<uint32_t>{12, 11, 10}) : (std::vector<uint32_t>{10, 11, 12}));
            EXPECT_EQ(r.report.infos[0].backward, backward);
        }
    }
    // The names of the two directions before there were four.
}

TEST(MorxDriver, AStateMachineFaultStopsOnlyItsSubtable)
{
    // Lookup 0xFFFE's offset lies far past the subtable: the machine stops
    // at the first letter; the non-contextual subtable after it still runs.
    const Applied r = apply(morxOfOneChain({firstLetterMachine(0x20000001u, 0xFFFE), mappingSubtable({{11, 111}})}),
                            {10, 11}, TextDirection::ltr);
    EXPECT_EQ(r.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(r.glyphs, (std::vector<uint32_t>{10, 111}));
    ASSERT_EQ(r.report.faults.size(), 1u);
    const MorxFault &f = r.report.faults[0];
    EXPECT_EQ(f.kind, MorxFault::stateMachine);
    EXPECT_EQ(f.subtable, 0u);
    EXPECT_EQ(f.machine.kind, StateTableFault::substitutionLookup);
    EXPECT_EQ(f.machine.position, 0u);
    EXPECT_EQ(f.machine.state, 0u);
    EXPECT_EQ(f.machine.index, 0xFFFE);
    ASSERT_EQ(r.report.infos.size(), 2u);
    EXPECT_EQ(r.report.infos[0].outcome, SubtableOutcome::applied);
    EXPECT_EQ(r.report.infos[1].outcome, SubtableOutcome::applied);
}

// A contextual machine that adds 1 to the current glyph (10 to 9010) and
// stays on it (dontAdvance): each of its steps shows in the glyph.
Bytes countingMachine()
{
    constexpr uint16_t kCount = 9001;
    Bytes values;
    values.u16(8).u16(10).u16(kCount);
    for (uint32_t g = 0; g < kCount; g += 1) {
        values.u16(11 + g);
    }
    Bytes lookups;
    lookups.u32(4).append(values.bytes());
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 5;
    f.firstGlyph = 10;
    f.classes.assign(kCount, 4);
    f.states = {{0, 0, 0, 0, 1}};
    f.entries = {{0, 0, N, N}, {0, kEntryDontAdvance, N, 0}};
    f.tables = {lookups.bytes()};
    Bytes b;
    return b.append(f.build());
}

// The run's dontAdvance budget, max(64 n, 4096) steps, is one for all its
// subtables, as HarfBuzz keeps one a buffer: the first looping subtable
// spends it, the later ones step once a glyph, and each says it was cut.
// A new pass over the run has the budget again.
TEST(MorxDriver, OneWorkBudgetForAllOfARunsSubtables)
{
    const Bytes table = morxOfOneChain({countingMachine(), countingMachine(), countingMachine()});
    const Applied once = apply(table, {10, 10}, TextDirection::ltr);
    const uint32_t budget = kDontAdvanceMinimumSteps;
    EXPECT_EQ(once.glyphs, (std::vector<uint32_t>{10 + budget + 3, 13}));
    EXPECT_EQ(once.status, LE_OUT_OF_BOUNDS_ERROR);
    ASSERT_EQ(once.report.faults.size(), 3u);
    for (uint32_t s = 0; s < 3; s += 1) {
        EXPECT_EQ(once.report.faults[s].subtable, s);
        EXPECT_EQ(once.report.faults[s].machine.kind, StateTableFault::stepLimit);
        EXPECT_EQ(once.report.faults[s].machine.index, int64_t{budget});
    }

    PlacedBytes bytes(table.bytes());
    GlyphRun run;
    LEErrorCode status = LE_NO_ERROR;
    run.assign(once.glyphs.data(), nullptr, 2, status);
    applyMorx(LETableReference(bytes.data(), bytes.size()), MorxSettings(), run, status);
    EXPECT_EQ(run.glyph(0), once.glyphs[0] + budget + 3);
    EXPECT_EQ(run.glyph(1), 16u);
}

// A ligature list that pops two components where the stack holds one, on
// an entry that stays on its glyph: the machine underflows, then loops;
// both are said, in that order.
TEST(MorxDriver, ASubtableReportsEveryKindOfFaultItGoesOnPast)
{
    StateMachineFixture f;
    f.type = 2;
    f.nClasses = 5;
    f.firstGlyph = 10;
    f.classes = {4};
    f.states = {{0, 0, 0, 0, 1}};
    f.entries = {{0, 0, 0},
                 {0, static_cast<uint16_t>(kLigatureSetComponent | kLigaturePerformAction | kEntryDontAdvance), 0}};
    f.tables = {StateMachineFixture::longs({zembri_test::ligatureAction(-10), zembri_test::ligatureAction(-10, true)}),
                StateMachineFixture::words({0}), StateMachineFixture::words({0})};
    Bytes ligature;
    ligature.append(f.build());
    const Applied r = apply(morxOfOneChain({ligature}), {10, 10}, TextDirection::ltr);
    EXPECT_EQ(r.glyphs, (std::vector<uint32_t>{10, 10}));
    EXPECT_EQ(r.status, LE_OUT_OF_BOUNDS_ERROR);
    ASSERT_EQ(r.report.faults.size(), 2u);
    EXPECT_EQ(r.report.faults[0].machine.kind, StateTableFault::stackUnderflow);
    EXPECT_EQ(r.report.faults[0].machine.position, 0u);
    EXPECT_EQ(r.report.faults[1].machine.kind, StateTableFault::stepLimit);
    EXPECT_EQ(r.report.faults[1].machine.position, 0u);
    for (const MorxFault &fault : r.report.faults) {
        EXPECT_EQ(fault.kind, MorxFault::stateMachine);
        EXPECT_EQ(fault.status, LE_OUT_OF_BOUNDS_ERROR);
    }
}

TEST(MorxDriver, AStateMachineThatCannotBeMadeIsAFault)
{
    // A 12-byte subtable of type 1: no body at all.
    Bytes empty;
    empty.u32(12).u32(0x20000001u).u32(1);
    const Applied r = apply(morxOfOneChain({empty, mappingSubtable({{10, 100}})}), {10}, TextDirection::ltr);
    EXPECT_EQ(r.status, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(r.glyphs, std::vector<uint32_t>{100});
    ASSERT_EQ(r.report.faults.size(), 1u);
    EXPECT_EQ(r.report.faults[0].kind, MorxFault::construction);
    EXPECT_EQ(r.report.faults[0].machine.kind, StateTableFault::header);
    EXPECT_EQ(r.report.infos[0].outcome, SubtableOutcome::fault);

    // Type 3 is reserved: no processor, and no fault.
    Bytes reserved;
    reserved.u32(12).u32(0x20000003u).u32(1);
    const Applied skipped = apply(morxOfOneChain({reserved}), {10}, TextDirection::ltr);
    EXPECT_EQ(skipped.status, LE_NO_ERROR);
    EXPECT_EQ(skipped.report.infos[0].outcome, SubtableOutcome::unsupportedType);
}

TEST(MorxDriver, AFixedArrayCannotGrow)
{
    const Bytes table = morxOfOneChain({insertAfterLetters(), mappingSubtable({{10, 100}})});
    PlacedBytes bytes(table.bytes());
    const LETableReference ref(bytes.data(), bytes.size());

    // A run that may grow takes the insertions.
    const Applied grown = apply(table, {10, 11}, TextDirection::ltr);
    EXPECT_EQ(grown.status, LE_NO_ERROR);
    EXPECT_EQ(grown.glyphs, (std::vector<uint32_t>{100, 99, 11, 99}));

    // A caller's fixed array, lent to the run with no room to spare and
    // its deleted glyphs kept, keeps its length: the insertion subtable
    // stops with LE_BUFFER_OVERFLOW_ERROR, the run whole, and the next
    // subtable runs.
    uint32_t glyphs[] = {10, 11};
    GlyphRun fixed(glyphs, nullptr, 2, 2);
    MorxSettings keeping;
    keeping.keepDeleted = true;
    LEErrorCode status = LE_NO_ERROR;
    Recorder report;
    applyMorx(ref, keeping, fixed, status, &report);
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(fixed.size(), 2u);
    EXPECT_EQ(glyphs[0], 100u);
    EXPECT_EQ(glyphs[1], 11u);
    ASSERT_EQ(report.faults.size(), 1u);
    EXPECT_EQ(report.faults[0].kind, MorxFault::stateMachine);
    EXPECT_EQ(report.faults[0].status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(report.faults[0].machine.kind, StateTableFault::runLimit);

    // A count past the lent capacity, or no storage, is an empty run.
    GlyphRun tooMany(glyphs, nullptr, 3, 2);
    GlyphRun noStorage(nullptr, nullptr, 2, 2);
    for (GlyphRun *none : {&tooMany, &noStorage}) {
        status = LE_NO_ERROR;
        applyMorx(ref, keeping, *none, status);
        EXPECT_EQ(status, LE_NO_ERROR);
        EXPECT_EQ(none->size(), 0u);
    }
    EXPECT_EQ(glyphs[0], 100u);
    EXPECT_EQ(glyphs[1], 11u);
}

TEST(MorxDriver, OneSubtableOnItsOwn)
{
    // The public step over a run: the same processor and order as in a chain.
    const Bytes subtable = firstLetterMachine(0x20000001u);
    PlacedBytes bytes(subtable.bytes());
    const LETableReference root(bytes.data(), bytes.size());
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> header(root, status);
    MorxSubtableInfo info{kNoChain, 0, 0, bytes.size(), 0x20000001u, 1, 0xFFFFFFFFu, 1, -1,
                          SubtableOutcome::applied, false, StateTableShape()};
    uint32_t glyphs[] = {11, 12};
    GlyphRun run(glyphs, nullptr, 2, 2);
    MorxSettings settings;
    settings.direction = TextDirection::rtl;
    Recorder report;
    applyMorphSubtable(header, info, settings, run, status, &report);
    EXPECT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(glyphs[0], 11u);
    EXPECT_EQ(glyphs[1], 22u);
    EXPECT_TRUE(info.backward);
    EXPECT_EQ(info.stateTable.classes, 5u);
    EXPECT_EQ(info.stateTable.states, 2u);
    EXPECT_EQ(info.stateTable.entries, 3u);
}

} // namespace
} // namespace zembri_48
