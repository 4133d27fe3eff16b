/*
 * Answers a state machine's two questions, the class of a glyph and the entry for a state and
 * class, from 'morx' or 'mort' bytes. Construction proves the header and the head of the class
 * table, then narrows the range of glyphs worth looking up. After that lookUpClass gives a class,
 * lookUpEntry goes from cell to entry, and the entry's new state selects the next row. Cells,
 * entries and class array bytes are reached through bytesAt, so offsets from the font are checked
 * when used, not when the table is made.
 */
#include "tables/ExtendedStateTable.h"

#include "tables/LookupValue.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

// The header of `Header` (STXHeader or STHeader) and the head of the class
// table (`classHead` bytes: the lookup's format word, the class array's
// first glyph and count), each proven inside the body; false with the
// fault reported, the table left holding nothing.
template <class Header>
bool ExtendedStateTable::takeHeader(const LETableReference &body, uint32_t classHead, uint32_t glyphCount,
                                    LEErrorCode &success, StateTableFault &fault)
{
    // A status of its own, so that a short body is reported as a header fault with the size wanted
    // and the size there.
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<Header> header(body, headStatus);
    if (U_FAILURE(headStatus) || header.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0, sizeof(Header), body.length, success);
        return false;
    }
    const uint32_t nClasses = header->nClasses.get();
    const uint32_t classTable = header->classTableOffset.get();
    // Four predefined classes come first; a row wider than 32 bits of
    // bytes would be a table no font can hold.
    if (nClasses < 4 || uint64_t{nClasses} * 2 > 0xFFFFFFFFu) {
        fault.report(StateTableFault::header, nClasses, 0, 0, body.length, success);
        return false;
    }
    LETableReference classLookup(nullptr, 0);
    // The class table stores no total length, so it is taken to run to the body's end. In a body
    // of 100 bytes a class table at 98 leaves 2 bytes: enough for the extended form's format word,
    // too few for the original form's 4-byte head.
    if (!sliceTable(body, classTable, bytesLeft(body, classTable), classLookup) || classLookup.length < classHead) {
        fault.report(StateTableFault::classLookup, 0, classTable, classHead, body.length, success);
        return false;
    }
    // Nothing is stored before the last check, so a refused body leaves isValid() false and
    // bytesAt giving null.
    body_ = body;
    classLookup_ = classLookup;
    glyphCount_ = glyphCount;
    nClasses_ = nClasses;
    // These two offsets are kept unchecked, since no count of states or entries says how far the
    // arrays reach.
    stateArray_ = header->stateArrayOffset.get();
    entryTable_ = header->entryTableOffset.get();
    return true;
}

ExtendedStateTable::ExtendedStateTable(StateTableForm form, const LETableReference &body, uint32_t entrySize,
                                       uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault)
    : body_(nullptr, 0), entrySize_(entrySize), form_(form)
{
    if (U_FAILURE(success)) {
        return;
    }
    if (form == StateTableForm::original) {
        // The head size asked for here is what lets readOriginalClassTable read its two words
        // without a check.
        if (takeHeader<STHeader>(body, kClassArrayHeadSize, glyphCount, success, fault)) {
            readOriginalClassTable();
        }
        return;
    }
    if (takeHeader<STXHeader>(body, 2, glyphCount, success, fault)) {
        // Must come before findClassRange, which asks this resolved lookup for its range.
        classSearch_ = ResolvedLookup(classLookup_, glyphCount);
        findClassRange();
    }
}

// The original form's class array: the glyphs outside it are class 1, as
// those outside a searched lookup's records are.
void ExtendedStateTable::readOriginalClassTable()
{
    const uint32_t first = readBigEndianWord(classLookup_.start);
    const uint32_t count = readBigEndianWord(classLookup_.start + 2);
    // An empty array gets the range 1 to 0, which no glyph fits: 0 lies below it and every other
    // glyph above. First glyph 10 with a count of 5 gives 10 to 14.
    classLow_ = count == 0 ? 1 : first;
    classHigh_ = count == 0 ? 0 : first + count - 1;
}

// The searched formats' range of covered glyphs, when their records lie
// whole inside the lookup; otherwise every glyph is left to the search
// (and its faults to be reported where a glyph meets them).
void ExtendedStateTable::findClassRange()
{
    uint32_t low = 0, high = 0;
    // On false the range keeps its default of 0 to 0xFFFF, which excludes no glyph.
    if (classSearch_.recordRange(kClassRangeRecords, low, high)) {
        classLow_ = low;
        classHigh_ = high;
    }
}

