// The end of the 'morx' pass: deleted glyphs removed with their clusters
// joining their neighbours', or kept where the caller asks, as a caller
// that lends its fixed array to the run does.
#include <gtest/gtest.h>

#include <vector>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxDriver.h"
#include "morph/MorxPlan.h"
#include "support/MorxBuilder.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

using namespace zembri_48;

namespace {

constexpr uint32_t A = 10, E = 11, D = 12, x = 13, AED = 100, DEL = 0xFFFF;

// A E D makes AED over A, with E and D deleted; x between them stays.
std::vector<uint8_t> ligatureMorx()
{
    return zembri_test::morxOfOneChain({zembri_test::aedLigatureMachine().build()}).bytes();
}

struct Shaped {
    LEErrorCode status;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

Shaped shape(const std::vector<uint32_t> &input, bool keepDeleted)
{
    const zembri_test::PlacedBytes morx(ligatureMorx());
    MorxSettings settings;
    settings.keepDeleted = keepDeleted;
    GlyphRun run;
    Shaped shaped{LE_NO_ERROR, {}, {}};
    run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), shaped.status);
    applyMorx(LETableReference(morx.data(), morx.size()), settings, run, shaped.status);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        shaped.glyphs.push_back(run.glyph(i));
        shaped.clusters.push_back(run.cluster(i));
    }
    return shaped;
}

TEST(MorxDriverDeletedGlyphs, RemovesThemAtTheEndOfThePass)
{
    // HarfBuzz's in-house copy of MORX-28: A_E_D x y in cluster 0, the
    // last two y in 5 and 6.
    const std::vector<uint32_t> input = {A, x, E, x, D, x, x};
    Shaped shaped = shape(input, false);
    EXPECT_EQ(shaped.status, LE_NO_ERROR);
    EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{AED, x, x, x, x}));
    EXPECT_EQ(shaped.clusters, (std::vector<uint32_t>{0, 0, 0, 5, 6}));

    shaped = shape(input, true);
    EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{AED, x, DEL, x, DEL, x, x}));
    EXPECT_EQ(shaped.clusters, (std::vector<uint32_t>{0, 0, 0, 0, 0, 5, 6}));
}

// A deleted glyph's cluster goes to its neighbour before it in the
// direction of the text, and only where that lowers it: for ltr (and ttb)
// the glyph stored before it, for rtl (and btt) the glyph stored after it.
// A removal never gives a glyph a higher cluster.
TEST(MorxDriverDeletedGlyphs, TheirClustersJoinTheNeighbourBeforeThemInTheTextsDirection)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> glyphs, clusters;
        std::vector<uint32_t> forward, backward; // the clusters left in each direction
    };
    const Case cases[] = {
        {"between two clusters", {1, DEL, 2}, {0, 1, 2}, {0, 2}, {0, 1}},
        {"the first of three", {DEL, 1, 2}, {0, 1, 2}, {0, 2}, {0, 2}},
        {"the last of three", {1, 2, DEL}, {0, 1, 2}, {0, 1}, {0, 1}},
        {"two in a row", {1, DEL, DEL, 2, 3}, {0, 1, 2, 3, 4}, {0, 3, 4}, {0, 1, 4}},
        {"sharing the next glyph's cluster", {1, DEL, 2}, {0, 1, 1}, {0, 1}, {0, 1}},
        // Clusters a caller gives as they come, not going up.
        {"a lower cluster before it", {1, DEL, 2}, {5, 3, 0}, {3, 0}, {5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const TextDirection direction :
             {TextDirection::ltr, TextDirection::rtl, TextDirection::ttb, TextDirection::btt}) {
            SCOPED_TRACE(static_cast<int>(direction));
            GlyphRun run;
            LEErrorCode status = LE_NO_ERROR;
            run.assign(c.glyphs.data(), c.clusters.data(), static_cast<uint32_t>(c.glyphs.size()), status);
            removeDeletedGlyphs(run, direction);
            std::vector<uint32_t> glyphs, clusters;
            for (uint32_t i = 0; i < run.size(); i += 1) {
                glyphs.push_back(run.glyph(i));
                clusters.push_back(run.cluster(i));
            }
            std::vector<uint32_t> kept;
            for (const uint32_t g : c.glyphs) {
                if (g != DEL) {
                    kept.push_back(g);
                }
            }
            EXPECT_EQ(glyphs, kept);
            EXPECT_EQ(clusters, isBackward(direction) ? c.backward : c.forward);
        }
    }
}

// A contextual subtable that writes the deleted glyph over x (class 4).
std::vector<uint8_t> xDeletingMachine()
{
    constexpr uint16_t N = kContextualNoLookup;
    zembri_test::Bytes lookups;
    lookups.u32(4).append(zembri_test::singleLookup({{x, DEL}}).bytes());
    zembri_test::StateMachineFixture f;
    f.type = 1;
    f.nClasses = 5;
    f.firstGlyph = x;
    f.classes = {4};
    f.states = {{0, 0, 0, 0, 1}};
    f.entries = {{0, 0, N, N}, {0, 0, N, 0}};
    f.tables = {lookups.bytes()};
    return f.build();
}

// An insertion subtable that puts the deleted glyph after x (class 4).
std::vector<uint8_t> deletedInsertingMachine()
{
    zembri_test::StateMachineFixture f;
    f.type = 5;
    f.nClasses = 5;
    f.firstGlyph = x;
    f.classes = {4};
    f.states = {{0, 0, 0, 0, 1}};
    f.entries = {{0, 0, kInsertionNoGlyphs, kInsertionNoGlyphs}, {0, 1 << 5, 0, kInsertionNoGlyphs}};
    f.tables = {zembri_test::StateMachineFixture::words({DEL})};
    return f.build();
}

