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
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

template <class Base>
struct OnTheHeap {
    // Forwarding keeps `success` and `fault` references to the caller's own objects, so what a
    // constructor writes there reaches the caller.
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        return new Processor(std::forward<Arguments>(arguments)...);
    }
};

// `Slot` holds `bytes`, aligned for any processor of its family.
template <class Base, class Slot>
struct InASlot {
    // Refers to the caller's storage, so the processor outlives this small object but not the
    // slot.
    Slot &slot;
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        // The slot is raw bytes, so size and alignment are checked for each processor as it is
        // compiled: one of 136 bytes would stop the build for a 128-byte slot instead of writing
        // past its end.
        static_assert(sizeof(Processor) <= sizeof slot.bytes && alignof(Processor) <= alignof(Slot),
                      "the slot holds every processor");
        // The global placement form is named outright, so an operator new that the class declares
        // or inherits is not used. Nothing is allocated, and a processor still alive in the slot
        // would be overwritten without its destructor running.
        return ::new (static_cast<void *>(slot.bytes)) Processor(std::forward<Arguments>(arguments)...);
    }
};

// The choice of non-contextual processor by lookup format.
template <class Place>
NonContextualGlyphSubstitutionProcessor2 *makeNonContextual(const Place &place,
                                                            const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                            LEErrorCode &success, SegmentOffsetBase offsets,
                                                            uint32_t glyphCount, MorphTable table)
{
    // The format word is read only through a reference that proved it lies
    // inside the subtable.
    uint16_t format = 0;
    // wordAt takes no status, so an earlier failure is tested by hand first. With the lookup at
    // byte 8, the two bytes of the format word need a subtable of at least 10 bytes.
    if (table == MorphTable::mort) {
        if (U_FAILURE(success)) {
            return nullptr;
        }
        if (!wordAt(subtable, morphSubtableHeaderSize(table), format)) {
            success = LE_OUT_OF_BOUNDS_ERROR;
            return nullptr;
        }
    } else {
        // The reference takes the status itself, so one test after it covers both an earlier
        // failure and a subtable too short for the header.
        const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(subtable, success);
        if (U_FAILURE(success)) {
            return nullptr;
        }
        if (header.isEmpty()) {
            // A subtable reference with no bytes holds no format either.
            success = LE_OUT_OF_BOUNDS_ERROR;
            return nullptr;
        }
        format = header->table.format.get();
    }
    // 'mort' has no other reading of format 4 than the AAT one.
    const bool fromLookup = offsets == SegmentOffsetBase::lookupTable || table == MorphTable::mort;
    // Each case returns the processor without testing the status its constructor was given, so a
    // caller has to look at `success` as well as at the pointer.
    switch (format) {
    case ltfSimpleArray:
        return place.template make<SimpleArrayProcessor2>(subtable, success, glyphCount, table);
    case ltfSegmentSingle:
        return place.template make<SegmentSingleProcessor2>(subtable, success, glyphCount, table);
    case ltfSegmentArray:
        // The two classes differ in where a segment's array offset counts from: in a 'morx'
        // subtable an offset of 24 names byte 36 when counted from the lookup, and byte 24 when
        // counted from the subtable. Neither is given the glyph count.
        if (fromLookup) {
            return place.template make<SegmentArrayLookupOffsetProcessor2>(subtable, success, table);
        }
        return place.template make<SegmentArrayProcessor2>(subtable, success, table);
    case ltfSingleTable:
        return place.template make<SingleTableProcessor2>(subtable, success, glyphCount, table);
    case ltfTrimmedArray:
        return place.template make<TrimmedArrayProcessor2>(subtable, success, glyphCount, table);
    case ltfExtendedTrimmedArray:
        return place.template make<ExtendedTrimmedArrayProcessor2>(subtable, success, glyphCount, table);
    default:
        return nullptr;
    }
}

