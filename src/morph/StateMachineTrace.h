// What a state machine tells a tracer of each step it takes, for a caller
// that wants to see the machine work (morx-subst --trace). A machine with
// no tracer runs the loop it always runs; one with a tracer runs the same
// steps over the table's bytes, each step reported once its action is done.
#ifndef ZEMBRI_MORPH_STATEMACHINETRACE_H
#define ZEMBRI_MORPH_STATEMACHINETRACE_H

#include <cstdint>

#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"

namespace zembri_48 {

// The run as a step left it: a GlyphRun, or the run an insertion is
// growing.
class ZEMBRI_EXPORT TracedRun {
public:
    virtual uint32_t size() const = 0;
    virtual uint32_t glyph(uint32_t index) const = 0;
    virtual uint32_t cluster(uint32_t index) const = 0;
    // The glyphs and clusters as arrays of size() values, where the run
    // holds them so (a GlyphRun; the clusters may be null, all 0): a
    // tracer that compares the run step by step reads them whole.
    virtual const uint32_t *glyphArray() const { return nullptr; }
    virtual const uint32_t *clusterArray() const { return nullptr; }

protected:
    ~TracedRun() = default;
};

// An entry index for a step that read no entry: it stopped on a fault of
// the class lookup or of the state array.
constexpr uint32_t kNoTracedEntry = 0xFFFFFFFFu;

struct StateMachineStepTrace {
    uint32_t position;   // the current glyph's; the run's size at end of text
    bool endOfText;
    uint32_t glyph;      // the current glyph as the step read it; 0 at end of text
    uint32_t glyphClass; // 0 at end of text
    uint32_t state;      // the state the entry was read in
    uint32_t nextState;  // the entry's newState (the machine's next state unless it stopped or ended)
    uint32_t entry;      // its index in the entry table, or kNoTracedEntry
    bool entryRead;      // the entry lies inside the table: nextState, flags and payload are its
    uint16_t flags;      // the entry's flags
    uint16_t payload[2]; // the words after them: the type's indices (2 for contextual and insertion, 1 for ligature)
    uint32_t payloadWords;
    bool dontAdvance;    // as the step took it
    bool loopGuard;      // dontAdvance was asked but ignored: the run's step budget was spent
    uint32_t next;       // the position the machine goes to next
    bool stopped;        // the machine stopped here on a fault (its faults say which)
};

class ZEMBRI_EXPORT StateMachineTracer {
public:
    virtual ~StateMachineTracer();
    // Each step, once its action is done, with the run as it left it.
    virtual void step(const StateMachineStepTrace &step, const TracedRun &run) = 0;
    // A ligature machine's component stack, as the step's action changes
    // it, before step() reports the step: a position pushed, or popped by
    // the action list.
    virtual void componentPushed(uint32_t position);
    virtual void componentPopped(uint32_t position);
};

// A TracedRun of a run type that has size(), glyph() and cluster().
template <class Run>
class TracedRunOf final : public TracedRun {
public:
    explicit TracedRunOf(const Run &run) : run_(run) {}
    uint32_t size() const override { return run_.size(); }
    uint32_t glyph(uint32_t index) const override { return run_.glyph(index); }
    uint32_t cluster(uint32_t index) const override { return run_.cluster(index); }

private:
    const Run &run_;
};

template <>
class TracedRunOf<GlyphRun> final : public TracedRun {
public:
    explicit TracedRunOf(const GlyphRun &run) : run_(run) {}
    uint32_t size() const override { return run_.size(); }
    uint32_t glyph(uint32_t index) const override { return run_.glyph(index); }
    uint32_t cluster(uint32_t index) const override { return run_.cluster(index); }
    const uint32_t *glyphArray() const override { return run_.glyphs(); }
    const uint32_t *clusterArray() const override { return run_.clusters(); }

private:
    const GlyphRun &run_;
};

} // namespace zembri_48

#endif