uint32_t ExtendedStateTable::lookUpClass(uint32_t glyph, LEErrorCode &success, StateTableFault &fault) const
{
    // Tested before the range, or the deleted glyph could come out as class 1 or take a class from
    // the table.
    if ((glyph & 0xFFFFu) == 0xFFFFu) {
        return kClassDeletedGlyph;
    }
    if ((glyph & 0xFFFFu) < classLow_ || (glyph & 0xFFFFu) > classHigh_) {
        return kClassOutOfBounds; // no record covers it: the search would find none
    }
    if (form_ == StateTableForm::original) {
        // A byte of the class array, proven inside the body.
        const uint64_t at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(classLookup_.start) -
                                                  reinterpret_cast<uintptr_t>(body_.start)) +
                            kClassArrayHeadSize + ((glyph & 0xFFFFu) - classLow_);
        // With the class table at byte 8 and first glyph 10, glyph 12 is at 8 + 4 + 2 = 14. The
        // range comes from the font's count, so the byte may still lie past the body.
        const uint8_t *byte = bytesAt(at, 1);
        if (byte == nullptr) {
            fault.report(StateTableFault::classLookup, glyph & 0xFFFFu, at, 1, body_.length, success);
            return kClassOutOfBounds;
        }
        // A class at or past nClasses would select a cell of a later row, so it becomes class 1,
        // which exists because nClasses is at least 4.
        return *byte < nClasses_ ? uint32_t{*byte} : kClassOutOfBounds;
    }
    uint64_t value = 0;
    LEErrorCode lookupStatus = LE_NO_ERROR;
    const bool found = classSearch_.value(glyph, value, lookupStatus);
    if (U_FAILURE(lookupStatus)) {
        fault.report(StateTableFault::classLookup, glyph & 0xFFFFu,
                     reinterpret_cast<uintptr_t>(classLookup_.start) - reinterpret_cast<uintptr_t>(body_.start), 0,
                     body_.length, success);
        return kClassOutOfBounds;
    }
    // Compared while still 64 bits wide, so a large value cannot be narrowed into a valid class.
    if (!found || value >= nClasses_) {
        return kClassOutOfBounds;
    }
    return static_cast<uint32_t>(value);
}

// Finds the counts the font does not store by following what state 0 reaches. Cells raise the
// entry count, entries raise the state count, and the walk ends when neither grows. If row 0 names
// entries up to 3, four entries are read; if one of those leads to state 5, rows 1 to 5 come next.
// On a fault the counts so far are returned with it.
StateTableShape ExtendedStateTable::shape() const
{
    StateTableShape shape;
    if (!isValid()) {
        return shape;
    }
    shape.classes = nClasses_;
    const uint8_t *format = bytesAt(reinterpret_cast<uintptr_t>(classLookup_.start) -
                                        reinterpret_cast<uintptr_t>(body_.start),
                                    2);
    // The original form's class array is no lookup: no format.
    shape.classLookupFormat = form_ == StateTableForm::original ? -1
                              : format == nullptr                ? -1
                                                                 : readBigEndianWord(format);
    // Every read below lies inside the body or ends the walk, so the walk
    // costs at most the body's length.
    shape.states = 1;
    // Both positions carry over from pass to pass, so no cell or entry is read twice.
    uint32_t row = 0;
    uint32_t entry = 0;
    while (row < shape.states || entry < shape.entries) {
        for (; row < shape.states; row += 1) {
            for (uint32_t c = 0; c < nClasses_; c += 1) {
                const uint64_t cell = cellOffset(row, c);
                const uint8_t *bytes = bytesAt(cell, cellSize());
                if (bytes == nullptr) {
                    shape.fault.kind = StateTableFault::stateArray;
                    shape.fault.state = row;
                    shape.fault.index = c;
                    shape.fault.offset = cell;
                    shape.fault.size = cellSize();
                    shape.fault.available = body_.length;
                    return shape;
                }
                const uint32_t index = cellValue(bytes);
                shape.entries = index + 1 > shape.entries ? index + 1 : shape.entries;
            }
        }
        for (; entry < shape.entries; entry += 1) {
            const uint64_t at = entryTable_ + uint64_t{entry} * entrySize_;
            const uint8_t *bytes = bytesAt(at, entrySize_);
            if (bytes == nullptr) {
                shape.fault.kind = StateTableFault::entryTable;
                shape.fault.index = entry;
                shape.fault.offset = at;
                shape.fault.size = entrySize_;
                shape.fault.available = body_.length;
                return shape;
            }
            // A row before the original form's array is no state to count.
            const uint32_t next = nextState(bytes);
            // Taken as unsigned, row -2 would raise the state count to 0xFFFFFFFF.
            if (form_ == StateTableForm::original && static_cast<int32_t>(next) < 0) {
                continue;
            }
            shape.states = next + 1 > shape.states ? next + 1 : shape.states;
        }
    }
    return shape;
}

