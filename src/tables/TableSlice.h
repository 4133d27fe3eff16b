// Child references, and single words, at offsets and of sizes computed in
// 64 bits, for walks whose offsets are sums of font-supplied lengths.
#ifndef ZEMBRI_TABLES_TABLESLICE_H
#define ZEMBRI_TABLES_TABLESLICE_H

#include <cstdint>

#include "common/ReportFault.h"
#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// Bytes that a bounded `parent` holds from `offset` on (0 past its end).
inline uint64_t bytesLeft(const LETableReference &parent, uint64_t offset)
{
    return offset >= parent.length ? 0 : parent.length - offset;
}

// `child` becomes the `count` bytes at `offset` of `parent`; false, with
// the child cleared, when they do not lie wholly inside it or are none.
// Sums are exact: nothing here wraps at 32 bits.
//
// The child's fields are written in place, with the tests of the child
// constructor: assigning a temporary instead made g++ store it in narrow
// pieces and read it back in wide ones, a store-forwarding stall on every
// slice of the walk.
inline bool sliceTable(const LETableReference &parent, uint64_t offset, uint64_t count, LETableReference &child)
{
    // An unbounded parent's length is LE_UNBOUNDED_LENGTH, and the same
    // test bounds the child by it.
    if (offset > 0xFFFFFFFEu || count == 0 || count > 0xFFFFFFFEu || parent.start == nullptr ||
        offset >= parent.length || count > parent.length - offset) {
        child.clear();
        return false;
    }
    child.context = parent.context;
    child.tag = parent.tag;
    child.parent = &parent;
    child.start = reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(parent.start) + offset);
    child.length = static_cast<uint32_t>(count);
    return true;
}

// The big-endian word (2 bytes) or long (4 bytes) at `offset` of a
// bounded `table`: false, and `value` untouched, when its bytes do not lie
// wholly inside.
inline bool wordAt(const LETableReference &table, uint64_t offset, uint16_t &value)
{
    if (table.start == nullptr || offset > table.length || table.length - offset < 2) {
        return false;
    }
    value = readBigEndianWord(table.start + offset);
    return true;
}

inline bool longAt(const LETableReference &table, uint64_t offset, uint32_t &value)
{
    if (table.start == nullptr || offset > table.length || table.length - offset < 4) {
        return false;
    }
    value = readBigEndianLong(table.start + offset);
    return true;
}

// The byte at `offset` of a bounded `table`; false when it lies outside.
inline bool byteAt(const LETableReference &table, uint64_t offset, uint8_t &value)
{
    if (table.start == nullptr || offset >= table.length) {
        return false;
    }
    value = table.start[offset];
    return true;
}

// As above, with a word outside reported as LE_OUT_OF_BOUNDS_ERROR.
inline bool wordAt(const LETableReference &table, uint64_t offset, uint16_t &value, LEErrorCode &success)
{
    if (!wordAt(table, offset, value)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    return true;
}

inline bool longAt(const LETableReference &table, uint64_t offset, uint32_t &value, LEErrorCode &success)
{
    if (!longAt(table, offset, value)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    return true;
}

} // namespace zembri_48

#endif
