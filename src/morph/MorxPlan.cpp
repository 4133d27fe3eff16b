#include "morph/MorxPlan.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/ReportFault.h"
#include "morph/ComposedSubstitution.h"
#include "morph/MorxWalk.h"

namespace zembri_48 {

using namespace morx_walk;

// One thing a run meets, in the walk's order: a fault the walk found, a
// subtable's pass, or a sequence of non-contextual passes composed.
struct MorxPlan::Step {
    enum Kind : uint8_t { faultStep, nonContextualPass, stateMachinePass, composedPasses };
    Kind kind;
    MorxFault fault;       // a fault's
    MorxSubtableInfo info; // a pass's
    NonContextualGlyphSubstitutionProcessor2 *nonContextual;
    StateMachineProcessor2 *stateMachine;
    void *slot; // where the processor lives, the plan's own
    ComposedSubstitution *composed;
};

// The steps of a plan being made: each processor the walk makes is kept in
// a slot of its own, each fault as it is found.
class MorxPlanRecorder final : public SelectedPasses, public FaultLog {
public:
    MorxPlanRecorder(MorxPlan &plan, size_t cacheBudget) : cacheLeft(cacheBudget), plan_(plan) {}
    // A slot whose processor could not be made, or was ended by the walk.
    ~MorxPlanRecorder() { std::free(slot_); }

    bool failed() const { return failed_; }

    NonContextualProcessorSlot &nonContextualSlot() override { return *slotFor(nonContextualScratch_); }
    StateMachineProcessorSlot &stateMachineSlot() override { return *slotFor(stateMachineScratch_); }

    void nonContextual(NonContextualGlyphSubstitutionProcessor2 *processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> &, Reporter &) override
    {
        MorxPlan::Step *step = keep(MorxPlan::Step::nonContextualPass);
        if (step == nullptr) {
            NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
            return; // its slot, if any, is freed with the next one
        }
        step->info = info;
        step->nonContextual = processor;
    }

    void stateMachine(StateMachineProcessor2 *processor, MorxSubtableInfo &info,
                      const LEReferenceTo<MorphSubtableHeader2> &, Reporter &) override
    {
        MorxPlan::Step *step = keep(MorxPlan::Step::stateMachinePass);
        if (step == nullptr) {
            StateMachineProcessor2::destroyInstanceIn(processor);
            return; // its slot, if any, is freed with the next one
        }
        step->info = info;
        step->stateMachine = processor;
        // Without the cache the processor reads the class lookup: slower,
        // the same runs.
        processor->cacheForRuns(cacheLeft);
        cacheLeft -= processor->cacheBytes();
    }

    void add(const MorxFault &fault) override
    {
        MorxPlan::Step *step = append(MorxPlan::Step::faultStep);
        if (step != nullptr) {
            step->fault = fault;
        }
    }

    size_t cacheLeft; // of the plan's bound on its caches

private:
    // A slot of its own for the next processor; the scratch one, with the
    // plan failed, when none can be had.
    template <class Slot>
    Slot *slotFor(Slot &scratch)
    {
        // The last slot was not kept: the walk ended its processor.
        std::free(slot_);
        slot_ = failed_ ? nullptr : std::malloc(sizeof(Slot));
        if (slot_ == nullptr) {
            failed_ = true;
            return &scratch;
        }
        return ::new (slot_) Slot;
    }

    // A step for the processor just made in its own slot; null, with the
    // plan failed, for one in the scratch slot or when the steps cannot
    // grow.
    MorxPlan::Step *keep(MorxPlan::Step::Kind kind)
    {
        MorxPlan::Step *step = slot_ == nullptr ? nullptr : append(kind);
        if (step != nullptr) {
            step->slot = slot_;
            slot_ = nullptr;
        }
        return step;
    }

