// Runs one state-machine subtable, given as bytes, over a glyph run, with
// the subtable in a heap block of exactly its size so that a stray read
// shows under AddressSanitizer.
#ifndef ZEMBRI_TESTS_STATEMACHINERUN_H
#define ZEMBRI_TESTS_STATEMACHINERUN_H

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
inline StateMachineResult runStateMachine(const std::vector<uint8_t> &subtable, const std::vector<uint32_t> &glyphs,
                                          const std::vector<uint32_t> &clusters = {}, uint32_t capacity = 0)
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

} // namespace zembri_test

#endif
