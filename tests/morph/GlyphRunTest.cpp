// The glyph run: assigning, inserting at its bound, erasing, reversing,
// merging clusters and removing deleted glyphs, with lent storage and
// with storage it allocates.
#include "morph/GlyphRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zembri_48 {
namespace {

constexpr uint32_t DEL = GlyphRun::kDeletedGlyph;

std::vector<uint32_t> glyphsOf(const GlyphRun &run) { return {run.glyphs(), run.glyphs() + run.size()}; }

std::vector<uint32_t> clustersOf(const GlyphRun &run)
{
    std::vector<uint32_t> clusters;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        clusters.push_back(run.cluster(i));
    }
    return clusters;
}

void assign(GlyphRun &run, const std::vector<uint32_t> &glyphs, const std::vector<uint32_t> &clusters = {})
{
    LEErrorCode status = LE_NO_ERROR;
    run.assign(glyphs.data(), clusters.empty() ? nullptr : clusters.data(), static_cast<uint32_t>(glyphs.size()),
               status);
    ASSERT_EQ(status, LE_NO_ERROR);
}

TEST(GlyphRun, AssignSetsClustersAndTheBound)
{
    GlyphRun run;
    assign(run, {5, 6, 7});
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(clustersOf(run), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(run.bound(), GlyphRun::kMinimumBound);
    assign(run, {8, 9}, {4, 4});
    EXPECT_EQ(clustersOf(run), (std::vector<uint32_t>{4, 4}));

    // A run of n glyphs may grow to kGrowthFactor × n once that passes
    // the minimum.
    const uint32_t n = GlyphRun::kMinimumBound / GlyphRun::kGrowthFactor + 1;
    assign(run, std::vector<uint32_t>(n, 1));
    EXPECT_EQ(run.bound(), n * GlyphRun::kGrowthFactor);
    assign(run, {});
    EXPECT_TRUE(run.isEmpty());

    LEErrorCode status = LE_NO_ERROR;
    run.assign(nullptr, nullptr, 2, status);
    EXPECT_EQ(status, LE_ILLEGAL_ARGUMENT_ERROR);
    // A failure on entry is kept, and the run is left alone.
    const uint32_t one = 1;
    run.assign(&one, nullptr, 1, status);
    EXPECT_EQ(status, LE_ILLEGAL_ARGUMENT_ERROR);
    EXPECT_TRUE(run.isEmpty());
}

TEST(GlyphRun, LentStorage)
{
    uint32_t glyphs[4] = {1, 2, 3, 0};
    uint32_t clusters[4] = {0, 1, 2, 0};
    GlyphRun run(glyphs, clusters, 3, 4);
    EXPECT_EQ(run.size(), 3u);
    EXPECT_EQ(run.bound(), 4u); // the lent capacity caps the bound
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_TRUE(run.insert(3, 1, 2, status));
    EXPECT_EQ(glyphs[3], 0u);
    EXPECT_EQ(clusters[3], 2u);
    EXPECT_FALSE(run.insert(0, 1, 0, status));
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(run.size(), 4u);
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{1, 2, 3, 0}));

    // No cluster array: every cluster reads 0 and nothing writes one.
    GlyphRun bare(glyphs, nullptr, 4, 4);
    bare.setCluster(0, 9);
    EXPECT_EQ(bare.cluster(0), 0u);

    // A count past the capacity, or no storage, holds nothing.
    EXPECT_TRUE(GlyphRun(glyphs, clusters, 5, 4).isEmpty());
    EXPECT_TRUE(GlyphRun(nullptr, nullptr, 2, 2).isEmpty());

    // Assigning to lent storage past its capacity is an overflow.
    GlyphRun small(glyphs, clusters, 0, 2);
    const uint32_t three[3] = {7, 8, 9};
    status = LE_NO_ERROR;
    small.assign(three, nullptr, 3, status);
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_TRUE(small.isEmpty());
}