    MorxPlan::Step *append(MorxPlan::Step::Kind kind)
    {
        if (failed_) {
            return nullptr;
        }
        if (plan_.stepCount_ == plan_.stepCapacity_) {
            const uint32_t capacity = plan_.stepCapacity_ == 0 ? 8 : plan_.stepCapacity_ * 2;
            void *grown = capacity < plan_.stepCapacity_
                              ? nullptr
                              : std::realloc(plan_.steps_, size_t{capacity} * sizeof(MorxPlan::Step));
            if (grown == nullptr) {
                failed_ = true;
                return nullptr;
            }
            plan_.steps_ = static_cast<MorxPlan::Step *>(grown);
            plan_.stepCapacity_ = capacity;
        }
        MorxPlan::Step *step = &plan_.steps_[plan_.stepCount_];
        std::memset(static_cast<void *>(step), 0, sizeof *step);
        step->kind = kind;
        plan_.stepCount_ += 1;
        return step;
    }

    MorxPlan &plan_;
    bool failed_ = false;
    void *slot_ = nullptr; // the last slot handed out and not kept, null for the scratch ones
    NonContextualProcessorSlot nonContextualScratch_;
    StateMachineProcessorSlot stateMachineScratch_;
};

MorxPlan::MorxPlan(const LETableReference &morx, const MorxSettings &settings, LEErrorCode &success,
                   MorxObserver *observer)
    : morx_(nullptr, 0), feat_(nullptr, 0)
{
    prepare(morx, settings, success, observer);
}

MorxPlan::MorxPlan(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
                   LEErrorCode &success, MorxObserver *observer)
    : morx_(nullptr, 0), feat_(feat)
{
    prepare(morx, settings, success, observer);
}

MorxPlan::MorxPlan(MorphTable table, const LETableReference &bytes, const LETableReference &feat,
                   const MorxSettings &settings, LEErrorCode &success, MorxObserver *observer)
    : morx_(nullptr, 0), feat_(feat), table_(table)
{
    prepare(bytes, settings, success, observer);
}

MorxPlan::MorxPlan(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                   LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
    : morx_(nullptr, 0), feat_(nullptr, 0)
{
    LETableReference morx(nullptr, 0);
    MorxSettings withCount;
    const LEErrorCode entry = success;
    found_ = findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount, &feat_, &table_);
    if (found_ == FontMorx::unreadable) {
        fileStatus_ = U_FAILURE(entry) ? entry : success;
        return;
    }
    if (found_ == FontMorx::applied) {
        prepare(morx, withCount, success, observer);
    }
}

MorxPlan::~MorxPlan()
{
    release();
    releaseSettings();
}

MorxPlan::MorxPlan(MorxPlan &&other) noexcept : morx_(nullptr, 0), feat_(nullptr, 0) { take(other); }

MorxPlan &MorxPlan::operator=(MorxPlan &&other) noexcept
{
    if (this != &other) {
        release();
        releaseSettings();
        take(other);
    }
    return *this;
}

// Takes what `other` holds, the steps and the settings' feature arrays
// among them, and leaves it a plan of no table.
void MorxPlan::take(MorxPlan &other)
{
    morx_ = other.morx_;
    feat_ = other.feat_;
    settings_ = other.settings_;
    found_ = other.found_;
    table_ = other.table_;
    fileStatus_ = other.fileStatus_;
    stepwise_ = other.stepwise_;
    steps_ = other.steps_;
    stepCount_ = other.stepCount_;
    stepCapacity_ = other.stepCapacity_;
    other.morx_ = LETableReference(nullptr, 0);
    other.feat_ = LETableReference(nullptr, 0);
    other.settings_ = MorxSettings();
    other.found_ = FontMorx::noMorx;
    other.table_ = MorphTable::morx;
    other.fileStatus_ = LE_NO_ERROR;
    other.stepwise_ = false;
    other.steps_ = nullptr;
    other.stepCount_ = 0;
    other.stepCapacity_ = 0;
}

void MorxPlan::releaseSettings()
{
    std::free(const_cast<MorxFeature *>(settings_.features));
    std::free(const_cast<OpenTypeFeature *>(settings_.openTypeFeatures));
    settings_.features = nullptr;
    settings_.openTypeFeatures = nullptr;
}

void MorxPlan::release()
{
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        Step &step = steps_[s];
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(step.nonContextual);
        StateMachineProcessor2::destroyInstanceIn(step.stateMachine);
        std::free(step.slot);
        delete step.composed;
    }
    std::free(steps_);
    steps_ = nullptr;
    stepCount_ = 0;
    stepCapacity_ = 0;
}

