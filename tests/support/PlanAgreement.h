// The check that a MorxPlan says what the one-call functions say: the same
// runs, clusters and statuses, applied quietly (the plan's own steps, its
// non-contextual subtables composed) and with an observer (the walk
// subtable by subtable), the same events told; and, at plan time, the
// events of the walk without those of the passes.
#ifndef ZEMBRI_TESTS_PLANAGREEMENT_H
#define ZEMBRI_TESTS_PLANAGREEMENT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "morph/MorxDriver.h"
#include "morph/MorxPlan.h"
#include "morph/SegmentOffsetCheck.h"
#include "sfnt/FontFile.h"

namespace zembri_test {

using zembri_48::FeatureMapping;
using zembri_48::GlyphRun;
using zembri_48::LEReferenceTo;
using zembri_48::MorphSubtableHeader2;
using zembri_48::MorphTable;
using zembri_48::MorxChainInfo;
using zembri_48::MorxFault;
using zembri_48::MorxFeature;
using zembri_48::MorxObserver;
using zembri_48::MorxSubtableInfo;
using zembri_48::OpenTypeFeature;
using zembri_48::SegmentOffsetSuspect;

// Every event, written out with the numbers it carries; `passes` false
// leaves out what only a pass tells.
class EventLog : public MorxObserver {
public:
    explicit EventLog(bool passes = true) : passes_(passes) {}

    void table(MorphTable kind, uint16_t version, uint32_t nChains, uint32_t length) override
    {
        add("table", {static_cast<uint32_t>(kind), version, nChains, length});
    }
    void chain(const MorxChainInfo &c) override
    {
        add("chain", {c.chain, c.offset, c.length, c.defaultFlags, c.flags, c.nFeatureEntries, c.nSubtables});
    }
    void subtableStarting(const MorxSubtableInfo &s, const LEReferenceTo<MorphSubtableHeader2> &,
                          const GlyphRun &run) override
    {
        if (passes_) {
            std::vector<uint64_t> glyphs(run.glyphs(), run.glyphs() + run.size());
            glyphs.insert(glyphs.begin(), {s.chain, s.subtable});
            add("starting", glyphs);
        }
    }
    void subtable(const MorxSubtableInfo &s) override
    {
        add("subtable", {s.chain, s.subtable, s.offset, s.length, s.coverage, s.subFeatureFlags, s.chainFlags, s.type,
                         static_cast<uint64_t>(s.lookupFormat), static_cast<uint64_t>(s.outcome), s.backward,
                         s.stateTable.classes, s.stateTable.states, s.stateTable.entries});
    }
    void fault(const MorxFault &f) override
    {
        if (passes_ || (f.kind != MorxFault::pass && f.kind != MorxFault::stateMachine)) {
            add("fault", {f.kind, f.chain, f.subtable, f.offset, f.size, f.available, f.count, f.value,
                          f.machine.kind, static_cast<uint64_t>(f.status)});
        }
    }
    void offsetBaseSuspect(const MorxSubtableInfo &s, const SegmentOffsetSuspect &) override
    {
        if (passes_) {
            add("suspect", {s.chain, s.subtable});
        }
    }
    void featureNotFound(const MorxFeature &f) override { add("featureNotFound", {f.type, f.setting}); }
    void openTypeFeatureNotFound(const OpenTypeFeature &f, const FeatureMapping *mapping) override
    {
        add("openTypeFeatureNotFound", {f.tag, mapping != nullptr});
    }

    std::vector<std::string> events;

private:
    void add(const char *what, const std::vector<uint64_t> &numbers)
    {
        std::string line = what;
        for (uint64_t n : numbers) {
            line += " " + std::to_string(n);
        }
        events.push_back(line);
    }
    bool passes_;
};

struct PlanOutcome {
    std::vector<uint32_t> glyphs, clusters;
    LEErrorCode status = LE_NO_ERROR;
    std::vector<std::string> events;
};

// `apply(run, status, observer)` on `input` in a growing run, or, when
// `fixed`, in a fixed array lent to the run with no room to spare (and no
// clusters).
template <class Apply>
PlanOutcome planOutcome(const std::vector<uint32_t> &input, bool fixed, bool observe, const Apply &apply)
{
    PlanOutcome out;
    EventLog log;
    MorxObserver *observer = observe ? &log : nullptr;
    if (fixed) {
        out.glyphs = input;
        const uint32_t count = static_cast<uint32_t>(out.glyphs.size());
        GlyphRun run(out.glyphs.data(), nullptr, count, count);
        apply(run, out.status, observer);
        EXPECT_EQ(run.size(), count) << "a fixed array keeps its length";
    } else {
        GlyphRun run;
        run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), out.status);
        apply(run, out.status, observer);
        out.glyphs.assign(run.glyphs(), run.glyphs() + run.size());
        out.clusters.assign(run.clusters(), run.clusters() + run.size());
    }
    out.events = log.events;
    return out;
}

