// Bounded views over font-table bytes.
//
// The bounds contract: a reference never reads the bytes it views; every
// test here is arithmetic on addresses and lengths. A typed reference
// verifies, once, when it is made, that its record's fixed head lies inside
// its parent; it then runs to the parent's end. Whatever lies beyond that
// head (segments, glyph arrays) is checked by its reader at the moment it
// is read. A fault writes LE_OUT_OF_BOUNDS_ERROR into a successful status
// and leaves the reference being made cleared; a failure already in the
// status is never overwritten.
//
// Address arithmetic is done on uintptr_t: a child's start may be formed
// from an offset that lies far outside any object, and pointer arithmetic
// or comparisons across objects would be undefined. A pointer is formed
// from the integer only once a child is accepted.
#ifndef ZEMBRI_TABLES_LETABLEREFERENCE_H
#define ZEMBRI_TABLES_LETABLEREFERENCE_H

#include <cstdint>

#include "common/LEErrorCode.h"

namespace zembri_48 {

// Length of a reference with no known bound; never a byte count.
constexpr uint32_t LE_UNBOUNDED_LENGTH = 0xFFFFFFFFu;

class LETableReference {
public:
    static constexpr uint32_t kRootTag = 0x3F3F3F3Fu;  // "????"
    static constexpr uint32_t kEndedTag = 0x7E7E7E7Eu; // "~~~~"

    // Root reference: takes the pair as given, tests nothing.
    LETableReference(const uint8_t *data, uint32_t dataLength)
        : context(nullptr), tag(kRootTag), parent(nullptr), start(data), length(dataLength)
    {
    }

    // Child reference at `offset` bytes from the parent's start, of
    // `requestedLength` bytes (LE_UNBOUNDED_LENGTH: the rest of the parent).
    LETableReference(const LETableReference &parentRef, uint32_t offset, uint32_t requestedLength,
                     LEErrorCode &success)
        : context(parentRef.context),
          tag(parentRef.tag),
          parent(&parentRef),
          start(reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(parentRef.start) + offset)),
          length(requestedLength)
    {
        if (U_FAILURE(success)) {
            clear();
            return;
        }
        if (isEmpty()) {
            // Nothing asked for: not a fault, wherever the offset points.
            clear();
            return;
        }
        if (offset >= parentRef.length) {
            fail(success);
            return;
        }
        if (parentRef.start == nullptr) {
            // A null start advanced by a nonzero offset names no byte.
            fail(success);
            return;
        }
        if (length == LE_UNBOUNDED_LENGTH && parentRef.hasBounds()) {
            length = parentRef.length - offset;
        }
        if (length == LE_UNBOUNDED_LENGTH) {
            return;
        }
        // offset < parent length, so the subtraction cannot wrap.
        if (length > parentRef.length - offset) {
            fail(success);
        }
    }

    LETableReference(const LETableReference &) = default;
    LETableReference &operator=(const LETableReference &) = default;

    ~LETableReference()
    {
        // The mark must reach memory although the object is ending; a plain
        // store here is dead to the optimiser.
        *static_cast<volatile uint32_t *>(&tag) = kEndedTag;
    }

    bool isEmpty() const { return start == nullptr || length == 0; }
    bool isValid() const { return !isEmpty(); }
    bool hasBounds() const { return length != LE_UNBOUNDED_LENGTH; }

    void clear()
    {
        length = 0;
        start = nullptr;
    }

    // Offset of `atPtr` from start. A failure is told by `success`, not by
    // the result: 0xFFFFFFFF is also a distance in an unbounded reference.
    uint32_t ptrToOffset(const void *atPtr, LEErrorCode &success) const
    {
        if (atPtr == nullptr) {
            return 0;
        }
        if (U_FAILURE(success)) {
            return 0xFFFFFFFFu;
        }
        const uintptr_t at = reinterpret_cast<uintptr_t>(atPtr);
        const uintptr_t from = reinterpret_cast<uintptr_t>(start);
        // One past the last byte is inside; an unbounded reference still
        // cannot name a distance wider than 32 bits.
        const uintptr_t limit = hasBounds() ? length : uintptr_t{0xFFFFFFFFu};
        if (at < from || at - from > limit) {
            success = LE_OUT_OF_BOUNDS_ERROR;
            return 0xFFFFFFFFu;
        }
        return static_cast<uint32_t>(at - from);
    }

    // Tests that [offset, offset + extent) lies inside this reference.
    // Never clears: that is the caller's business.
    uint32_t verifyLength(uint32_t offset, uint32_t extent, LEErrorCode &success)
    {
        if (isValid() && U_SUCCESS(success) && hasBounds() && extent != 0xFFFFFFFFu &&
            offset != 0xFFFFFFFFu && uint64_t{offset} + extent > length) {
            success = LE_OUT_OF_BOUNDS_ERROR;
        }
        return length;
    }

    const void *context;
    uint32_t tag;
    const LETableReference *parent;
    const uint8_t *start;
    uint32_t length;

private:
    void fail(LEErrorCode &success)
    {
        success = LE_OUT_OF_BOUNDS_ERROR;
        clear();
    }
};

// The number of bytes from a record's start that must lie inside a
// reference before the record is read: the whole record by default, so a
// caller's own record types work as they are. A record ending in a run of
// variable length counts only the fixed head before the run, and
// specialises this where that head differs from its sizeof.
template <class T>
struct LETableVarSizer {
    static uint32_t getSize() { return static_cast<uint32_t>(sizeof(T)); }
};

template <class T>
class LEReferenceTo : public LETableReference {
public:
    // Empty and unbounded at once: no start, no known bound.
    LEReferenceTo() : LETableReference(nullptr, LE_UNBOUNDED_LENGTH) {}

    // The record at the parent's start.
    LEReferenceTo(const LETableReference &parentRef, LEErrorCode &success)
        : LETableReference(parentRef, 0, LE_UNBOUNDED_LENGTH, success)
    {
        verifyLength(0, LETableVarSizer<T>::getSize(), success);
        if (U_FAILURE(success)) {
            clear();
        }
    }

    // The record at `atPtr` inside the parent. The status comes before the
    // pointer here, unlike every other checked operation.
    LEReferenceTo(const LETableReference &parentRef, LEErrorCode &success, const void *atPtr)
        : LETableReference(parentRef, parentRef.ptrToOffset(atPtr, success), LE_UNBOUNDED_LENGTH, success)
    {
        verifyLength(0, LETableVarSizer<T>::getSize(), success);
        if (U_FAILURE(success)) {
            clear();
        }
    }

    LEReferenceTo(const LEReferenceTo &) = default;
    LEReferenceTo &operator=(const LEReferenceTo &) = default;

    const T *getAlias() const { return reinterpret_cast<const T *>(start); }
    const T *operator->() const { return getAlias(); }
    const uint8_t *getAliasRAW() const { return start; }
};

} // namespace zembri_48

#endif