TEST(GlyphRun, InsertUpToTheBound)
{
    struct Case {
        const char *name;
        uint32_t at, count;
        std::vector<uint32_t> glyphs, clusters;
        LEErrorCode status;
    };
    const Case cases[] = {
        {"at the start", 0, 2, {0, 0, 5, 6, 7}, {9, 9, 0, 1, 2}, LE_NO_ERROR},
        {"in the middle", 1, 1, {5, 0, 6, 7}, {0, 9, 1, 2}, LE_NO_ERROR},
        {"at the end", 3, 1, {5, 6, 7, 0}, {0, 1, 2, 9}, LE_NO_ERROR},
        {"nothing", 1, 0, {5, 6, 7}, {0, 1, 2}, LE_NO_ERROR},
        {"past the end", 4, 1, {5, 6, 7}, {0, 1, 2}, LE_ILLEGAL_ARGUMENT_ERROR},
        {"exactly to the bound", 0, GlyphRun::kMinimumBound - 3, {}, {}, LE_NO_ERROR},
        {"one past the bound", 0, GlyphRun::kMinimumBound - 2, {5, 6, 7}, {0, 1, 2}, LE_BUFFER_OVERFLOW_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlyphRun run;
        assign(run, {5, 6, 7});
        LEErrorCode status = LE_NO_ERROR;
        EXPECT_EQ(run.insert(c.at, c.count, 9, status), c.status == LE_NO_ERROR);
        EXPECT_EQ(status, c.status);
        if (c.glyphs.empty()) {
            EXPECT_EQ(run.size(), GlyphRun::kMinimumBound);
            EXPECT_EQ(run.glyph(run.size() - 1), 7u);
        } else {
            EXPECT_EQ(glyphsOf(run), c.glyphs);
            EXPECT_EQ(clustersOf(run), c.clusters);
        }
    }

    // A lower bound is a bound like any other; a failed status does nothing.
    GlyphRun run;
    assign(run, {5});
    run.setBound(2);
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_TRUE(run.insert(0, 1, 0, status));
    EXPECT_FALSE(run.insert(0, 1, 0, status));
    EXPECT_FALSE(run.insert(0, 0, 0, status));
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_EQ(run.size(), 2u);
}

TEST(GlyphRun, EraseAndReverse)
{
    GlyphRun run;
    assign(run, {1, 2, 3, 4, 5});
    run.erase(1, 2);
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{1, 4, 5}));
    EXPECT_EQ(clustersOf(run), (std::vector<uint32_t>{0, 3, 4}));
    run.erase(2, 9); // clamped to the run
    run.erase(5, 1); // past the end: nothing
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{1, 4}));

    assign(run, {1, 2, 3, 4, 5});
    run.reverse();
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(clustersOf(run), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    run.reverse(1, 4);
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{5, 2, 3, 4, 1}));
    run.reverse(3, 99); // the end is clamped to the run
    EXPECT_EQ(glyphsOf(run), (std::vector<uint32_t>{5, 2, 3, 1, 4}));
    EXPECT_EQ(clustersOf(run), (std::vector<uint32_t>{4, 1, 2, 0, 3}));
}

TEST(GlyphRun, MergeClusters)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> clusters;
        uint32_t begin, end;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"a range", {0, 1, 2, 3}, 1, 3, {0, 1, 1, 3}},
        {"the lowest wins", {5, 3, 4, 6}, 0, 3, {3, 3, 3, 6}},
        {"neighbours sharing an edge cluster come along", {0, 1, 1, 2, 2, 3}, 2, 4, {0, 1, 1, 1, 1, 3}},
        // An rtl run as a backward machine sees it: the clusters go down,
        // so the glyph left of the range shares its edge cluster and takes
        // the lower value with it.
        {"clusters going down: the left neighbour comes along", {3, 3, 2, 1}, 1, 3, {2, 2, 2, 1}},
        {"clusters going down: both neighbours", {4, 3, 3, 2, 2, 0}, 2, 4, {4, 2, 2, 2, 2, 0}},
        {"one glyph", {0, 1, 2}, 1, 2, {0, 1, 2}},
        {"past the run", {0, 1, 2}, 1, 4, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlyphRun run;
        assign(run, std::vector<uint32_t>(c.clusters.size(), 7), c.clusters);
        run.mergeClusters(c.begin, c.end);
        EXPECT_EQ(clustersOf(run), c.expected);
    }
}