inline void expectSameOutcome(const PlanOutcome &expected, const PlanOutcome &actual, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(expected.glyphs, actual.glyphs);
    EXPECT_EQ(expected.clusters, actual.clusters);
    EXPECT_EQ(expected.status, actual.status);
    EXPECT_EQ(expected.events, actual.events);
}

// The events of a walk without those only its passes tell.
inline std::vector<std::string> withoutPasses(const std::vector<std::string> &events)
{
    std::vector<std::string> kept;
    for (const std::string &e : events) {
        const bool passFault = e.rfind("fault " + std::to_string(MorxFault::pass) + " ", 0) == 0 ||
                               e.rfind("fault " + std::to_string(MorxFault::stateMachine) + " ", 0) == 0;
        if (e.rfind("starting", 0) != 0 && e.rfind("suspect", 0) != 0 && !passFault) {
            kept.push_back(e);
        }
    }
    return kept;
}

// The settings a caller with a fixed array gives: its deleted glyphs
// stay, so that the array keeps its length.
inline zembri_48::MorxSettings keepingDeleted(const zembri_48::MorxSettings &settings)
{
    zembri_48::MorxSettings keeping = settings;
    keeping.keepDeleted = true;
    return keeping;
}

// Compares `plan`, made with `planEvents` told and `planStatus` left, with
// `oneCall(run, status, observer)` on `input`, in the kind of run `fixed`
// names.
template <class OneCall>
void expectPlanAgrees(const zembri_48::MorxPlan &plan, const std::vector<std::string> &planEvents,
                      LEErrorCode planStatus, const std::vector<uint32_t> &input, bool fixed, const OneCall &oneCall)
{
    const auto applyPlan = [&plan](GlyphRun &run, LEErrorCode &status, MorxObserver *observer) {
        plan.apply(run, status, observer);
    };
    SCOPED_TRACE(fixed ? "fixed array" : "glyph run");
    const PlanOutcome quiet = planOutcome(input, fixed, false, oneCall);
    const PlanOutcome observed = planOutcome(input, fixed, true, oneCall);
    expectSameOutcome(quiet, planOutcome(input, fixed, false, applyPlan), "the plan, quiet");
    expectSameOutcome(observed, planOutcome(input, fixed, true, applyPlan), "the plan, observed");
    if (!fixed) {
        EXPECT_EQ(withoutPasses(observed.events), planEvents) << "the plan's own walk";
        // A fault the plan reports when it is made, every run reports.
        if (U_FAILURE(planStatus)) {
            EXPECT_TRUE(U_FAILURE(quiet.status));
        }
    }
}

// The plan of table `morx` against applyMorx, in both kinds of run.
inline void expectTablePlanAgrees(const zembri_48::LETableReference &morx, const zembri_48::MorxSettings &settings,
                                  const std::vector<uint32_t> &input)
{
    for (const bool fixed : {false, true}) {
        const zembri_48::MorxSettings used = fixed ? keepingDeleted(settings) : settings;
        EventLog planLog(false);
        LEErrorCode planStatus = LE_NO_ERROR;
        const zembri_48::MorxPlan plan(morx, used, planStatus, &planLog);
        expectPlanAgrees(plan, planLog.events, planStatus, input, fixed,
                         [&](GlyphRun &run, LEErrorCode &status, MorxObserver *observer) {
                             zembri_48::applyMorx(morx, used, run, status, observer);
                         });
    }
}

// The plan of font `index` of `file` against applyFontMorx, in both kinds
// of run.
inline void expectFontPlanAgrees(const zembri_48::LETableReference &file, uint32_t index,
                                 const zembri_48::MorxSettings &settings, const std::vector<uint32_t> &input)
{
    for (const bool fixed : {false, true}) {
        const zembri_48::MorxSettings used = fixed ? keepingDeleted(settings) : settings;
        EventLog planLog(false);
        LEErrorCode planStatus = LE_NO_ERROR;
        zembri_48::FontFileFault planFault;
        const zembri_48::MorxPlan plan(file, index, used, planStatus, &planLog, &planFault);
        zembri_48::FontMorx found = zembri_48::FontMorx::applied;
        zembri_48::FontFileFault fault;
        expectPlanAgrees(plan, planLog.events, planStatus, input, fixed,
                         [&](GlyphRun &run, LEErrorCode &status, MorxObserver *observer) {
                             found = zembri_48::applyFontMorx(file, index, used, run, status, observer, &fault);
                         });
        EXPECT_EQ(plan.found(), found);
        EXPECT_EQ(planFault.kind, fault.kind);
    }
}

} // namespace zembri_test

#endif
