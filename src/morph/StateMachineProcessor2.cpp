#include "morph/StateMachineProcessor2.h"

#include "common/ReportFault.h"
#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/IndicRearrangementProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/ProcessorPlacement.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

StateMachineProcessor2::~StateMachineProcessor2() {}

namespace {

// The subtable's bytes after its 12-byte header; cleared when there are none.
LETableReference bodyOf(const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    LETableReference body(nullptr, 0);
    sliceTable(subtable, kStateMachineBodyOffset, bytesLeft(subtable, kStateMachineBodyOffset), body);
    return body;
}

} // namespace

StateMachineProcessor2::StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                               uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                                               StateTableFault &fault)
    : glyphCount_(glyphCount)
{
    if (U_FAILURE(success)) {
        return;
    }
    const LETableReference body = bodyOf(subtable);
    if (body.isEmpty()) {
        fault.kind = StateTableFault::header;
        fault.size = sizeof(STXHeader);
        fault.available = 0;
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    table_ = ExtendedStateTable(body, entrySize, glyphCount, success, fault);
}

namespace {

// The one choice of processor by subtable type, wherever it is made.
template <class Place>
StateMachineProcessor2 *makeProcessor(const Place &place, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                      uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault)
{
    if (U_FAILURE(success)) {
        return nullptr;
    }
    if (subtable.isEmpty()) {
        fault.kind = StateTableFault::header;
        fault.size = sizeof(STXHeader);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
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

StateMachineProcessor2 *StateMachineProcessor2::createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault)
{
    StateMachineProcessor2 *processor =
        makeProcessor(OnTheHeap<StateMachineProcessor2>{}, subtable, glyphCount, success, fault);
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
    return makeProcessor(InASlot<StateMachineProcessor2, StateMachineProcessorSlot>{slot}, subtable, glyphCount,
                         success, fault);
}

StateTableShape StateMachineProcessor2::shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                uint32_t glyphCount)
{
    if (subtable.isEmpty() || stateMachineEntrySize(subtable->getType()) == 0) {
        return StateTableShape();
    }
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    return ExtendedStateTable(bodyOf(subtable), stateMachineEntrySize(subtable->getType()), glyphCount, status, fault)
        .shape();
}

void StateMachineProcessor2::destroyInstanceIn(StateMachineProcessor2 *processor)
{
    if (processor != nullptr) {
        processor->~StateMachineProcessor2();
    }
}

} // namespace zembri_48
