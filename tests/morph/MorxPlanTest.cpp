// MorxPlan against the one-call functions: the fuzz corpus's fonts, the
// composition of non-contextual subtables with a glyph that faults, state
// machines between them, settings the caller lets go, and threads sharing
// one plan.
#include "morph/MorxPlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "../../fuzz/FontFuzzSettings.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/PlanAgreement.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
using zembri_test::firstLetterMachine;

namespace {

using namespace zembri_test;

// Glyphs around the ones fixtures and the corpus use, both ends of the
// range and one with upper bits.
const std::vector<uint32_t> kInput = {0, 1, 2, 3, 10, 11, 12, 13, 20, 50, 100, 201, 300, 0xFFFE, 0xFFFF, 0x0001000A};


TEST(MorxPlan, AgreesWithApplyFontMorxOnTheFuzzCorpus)
{
    size_t files = 0;
    for (const char *folder : {ZEMBRI_FUZZ_DIR "/corpus/font", ZEMBRI_FUZZ_DIR "/regressions/font"}) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().string());
            PlacedBytes bytes(data);
            const LETableReference file(bytes.data(), bytes.size());
            MorxFeature feature{0, 0};
            const MorxSettings settings = zembri_fuzz::fontFuzzSettings(data.data(), data.size(), feature);
            for (uint32_t index = 0; index < 2; index += 1) {
                expectFontPlanAgrees(file, index, settings, kInput);
            }
            expectFontPlanAgrees(file, 0, MorxSettings(), kInput);
            files += 1;
            if (::testing::Test::HasFailure()) {
                return; // one file's report is enough to go on
            }
        }
    }
    EXPECT_GT(files, 100u);
}

// Format 4 whose segment for glyphs 40..41 points its array past the
// subtable: the pass faults on those glyphs alone.
Bytes faultingArray()
{
    Bytes lookup = binarySearchHead(4, 6, 2);
    lookup.u16(31).u16(30).u16(30); // 30..31 -> the array at 30 (in the lookup)
    lookup.u16(41).u16(40).u16(0x4000);
    lookup.u16(0xFFFF).u16(0xFFFF).u16(0);
    lookup.u16(130).u16(131);
    Bytes b;
    b.u32(static_cast<uint32_t>(12 + lookup.size())).u32(0x20000004u).u32(1).append(lookup.bytes());
    return b;
}


TEST(MorxPlan, ComposesNonContextualSubtablesAndReportsTheGlyphsTheyFaultOn)
{
    const Bytes first = mappingSubtable({{10, 11}, {40, 41}});
    const Bytes second = mappingSubtable({{11, 12}, {130, 20}});
    const Bytes last = mappingSubtable({{12, 13}});
    const Bytes table = morxTable({morxChain(1, {}, {first, faultingArray(), second}), morxChain(1, {}, {last})});
    PlacedBytes bytes(table.bytes());
    const LETableReference morx(bytes.data(), bytes.size());

    struct Case {
        const char *name;
        std::vector<uint32_t> input, output;
        LEErrorCode status;
    };
    const Case cases[] = {
        {"no glyph that faults", {10, 30, 31, 5}, {13, 20, 131, 5}, LE_NO_ERROR},
        // 10 -> 11 -> 12 -> 13; 40 -> 41, on which the second pass faults.
        {"a glyph that faults after the first pass", {10, 40}, {13, 41}, LE_OUT_OF_BOUNDS_ERROR},
        {"one that faults as it is", {41, 0x00020000u | 10}, {41, 0x00020000u | 13}, LE_OUT_OF_BOUNDS_ERROR},
    };
    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(morx, MorxSettings(), made);
    EXPECT_EQ(made, LE_NO_ERROR);
    EXPECT_EQ(plan.passCount(), 1u);
    EXPECT_EQ(plan.composedCount(), 1u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlyphRun run;
        LEErrorCode status = LE_NO_ERROR;
        run.assign(c.input.data(), nullptr, static_cast<uint32_t>(c.input.size()), status);
        plan.apply(run, status);
        EXPECT_EQ(std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size()), c.output);
        EXPECT_EQ(status, c.status);
        expectTablePlanAgrees(morx, MorxSettings(), c.input);
    }
}

