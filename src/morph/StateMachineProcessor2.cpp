#include "morph/StateMachineProcessor2.h"

#include "tables/TableSlice.h"

namespace zembri_48 {

StateMachineProcessor2::~StateMachineProcessor2() {}

namespace {

// The subtable's bytes after its header (12 bytes, 8 for 'mort'); cleared
// when there are none.
LETableReference bodyOf(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorphTable table)
{
    const uint32_t at = morphSubtableHeaderSize(table);
    LETableReference body(nullptr, 0);
    sliceTable(subtable, at, bytesLeft(subtable, at), body);
    return body;
}

} // namespace

StateMachineProcessor2::StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                               uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                                               StateTableFault &fault, MorphTable table)
    : glyphCount_(glyphCount)
{
    if (U_FAILURE(success)) {
        return;
    }
    const StateTableForm form = stateTableFormOf(table);
    const LETableReference body = bodyOf(subtable, table);
    if (body.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0,
                     form == StateTableForm::extended ? sizeof(STXHeader) : sizeof(STHeader), 0, success);
        return;
    }
    table_ = ExtendedStateTable(form, body, entrySize, glyphCount, success, fault);
}

StateTableShape StateMachineProcessor2::shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                uint32_t glyphCount, MorphTable table)
{
    const uint32_t entrySize = subtable.isEmpty() ? 0 : stateMachineEntrySize(morphSubtableType(table, *subtable.getAlias()), table);
    if (entrySize == 0) {
        return StateTableShape();
    }
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    return ExtendedStateTable(stateTableFormOf(table), bodyOf(subtable, table), entrySize, glyphCount, status, fault)
        .shape();
}

bool StateMachineProcessor2::readHeaderOffsets(uint32_t *const *offsets, uint32_t count, LEErrorCode &success,
                                               StateTableFault &fault)
{
    const uint32_t headerSize = table_.headerSize();
    const uint32_t offsetSize = table_.headerOffsetSize();
    const uint64_t size = headerSize + offsetSize * uint64_t{count};
    const uint8_t *head = table_.bytesAt(0, size);
    if (head == nullptr) {
        fault.report(StateTableFault::header, 0, 0, size, table_.body().length, success);
        table_ = ExtendedStateTable();
        return false;
    }
    for (uint32_t k = 0; k < count && offsetSize == 4; k += 1) {
        *offsets[k] = readBigEndianLong(head + headerSize + 4 * k);
    }
    for (uint32_t k = 0; k < count && offsetSize == 2; k += 1) {
        *offsets[k] = readBigEndianWord(head + headerSize + 2 * k);
    }
    return true;
}

} // namespace zembri_48
