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

// Counts the steps a traced machine reports, and checks that each begins
// in the state the one before it named.
class CountingTracer final : public zembri_48::StateMachineTracer {
public:
    void step(const zembri_48::StateMachineStepTrace &step, const zembri_48::TracedRun &) override
    {
        EXPECT_EQ(step.state, steps == 0 ? 0u : nextState) << "step " << steps;
        nextState = step.nextState;
        steps += 1;
    }
    uint32_t steps = 0;
    uint32_t nextState = 0;
};

// One run of the subtable's processor: over the table's bytes, over its
// cached cells, or traced (over the bytes, each step told to a tracer).
// Clusters are 0 to n − 1 unless given. `capacity` > 0 lends fixed storage
// of that many glyphs instead of letting the run allocate.
inline StateMachineResult runStateMachineOnce(const std::vector<uint8_t> &subtable,
                                              const std::vector<uint32_t> &glyphs,
                                              const std::vector<uint32_t> &clusters, uint32_t capacity, bool cached,
                                              bool traced = false)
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
    if (processor != nullptr && traced) {
        CountingTracer tracer;
        zembri_48::StateMachineFaults faults;
        faults.tracer = &tracer;
        processor->process(run, status, faults);
        if (faults.stopped || faults.wentOnCount != 0) {
            result.fault = faults.first();
        }
        EXPECT_TRUE(tracer.steps != 0 || U_FAILURE(status) || count == 0) << "a traced run that ran took steps";
    } else if (processor != nullptr) {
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
    // The cached loop, and the traced one, give the same run and fault.
    for (const bool traced : {false, true}) {
        const char *how = traced ? "traced" : "cached";
        const StateMachineResult other = runStateMachineOnce(subtable, glyphs, clusters, capacity, true, traced);
        EXPECT_EQ(other.glyphs, result.glyphs) << how;
        EXPECT_EQ(other.clusters, result.clusters) << how;
        EXPECT_EQ(other.status, result.status) << how;
        EXPECT_EQ(other.fault.kind, result.fault.kind) << how;
        EXPECT_EQ(other.fault.position, result.fault.position) << how;
        EXPECT_EQ(other.fault.state, result.fault.state) << how;
        EXPECT_EQ(other.fault.index, result.fault.index) << how;
        EXPECT_EQ(other.fault.offset, result.fault.offset) << how;
    }
    return result;
}

} // namespace zembri_test

#endif