TEST(MorxPlan, KeepsStateMachinesInOrderBetweenComposedSequencesAndTheTablesFaults)
{
    // A state machine between two mappings; then a subtable too short for
    // its lookup format and a chain whose length runs past the table.
    const Bytes machine = firstLetterMachine();
    const Bytes broken = Bytes().u32(12).u32(0x20000004u).u32(1);
    const Bytes table =
        morxTable({morxChain(1, {}, {mappingSubtable({{10, 11}}), machine, mappingSubtable({{11, 12}}), broken}),
                   morxChain(1, {}, {}, 0x1000)}); // the second chain broken
    PlacedBytes bytes(table.bytes());
    const LETableReference morx(bytes.data(), bytes.size());

    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(morx, MorxSettings(), made);
    EXPECT_EQ(made, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(plan.passCount(), 3u);
    EXPECT_EQ(plan.composedCount(), 2u);
    GlyphRun run;
    LEErrorCode status = LE_NO_ERROR;
    const std::vector<uint32_t> input = {10, 5, 11};
    run.assign(input.data(), nullptr, 3, status);
    plan.apply(run, status);
    EXPECT_EQ(std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size()), (std::vector<uint32_t>{21, 5, 12}));
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
    expectTablePlanAgrees(morx, MorxSettings(), input);
    expectTablePlanAgrees(morx, MorxSettings(), kInput);
}

TEST(MorxPlan, KeepsTheRunReversedBetweenMachinesThatSeeItSo)
{
    // Descending (bit 30): each machine sees the run from its end; the
    // mapping between them sees each glyph alone.
    const uint32_t descending = 0x60000000u;
    const Bytes table = morxTable({morxChain(1, {},
                                             {firstLetterMachine(descending), mappingSubtable({{10, 11}, {21, 12}}),
                                              firstLetterMachine(descending), firstLetterMachine()})});
    PlacedBytes bytes(table.bytes());
    const LETableReference morx(bytes.data(), bytes.size());
    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(morx, MorxSettings(), made);
    EXPECT_EQ(made, LE_NO_ERROR);
    // 10 5 11 -> 10 5 21 (the last letter first) -> 11 5 12 -> 11 5 22
    // -> 21 5 22 (the first letter, in order).
    const std::vector<uint32_t> input = {10, 5, 11};
    GlyphRun run;
    LEErrorCode status = LE_NO_ERROR;
    run.assign(input.data(), nullptr, 3, status);
    plan.apply(run, status);
    EXPECT_EQ(std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size()), (std::vector<uint32_t>{21, 5, 22}));
    EXPECT_EQ(std::vector<uint32_t>(run.clusters(), run.clusters() + run.size()), (std::vector<uint32_t>{0, 1, 2}));
    for (const TextDirection direction : {TextDirection::ltr, TextDirection::rtl}) {
        MorxSettings settings;
        settings.direction = direction;
        expectTablePlanAgrees(morx, settings, input);
        expectTablePlanAgrees(morx, settings, kInput);
    }
}

// How the machine below gives its letters their class.
enum class LetterClasses {
    trimmedArray, // format 8
    segments,     // format 2, a searched lookup: its range is known, and no other page is read
    pastTheEnd,   // format 8 claiming glyphs 10..1009 though the subtable ends after the first three
};

// A contextual machine in which a letter (10..12) right after a deleted
// glyph (class 2) becomes 20..22. Past the end, a glyph whose class would
// lie outside the subtable is a fault where it is looked up.
Bytes afterDeletedMachine(LetterClasses letterClasses)
{
    constexpr uint16_t N = kContextualNoLookup;
    Bytes lookups;
    lookups.u32(4).append(singleLookup({{10, 20}, {11, 21}, {12, 22}}).bytes());
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 5;
    f.firstGlyph = 10;
    f.classes = {4, 4, 4};
    f.states = {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 2}};
    f.entries = {{0, 0, N, N}, {1, 0, N, N}, {0, 0, N, 0}};
    f.tables = {lookups.bytes()};
    if (letterClasses == LetterClasses::segments) {
        // After the substitution lookups, named by the header's class
        // table offset in place of the fixture's own format-8 one.
        f.tables.push_back(segmentLookup(2, {{12, 10, 4}, {0xFFFF, 0xFFFF, 0}}).bytes());
    }
    std::vector<uint8_t> subtable = f.build();
    const auto put = [&subtable](size_t at, uint32_t value, size_t size) {
        for (size_t i = 0; i < size; i += 1) {
            subtable[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
        }
    };
    // Offsets from the morph subtable header's 12 bytes.
    if (letterClasses == LetterClasses::segments) {
        put(12 + 4, f.tableOffsets[1], 4);
    } else if (letterClasses == LetterClasses::pastTheEnd) {
        put(12 + f.classTableOffset + 4, 1000, 2); // after format and firstGlyph
    }
    return Bytes(subtable);
}