// The choice of state-machine processor by subtable type.
template <class Place>
StateMachineProcessor2 *makeStateMachine(const Place &place, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                         uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault,
                                         MorphTable table)
{
    // Returns before `fault` is touched, so an earlier failure keeps the details the caller
    // already has.
    if (U_FAILURE(success)) {
        return nullptr;
    }
    // Must come before the switch, which dereferences the subtable to read its type.
    if (subtable.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0, sizeof(STXHeader), 0, success);
        return nullptr;
    }
    // The type is taken according to `table`, since 'mort' keeps it in other coverage bits than
    // 'morx'; passing the wrong kind could choose a processor for another type.
    switch (morphSubtableType(table, *subtable.getAlias())) {
    case mstIndicRearrangement:
        return place.template make<IndicRearrangementProcessor2>(subtable, glyphCount, success, fault, table);
    case mstContextualGlyphSubstitution:
        return place.template make<ContextualGlyphSubstitutionProcessor2>(subtable, glyphCount, success, fault, table);
    case mstLigatureSubstitution:
        return place.template make<LigatureSubstitutionProcessor2>(subtable, glyphCount, success, fault, table);
    case mstContextualGlyphInsertion:
        return place.template make<ContextualGlyphInsertionProcessor2>(subtable, glyphCount, success, fault, table);
    default:
        // Leaves both `success` and `fault` as they were, which is how callers tell an unhandled
        // type from a broken subtable.
        return nullptr;
    }
}

} // namespace

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstance(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success, SegmentOffsetBase offsets,
    uint32_t glyphCount, MorphTable table)
{
    return makeNonContextual(OnTheHeap<NonContextualGlyphSubstitutionProcessor2>{}, morphSubtableHeader, success,
                             offsets, glyphCount, table);
}

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
    NonContextualProcessorSlot &slot, const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
    LEErrorCode &success, SegmentOffsetBase offsets, uint32_t glyphCount, MorphTable table)
{
    // The place object is a temporary, but it holds only a reference, so the processor made
    // through it stays valid in `slot` after this call.
    return makeNonContextual(InASlot<NonContextualGlyphSubstitutionProcessor2, NonContextualProcessorSlot>{slot},
                             morphSubtableHeader, success, offsets, glyphCount, table);
}

void NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(NonContextualGlyphSubstitutionProcessor2 *processor)
{
    if (processor != nullptr) {
        // Ends the object through its virtual destructor, so the derived part is ended too, and
        // frees no memory: the slot is the caller's and can then take another processor. Null is
        // accepted, so the result for an unhandled format can be passed as it is.
        processor->~NonContextualGlyphSubstitutionProcessor2();
    }
}

StateMachineProcessor2 *StateMachineProcessor2::createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault, MorphTable table)
{
    StateMachineProcessor2 *processor =
        makeStateMachine(OnTheHeap<StateMachineProcessor2>{}, subtable, glyphCount, success, fault, table);
    // A null with a good status can mean an unhandled type or a failed allocation. A nonzero entry
    // size marks a type that has a state machine, so only then is the null reported as lack of
    // memory. The status is tested first because an empty subtable, reported as a fault by
    // makeStateMachine, must not be dereferenced here.
    if (processor == nullptr && U_SUCCESS(success) &&
        stateMachineEntrySize(morphSubtableType(table, *subtable.getAlias()), table) != 0) {
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
    }
    return processor;
}

StateMachineProcessor2 *StateMachineProcessor2::createInstanceIn(StateMachineProcessorSlot &slot,
                                                                 const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                                 uint32_t glyphCount, LEErrorCode &success,
                                                                 StateTableFault &fault, MorphTable table)
{
    // Needs no memory check like createInstance's: nothing is allocated, so a null with a good
    // status here means only a type that no processor handles.
    return makeStateMachine(InASlot<StateMachineProcessor2, StateMachineProcessorSlot>{slot}, subtable, glyphCount,
                            success, fault, table);
}

void StateMachineProcessor2::destroyInstanceIn(StateMachineProcessor2 *processor)
{
    if (processor != nullptr) {
        // Runs the destructor alone; the storage remains the caller's slot, so a processor from
        // createInstance, which is on the heap, would never be freed this way.
        processor->~StateMachineProcessor2();
    }
}

} // namespace zembri_48
