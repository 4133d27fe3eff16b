// Fuzzes the state-machine processors (rearrangement, contextual,
// ligature, insertion): construction through createInstance, the run and
// deletion, on a run that allocates and on lent storage.
//
// Input: one byte whose low two bits choose the subtable type (0, 1, 2, 5),
// whose top bit chooses the table ('mort' when set, its subtable's type
// in the low 3 bits of its 16-bit coverage) and whose other five bits the
// lent storage's room beyond the run; a 2-byte big-endian subtable size n;
// n subtable bytes (the type of their coverage is overwritten with the
// chosen type); then the glyph run
// as 2-byte big-endian glyph indices, at most 64, so that the run's bound
// and step budget are their minimums and an input costs little. The
// subtable lies in a heap block of exactly n bytes, so one byte read past
// it is an AddressSanitizer report.
//
// Checked on every input: a failure comes with a fault kind and a success
// without; only insertion changes the run's length, and never past its
// bound; clusters stay those of the input, in order; the processor gives
// the same run twice; lent storage with room enough gives the same run as
// an allocating one, and with too little stops within it; a traced run
// gives the same run, and its steps chain: each from the state the one
// before named, inside the run, the last at end of text or a stop (an
// empty run may take no step).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ExactBytes.h"
#include "morph/StateMachineProcessor2.h"

using namespace zembri_48;

namespace {

struct Outcome {
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

// Checks each step against the one before it. A step is told once its
// action is done: an insertion at end of text has put glyphs after it.
class ChainedSteps final : public StateMachineTracer {
public:
    void step(const StateMachineStepTrace &step, const TracedRun &run) override
    {
        if (ended_ || (steps_ != 0 && step.state != nextState_) || (steps_ == 0 && step.state != 0) ||
            step.position > run.size() || (!step.endOfText && step.position == run.size())) {
            std::abort();
        }
        steps_ += 1;
        nextState_ = step.nextState;
        ended_ = step.endOfText || step.stopped;
    }
    bool ended() const { return ended_; }
    uint64_t steps() const { return steps_; }

private:
    uint64_t steps_ = 0;
    uint32_t nextState_ = 0;
    bool ended_ = false;
};

Outcome process(const StateMachineProcessor2 &processor, LEErrorCode constructed, const std::vector<uint32_t> &input,
                uint32_t capacity, StateMachineTracer *tracer = nullptr)
{
    Outcome outcome;
    outcome.status = constructed;
    std::vector<uint32_t> glyphs(capacity), clusters(capacity);
    GlyphRun owned;
    GlyphRun lent(glyphs.data(), clusters.data(), 0, capacity);
    GlyphRun &run = capacity == 0 ? owned : lent;
    LEErrorCode assigned = LE_NO_ERROR;
    run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), assigned);
    if (U_FAILURE(assigned)) {
        std::abort();
    }
    StateMachineFaults faults;
    faults.tracer = tracer;
    processor.process(run, outcome.status, faults);
    if (faults.stopped || faults.wentOnCount != 0) {
        outcome.fault = faults.first();
    }
    if (run.size() > run.bound()) {
        std::abort();
    }
    outcome.glyphs.assign(run.glyphs(), run.glyphs() + run.size());
    for (uint32_t i = 0; i < run.size(); i += 1) {
        outcome.clusters.push_back(run.cluster(i));
    }
    return outcome;
}

bool same(const Outcome &a, const Outcome &b)
{
    return a.status == b.status && a.fault.kind == b.fault.kind && a.glyphs == b.glyphs && a.clusters == b.clusters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    static const uint8_t kTypes[4] = {mstIndicRearrangement, mstContextualGlyphSubstitution, mstLigatureSubstitution,
                                      mstContextualGlyphInsertion};
    const uint8_t type = kTypes[data[0] & 3];
    const MorphTable table = (data[0] & 0x80) != 0 ? MorphTable::mort : MorphTable::morx;
    const uint32_t room = (data[0] >> 2) & 0x1F;
    size_t n = (size_t{data[1]} << 8) | data[2];
    if (n > size - 3) {
        n = size - 3;
    }
    zembri_fuzz::ExactBytes exact(data + 3, n);
    if (n >= 8) {
        if (table == MorphTable::mort) {
            exact[3] = static_cast<uint8_t>((exact[3] & ~7u) | type);
        } else {
            exact[7] = type;
        }
    }
    std::vector<uint32_t> input;
    for (size_t at = 3 + n; at + 2 <= size && input.size() < 64; at += 2) {
        input.push_back((uint32_t{data[at]} << 8) | data[at + 1]);
    }

    const LETableReference root(exact.data(), static_cast<uint32_t>(n));
    LEErrorCode constructed = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, constructed);
    StateTableFault constructionFault;
    std::unique_ptr<StateMachineProcessor2> processor(
        StateMachineProcessor2::createInstance(subtable, kUnknownGlyphCount, constructed, constructionFault, table));
    if (processor == nullptr) {
        return 0;
    }
    if (U_FAILURE(constructed) != (constructionFault.kind != StateTableFault::none)) {
        std::abort();
    }

    const Outcome grown = process(*processor, constructed, input, 0);
    if (U_FAILURE(grown.status) != (grown.fault.kind != StateTableFault::none) && U_SUCCESS(constructed)) {
        std::abort();
    }
    if (type != mstContextualGlyphInsertion && grown.glyphs.size() != input.size()) {
        std::abort();
    }
    for (size_t i = 0; i < grown.clusters.size(); i += 1) {
        if (grown.clusters[i] >= input.size() || (i > 0 && grown.clusters[i] < grown.clusters[i - 1])) {
            std::abort();
        }
    }
    if (!same(grown, process(*processor, constructed, input, 0))) {
        std::abort();
    }
    ChainedSteps chained;
    if (!same(grown, process(*processor, constructed, input, 0, &chained)) ||
        (U_SUCCESS(constructed) && !chained.ended() && !(input.empty() && chained.steps() == 0))) {
        std::abort();
    }

    const uint32_t capacity = static_cast<uint32_t>(input.size()) + room;
    if (capacity != 0) {
        const Outcome lent = process(*processor, constructed, input, capacity);
        const bool fits = grown.glyphs.size() <= capacity && grown.status != LE_BUFFER_OVERFLOW_ERROR;
        if (fits && !same(grown, lent)) {
            std::abort();
        }
        if (!fits && (lent.status != LE_BUFFER_OVERFLOW_ERROR || lent.fault.kind != StateTableFault::runLimit)) {
            std::abort();
        }
    }
    return 0;
}