std::vector<uint32_t> planGlyphs(const MorxPlan &plan, const std::vector<uint32_t> &input, LEErrorCode &status)
{
    GlyphRun run;
    run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), status);
    plan.apply(run, status);
    return std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size());
}

// The plan caches each machine's classes a page of 256 glyphs at a time:
// the deleted glyph keeps its class 2 though the lookup covers nothing on
// its page, and a glyph whose lookup faults is not cached as an answer,
// so that every run still reports the fault.
TEST(MorxPlan, CachedClassesKeepTheDeletedGlyphAndEveryFaultOfTheClassLookup)
{
    using L = LetterClasses;
    struct Case {
        const char *name;
        LetterClasses letterClasses;
        std::vector<uint32_t> input, output;
        LEErrorCode status;
    };
    const std::vector<uint32_t> afterDeleted = {10, 0xFFFF, 11, 12, 0xFFFF, 0x0003FFFF, 12};
    const Case cases[] = {
        {"a letter after a deleted glyph", L::trimmedArray, afterDeleted, {10, 21, 12, 22}, LE_NO_ERROR},
        {"a letter after a deleted glyph, the classes searched", L::segments, afterDeleted, {10, 21, 12, 22},
         LE_NO_ERROR},
        {"no deleted glyph", L::segments, {10, 11, 12}, {10, 11, 12}, LE_NO_ERROR},
        // Glyph 500's class would be read some 900 bytes past the subtable.
        {"a glyph whose class lookup faults", L::pastTheEnd, {0xFFFF, 10, 500}, {20, 500}, LE_OUT_OF_BOUNDS_ERROR},
        {"the lookup faulting on another page", L::pastTheEnd, {0xFFFF, 12, 300, 11}, {22, 300, 11},
         LE_OUT_OF_BOUNDS_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes table = morxOfOneChain({afterDeletedMachine(c.letterClasses)});
        PlacedBytes bytes(table.bytes());
        const LETableReference morx(bytes.data(), bytes.size());
        LEErrorCode made = LE_NO_ERROR;
        const MorxPlan plan(morx, MorxSettings(), made);
        EXPECT_EQ(made, LE_NO_ERROR);
        for (int round = 0; round < 2; round += 1) { // the second run from the same cache
            LEErrorCode status = LE_NO_ERROR;
            EXPECT_EQ(planGlyphs(plan, c.input, status), c.output);
            EXPECT_EQ(status, c.status);
        }
        expectTablePlanAgrees(morx, MorxSettings(), c.input);
        expectTablePlanAgrees(morx, MorxSettings(), kInput);
    }
}

// Consecutive non-contextual subtables are composed a bounded number at
// a time: 70 and 130 of them in a row, each moving glyph 100 + k on to
// 101 + k, so that a glyph goes through every one in turn.
TEST(MorxPlan, ComposesLongSequencesOfNonContextualSubtables)
{
    for (const uint32_t count : {64u, 65u, 70u, 130u}) {
        SCOPED_TRACE(count);
        std::vector<Bytes> subtables;
        for (uint32_t k = 0; k < count; k += 1) {
            subtables.push_back(mappingSubtable({{static_cast<uint16_t>(100 + k), static_cast<uint16_t>(101 + k)}}));
        }
        const Bytes table = morxOfOneChain(subtables);
        PlacedBytes bytes(table.bytes());
        const LETableReference morx(bytes.data(), bytes.size());
        LEErrorCode made = LE_NO_ERROR;
        const MorxPlan plan(morx, MorxSettings(), made);
        EXPECT_EQ(made, LE_NO_ERROR);
        EXPECT_GE(plan.composedCount(), 1u);
        // 164 meets the passes from the 65th on.
        LEErrorCode status = LE_NO_ERROR;
        EXPECT_EQ(planGlyphs(plan, {100, 5, 164, 100 + count}, status),
                  (std::vector<uint32_t>{100 + count, 5, count > 64 ? 100 + count : 164, 100 + count}));
        EXPECT_EQ(status, LE_NO_ERROR);
        expectTablePlanAgrees(morx, MorxSettings(), {100, 5, 164, 100 + count, 100 + count / 2});
    }
}

// A machine whose class lookup is one segment that gives every glyph a
// letter's class, and a mapping of every glyph onto one: a few bytes each
// that would fill every page of a cache or a composed mapping.
Bytes everyGlyphMachine()
{
    constexpr uint16_t N = kContextualNoLookup;
    Bytes lookups;
    lookups.u32(4).append(singleLookup({{10, 20}}).bytes());
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 5;
    f.states = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
    f.entries = {{0, 0, N, N}, {1, 0, N, 0}};
    f.tables = {lookups.bytes(), segmentLookup(2, {{0xFFFE, 0, 4}}).bytes()};
    std::vector<uint8_t> subtable = f.build();
    const uint32_t classTable = f.tableOffsets[1];
    for (size_t i = 0; i < 4; i += 1) {
        subtable[12 + 4 + i] = static_cast<uint8_t>(classTable >> (8 * (3 - i)));
    }
    return Bytes(subtable);
}

Bytes everyGlyphMapping(uint16_t onto)
{
    return Bytes(nonContextualSubtable(segmentLookup(2, {{0xFFFE, 0, onto}})));
}

// Whatever the table, a plan's caches stay within their bound, and a
// plan past it gives the runs the one-call driver gives.
TEST(MorxPlan, CachesStayWithinTheirBoundOnHostileTables)
{
    for (const uint32_t groups : {1u, 4u, 24u}) {
        SCOPED_TRACE(groups);
        std::vector<Bytes> subtables;
        for (uint32_t k = 0; k < groups; k += 1) {
            subtables.push_back(everyGlyphMapping(static_cast<uint16_t>(30 + k)));
            subtables.push_back(everyGlyphMapping(static_cast<uint16_t>(10)));
            subtables.push_back(everyGlyphMachine());
        }
        const Bytes table = morxOfOneChain(subtables);
        PlacedBytes bytes(table.bytes());
        const LETableReference morx(bytes.data(), bytes.size());
        LEErrorCode made = LE_NO_ERROR;
        const MorxPlan plan(morx, MorxSettings(), made);
        EXPECT_EQ(made, LE_NO_ERROR);
        const size_t bound = MorxPlan::kCacheBytesPerMorxByte * table.size() + MorxPlan::kCacheBytes;
        EXPECT_LE(plan.cacheBytes(), bound);
        // Unbounded, each machine would cache 256 pages and each pair of
        // mappings compose 256: the bound, not the table, stopped them.
        EXPECT_GT(plan.cacheBytes(), MorxPlan::kCacheBytes / 2);
        EXPECT_LE(plan.bytes() - plan.cacheBytes(), 1024 * (subtables.size() + 1));
        EXPECT_EQ(plan.passCount(), 3 * groups - plan.composedCount());
        // Machines and mappings past the bound give the same runs: every
        // glyph onto 10, then 20; the deleted glyph removed.
        LEErrorCode status = LE_NO_ERROR;
        EXPECT_EQ(planGlyphs(plan, {1, 10, 300, 0xFFFF, 0x1234}, status), (std::vector<uint32_t>{20, 20, 20, 20}));
        EXPECT_EQ(status, LE_NO_ERROR);
        expectTablePlanAgrees(morx, MorxSettings(), kInput);
        expectTablePlanAgrees(morx, MorxSettings(), {0x4000, 10, 0x8000, 0xFF00, 12, 0x00010010});
    }
}

TEST(MorxPlan, KeepsItsOwnCopyOfTheFeatures)
{
    // Feature 1:0 turns flag 2 on, which enables the second mapping.
    const Bytes chain =
        morxChain(1, {{1, 0, 2, 0xFFFFFFFFu}}, {mappingSubtable({{10, 11}}), mappingSubtable({{11, 12}}, 2)});
    PlacedBytes bytes(morxTable({chain}).bytes());
    const LETableReference morx(bytes.data(), bytes.size());

    std::vector<MorxFeature> features = {{1, 0}};
    MorxSettings settings;
    settings.features = features.data();
    settings.featureCount = 1;
    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(morx, settings, made);
    features.assign(1, MorxFeature{99, 99}); // the caller's array changes and ends
    features.clear();
    features.shrink_to_fit();

    uint32_t glyph = 10;
    GlyphRun run(&glyph, nullptr, 1, 1);
    LEErrorCode status = LE_NO_ERROR;
    plan.apply(run, status);
    EXPECT_EQ(glyph, 12u);
    EXPECT_EQ(status, LE_NO_ERROR);
}

// A layout engine keeps plans in containers and returns them from
// functions: a moved plan applies as the one it was made as (its steps,
// composed sequences and copied features with it), and the plan it left
// holds no table.
TEST(MorxPlan, MovesWithAllItHolds)
{
    const Bytes chain = morxChain(1, {{1, 0, 2, 0xFFFFFFFFu}},
                                  {mappingSubtable({{10, 11}}), firstLetterMachine(), mappingSubtable({{11, 12}}, 2)});
    PlacedBytes bytes(morxTable({chain}).bytes());
    const LETableReference morx(bytes.data(), bytes.size());
    auto make = [&morx]() {
        const MorxFeature features[] = {{1, 0}};
        MorxSettings settings;
        settings.features = features;
        settings.featureCount = 1;
        LEErrorCode made = LE_NO_ERROR;
        MorxPlan plan(morx, settings, made);
        EXPECT_EQ(made, LE_NO_ERROR);
        return plan; // the features end here; the plan keeps its copy
    };
    auto glyphsAfter = [](const MorxPlan &plan, std::vector<uint32_t> input, LEErrorCode &status) {
        GlyphRun run;
        run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), status);
        plan.apply(run, status);
        return std::vector<uint32_t>(run.glyphs(), run.glyphs() + run.size());
    };
    const std::vector<uint32_t> input = {10, 40, 10};
    LEErrorCode expectedStatus = LE_NO_ERROR;
    const MorxPlan reference = make();
    const std::vector<uint32_t> expected = glyphsAfter(reference, input, expectedStatus);
    ASSERT_NE(expected, input);

    std::vector<MorxPlan> plans;
    plans.push_back(make());
    plans.push_back(make()); // the vector grows: the first plan moves
    MorxPlan moved(std::move(plans[0]));
    plans[0] = std::move(plans[1]);
    for (const MorxPlan *plan : {&moved, &plans[0]}) {
        LEErrorCode status = LE_NO_ERROR;
        EXPECT_EQ(glyphsAfter(*plan, input, status), expected);
        EXPECT_EQ(status, expectedStatus);
        EXPECT_EQ(plan->passCount(), reference.passCount());
        EXPECT_EQ(plan->found(), FontMorx::applied);
    }
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_EQ(plans[1].found(), FontMorx::noMorx);
    EXPECT_EQ(glyphsAfter(plans[1], input, status), input);
    EXPECT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(plans[1].passCount(), 0u);
}

