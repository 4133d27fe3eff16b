// The factories of both processor families: the one place that chooses a
// processor by subtable type and by lookup format, and places it on the
// heap or in a caller's slot, so that a pass over a whole font allocates
// nothing.
#include "morph/ProcessorFactory.h"

#include <new>
#include <utility>

#include "common/ReportFault.h"
#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/IndicRearrangementProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/LookupValueProcessor2.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/SegmentArrayLookupOffsetProcessor2.h"
#include "morph/SegmentArrayProcessor2.h"

namespace zembri_48 {

namespace {

template <class Base>
struct OnTheHeap {
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        return new Processor(std::forward<Arguments>(arguments)...);
    }
};

// `Slot` holds `bytes`, aligned for any processor of its family.
template <class Base, class Slot>
struct InASlot {
    Slot &slot;
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        static_assert(sizeof(Processor) <= sizeof slot.bytes && alignof(Processor) <= alignof(Slot),
                      "the slot holds every processor");
        return ::new (static_cast<void *>(slot.bytes)) Processor(std::forward<Arguments>(arguments)...);
    }
};

// The choice of non-contextual processor by lookup format.
template <class Place>
NonContextualGlyphSubstitutionProcessor2 *makeNonContextual(const Place &place,
                                                            const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                            LEErrorCode &success, SegmentOffsetBase offsets,
                                                            uint32_t glyphCount)
{
    // The format word is read only through a reference that proved it lies
    // inside the subtable.
    const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(subtable, success);
    if (U_FAILURE(success)) {
        return nullptr;
    }
    if (header.isEmpty()) {
        // A subtable reference with no bytes holds no format either.
        success = LE_OUT_OF_BOUNDS_ERROR;
        return nullptr;
    }
    switch (header->table.format.get()) {
    case ltfSimpleArray:
        return place.template make<SimpleArrayProcessor2>(subtable, success, glyphCount);
    case ltfSegmentSingle:
        return place.template make<SegmentSingleProcessor2>(subtable, success, glyphCount);
    case ltfSegmentArray:
        if (offsets == SegmentOffsetBase::lookupTable) {
            return place.template make<SegmentArrayLookupOffsetProcessor2>(subtable, success);
        }
        return place.template make<SegmentArrayProcessor2>(subtable, success);
    case ltfSingleTable:
        return place.template make<SingleTableProcessor2>(subtable, success, glyphCount);
    case ltfTrimmedArray:
        return place.template make<TrimmedArrayProcessor2>(subtable, success, glyphCount);
    case ltfExtendedTrimmedArray:
        return place.template make<ExtendedTrimmedArrayProcessor2>(subtable, success, glyphCount);
    default:
        return nullptr;
    }
}

// The choice of state-machine processor by subtable type.
template <class Place>
StateMachineProcessor2 *makeStateMachine(const Place &place, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                         uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault)
{
    if (U_FAILURE(success)) {
        return nullptr;
    }
    if (subtable.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0, sizeof(STXHeader), 0, success);
        return nullptr;
    }
    switch (subtable->getType()) {
    case mstIndicRearrangement:
        return place.template make<IndicRearrangementProcessor2>(subtable, glyphCount, success, fault);
    case mstContextualGlyphSubstitution:
        return place.template make<ContextualGlyphSubstitutionProcessor2>(subtable, glyphCount, success, fault);
    case mstLigatureSubstitution:
        return place.template make<LigatureSubstitutionProcessor2>(subtable, glyphCount, success, fault);
    case mstContextualGlyphInsertion:
        return place.template make<ContextualGlyphInsertionProcessor2>(subtable, glyphCount, success, fault);
    default:
        return nullptr;
    }
}

} // namespace

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstance(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success, SegmentOffsetBase offsets,
    uint32_t glyphCount)
{
    return makeNonContextual(OnTheHeap<NonContextualGlyphSubstitutionProcessor2>{}, morphSubtableHeader, success,
                             offsets, glyphCount);
}

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
    NonContextualProcessorSlot &slot, const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
    LEErrorCode &success, SegmentOffsetBase offsets, uint32_t glyphCount)
{
    return makeNonContextual(InASlot<NonContextualGlyphSubstitutionProcessor2, NonContextualProcessorSlot>{slot},
                             morphSubtableHeader, success, offsets, glyphCount);
}

void NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(NonContextualGlyphSubstitutionProcessor2 *processor)
{
    if (processor != nullptr) {
        processor->~NonContextualGlyphSubstitutionProcessor2();
    }
}

StateMachineProcessor2 *StateMachineProcessor2::createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault)
{
    StateMachineProcessor2 *processor =
        makeStateMachine(OnTheHeap<StateMachineProcessor2>{}, subtable, glyphCount, success, fault);
    if (processor == nullptr && U_SUCCESS(success) && stateMachineEntrySize(subtable->getType()) != 0) {
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
    }
    return processor;
}

StateMachineProcessor2 *StateMachineProcessor2::createInstanceIn(StateMachineProcessorSlot &slot,
                                                                 const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                                 uint32_t glyphCount, LEErrorCode &success,
                                                                 StateTableFault &fault)
{
    return makeStateMachine(InASlot<StateMachineProcessor2, StateMachineProcessorSlot>{slot}, subtable, glyphCount,
                            success, fault);
}

void StateMachineProcessor2::destroyInstanceIn(StateMachineProcessor2 *processor)
{
    if (processor != nullptr) {
        processor->~StateMachineProcessor2();
    }
}

} // namespace zembri_48