const uint8_t *ExtendedStateTable::bytesAt(uint64_t offset, uint64_t size) const
{
    // The size is compared with what remains rather than added to the offset, since that sum could
    // wrap. In a body of 100 bytes, 2 bytes at 98 pass and at 99 fail. The all-ones offset that
    // cellOffsetIn gives for a cell before the body fails the first comparison.
    if (!body_.isValid() || offset > body_.length || size > body_.length - offset) {
        return nullptr;
    }
    return body_.start + offset;
}

LETableReference ExtendedStateTable::tailAt(uint64_t offset) const
{
    LETableReference tail(nullptr, 0);
    sliceTable(body_, offset, bytesLeft(body_, offset), tail);
    return tail;
}

template <StateTableForm Form>
inline const uint8_t *ExtendedStateTable::entryIndexIn(uint32_t state, uint32_t glyphClass, uint32_t &index) const
{
    const uint8_t *cellBytes = bytesAt(cellOffsetIn<Form>(state, glyphClass), cellSizeIn<Form>());
    if (cellBytes == nullptr) {
        return nullptr;
    }
    // Written as soon as the cell is read, so it may be set although the entry lies outside the
    // body; use it only when the result is not null.
    index = cellValueIn<Form>(cellBytes);
    return bytesAt(entryOffset(index), entrySize_);
}

const uint8_t *ExtendedStateTable::entryIndex(uint32_t state, uint32_t glyphClass, uint32_t &index) const
{
    return form_ == StateTableForm::extended ? entryIndexIn<StateTableForm::extended>(state, glyphClass, index)
                                             : entryIndexIn<StateTableForm::original>(state, glyphClass, index);
}

// Two checked reads, cell then entry. With the state array at 100 and 6 classes, state 2 and class
// 4 read the cell at 100 + 2 × 16 = 132 in the extended form and at 100 + 16 = 116 in the
// original. The class is not tested against nClasses here: callers pass what lookUpClass gave,
// which is always below it.
template <StateTableForm Form>
inline const uint8_t *ExtendedStateTable::lookUpEntryIn(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                                 StateTableFault &fault) const
{
    const uint64_t cell = cellOffsetIn<Form>(state, glyphClass);
    const uint8_t *cellBytes = bytesAt(cell, cellSizeIn<Form>());
    if (cellBytes == nullptr) {
        fault.report(StateTableFault::stateArray, glyphClass, cell, cellSizeIn<Form>(), body_.length, success);
        // report takes no state, so it is added afterwards.
        fault.state = state;
        return nullptr;
    }
    const uint32_t index = cellValueIn<Form>(cellBytes);
    const uint64_t at = entryOffset(index);
    const uint8_t *entryBytes = bytesAt(at, entrySize_);
    if (entryBytes == nullptr) {
        fault.report(StateTableFault::entryTable, index, at, entrySize_, body_.length, success);
        fault.state = state;
        return nullptr;
    }
    return entryBytes;
}

const uint8_t *ExtendedStateTable::lookUpOriginalEntry(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                                       StateTableFault &fault) const
{
    return lookUpEntryIn<StateTableForm::original>(state, glyphClass, success, fault);
}

const uint8_t *ExtendedStateTable::lookUpEntry(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                               StateTableFault &fault) const
{
    // The original form leaves through a call declared never to be inlined, which keeps its code
    // out of the extended form's path.
    if (form_ != StateTableForm::extended) {
        return lookUpOriginalEntry(state, glyphClass, success, fault);
    }
    return lookUpEntryIn<StateTableForm::extended>(state, glyphClass, success, fault);
}

} // namespace zembri_48
