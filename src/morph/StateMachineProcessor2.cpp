/*
 * Turns the bytes after a morph subtable's header into the state table that a derived processor's
 * machine runs on, and reads the offsets stored behind that table's own header. The table is built
 * while the base is constructed, and readHeaderOffsets may empty it afterwards if the body is too
 * short. shapeOf builds a temporary table from the same body for a listing.
 */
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

// The state table of the subtable's body, made where the processor keeps
// it; a table that holds nothing when `success` holds a failure or the
// body is empty.
ExtendedStateTable stateTableOf(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t entrySize,
                                uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault, MorphTable table)
{
    // A failure that is already in the status stays the one reported, and the subtable is not read
    // at all.
    if (U_FAILURE(success)) {
        return ExtendedStateTable();
    }
    const StateTableForm form = stateTableFormOf(table);
    const LETableReference body = bodyOf(subtable, table);
    if (body.isEmpty()) {
        // The size reported is that of the header the form calls for, against 0 bytes available.
        fault.report(StateTableFault::header, 0, 0,
                     form == StateTableForm::extended ? sizeof(STXHeader) : sizeof(STHeader), 0, success);
        return ExtendedStateTable();
    }
    return ExtendedStateTable(form, body, entrySize, glyphCount, success, fault);
}

} // namespace

StateMachineProcessor2::StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                               uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                                               StateTableFault &fault, MorphTable table)
    : table_(stateTableOf(subtable, entrySize, glyphCount, success, fault, table)), glyphCount_(glyphCount)
{
}

StateTableShape StateMachineProcessor2::shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                uint32_t glyphCount, MorphTable table)
{
    // The empty test must come first, since the type is read through the reference. The table
    // matters too: a ligature entry is 6 bytes in 'morx' and 4 in 'mort'.
    const uint32_t entrySize = subtable.isEmpty() ? 0 : stateMachineEntrySize(morphSubtableType(table, *subtable.getAlias()), table);
    if (entrySize == 0) {
        return StateTableShape();
    }
    // Faults met here are dropped with these locals; the caller sees only the shape.
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    return ExtendedStateTable(stateTableFormOf(table), bodyOf(subtable, table), entrySize, glyphCount, status, fault)
        .shape();
}

bool StateMachineProcessor2::readHeaderOffsets(uint32_t *const *offsets, uint32_t count, LEErrorCode &success,
                                               StateTableFault &fault)
{
    // 'mort': 16-bit offsets after the 8-byte STHeader.
    const bool original = table_.form() == StateTableForm::original;
    // Covers the header and all offsets in one 64-bit size, so one check guards every read below
    // and no offset is written unless all fit. Three 'mort' offsets need 8 + 2 * 3 = 14 bytes.
    const uint64_t size = original ? sizeof(STHeader) + 2 * uint64_t{count} : sizeof(STXHeader) + 4 * uint64_t{count};
    const uint8_t *head = table_.bytesAt(0, size);
    if (head == nullptr) {
        fault.report(StateTableFault::header, 0, 0, size, table_.body().length, success);
        // Emptied only after the report has read the body's length. driveStateMachine returns at
        // once on a table that is not valid, so a later run with a fresh status does not use a
        // half-read header.
        table_ = ExtendedStateTable();
        return false;
    }
    if (original) {
        for (uint32_t k = 0; k < count; k += 1) {
            *offsets[k] = readBigEndianWord(head + sizeof(STHeader) + 2 * k);
        }
        return true;
    }
    for (uint32_t k = 0; k < count; k += 1) {
        *offsets[k] = readBigEndianLong(head + sizeof(STXHeader) + 4 * k);
    }
    return true;
}

} // namespace zembri_48
