/*
 * Pins down the rules by which an untyped reference narrows to a child, turns a pointer into an
 * offset and checks an extent. A root takes its pointer and length unchecked; the bounds are
 * applied when a child is made or a check is called. A status passes through these calls: a
 * positive one stays as it is, while zero or a negative one counts as success and is replaced on a
 * fault. A refused child is cleared but keeps its parent, tag and context. The last tests fix what
 * assignment, destruction and the field order do to the raw bytes.
 */
#include "tables/LETableReference.h"

#include <gtest/gtest.h>

#include "support/EndedObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace zembri_48 {
namespace {

constexpr uint32_t kUnbounded = LE_UNBOUNDED_LENGTH;

uint8_t gBytes[128];

LEErrorCode status(int32_t value) { return static_cast<LEErrorCode>(value); }

// Cleared means a null start and a length of 0. That length is a real bound, so hasBounds() is
// true here, unlike for a default typed reference with its unbounded length.
void expectCleared(const LETableReference &ref)
{
    EXPECT_EQ(ref.start, nullptr);
    EXPECT_EQ(ref.length, 0u);
    EXPECT_TRUE(ref.isEmpty());
    EXPECT_FALSE(ref.isValid());
    EXPECT_TRUE(ref.hasBounds());
}

// isEmpty() looks at both fields and is true for a null start or a length of 0; hasBounds() looks
// at the length alone. So a null start with the unbounded length is empty and unbounded at once,
// and a null start with length 10 keeps its 10.
TEST(LETableReferenceRoot, TakesPointerAndLengthUnchanged)
{
    struct Case {
        const uint8_t *start;
        uint32_t length;
        bool empty;
        bool bounded;
    };
    const Case cases[] = {
        {gBytes, 100, false, true},
        {gBytes, kUnbounded, false, false},
        {gBytes, 0, true, true},
        {nullptr, kUnbounded, true, false},
        {nullptr, 10, true, true},
    };
    for (const Case &c : cases) {
        const LETableReference ref(c.start, c.length);
        EXPECT_EQ(ref.context, nullptr);
        EXPECT_EQ(ref.tag, 0x3F3F3F3Fu);
        EXPECT_EQ(ref.parent, nullptr);
        EXPECT_EQ(ref.start, c.start);
        EXPECT_EQ(ref.length, c.length);
        EXPECT_EQ(ref.isEmpty(), c.empty) << c.length;
        EXPECT_EQ(ref.isValid(), !c.empty) << c.length;
        EXPECT_EQ(ref.hasBounds(), c.bounded) << c.length;
    }
}

// Children of a non-null parent: offset, requested length, and the outcome.
struct ChildCase {
    uint32_t parentLength;
    uint32_t offset;
    // kUnbounded asks for all that is left: offset 10 in a parent of 100 gives 90.
    uint32_t requested;
    bool fault;         // LE_OUT_OF_BOUNDS_ERROR raised
    // Can be true without a fault: a requested length of 0 gives a cleared child and leaves the
    // status alone, even at offset 500 of 100.
    bool cleared;       // child comes out cleared
    uint32_t length;    // child length when accepted
};

// An extent may end exactly at the parent's end: 10 + 90 = 100 passes, 10 + 91 does not. 10 +
// 0xFFFFFFF8 would be 2 in 32 bits and look small, so the sum must not wrap. An unbounded parent
// limits the sum too: 16 + 0xFFFFFFEF = 0xFFFFFFFF is accepted, and one more, 2^32, is refused. An
// open-ended child needs an offset below the parent's length, so 100 of 100 is a fault.
TEST(LETableReferenceChild, BoundsOfBoundedAndUnboundedParents)
{
    const ChildCase cases[] = {
        // bounded parent of 100 bytes
        {100, 0, kUnbounded, false, false, 100},
        {100, 10, kUnbounded, false, false, 90},
        {100, 99, kUnbounded, false, false, 1},
        {100, 100, kUnbounded, true, true, 0},
        {100, 500, kUnbounded, true, true, 0},
        {100, 0xFFFFFFFFu, kUnbounded, true, true, 0},
        {100, 10, 90, false, false, 90},
        {100, 10, 91, true, true, 0},
        {100, 10, 0xFFFFFFF8u, true, true, 0}, // sum wraps at 32 bits
        {100, 99, 2, true, true, 0},
        {100, 0, 0, false, true, 0},
        {100, 100, 0, false, true, 0},
        {100, 500, 0, false, true, 0},
        // parent of length 0 with a start
        {0, 0, kUnbounded, true, true, 0},
        {0, 0, 0, false, true, 0},
        // unbounded parent with a start
        {kUnbounded, 0, kUnbounded, false, false, kUnbounded},
        {kUnbounded, 0xFFFFFFFEu, kUnbounded, false, false, kUnbounded},
        {kUnbounded, 0xFFFFFFFFu, kUnbounded, true, true, 0},
        {kUnbounded, 16, 0xFFFFFFEFu, false, false, 0xFFFFFFEFu},
        {kUnbounded, 16, 0xFFFFFFF0u, true, true, 0},
    };
    for (const ChildCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parentLength << " offset " << c.offset << " length "
                                        << c.requested);
        LETableReference parent(gBytes, c.parentLength);
        parent.tag = 0x6D6F7278u; // "morx"
        // The marker serves by its address alone. Tag and context get values other than the
        // defaults, so that inheriting them shows, in cleared children as well.
        int contextMarker = 0;
        parent.context = &contextMarker;
        LEErrorCode success = LE_NO_ERROR;
        const LETableReference child(parent, c.offset, c.requested, success);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR);
        EXPECT_EQ(child.parent, &parent);
        EXPECT_EQ(child.tag, 0x6D6F7278u);
        EXPECT_EQ(child.context, &contextMarker);
        if (c.cleared) {
            expectCleared(child);
        } else {
            // Compared as integers because some accepted offsets, such as 0xFFFFFFFE, lie far
            // outside gBytes, where pointer arithmetic on the array is undefined.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(child.start), reinterpret_cast<uintptr_t>(gBytes) + c.offset);
            EXPECT_EQ(child.length, c.length);
        }
    }
}

