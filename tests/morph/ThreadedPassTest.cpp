// Processors over the same font bytes run side by side: each thread has
// its own processor and glyph storage, or shares one state-machine
// processor, and every result must equal the single-threaded one. Run
// under ThreadSanitizer in CI.
#include "morph/SegmentArrayProcessor2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "morph/StateMachineProcessor2.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::PlacedBytes;
using zembri_test::Subtable;

// The glyphs come in by value, so the pass rewrites this call's own copy through the storage and
// the caller's run stays as it was. That lets several threads hand in the same run. A fault comes
// back in the status together with the glyphs, not instead of them.
std::vector<uint32_t> substitute(const uint8_t *bytes, uint32_t size, std::vector<uint32_t> glyphs, int32_t &status)
{
    const LETableReference root(bytes, size);
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
    NonContextualGlyphSubstitutionProcessor2 *processor = new SegmentArrayProcessor2(subtable, success);
    LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    processor->process(storage, success);
    delete processor;
    status = success;
    return glyphs;
}

TEST(ThreadedPass, ProcessorsOverSharedBytesAgreeWithOneThread)
{
    // Segments 10..12 and 20..21 (glyph array before the subtable's end) and
    // one whose entries run past it, so the fault path runs too.
    const PlacedBytes bytes(Subtable(80)
                                .header(80)
                                .lookupHead(6, 3)
                                .segments({{12, 10, 50}, {21, 20, 60}, {40, 30, 70}})
                                .glyphs(50, {100, 101, 102})
                                .glyphs(60, {200, 201})
                                .glyphs(70, {300, 301, 302, 303, 304})
                                .bytes());
    std::vector<uint32_t> run;
    // Glyphs 0..44 in turn meet all three segments and the gaps between them, and each seventh
    // entry also has bit 16 set. 7 and 45 share no factor, so 512 entries hold each glyph both
    // ways: glyph 10 is plain at i = 10 and 0x0001000A at i = 280.
    for (uint32_t i = 0; i < 512; i += 1) {
        run.push_back((i % 7 == 0 ? 0x00010000u : 0u) | (i % 45));
    }
    int32_t expectedStatus = 0;
    const std::vector<uint32_t> expected = substitute(bytes.data(), bytes.size(), run, expectedStatus);
    // These two checks keep the comparison from being empty. The array at byte 70 has five
    // entries, so glyph 35 would need byte 70 + 2 * 5 = 80, the first one past the subtable.
    ASSERT_EQ(expectedStatus, LE_OUT_OF_BOUNDS_ERROR);
    ASSERT_NE(expected, run);

    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    // One slot per thread, sized before the threads start: no two of them write the same element,
    // so the counts need no lock.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t += 1) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; round += 1) {
                int32_t status = 0;
                if (substitute(bytes.data(), bytes.size(), run, status) != expected || status != expectedStatus) {
                    mismatches[static_cast<size_t>(t)] += 1;
                }
            }
        });
    }
    // The counts may be read only after the joins, which order each thread's writes before the
    // checks below.
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; t += 1) {
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
    }
}

// One state-machine processor, made once, runs on every thread's own run.
TEST(ThreadedPass, AStateMachineProcessorIsSharedAcrossThreads)
{
    // Rearrangement: glyph 14 (no class) marks the range's start, letters
    // (10..12) its end; glyph 13 does verb 3 and, from state 1, verb 15
    // at end of text.
    zembri_test::StateMachineFixture f;
    f.type = 0;
    f.nClasses = 6;
    f.firstGlyph = 10;
    f.classes = {4, 4, 4, 5};
    // Rows are states, columns are classes, cells are entry numbers. Glyph 13 has class 5, so
    // state 0 takes entry 2, which leads to state 1; the rows differ only in column 0, end of
    // text.
    f.states = {{0, 4, 0, 0, 1, 2}, {3, 4, 0, 0, 1, 2}};
    f.entries = {{0, 0}, {0, 0x2000}, {1, 0x2000 | 3}, {0, 0x2000 | 15}, {0, 0x8000}};
    const PlacedBytes bytes(f.build());
    const LETableReference root(bytes.data(), bytes.size());
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
    StateTableFault fault;
    const std::unique_ptr<const StateMachineProcessor2> processor(
        StateMachineProcessor2::createInstance(subtable, kUnknownGlyphCount, success, fault));
    ASSERT_NE(processor, nullptr);
    ASSERT_EQ(success, LE_NO_ERROR);

    std::vector<uint32_t> input;
    // The result is glyphs in threes, 10 10 10 11 11 11 up to 14, repeating after 15, so a range
    // start is followed by letters and then by glyph 13.
    for (uint32_t i = 0; i < 512; i += 1) {
        input.push_back(10 + (i * 5 + i / 3) % 5);
    }
    // Whatever a pass writes (run, status, fault) is local to the call; threads share only the
    // input and the processor, which is reached through a pointer to const.
    const auto pass = [&](std::vector<uint32_t> &glyphs, std::vector<uint32_t> &clusters) {
        GlyphRun run;
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault where;
        run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), status);
        processor->process(run, status, where);
        glyphs.assign(run.glyphs(), run.glyphs() + run.size());
        clusters.assign(run.clusters(), run.clusters() + run.size());
        return status;
    };
    std::vector<uint32_t> expected, expectedClusters;
    ASSERT_EQ(pass(expected, expectedClusters), LE_NO_ERROR);
    ASSERT_NE(expected, input);

    constexpr int kThreads = 6;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t += 1) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; round += 1) {
                std::vector<uint32_t> glyphs, clusters;
                if (pass(glyphs, clusters) != LE_NO_ERROR || glyphs != expected || clusters != expectedClusters) {
                    mismatches[static_cast<size_t>(t)] += 1;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; t += 1) {
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
    }
}

} // namespace
} // namespace zembri_48