bool MorxPlan::copySettings(const MorxSettings &settings)
{
    settings_ = settings;
    settings_.features = nullptr;
    settings_.openTypeFeatures = nullptr;
    if (settings.featureCount != 0) {
        auto *features = static_cast<MorxFeature *>(std::malloc(size_t{settings.featureCount} * sizeof(MorxFeature)));
        if (features == nullptr) {
            return false;
        }
        std::memcpy(features, settings.features, size_t{settings.featureCount} * sizeof(MorxFeature));
        settings_.features = features;
    }
    if (settings.openTypeFeatureCount != 0) {
        auto *features = static_cast<OpenTypeFeature *>(
            std::malloc(size_t{settings.openTypeFeatureCount} * sizeof(OpenTypeFeature)));
        if (features == nullptr) {
            return false;
        }
        std::memcpy(features, settings.openTypeFeatures, size_t{settings.openTypeFeatureCount} * sizeof(OpenTypeFeature));
        settings_.openTypeFeatures = features;
    }
    return true;
}

void MorxPlan::prepare(const LETableReference &morx, const MorxSettings &settings, LEErrorCode &success,
                       MorxObserver *observer)
{
    if (U_FAILURE(success)) {
        fileStatus_ = success;
        return;
    }
    if (!checkSettings(settings, success)) {
        fileStatus_ = LE_ILLEGAL_ARGUMENT_ERROR;
        return;
    }
    morx_ = morx;
    if (!copySettings(settings)) {
        // Without its features the plan can say nothing of the table.
        fileStatus_ = LE_MEMORY_ALLOCATION_ERROR;
        reportFault(success, fileStatus_);
        return;
    }
    const uint64_t bound = uint64_t{morx_.length} * kCacheBytesPerMorxByte + kCacheBytes;
    MorxPlanRecorder recorder(*this, morx_.hasBounds() && bound < ~size_t{0} ? static_cast<size_t>(bound) : kCacheBytes);
    Reporter reporter(success, observer, &recorder);
    walkMorx(morx_, feat_, settings_, recorder, reporter, table_);
    if (recorder.failed() || !compose(recorder.cacheLeft)) {
        release();
        stepwise_ = true;
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
    }
}

// Replaces each sequence of consecutive non-contextual passes with one
// composed step, while `cacheLeft` holds its mapping (a sequence past it
// stays pass by pass); false when a composition cannot be allocated.
bool MorxPlan::compose(size_t &cacheLeft)
{
    NonContextualGlyphSubstitutionProcessor2 *sequence[64];
    uint32_t kept = 0;
    for (uint32_t s = 0; s < stepCount_;) {
        if (steps_[s].kind != Step::nonContextualPass) {
            steps_[kept++] = steps_[s++];
            continue;
        }
        uint32_t end = s;
        uint32_t count = 0;
        while (end < stepCount_ && steps_[end].kind == Step::nonContextualPass && count < 64) {
            sequence[count++] = steps_[end].nonContextual;
            end += 1;
        }
        auto *composed = new (std::nothrow) ComposedSubstitution;
        LEErrorCode status = LE_NO_ERROR;
        if (composed != nullptr && !composed->compose(sequence, count, status, cacheLeft) && U_SUCCESS(status)) {
            // Past the bound: the passes stay as they are.
            delete composed;
            for (uint32_t k = s; k < end; k += 1) {
                steps_[kept++] = steps_[k];
            }
            s = end;
            continue;
        }
        if (composed == nullptr || U_FAILURE(status)) {
            delete composed;
            // The steps not yet moved stay where release() finds them.
            for (uint32_t k = s; k < stepCount_; k += 1) {
                steps_[kept++] = steps_[k];
            }
            stepCount_ = kept;
            return false;
        }
        // The composed step owns the sequence's processors from now on.
        Step step = steps_[s];
        step.kind = Step::composedPasses;
        step.composed = composed;
        step.nonContextual = nullptr;
        step.slot = nullptr;
        for (uint32_t k = s; k < end; k += 1) {
            NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(steps_[k].nonContextual);
            std::free(steps_[k].slot);
        }
        cacheLeft -= composed->bytes();
        steps_[kept++] = step;
        s = end;
    }
    stepCount_ = kept;
    return true;
}