// The end of a pass removes a deleted glyph wherever it came from (the
// input, or a pass of each kind), through the one call and through a plan,
// in both directions; the run says whether it may hold one, and where it
// surely holds none the removal is skipped. The one call's non-contextual
// pass is not watched (the run may hold one after it); a plan knows what
// its composed passes write.
TEST(MorxDriverDeletedGlyphs, RemovedWhereverTheyCameFrom)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> subtable;
        std::vector<uint32_t> input;
        TextDirection direction;
        std::vector<uint32_t> glyphs, clusters; // deleted glyphs removed
        bool oneCallMayHold, planMayHold;        // kept
    };
    const std::vector<uint8_t> ligature = zembri_test::aedLigatureMachine().build();
    const std::vector<uint8_t> mapping = zembri_test::mappingSubtable({{x, DEL}}).bytes();
    const std::vector<uint8_t> otherMapping = zembri_test::mappingSubtable({{x, A}}).bytes();
    const Case cases[] = {
        {"none, ligature", ligature, {1, x, 2}, TextDirection::ltr, {1, x, 2}, {0, 1, 2}, false, false},
        {"none, rtl", ligature, {1, x, 2}, TextDirection::rtl, {1, x, 2}, {0, 1, 2}, false, false},
        {"none, mapping", otherMapping, {1, x, 2}, TextDirection::ltr, {1, A, 2}, {0, 1, 2}, true, false},
        {"in the input", otherMapping, {1, DEL, 2}, TextDirection::ltr, {1, 2}, {0, 2}, true, true},
        {"in the input, rtl", ligature, {1, DEL, 2}, TextDirection::rtl, {1, 2}, {0, 1}, true, true},
        {"ligature", ligature, {A, E, D, x}, TextDirection::ltr, {AED, x}, {0, 3}, true, true},
        // Backward, the machine meets A E D in the run stored D E A.
        {"ligature, rtl", ligature, {D, E, A, x}, TextDirection::rtl, {AED, x}, {0, 3}, true, true},
        {"non-contextual", mapping, {1, x, 2}, TextDirection::ltr, {1, 2}, {0, 2}, true, true},
        {"non-contextual, rtl", mapping, {1, x, 2}, TextDirection::rtl, {1, 2}, {0, 1}, true, true},
        {"contextual", xDeletingMachine(), {1, x, 2}, TextDirection::ltr, {1, 2}, {0, 2}, true, true},
        {"contextual, rtl", xDeletingMachine(), {1, x, 2}, TextDirection::rtl, {1, 2}, {0, 1}, true, true},
        {"insertion", deletedInsertingMachine(), {1, x, 2}, TextDirection::ltr, {1, x, 2}, {0, 1, 2}, true, true},
        {"insertion, rtl", deletedInsertingMachine(), {1, x, 2}, TextDirection::rtl, {1, x, 2}, {0, 1, 2}, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const zembri_test::PlacedBytes morx(zembri_test::morxOfOneChain({c.subtable}).bytes());
        const LETableReference table(morx.data(), morx.size());
        for (const bool keepDeleted : {false, true}) {
            SCOPED_TRACE(keepDeleted ? "kept" : "removed");
            MorxSettings settings;
            settings.direction = c.direction;
            settings.keepDeleted = keepDeleted;
            LEErrorCode status = LE_NO_ERROR;
            const MorxPlan plan(table, settings, status);
            for (const bool planned : {false, true}) {
                SCOPED_TRACE(planned ? "plan" : "one call");
                GlyphRun run;
                run.assign(c.input.data(), nullptr, static_cast<uint32_t>(c.input.size()), status);
                if (planned) {
                    plan.apply(run, status);
                } else {
                    applyMorx(table, settings, run, status);
                }
                EXPECT_EQ(status, LE_NO_ERROR);
                std::vector<uint32_t> glyphs, clusters;
                bool holds = false;
                for (uint32_t i = 0; i < run.size(); i += 1) {
                    holds |= run.isDeleted(i);
                    if (!run.isDeleted(i)) {
                        glyphs.push_back(run.glyph(i));
                    }
                    clusters.push_back(run.cluster(i));
                }
                EXPECT_EQ(glyphs, c.glyphs);
                if (keepDeleted) {
                    EXPECT_EQ(run.mayHoldDeleted(), planned ? c.planMayHold : c.oneCallMayHold);
                    EXPECT_TRUE(run.mayHoldDeleted() || !holds);
                } else {
                    EXPECT_FALSE(holds);
                    EXPECT_FALSE(run.mayHoldDeleted());
                    EXPECT_EQ(clusters, c.clusters);
                }
            }
        }
    }
}

TEST(MorxDriverDeletedGlyphs, StayInTheCallersFixedArray)
{
    const zembri_test::PlacedBytes morx(ligatureMorx());
    // Lent to the run with no room to spare, the deleted glyphs kept.
    uint32_t glyphs[] = {A, E, D, x};
    GlyphRun run(glyphs, nullptr, 4, 4);
    MorxSettings settings;
    settings.keepDeleted = true;
    LEErrorCode status = LE_NO_ERROR;
    applyMorx(LETableReference(morx.data(), morx.size()), settings, run, status);
    EXPECT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(run.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(glyphs, glyphs + 4), (std::vector<uint32_t>{AED, DEL, DEL, x}));
}

} // namespace
