#include "morph/StateMachineProcessor2.h"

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
    // Each type's processor joins here as it is written.
    (void)subtable;
    (void)glyphCount;
    (void)success;
    (void)fault;
    return nullptr;
}

} // namespace zembri_48