void MorxPlan::apply(GlyphRun &run, LEErrorCode &success, MorxObserver *observer) const
{
    if (U_FAILURE(success)) {
        return;
    }
    if (U_FAILURE(fileStatus_)) {
        reportFault(success, fileStatus_);
        return;
    }
    if (found_ != FontMorx::applied) {
        return;
    }
    if (observer != nullptr || stepwise_) {
        applyMorxWithFeat(morx_, feat_, settings_, run, success, observer, table_);
        return;
    }
    Reporter reporter(success, nullptr);
    run.startWork(); // one budget for all the table's subtables
    const RunCeiling ceiling(run, settings_);
    // Whether the run is stored reversed now. Between two state machines
    // that see it reversed it stays so: restoring it and reversing it
    // again would cancel out, and the non-contextual passes between them
    // map each glyph alone, wherever it is stored.
    bool reversed = false;
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        Step &step = steps_[s];
        switch (step.kind) {
        case Step::faultStep:
            reporter.fault(step.fault);
            break;
        case Step::nonContextualPass:
            passNonContextual(*step.nonContextual, step.info, nullptr, settings_, run, reporter);
            break;
        case Step::stateMachinePass: {
            if (step.info.backward != reversed) {
                run.reverse();
                reversed = !reversed;
            }
            MorxSubtableInfo stored = step.info;
            stored.backward = false; // reversed above, if it must be
            passStateMachine(*step.stateMachine, stored, nullptr, run, reporter);
            break;
        }
        case Step::composedPasses: {
            // A glyph on which one of the passes faults reports what that
            // pass would have: LE_OUT_OF_BOUNDS_ERROR.
            LEErrorCode status = LE_NO_ERROR;
            LEGlyphStorage glyphs = run.storage(step.composed->writesDeleted());
            step.composed->apply(glyphs, status);
            reportFault(success, status);
            break;
        }
        }
    }
    if (reversed) {
        run.reverse();
    }
    if (!settings_.keepDeleted) {
        removeDeletedGlyphs(run, settings_.direction);
    }
}

uint32_t MorxPlan::passCount() const
{
    uint32_t passes = 0;
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        passes += steps_[s].kind != Step::faultStep ? 1 : 0;
    }
    return passes;
}

uint32_t MorxPlan::composedCount() const
{
    uint32_t composed = 0;
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        composed += steps_[s].kind == Step::composedPasses ? 1 : 0;
    }
    return composed;
}

size_t MorxPlan::cacheBytes() const
{
    size_t total = 0;
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        const Step &step = steps_[s];
        total += step.composed != nullptr ? step.composed->bytes() : 0;
        total += step.kind == Step::stateMachinePass ? step.stateMachine->cacheBytes() : 0;
    }
    return total;
}

size_t MorxPlan::bytes() const
{
    size_t total = sizeof *this + size_t{stepCapacity_} * sizeof(Step);
    for (uint32_t s = 0; s < stepCount_; s += 1) {
        const Step &step = steps_[s];
        total += step.composed != nullptr ? step.composed->bytes() : 0;
        total += step.kind == Step::nonContextualPass ? sizeof(NonContextualProcessorSlot) : 0;
        total += step.kind == Step::stateMachinePass ? sizeof(StateMachineProcessorSlot) + step.stateMachine->cacheBytes()
                                                     : 0;
    }
    return total;
}

} // namespace zembri_48