// With a null start the lengths don't help: 4 + 4 fits in 20 and is still a fault. Offset 0 passes
// quietly, so a chain of children from an absent table raises nothing until one asks for a nonzero
// offset with a nonzero length.
TEST(LETableReferenceChild, ParentWithNullStart)
{
    struct Case {
        uint32_t parentLength;
        uint32_t offset;
        uint32_t requested;
        bool fault;
    };
    const Case cases[] = {
        {kUnbounded, 0, kUnbounded, false}, // empty child, no fault
        {kUnbounded, 12, kUnbounded, true}, // a null start advanced names no byte
        {kUnbounded, 12, 0, false},
        {0, 0, kUnbounded, false}, // a cleared parent
        {0, 1, kUnbounded, true},
        {20, 4, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parentLength << " offset " << c.offset);
        const LETableReference parent(nullptr, c.parentLength);
        LEErrorCode success = LE_NO_ERROR;
        const LETableReference child(parent, c.offset, c.requested, success);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR);
        expectCleared(child);
    }
}

// The status is an input as well: a failed one means no child, even for offset 0. Parent and tag
// are still filled in, so a cleared child can be traced to where it came from.
TEST(LETableReferenceChild, StatusOnEntry)
{
    const LETableReference parent(gBytes, 100);
    // A failure stays whatever it is and the child is cleared, even where
    // it would have been accepted or refused.
    for (int32_t failure : {1, 8, 77}) {
        for (uint32_t offset : {0u, 10u, 100u}) {
            LEErrorCode success = status(failure);
            const LETableReference child(parent, offset, kUnbounded, success);
            EXPECT_EQ(success, failure);
            expectCleared(child);
            EXPECT_EQ(child.parent, &parent);
            EXPECT_EQ(child.tag, parent.tag);
        }
    }
    // A negative status is a success: kept when accepted, overwritten on a fault.
    LEErrorCode warning = status(-1);
    const LETableReference accepted(parent, 10, kUnbounded, warning);
    EXPECT_EQ(warning, -1);
    EXPECT_EQ(accepted.length, 90u);
    const LETableReference refused(parent, 100, kUnbounded, warning);
    EXPECT_EQ(warning, LE_OUT_OF_BOUNDS_ERROR);
    expectCleared(refused);
}