TEST(MorxPlan, FromAFontSaysWhatApplyFontMorxSays)
{
    // No 'morx', a file that is no font, and a status failed on entry.
    PlacedBytes noMorx(Bytes().u32(0x00010000u).u16(0).u16(0).u16(0).u16(0).bytes());
    PlacedBytes notAFont(Bytes().u32(0x12345678u).u32(0).u32(0).bytes());
    for (PlacedBytes *bytes : {&noMorx, &notAFont}) {
        expectFontPlanAgrees(LETableReference(bytes->data(), bytes->size()), 0, MorxSettings(), kInput);
    }
    LEErrorCode failed = LE_OUT_OF_BOUNDS_ERROR;
    const MorxPlan plan(LETableReference(noMorx.data(), noMorx.size()), 0, MorxSettings(), failed);
    EXPECT_EQ(plan.found(), FontMorx::unreadable);
    LEErrorCode status = LE_NO_ERROR;
    GlyphRun run;
    plan.apply(run, status);
    EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR);
}

TEST(MorxPlan, ThreadsShareOnePlan)
{
    const Bytes table = morxTable(
        {morxChain(1, {}, {mappingSubtable({{10, 11}, {40, 41}}), firstLetterMachine(), mappingSubtable({{11, 12}})})});
    PlacedBytes bytes(table.bytes());
    const LETableReference morx(bytes.data(), bytes.size());
    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(morx, MorxSettings(), made);
    ASSERT_EQ(made, LE_NO_ERROR);

    std::vector<uint32_t> input;
    for (uint32_t i = 0; i < 4000; i += 1) {
        input.push_back(i % 50);
    }
    GlyphRun expected;
    LEErrorCode expectedStatus = LE_NO_ERROR;
    expected.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), expectedStatus);
    applyMorx(morx, MorxSettings(), expected, expectedStatus);

    constexpr size_t kThreads = 4;
    std::vector<std::vector<uint32_t>> outputs(kThreads);
    std::vector<LEErrorCode> statuses(kThreads, LE_NO_ERROR);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; t += 1) {
        threads.emplace_back([&, t] {
            GlyphRun run;
            for (int round = 0; round < 20; round += 1) {
                LEErrorCode status = LE_NO_ERROR;
                run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), status);
                plan.apply(run, status);
                statuses[t] = status;
            }
            outputs[t].assign(run.glyphs(), run.glyphs() + run.size());
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (size_t t = 0; t < kThreads; t += 1) {
        EXPECT_EQ(outputs[t], std::vector<uint32_t>(expected.glyphs(), expected.glyphs() + expected.size()));
        EXPECT_EQ(statuses[t], expectedStatus);
    }
}

} // namespace
} // namespace zembri_48
