// Child references at offsets and of sizes computed in 64 bits, for walks
// whose offsets are sums of font-supplied lengths.
#ifndef ZEMBRI_TABLES_TABLESLICE_H
#define ZEMBRI_TABLES_TABLESLICE_H

#include <cstdint>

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
inline bool sliceTable(const LETableReference &parent, uint64_t offset, uint64_t count, LETableReference &child)
{
    if (offset > 0xFFFFFFFEu || count == 0 || count > 0xFFFFFFFEu) {
        child.clear();
        return false;
    }
    LEErrorCode success = LE_NO_ERROR;
    child = LETableReference(parent, static_cast<uint32_t>(offset), static_cast<uint32_t>(count), success);
    return U_SUCCESS(success) && child.isValid();
}

} // namespace zembri_48

#endif