// The end itself, 100, is a valid offset here, though an open-ended child made there is refused. A
// refused pointer gives 0xFFFFFFFF, which is also the unbounded length, so callers must go by the
// status and not take the result for an offset.
TEST(LETableReferencePtrToOffset, BoundedReference)
{
    const LETableReference ref(gBytes + 8, 100);
    struct Case {
        intptr_t delta;
        bool fault;
    };
    const Case cases[] = {{0, false}, {50, false}, {100, false}, {101, true}, {-1, true}};
    for (const Case &c : cases) {
        LEErrorCode success = LE_NO_ERROR;
        const void *at = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(ref.start) + static_cast<uintptr_t>(c.delta));
        const uint32_t offset = ref.ptrToOffset(at, success);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.delta;
        EXPECT_EQ(offset, c.fault ? 0xFFFFFFFFu : static_cast<uint32_t>(c.delta)) << c.delta;
    }
}

// A null pointer means the start and gives 0 before the status or the reference's own start
// matters. A pointer that isn't null gives 0xFFFFFFFF under a failed status, even at gBytes + 4,
// which lies inside.
TEST(LETableReferencePtrToOffset, NullPointerAndFailedStatus)
{
    const LETableReference ref(gBytes, 100);
    const LETableReference cleared(nullptr, 0);
    for (const LETableReference *r : {&ref, &cleared}) {
        for (int32_t value : {0, 1, 8, -1}) {
            LEErrorCode success = status(value);
            EXPECT_EQ(r->ptrToOffset(nullptr, success), 0u);
            EXPECT_EQ(success, value);
        }
    }
    LEErrorCode failed = status(1);
    EXPECT_EQ(ref.ptrToOffset(gBytes + 4, failed), 0xFFFFFFFFu);
    EXPECT_EQ(failed, 1);
}

TEST(LETableReferencePtrToOffset, UnboundedAndClearedReferences)
{
    const LETableReference unbounded(gBytes + 8, kUnbounded);
    LEErrorCode success = LE_NO_ERROR;
    // The reference starts at gBytes + 8, hence 100 - 8 = 92.
    EXPECT_EQ(unbounded.ptrToOffset(gBytes + 100, success), 92u);
    const void *far = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(gBytes + 8) + 0xFFFFFFF0u);
    EXPECT_EQ(unbounded.ptrToOffset(far, success), 0xFFFFFFF0u);
    EXPECT_EQ(success, LE_NO_ERROR);
    // One byte below the start: without the lower bound the difference would wrap to a huge
    // offset.
    EXPECT_EQ(unbounded.ptrToOffset(gBytes + 7, success), 0xFFFFFFFFu);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);

    // Where uintptr_t has 32 bits, `away` would be cut to 0 and `beyond` would be the start
    // itself, so the case exists just on wider platforms.
    if (sizeof(uintptr_t) > 4) {
        // No 32-bit offset names a pointer 2^32 bytes away.
        success = LE_NO_ERROR;
        const uint64_t away = uint64_t{1} << 32;
        const void *beyond = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(gBytes + 8) +
                                                            static_cast<uintptr_t>(away));
        // Cut to 32 bits, the distance would read as 0 and pass for the start, so the full
        // difference has to be tested.
        EXPECT_EQ(unbounded.ptrToOffset(beyond, success), 0xFFFFFFFFu);
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    }

    const LETableReference cleared(nullptr, 0);
    success = LE_NO_ERROR;
    // A reference without a start has no byte to measure from, so a real pointer is refused
    // instead of being given its address as an offset.
    EXPECT_EQ(cleared.ptrToOffset(gBytes, success), 0xFFFFFFFFu);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);

    LEErrorCode warning = status(-1);
    const LETableReference bounded(gBytes, 10);
    bounded.ptrToOffset(gBytes + 11, warning);
    EXPECT_EQ(warning, LE_OUT_OF_BOUNDS_ERROR);
}

// An extent that ends at 100 passes, also an empty one at 100; an empty one at 101 does not.
// 0x80000000 + 0x80000000 is 0 in 32 bits and must still be a fault. An offset or extent of
// 0xFFFFFFFF, the unbounded length, raises no fault.
TEST(LETableReferenceVerifyLength, ExtentsAgainstLength)
{
    struct Case {
        uint32_t offset;
        uint32_t extent;
        bool fault;
    };
    const Case cases[] = {
        {0, 100, false},          {50, 50, false},          {100, 0, false},
        {0, 101, true},           {50, 51, true},           {0x80000000u, 0x80000000u, true},
        {0xFFFFFFFFu, 1, false},  {1, 0xFFFFFFFFu, false},  {0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {101, 0, true},
    };
    for (const Case &c : cases) {
        LETableReference ref(gBytes, 100);
        LEErrorCode success = LE_NO_ERROR;
        // The result is the reference's own length whether the check passes or not; the verdict is
        // in the status alone.
        EXPECT_EQ(ref.verifyLength(c.offset, c.extent, success), 100u);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR) << c.offset << "+" << c.extent;
        EXPECT_EQ(ref.start, gBytes); // never clears
        EXPECT_EQ(ref.length, 100u);
    }
}

