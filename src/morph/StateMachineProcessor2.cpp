#include "morph/StateMachineProcessor2.h"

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
        fault.report(StateTableFault::header, 0, 0, sizeof(STXHeader), 0, success);
        return;
    }
    table_ = ExtendedStateTable(body, entrySize, glyphCount, success, fault);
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

bool StateMachineProcessor2::readHeaderOffsets(uint32_t *const *offsets, uint32_t count, LEErrorCode &success,
                                               StateTableFault &fault)
{
    const uint64_t size = sizeof(STXHeader) + 4 * uint64_t{count};
    const uint8_t *head = table_.bytesAt(0, size);
    if (head == nullptr) {
        fault.report(StateTableFault::header, 0, 0, size, table_.body().length, success);
        table_ = ExtendedStateTable();
        return false;
    }
    for (uint32_t k = 0; k < count; k += 1) {
        *offsets[k] = readBigEndianLong(head + sizeof(STXHeader) + 4 * k);
    }
    return true;
}

} // namespace zembri_48
