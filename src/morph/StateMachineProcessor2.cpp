#include "morph/StateMachineProcessor2.h"

#include "common/ReportFault.h"
#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

StateMachineProcessor2::~StateMachineProcessor2() {}

StateMachineProcessor2::StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                               uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                                               StateTableFault &fault)
    : glyphCount_(glyphCount)
{
    if (U_FAILURE(success)) {
        return;
    }
    LETableReference body(nullptr, 0);
    if (!sliceTable(subtable, kStateMachineBodyOffset, bytesLeft(subtable, kStateMachineBodyOffset), body)) {
        fault.kind = StateTableFault::header;
        fault.size = sizeof(STXHeader);
        fault.available = 0;
        success = LE_OUT_OF_BOUNDS_ERROR;
        return;
    }
    table_ = ExtendedStateTable(body, entrySize, glyphCount, success, fault);
}

StateMachineProcessor2 *StateMachineProcessor2::createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault)
{
    if (U_FAILURE(success) || subtable.isEmpty()) {
        return nullptr;
    }
    StateMachineProcessor2 *processor = nullptr;
    switch (subtable->getType()) {
    case mstLigatureSubstitution:
        processor = new LigatureSubstitutionProcessor2(subtable, glyphCount, success, fault);
        break;
    case mstContextualGlyphInsertion:
        processor = new ContextualGlyphInsertionProcessor2(subtable, glyphCount, success, fault);
        break;
    default:
        return nullptr;
    }
    if (processor == nullptr) {
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
    }
    return processor;
}

} // namespace zembri_48