TEST(GlyphRun, RemoveDeletedKeepsEveryCluster)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> glyphs, clusters, expectedGlyphs, expectedClusters;
    };
    const Case cases[] = {
        {"none deleted", {1, 2}, {0, 1}, {1, 2}, {0, 1}},
        {"the next glyph shares the cluster", {1, DEL, 2}, {0, 1, 1}, {1, 2}, {0, 1}},
        {"joins the previous glyph's group", {1, 1, DEL, 2}, {3, 3, 1, 4}, {1, 1, 2}, {1, 1, 4}},
        {"a higher cluster goes", {1, DEL, 2}, {0, 1, 2}, {1, 2}, {0, 2}},
        {"at the start, the next glyph's group joins it", {DEL, 1, 1, 2}, {0, 1, 1, 2}, {1, 1, 2}, {0, 0, 2}},
        {"upper bits do not hide a deleted glyph", {0x10000u | DEL, 5}, {0, 1}, {5}, {0}},
        {"all deleted", {DEL, DEL}, {0, 1}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlyphRun run;
        assign(run, c.glyphs, c.clusters);
        run.removeDeleted();
        EXPECT_EQ(glyphsOf(run), c.expectedGlyphs);
        EXPECT_EQ(clustersOf(run), c.expectedClusters);
    }
}

// Read from the run's end, the removal gives the clusters of reversing
// the run, removing and reversing it back: every run of up to six glyphs,
// each kept or deleted, its clusters any that do not go down and some
// that do, with and without clusters.
TEST(GlyphRun, RemovingBackwardIsRemovingTheReversedRun)
{
    const std::vector<std::vector<uint32_t>> clusterings = {
        {0, 1, 2, 3, 4, 5}, {0, 0, 1, 1, 2, 2}, {0, 1, 1, 1, 4, 4}, {3, 3, 0, 2, 2, 1}, {5, 4, 3, 2, 1, 0}};
    for (uint32_t n = 0; n <= 6; n += 1) {
        for (uint32_t mask = 0; mask < (1u << n); mask += 1) {
            for (size_t k = 0; k < clusterings.size(); k += 1) {
                const std::vector<uint32_t> &clustering = clusterings[k];
                std::vector<uint32_t> glyphs, clusters(clustering.begin(), clustering.begin() + n);
                for (uint32_t i = 0; i < n; i += 1) {
                    glyphs.push_back((mask >> i) & 1u ? DEL : 100 + i);
                }
                SCOPED_TRACE(testing::Message() << "n " << n << " mask " << mask << " clustering " << k);
                GlyphRun reversed, backward;
                assign(reversed, glyphs, clusters);
                assign(backward, glyphs, clusters);
                reversed.reverse();
                reversed.removeDeleted();
                reversed.reverse();
                backward.removeDeleted(true);
                EXPECT_EQ(glyphsOf(backward), glyphsOf(reversed));
                EXPECT_EQ(clustersOf(backward), clustersOf(reversed));
                EXPECT_FALSE(backward.mayHoldDeleted());

                uint32_t bare[6];
                std::copy(glyphs.begin(), glyphs.end(), bare);
                GlyphRun noClusters(bare, nullptr, n, 6);
                noClusters.removeDeleted(true);
                std::vector<uint32_t> kept;
                for (const uint32_t g : glyphs) {
                    if (g != DEL) {
                        kept.push_back(g);
                    }
                }
                EXPECT_EQ(glyphsOf(noClusters), kept);
            }
        }
    }
}

// 36 glyphs, then `last`: past any block a scan takes at once.
std::vector<uint32_t> lastOf37(uint32_t last)
{
    std::vector<uint32_t> glyphs(36, 7);
    glyphs.push_back(last);
    return glyphs;
}