// The check is skipped without a start, without a bound or under a failed status. The 16 bytes
// asked of a 10-byte reference therefore leave status 3 alone, while -1 counts as success and is
// replaced.
TEST(LETableReferenceVerifyLength, NoTestWithoutValidBoundedReferenceOrSuccess)
{
    LETableReference unbounded(gBytes, kUnbounded);
    LEErrorCode success = LE_NO_ERROR;
    EXPECT_EQ(unbounded.verifyLength(0x80000000u, 0x80000000u, success), kUnbounded);
    EXPECT_EQ(success, LE_NO_ERROR);

    LETableReference cleared(nullptr, 0);
    EXPECT_EQ(cleared.verifyLength(0, 16, success), 0u);
    EXPECT_EQ(success, LE_NO_ERROR);

    LETableReference bounded(gBytes, 10);
    LEErrorCode failed = status(3);
    bounded.verifyLength(0, 16, failed);
    EXPECT_EQ(failed, 3);

    LEErrorCode warning = status(-1);
    bounded.verifyLength(0, 16, warning);
    EXPECT_EQ(warning, LE_OUT_OF_BOUNDS_ERROR);
}

// clear() leaves a reference that acts like a parent with a null start: offset 0 gives an empty
// child quietly, offset 1 a fault.
TEST(LETableReferenceCleared, ChildrenOfAClearedReference)
{
    LETableReference ref(gBytes, 100);
    ref.clear();
    expectCleared(ref);
    LEErrorCode success = LE_NO_ERROR;
    const LETableReference atZero(ref, 0, kUnbounded, success);
    EXPECT_EQ(success, LE_NO_ERROR);
    expectCleared(atZero);
    const LETableReference atOne(ref, 1, kUnbounded, success);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    expectCleared(atOne);
}

TEST(LETableReferenceLifetime, AssignmentCopiesFieldsAndDestructorMarksTag)
{
    // Placement new needs storage aligned for the type. Keeping it apart from the object lets the
    // bytes be read after the destructor call without a second destruction at the end of the
    // scope.
    alignas(LETableReference) unsigned char storage[sizeof(LETableReference)];
    LETableReference parent(gBytes, 100);
    LEErrorCode success = LE_NO_ERROR;
    LETableReference *child = new (storage) LETableReference(parent, 4, 8, success);
    LETableReference copy(nullptr, 0);
    copy = *child;
    EXPECT_EQ(copy.parent, &parent);
    // The parent was given no tag, so the child inherits the default, and the copy takes it over
    // from there.
    EXPECT_EQ(copy.tag, 0x3F3F3F3Fu);

    child->~LETableReference();
    // Read the ended object's bytes: the mark must have reached memory in
    // an optimised build too, and nothing else may have changed.
    const auto tag = zembri_test::readEnded<uint32_t>(storage + offsetof(LETableReference, tag));
    const auto start = zembri_test::readEnded<const uint8_t *>(storage + offsetof(LETableReference, start));
    const auto length = zembri_test::readEnded<uint32_t>(storage + offsetof(LETableReference, length));
    EXPECT_EQ(tag, 0x7E7E7E7Eu);
    EXPECT_EQ(start, gBytes + 4);
    EXPECT_EQ(length, 8u);
    // The copy was made before the child ended, so the mark in the child's tag must not show up in
    // it.
    EXPECT_EQ(copy.tag, 0x3F3F3F3Fu);
    EXPECT_EQ(copy.start, gBytes + 4);
}

// Fixes the order and not the offsets, which change with the size of a pointer.
TEST(LETableReferenceLayout, FiveFieldsInOrder)
{
    EXPECT_LT(offsetof(LETableReference, context), offsetof(LETableReference, tag));
    EXPECT_LT(offsetof(LETableReference, tag), offsetof(LETableReference, parent));
    EXPECT_LT(offsetof(LETableReference, parent), offsetof(LETableReference, start));
    EXPECT_LT(offsetof(LETableReference, start), offsetof(LETableReference, length));
}

} // namespace
} // namespace zembri_48
