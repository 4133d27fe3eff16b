// Runs one state-machine subtable, given as bytes, over a glyph run, with
// the subtable in a heap block of exactly its size so that a stray read
// shows under AddressSanitizer; and runs it again through a processor
// with its classes and cells cached, as a plan's, which must give the
// same glyphs, clusters, status and fault.
#ifndef ZEMBRI_TESTS_STATEMACHINERUN_H
#define ZEMBRI_TESTS_STATEMACHINERUN_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "morph/StateMachineProcessor2.h"
#include "support/SubtableFixture.h"

namespace zembri_test {

struct StateMachineResult {
    bool made = false; // createInstance gave a processor
    LEErrorCode status = LE_NO_ERROR;
    zembri_48::StateTableFault fault;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

// Clusters are 0 to n − 1 unless given. `capacity` > 0 lends fixed storage
// of that many glyphs instead of letting the run allocate.
inline StateMachineResult runStateMachineOnce(const std::vector<uint8_t> &subtable,
                                              const std::vector<uint32_t> &glyphs,
                                              const std::vector<uint32_t> &clusters, uint32_t capacity, bool cached)
{
    using namespace zembri_48;
    StateMachineResult result;
    PlacedBytes bytes(subtable);
    LETableReference root(bytes.data(), bytes.size());
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> header(root, status);
    std::unique_ptr<StateMachineProcessor2> processor(
        StateMachineProcessor2::createInstance(header, kUnknownGlyphCount, status, result.fault));
    result.made = processor != nullptr;
    if (processor != nullptr && cached) {
        EXPECT_TRUE(processor->cacheForRuns());
    }
    std::vector<uint32_t> lentGlyphs(capacity == 0 ? 0 : capacity);
    std::vector<uint32_t> lentClusters(capacity == 0 ? 0 : capacity);
    const auto count = static_cast<uint32_t>(glyphs.size());
    GlyphRun owned;
    GlyphRun lent(lentGlyphs.data(), lentClusters.data(), 0, capacity);
    GlyphRun &run = capacity == 0 ? owned : lent;
    LEErrorCode assigned = LE_NO_ERROR;
    run.assign(glyphs.data(), clusters.empty() ? nullptr : clusters.data(), count, assigned);
    if (processor != nullptr) {
        processor->process(run, status, result.fault);
    }
    result.status = status;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        result.glyphs.push_back(run.glyph(i));
        result.clusters.push_back(run.cluster(i));
    }
    return result;
}

inline StateMachineResult runStateMachine(const std::vector<uint8_t> &subtable, const std::vector<uint32_t> &glyphs,
                                          const std::vector<uint32_t> &clusters = {}, uint32_t capacity = 0)
{
    StateMachineResult result = runStateMachineOnce(subtable, glyphs, clusters, capacity, false);
    const StateMachineResult cached = runStateMachineOnce(subtable, glyphs, clusters, capacity, true);
    EXPECT_EQ(cached.glyphs, result.glyphs) << "cached";
    EXPECT_EQ(cached.clusters, result.clusters) << "cached";
    EXPECT_EQ(cached.status, result.status) << "cached";
    EXPECT_EQ(cached.fault.kind, result.fault.kind) << "cached";
    EXPECT_EQ(cached.fault.position, result.fault.position) << "cached";
    EXPECT_EQ(cached.fault.state, result.fault.state) << "cached";
    EXPECT_EQ(cached.fault.index, result.fault.index) << "cached";
    EXPECT_EQ(cached.fault.offset, result.fault.offset) << "cached";
    return result;
}

} // namespace zembri_test

#endif