// Whether the run may hold a deleted glyph, which lets the end of a pass
// skip the removal: false only when it surely holds none.
TEST(GlyphRun, KnowsWhetherItMayHoldADeletedGlyph)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> input;
        void (*change)(GlyphRun &);
        bool mayHold;
    };
    const Case cases[] = {
        {"none given", {1, 2, 3}, [](GlyphRun &) {}, false},
        {"one given", {1, DEL, 3}, [](GlyphRun &) {}, true},
        {"one given in upper bits", {1, 0x30000u | DEL}, [](GlyphRun &) {}, true},
        {"the last of 37 given", lastOf37(DEL), [](GlyphRun &) {}, true},
        {"none of 37 given", lastOf37(7), [](GlyphRun &) {}, false},
        {"set", {1, 2}, [](GlyphRun &r) { r.setGlyph(1, 0x20000u | DEL); }, true},
        {"set to another glyph", {1, 2}, [](GlyphRun &r) { r.setGlyph(1, 0xFFFEu); }, false},
        {"set, then set over", {1, 2}, [](GlyphRun &r) { r.setGlyph(1, DEL), r.setGlyph(1, 2); }, true},
        {"removed", {DEL, 2}, [](GlyphRun &r) { r.removeDeleted(); }, false},
        {"removed backward", {DEL, 2}, [](GlyphRun &r) { r.removeDeleted(true); }, false},
        {"inserted (zeros)", {1}, [](GlyphRun &r) { LEErrorCode s = LE_NO_ERROR; r.insert(0, 3, 0, s); }, false},
        {"a view that may write", {1}, [](GlyphRun &r) { r.storage(); }, true},
        {"a view that writes none", {1}, [](GlyphRun &r) { r.storage(false); }, false},
        {"a writable pointer", {1}, [](GlyphRun &r) { r.glyphs(); }, true},
        {"assigned anew", {DEL}, [](GlyphRun &r) { assign(r, {4, 5}); }, false},
        {"moved", {DEL}, [](GlyphRun &r) { GlyphRun moved(std::move(r)); r = std::move(moved); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlyphRun owned;
        assign(owned, c.input);
        c.change(owned);
        EXPECT_EQ(owned.mayHoldDeleted(), c.mayHold);

        std::vector<uint32_t> storage(c.input);
        storage.resize(c.input.size() + 8);
        GlyphRun lent(storage.data(), nullptr, static_cast<uint32_t>(c.input.size()),
                      static_cast<uint32_t>(storage.size()));
        c.change(lent);
        EXPECT_EQ(lent.mayHoldDeleted(), c.mayHold);
    }
}

TEST(GlyphRun, AStorageViewForTheFixedLengthPasses)
{
    GlyphRun run;
    assign(run, {3, 4});
    LEGlyphStorage storage = run.storage();
    EXPECT_EQ(storage.getGlyphCount(), 2);
    storage[1] = 9;
    EXPECT_EQ(run.glyph(1), 9u);
}

// A run moves with its storage, owned or lent, and the run it left is
// empty and grows on its own storage.
TEST(GlyphRun, MovesWithItsStorage)
{
    GlyphRun owned;
    assign(owned, {1, 2, 3}, {0, 0, 2});
    const uint32_t *storage = owned.glyphs();
    std::vector<GlyphRun> runs;
    runs.push_back(std::move(owned));
    EXPECT_EQ(runs[0].glyphs(), storage);
    EXPECT_EQ(glyphsOf(runs[0]), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(clustersOf(runs[0]), (std::vector<uint32_t>{0, 0, 2}));
    EXPECT_TRUE(owned.isEmpty());
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_TRUE(owned.insert(0, 2, 7, status)); // the moved-from run allocates anew
    EXPECT_EQ(glyphsOf(owned), (std::vector<uint32_t>{0, 0}));

    uint32_t glyphs[4] = {5, 6, 0, 0};
    uint32_t clusters[4] = {0, 1, 0, 0};
    GlyphRun lent(glyphs, clusters, 2, 4);
    GlyphRun target;
    assign(target, {9});
    target = std::move(lent); // frees what it owned, takes the lent storage
    EXPECT_EQ(target.glyphs(), glyphs);
    EXPECT_EQ(target.bound(), 4u);
    EXPECT_TRUE(target.insert(2, 2, 1, status));
    EXPECT_FALSE(target.insert(0, 1, 0, status)); // still bound by the lent capacity
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_TRUE(lent.isEmpty());
    EXPECT_EQ(lent.glyphs(), nullptr);
}

} // namespace
} // namespace zembri_48
